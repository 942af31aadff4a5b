#include "filters/KeyFilters.h"

#include <algorithm>
#include <cmath>

#include "edit/UpdateSection.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "filters/ColorFilters.h"
#include "media/ResourceBuffer.h"
#include "media/resource/ResourceService.h"
#include "platform/gpu/GpuLock.h"
#include "render/ObjectContext.h"
#include "shaders/ClipKeyColorShaders.h"

namespace Effect {

using Media::ResourceBuffer;
using Platform::Gpu::GpuLock;

namespace {

constexpr int multiplyByMask = 8;

void load(Media::PixelShader& shader, const Shaders::Blob& code)
{
    shader.loadFromMemory(code.data, code.size);
}

// Y, U and V of a colour in 0 ... 1.
std::array<float, 3> yuvOf(const std::array<float, 4>& c)
{
    return {0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2], -0.169f * c[0] - 0.331f * c[1] + 0.5f * c[2],
            0.5f * c[0] - 0.419f * c[1] - 0.081f * c[2]};
}

float divieOf(int32_t range)
{
    const float side = static_cast<float>(2 * range + 1);
    return 1.0f / (side * side);
}

}  // namespace

// ---------------------------------------------------------------------------

ChromaKeyResource::ChromaKeyResource()
{
    using namespace Shaders::Embedded;
    GpuLock lock;
    load(differenceMap, ChromaDifferenceMap);
    load(key, ChromaKey);
    load(keyEroded, ChromaKeyEroded);
    Filters::createConstantBuffer(constantBuffer, sizeof(constants));
}

ChromaKeyFilter::ChromaKeyFilter()
    : SharedResourceEffect(Catalogue::effectOfClass(typeName)),
      hueRange_(Filters::number(*this, L"色相範囲")),
      saturationRange_(Filters::number(*this, L"彩度範囲")),
      boundary_(Filters::number(*this, L"境界補正")),
      key_(Filters::color(*this, L"基準色")),
      correctColour_(Filters::check(*this, L"色彩補正")),
      correctTransparency_(Filters::check(*this, L"透過補正"))
{
}

void ChromaKeyFilter::makeDifferenceMap(std::unique_ptr<ResourceBuffer>& result, const ResourceBuffer& source,
                                        const std::array<float, 4>& key, float hueRange, float saturationRange,
                                        int32_t boundary, bool correctColour, bool correctTransparency)
{
    GpuLock lock;
    CommonResource& r = commonResource();
    auto& c = r.constants;
    const auto yuv = yuvOf(key);
    c.keyH = std::atan2(yuv[2], yuv[1]) / 3.1415927f;
    c.keyS = std::hypot(yuv[2], yuv[1]);
    if (c.keyS < 0.001f) c.keyS = 0.001f;
    c.lenH = hueRange / 256.0f;
    c.lenS = saturationRange * c.keyS / 256.0f;
    c.keyU = yuv[1];
    c.keyV = yuv[2];
    c.range = std::max(boundary, 0);
    c.divie = divieOf(c.range);
    c.correct = correctColour ? 1.0f : 0.0f;
    c.transparent = correctTransparency ? 0.0f : 1.0f;
    Direct3D.context->updateSubresource(r.constantBuffer, &c);
    result = Filters::newImage(source.width, source.height);
    r.differenceMap.draw(*result, const_cast<ResourceBuffer&>(source), r.constantBuffer, nullptr);
}

std::unique_ptr<ResourceBuffer> ChromaKeyFilter::filterVideo(Render::ObjectContext& ctx,
                                                             std::unique_ptr<ResourceBuffer> image)
{
    if (key_.unset) return image;
    const auto values = ctx.valueContext();
    const int32_t boundary = Filters::roundPixels(boundary_.getValue(values));
    GpuLock lock;
    std::unique_ptr<ResourceBuffer> map;
    makeDifferenceMap(map, *image, key_.getColorF(), static_cast<float>(hueRange_.getValue(values)),
                      static_cast<float>(saturationRange_.getValue(values)), boundary, correctColour_.value,
                      correctTransparency_.value);
    // The map's constants stay bound for the key pass.
    auto output = Filters::newImage(image->width, image->height);
    CommonResource& r = commonResource();
    (r.constants.range == 0 ? r.key : r.keyEroded).draw(*output, *image, *map, nullptr);
    return output;
}

// ---------------------------------------------------------------------------

ColorKeyResource::ColorKeyResource()
{
    using namespace Shaders::Embedded;
    GpuLock lock;
    load(match, ColorKeyMatch);
    load(eroded, ColorKeyEroded);
    Filters::createConstantBuffer(constantBuffer, sizeof(constants));
}

ColorKeyFilter::ColorKeyFilter()
    : SharedResourceEffect(Catalogue::effectOfClass(typeName)),
      luminanceRange_(Filters::number(*this, L"輝度範囲")),
      chromaRange_(Filters::number(*this, L"色差範囲")),
      boundary_(Filters::number(*this, L"境界補正")),
      key_(Filters::color(*this, L"基準色"))
{
}

