#include "filters/ProcessFilters.h"

#include <algorithm>
#include <cmath>

#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "filters/BokashiFilter.h"
#include "filters/NoiseMixer.h"
#include "media/ResourceBuffer.h"
#include "media/resource/ResourceService.h"
#include "platform/gpu/GpuLock.h"
#include "render/ObjectContext.h"
#include "shaders/LightProcessDecorShaders.h"

namespace Effect {

using Media::ResourceBuffer;
using Platform::Gpu::GpuLock;

namespace {

// Entries of the shared shader list and the state lists.
constexpr int fillColor = 3;
constexpr int multiplyByMask = 8;
constexpr int colourTimesDestAlpha = 15;
constexpr int multiplyColour = 17;
constexpr int wrapSampler = 2;

void load(Media::PixelShader& shader, const Shaders::Blob& code)
{
    GpuLock lock;
    shader.loadFromMemory(code.data, code.size);
}

float floatOf(const EffectItemNumber& item, const ValueContext& values)
{
    return static_cast<float>(item.getValue(values));
}

EffectItemInteger& integerItem(BuiltinEffect& effect, const wchar_t* name)
{
    if (auto* found = dynamic_cast<EffectItemInteger*>(effect.findItem(name))) return *found;
    throw System::makeNoteException("Filters::item", "item not found.", "シード");
}

}  // namespace

// ---------------------------------------------------------------------------

NoiseReductionResource::NoiseReductionResource()
{
    load(shader, Shaders::Embedded::NoiseReduction);
}

NoiseReductionFilter::NoiseReductionFilter()
    : SharedResourceEffect(Catalogue::effectOfClass(typeName)),
      strength_(Filters::number(*this, L"強さ")),
      range_(Filters::number(*this, L"範囲")),
      threshold_(Filters::number(*this, L"しきい値"))
{
}

std::unique_ptr<ResourceBuffer> NoiseReductionFilter::filterVideo(Render::ObjectContext& ctx,
                                                                  std::unique_ptr<ResourceBuffer> image)
{
    const auto values = ctx.valueContext();
    const int32_t r = std::clamp(Filters::roundPixels(range_.getValue(values)), 0, 8);
    const float side = static_cast<float>(2 * r + 1);
    const struct {
        int32_t range;
        float level, limit;
    } c{r, floatOf(strength_, values) * 0.01f / (side * side), floatOf(threshold_, values) / 512.0f};
    GpuLock lock;
    CommonResource& common = commonResource();
    const auto& constants = Filters::sharedConstants(&c, sizeof(c));
    auto output = Filters::newImage(image->width, image->height);
    common.shader.draw(*output, *image, constants, nullptr);
    return output;
}

// ---------------------------------------------------------------------------

MosaicResource::MosaicResource()
{
    load(shader, Shaders::Embedded::Mosaic);
}

MosaicFilter::MosaicFilter()
    : SharedResourceEffect(Catalogue::effectOfClass(typeName)), size_(Filters::number(*this, L"サイズ"))
{
}

std::unique_ptr<ResourceBuffer> MosaicFilter::filterVideo(Render::ObjectContext& ctx,
                                                          std::unique_ptr<ResourceBuffer> image)
{
    const int32_t size = Filters::roundPixels(size_.getValue(ctx.valueContext()));
    if (size <= 1) return image;
    const auto a = static_cast<uint32_t>(size);
    const uint32_t w = image->width, h = image->height;
    // Unsigned, so that the grid's first edge lies at ox, oy: the blocks sit centred.
    const uint32_t ox = (w % (2 * a)) / 2, oy = (h % (2 * a)) / 2;
    GpuLock lock;
    CommonResource& common = commonResource();
    Resource::ShaderList& shaders = Resource::ResourceService::Get().shaders;
    int32_t pass[2] = {size, static_cast<int32_t>(oy) - size};
    auto rows = Filters::newImage(w, h / a + 2);
    shaders.pixelShaders[Resource::ShaderList::shrinkVertical].draw(
        *rows, *image, Filters::sharedConstants(pass, sizeof(pass)), nullptr);
    pass[1] = static_cast<int32_t>(ox) - size;
    auto blocks = Filters::newImage(w / a + 2, h / a + 2);
    shaders.pixelShaders[Resource::ShaderList::shrinkHorizontal].draw(
        *blocks, *rows, Filters::sharedConstants(pass, sizeof(pass)), nullptr);
    rows.reset();
    image.reset();
    const float lookup[3] = {static_cast<float>(a - ox), static_cast<float>(a - oy), static_cast<float>(a)};
    auto output = Filters::newImage(w, h);
    common.shader.draw(*output, *blocks, Filters::sharedConstants(lookup, sizeof(lookup)), nullptr);
    return output;
}

// ---------------------------------------------------------------------------

NoiseResource::NoiseResource()
{
    load(shader, Shaders::Embedded::NoisePattern);
    GpuLock lock;
    Filters::createConstantBuffer(constantBuffer, sizeof(constants));
}

NoiseFilter::NoiseFilter()
    : SharedResourceEffect(Catalogue::effectOfClass(typeName)),
      strength_(Filters::number(*this, L"強さ")),
      speedX_(Filters::number(*this, L"速度X")),
      speedY_(Filters::number(*this, L"速度Y")),
      change_(Filters::number(*this, L"変化速度")),
      cycleX_(Filters::number(*this, L"周期X")),
      cycleY_(Filters::number(*this, L"周期Y")),
      threshold_(Filters::number(*this, L"しきい値")),
      seed_(integerItem(*this, L"シード")),
      blend_(Filters::select(*this, L"合成モード")),
      type_(Filters::select(*this, L"ノイズの種類"))
{
}

void NoiseFilter::seedOffset(int32_t seed, float& x, float& y)
{
    Filters::NoiseMixer mixer(seed);
    x += mixer() * 256.0f;
    y += mixer() * 256.0f;
}

std::unique_ptr<ResourceBuffer> NoiseFilter::filterVideo(Render::ObjectContext& ctx,
                                                         std::unique_ptr<ResourceBuffer> image)
{
    const auto values = ctx.valueContext();
    const float level = floatOf(strength_, values) * 0.01f;
    const float limit = floatOf(threshold_, values) * 0.01f;
    if (!(level > 0)) return image;
    Resource::ResourceService& resources = Resource::ResourceService::Get();
    GpuLock lock;
    if (level >= 2 || limit >= 1) {
        if (blend_.value == 0) {
            const float none[4] = {0, 0, 0, 0};
            image->clear(none);
        } else {
            const float black[4] = {0, 0, 0, 1};
            resources.shaders.pixelShaders[fillColor].draw(*image, Filters::sharedConstants(black, sizeof(black)),
                                                           resources.blendStates.get(colourTimesDestAlpha));
        }
        return image;
    }
    CommonResource& r = commonResource();
    auto& c = r.constants;
    const double t = Filters::objectSeconds(ctx);
    c.step[0] = 0.02734375f;
    c.step[1] = 0.06640625f;
    c.step[2] = 0.12109375f;
    c.type = type_.value;
    c.level = level;
    c.limit = limit;
    c.limitRatio = 1.0f / (1.0f - limit);
    c.offset[0] = static_cast<float>(speedX_.getValue(values) * t * 30.0);
    c.offset[1] = static_cast<float>(speedY_.getValue(values) * t * 30.0);
    c.accelerate = static_cast<float>(change_.getValue(values) * t * 3.0);
    c.cycle[0] = floatOf(cycleX_, values);
    c.cycle[1] = floatOf(cycleY_, values);
    seedOffset(seed_.value, c.offset[0], c.offset[1]);
    // The field is anchored at the image centre.
    c.offset[0] -= static_cast<float>(image->width) * c.cycle[0] * 0.5f;
    c.offset[1] -= static_cast<float>(image->height) * c.cycle[1] * 0.5f;
    Direct3D.context->updateSubresource(r.constantBuffer, &c);
    Direct3D.setSamplerState(resources.samplerStates.get(wrapSampler));
    const auto& noise = (c.type == 3 ? resources.noise0 : resources.noise1).get();
    r.shader.draw(*image, *noise, r.constantBuffer,
                  resources.blendStates.get(blend_.value == 0 ? multiplyByMask : multiplyColour));
    return image;
}

// ---------------------------------------------------------------------------

ShapeResource::ShapeResource()
{
    load(shader, Shaders::Embedded::Sharpen);
}

ShapeFilter::ShapeFilter()
    : SharedResourceEffect(Catalogue::effectOfClass(typeName)),
      strength_(Filters::number(*this, L"強さ")),
      range_(Filters::number(*this, L"範囲"))
{
}

std::unique_ptr<ResourceBuffer> ShapeFilter::filterVideo(Render::ObjectContext& ctx,
                                                         std::unique_ptr<ResourceBuffer> image)
{
    const auto values = ctx.valueContext();
    const int32_t r = std::max(0, Filters::roundPixels(range_.getValue(values)));
    const float level = floatOf(strength_, values) * 0.01f;
    BokashiFilter& bokashi = Filters::defaultEffect<BokashiFilter>();
    GpuLock lock;
    CommonResource& common = commonResource();
    // Without a radius the blur would hand the copy back unchanged.
    std::unique_ptr<ResourceBuffer> blurred;
    if (r > 0) blurred = bokashi.blur(image->clone(), r, 0.0f, BokashiFilter::modeEdge);
    Direct3D.context->psSetConstantBuffer(0, Filters::sharedConstants(&level, sizeof(level)));
    auto output = Filters::newImage(image->width, image->height);
    common.shader.draw(*output, *image, blurred ? *blurred : *image, nullptr);
    return output;
}

// ---------------------------------------------------------------------------

DeinterlaceResource::DeinterlaceResource()
{
    load(shader, Shaders::Embedded::Deinterlace);
}

DeinterlaceFilter::DeinterlaceFilter()
    : SharedResourceEffect(Catalogue::effectOfClass(typeName)), method_(Filters::select(*this, L"解除方法"))
{
}

std::unique_ptr<ResourceBuffer> DeinterlaceFilter::filterVideo(Render::ObjectContext&,
                                                               std::unique_ptr<ResourceBuffer> image)
{
    const int32_t type = method_.value;
    GpuLock lock;
    CommonResource& common = commonResource();
    auto output = Filters::newImage(image->width, image->height);
    common.shader.draw(*output, *image, Filters::sharedConstants(&type, sizeof(type)), nullptr);
    return output;
}

}  // namespace Effect

namespace Filters {

double objectSeconds(const Render::ObjectContext& ctx)
{
    if (!ctx.scene || ctx.scene->videoRate <= 0) return 0.0;
    const double start = ctx.object ? ctx.object->start : 0;
    const double t = (ctx.time - start) * ctx.scene->videoScale / ctx.scene->videoRate;
    return std::isfinite(t) ? t : 0.0;
}

}  // namespace Filters
