#include "filters/FilterCommon.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/Failure.h"
#include "core/StringConvert.h"
#include "effect/BuiltinEffects.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemMaskSelect.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "media/ConstantBuffer.h"
#include "media/Direct3DService.h"
#include "media/ResourceBuffer.h"
#include "media/resource/ResourceService.h"
#include "platform/gpu/GpuLock.h"

namespace Filters {

namespace {

template <class T>
T& item(Effect::BuiltinEffect& effect, std::wstring_view name)
{
    if (auto* found = dynamic_cast<T*>(effect.findItem(name))) return *found;
    throw System::makeNoteException("Filters::item", "item not found.",
                                    System::String::toAnsi(std::wstring(name).c_str()));
}

std::unique_ptr<Media::ResourceBuffer> convert(Media::ResourceBuffer& source, int entry, float constant)
{
    Platform::Gpu::GpuLock lock;
    Resource::ShaderList& shaders = Resource::ResourceService::Get().shaders;
    auto output = newImage(source.width, source.height);
    shaders.constantValues[0] = constant;
    shaders.updateConstantBuffer();
    shaders.pixelShaders[entry].draw(*output, source, shaders.constantBuffer, nullptr);
    return output;
}

}  // namespace

Effect::EffectItemNumber& number(Effect::BuiltinEffect& effect, std::wstring_view name)
{
    return item<Effect::EffectItemNumber>(effect, name);
}

Effect::EffectItemCheck& check(Effect::BuiltinEffect& effect, std::wstring_view name)
{
    return item<Effect::EffectItemCheck>(effect, name);
}

Effect::EffectItemSelect& select(Effect::BuiltinEffect& effect, std::wstring_view name)
{
    return item<Effect::EffectItemSelect>(effect, name);
}

Effect::EffectItemColor& color(Effect::BuiltinEffect& effect, std::wstring_view name)
{
    return item<Effect::EffectItemColor>(effect, name);
}

Effect::EffectItemMaskSelect& maskSelect(Effect::BuiltinEffect& effect, std::wstring_view name)
{
    return item<Effect::EffectItemMaskSelect>(effect, name);
}

int32_t roundPixels(double value)
{
    const double r = std::round(value);
    if (!(r == r)) return 0;
    if (r >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (r <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

std::unique_ptr<Media::ResourceBuffer> newImage(uint32_t width, uint32_t height)
{
    Media::Direct3DService& d3d = Media::Direct3DService::Get();
    // Made empty first: the sized constructor would clear a texture only to
    // hand it back.
    auto image = Media::ResourceBuffer::create(0, 0, d3d.pixelFormat);
    image->width = std::min(width, Media::ResourceBuffer::maxSide);
    image->height = std::min(height, Media::ResourceBuffer::maxSide);
    if (image->width && image->height) image->createTexture2D(nullptr, false);
    return image;
}

std::unique_ptr<Media::ResourceBuffer> newMaskImage(uint32_t width, uint32_t height)
{
    Media::Direct3DService& d3d = Media::Direct3DService::Get();
    auto image = Media::ResourceBuffer::create(0, 0, d3d.maskFormat);
    image->width = std::min(width, Media::ResourceBuffer::maxSide);
    image->height = std::min(height, Media::ResourceBuffer::maxSide);
    if (image->width && image->height) image->createTexture2D(nullptr, false);
    return image;
}

void createConstantBuffer(std::shared_ptr<Platform::Gpu::Buffer>& holder, uint32_t size)
{
    Media::ConstantBufferCommon::create(holder, nullptr, size);
    if (!holder)
        throw System::makeHResultException("Direct3DService::Get().device->CreateBuffer",
                                           "Media::ConstantBufferCommon::create",
                                           static_cast<int32_t>(0x80004005));  // E_FAIL
}

const std::shared_ptr<Platform::Gpu::Buffer>& sharedConstants(const void* data, size_t size)
{
    Resource::ShaderList& shaders = Resource::ResourceService::Get().shaders;
    std::memset(shaders.constantValues, 0, sizeof(shaders.constantValues));
    if (data && size) std::memcpy(shaders.constantValues, data, std::min(size, sizeof(shaders.constantValues)));
    shaders.updateConstantBuffer();
    return shaders.constantBuffer;
}

std::unique_ptr<Media::ResourceBuffer> exponential(Media::ResourceBuffer& source, float base)
{
    return convert(source, Resource::ShaderList::exponential, base);
}

std::unique_ptr<Media::ResourceBuffer> logarithm(Media::ResourceBuffer& source, float baseInverse)
{
    return convert(source, Resource::ShaderList::logarithm, baseInverse);
}

}  // namespace Filters
