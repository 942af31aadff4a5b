#pragma once
// What the built-in filters share: their items found by name in the items
// the catalogue built, new GPU images for passes, pixel counts from number
// values, and the shared exponential and logarithm passes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/Failure.h"
#include "effect/EffectService.h"
#include "platform/gpu/Device.h"

namespace Media {
class ResourceBuffer;
}

namespace Effect {
class BuiltinEffect;
class EffectItemNumber;
class EffectItemCheck;
class EffectItemSelect;
class EffectItemColor;
class EffectItemMaskSelect;
}  // namespace Effect

namespace Filters {

// The item of that name the catalogue gave the effect; a missing or
// differently typed item throws (a catalogue row out of step with its class).
Effect::EffectItemNumber& number(Effect::BuiltinEffect& effect, std::wstring_view name);
Effect::EffectItemCheck& check(Effect::BuiltinEffect& effect, std::wstring_view name);
Effect::EffectItemSelect& select(Effect::BuiltinEffect& effect, std::wstring_view name);
Effect::EffectItemColor& color(Effect::BuiltinEffect& effect, std::wstring_view name);
Effect::EffectItemMaskSelect& maskSelect(Effect::BuiltinEffect& effect, std::wstring_view name);

// Nearest integer, halves away from zero, saturated to 32 bits.
int32_t roundPixels(double value);

// A new image in the service pixel format whose every pixel the next pass
// writes: a pooled texture is not cleared first. Sides are cut to 16384.
std::unique_ptr<Media::ResourceBuffer> newImage(uint32_t width, uint32_t height);

// The same in the Direct3D service's mask format.
std::unique_ptr<Media::ResourceBuffer> newMaskImage(uint32_t width, uint32_t height);

// The registered prototype of a built-in filter class whose work another
// effect reuses; throws "default effect not found" without one.
template <class T>
T& defaultEffect()
{
    Effect::EffectService* service = Effect::EffectService::instance();
    if (!service)
        throw System::makeNoteException("Effect::EffectService::getDefaultEffect", "default effect not found",
                                        T::typeName);
    return *service->getDefaultEffect<T>();
}

// A constant buffer of the size; throws the device's failure.
void createConstantBuffer(std::shared_ptr<Platform::Gpu::Buffer>& holder, uint32_t size);

// rgb' = e^(saturate(rgb) * base + 1) and rgb' = (ln(rgb) - 1) * baseInverse,
// alpha kept, into new images of the source's size, through the shared
// shaders and the first float of the shared constant buffer.
std::unique_ptr<Media::ResourceBuffer> exponential(Media::ResourceBuffer& source, float base);
std::unique_ptr<Media::ResourceBuffer> logarithm(Media::ResourceBuffer& source, float baseInverse);

// The shared 16-byte constant buffer with these bytes (at most 16), sent to
// the GPU; the caller holds the GPU lock through the draw that reads it.
const std::shared_ptr<Platform::Gpu::Buffer>& sharedConstants(const void* data, size_t size);

// Every built-in filter's class name for failures and the table.
#define TORIVA_FILTER_CLASS(Class)                              \
    static constexpr const char* typeName = "Effect::" #Class;  \
    static const wchar_t* effectName()                          \
    {                                                           \
        return Effect::Catalogue::effectOfClass(typeName).name; \
    }                                                           \
    std::shared_ptr<EffectBase> create() override               \
    {                                                           \
        return std::make_shared<Class>();                       \
    }

}  // namespace Filters