std::unique_ptr<ResourceBuffer> ColorKeyFilter::filterVideo(Render::ObjectContext& ctx,
                                                            std::unique_ptr<ResourceBuffer> image)
{
    if (key_.unset) return image;
    const auto values = ctx.valueContext();
    GpuLock lock;
    CommonResource& r = commonResource();
    auto& c = r.constants;
    const auto yuv = yuvOf(key_.getColorF());
    std::copy(yuv.begin(), yuv.end(), c.key);
    c.len[0] = static_cast<float>(luminanceRange_.getValue(values) / 4096.0);
    c.len[1] = c.len[2] = static_cast<float>(chromaRange_.getValue(values) / 4096.0);
    c.range = std::max(0, Filters::roundPixels(boundary_.getValue(values)));
    c.divie = divieOf(c.range);
    Direct3D.context->updateSubresource(r.constantBuffer, &c);
    auto matched = Filters::newMaskImage(image->width, image->height);
    r.match.draw(*matched, *image, r.constantBuffer, nullptr);
    const auto& blend = Resource::ResourceService::Get().blendStates.get(multiplyByMask);
    if (c.range == 0)
        Resource::ResourceService::Get().shaders.pixelShaders[Resource::ShaderList::copy].draw(*image, *matched, blend);
    else
        r.eroded.draw(*image, *matched, r.constantBuffer, blend);
    return image;
}

// ---------------------------------------------------------------------------

LuminanceKeyResource::LuminanceKeyResource()
{
    GpuLock lock;
    load(key, Shaders::Embedded::LuminanceKey);
}

LuminanceKeyFilter::LuminanceKeyFilter()
    : SharedResourceEffect(Catalogue::effectOfClass(typeName)),
      level_(Filters::number(*this, L"基準輝度")),
      range_(Filters::number(*this, L"輝度範囲")),
      mode_(Filters::select(*this, L"モード"))
{
}

std::unique_ptr<ResourceBuffer> LuminanceKeyFilter::filterVideo(Render::ObjectContext& ctx,
                                                                std::unique_ptr<ResourceBuffer> image)
{
    const auto values = ctx.valueContext();
    const struct {
        int32_t type;
        float offset;
        float range;
    } constants = {mode_.value, static_cast<float>(level_.getValue(values) / 4096.0),
                   static_cast<float>(range_.getValue(values) / 4096.0)};
    GpuLock lock;
    CommonResource& common = commonResource();
    const auto& buffer = Filters::sharedConstants(&constants, sizeof(constants));
    auto output = Filters::newImage(image->width, image->height);
    common.key.draw(*output, *image, buffer, nullptr);
    return output;
}

// ---------------------------------------------------------------------------

EdgeResource::EdgeResource()
{
    using namespace Shaders::Embedded;
    GpuLock lock;
    load(colour, EdgeColor);
    load(luminance, EdgeLuminance);
    load(transparency, EdgeAlpha);
    Filters::createConstantBuffer(constantBuffer, sizeof(constants));
}

EdgeFilter::EdgeFilter()
    : SharedResourceEffect(Catalogue::effectOfClass(typeName)),
      strength_(Filters::number(*this, L"強さ")),
      threshold_(Filters::number(*this, L"しきい値")),
      colour_(Filters::color(*this, L"色")),
      luminanceEdges_(Filters::check(*this, L"輝度エッジを抽出")),
      transparencyEdges_(Filters::check(*this, L"透明度エッジを抽出"))
{
}

std::unique_ptr<ResourceBuffer> EdgeFilter::filterVideo(Render::ObjectContext& ctx,
                                                        std::unique_ptr<ResourceBuffer> image)
{
    const auto values = ctx.valueContext();
    const std::array<float, 4> colour = Filters::getColorF(colour_, ctx);
    GpuLock lock;
    CommonResource& r = commonResource();
    auto& c = r.constants;
    std::copy(colour.begin(), colour.end(), c.color);
    c.limit = static_cast<float>(threshold_.getValue(values) * 0.01);
    c.ratio = static_cast<float>(strength_.getValue(values) * 0.01);
    Direct3D.context->updateSubresource(r.constantBuffer, &c);
    Media::PixelShader& shader = luminanceEdges_.value      ? r.luminance
                                 : transparencyEdges_.value ? r.transparency
                                                            : r.colour;
    auto output = Filters::newImage(image->width, image->height);
    shader.draw(*output, *image, r.constantBuffer, nullptr);
    return output;
}

bool EdgeFilter::command(NotifyParam& param)
{
    if (param.code != EffectBase::notifyItemChanged) return false;
    if (!luminanceEdges_.value || !transparencyEdges_.value) return true;
    EffectItemCheck* other = param.item == &luminanceEdges_      ? &transparencyEdges_
                             : param.item == &transparencyEdges_ ? &luminanceEdges_
                                                                 : nullptr;
    if (!other) return true;
    other->value = false;
    if (param.scope) {
        param.scope->refreshSettingPanel = true;
        param.scope->refreshColorSetting = true;
    }
    return true;
}

}  // namespace Effect
