#include "filters/ColorFilters.h"

#include <algorithm>
#include <cmath>

#include "edit/Object.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/EffectItemSelect.h"
#include "filters/KeyFilters.h"
#include "media/ResourceBuffer.h"
#include "media/resource/ResourceService.h"
#include "platform/gpu/GpuLock.h"
#include "render/ObjectContext.h"
#include "shaders/ClipKeyColorShaders.h"

namespace Effect {

using Media::ResourceBuffer;
using Platform::Gpu::GpuLock;

namespace {

constexpr int sourceAtop = 3;
// The shared program that scales a texel by the first constant.
constexpr int alphaProgram = 9;

void load(Media::PixelShader& shader, const Shaders::Blob& code)
{
    shader.loadFromMemory(code.data, code.size);
}

std::array<float, 3> yuvOf(const std::array<float, 4>& c)
{
    return {0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2], -0.169f * c[0] - 0.331f * c[1] + 0.5f * c[2],
            0.5f * c[0] - 0.419f * c[1] - 0.081f * c[2]};
}

float floatOf(const EffectItemNumber& item, const Effect::ValueContext& values)
{
    return static_cast<float>(item.getValue(values));
}

}  // namespace

// ---------------------------------------------------------------------------

ColorResource::ColorResource()
{
    GpuLock lock;
    load(shader, Shaders::Embedded::ColorCorrect);
    Filters::createConstantBuffer(constantBuffer, sizeof(constants));
}

ColorFilter::ColorFilter()
    : SharedResourceEffect(Catalogue::effectOfClass(typeName)),
      brightness_(Filters::number(*this, L"明るさ")),
      contrast_(Filters::number(*this, L"コントラスト")),
      hue_(Filters::number(*this, L"色相")),
      luminance_(Filters::number(*this, L"輝度")),
      chroma_(Filters::number(*this, L"彩度")),
      saturate_(Filters::check(*this, L"飽和する"))
{
}

std::unique_ptr<ResourceBuffer> ColorFilter::filterVideo(Render::ObjectContext& ctx,
                                                         std::unique_ptr<ResourceBuffer> image)
{
    const auto values = ctx.valueContext();
    GpuLock lock;
    CommonResource& r = commonResource();
    auto& c = r.constants;
    c.contrast = floatOf(contrast_, values) * 0.01f;
    c.brightness = (floatOf(brightness_, values) * 0.01f - 1.5f) * c.contrast + 0.5f;
    c.hue = floatOf(hue_, values) * 0.017453292f;
    c.luminance = floatOf(luminance_, values) * 0.01f;
    c.chroma = floatOf(chroma_, values) * 0.01f;
    c.processSaturate = saturate_.value ? 1 : 0;
    c.processYUV = (c.hue == 0 && c.luminance == 1 && c.chroma == 1) ? 0 : 1;
    Direct3D.context->updateSubresource(r.constantBuffer, &c);
    auto output = Filters::newImage(image->width, image->height);
    r.shader.draw(*output, *image, r.constantBuffer, nullptr);
    return output;
}

// ---------------------------------------------------------------------------

ColorChangeResource::ColorChangeResource()
{
    using namespace Shaders::Embedded;
    GpuLock lock;
    load(plain, ColorChange);
    load(eroded, ColorChangeEroded);
    Filters::createConstantBuffer(constantBuffer, sizeof(constants));
}

ColorChangeFilter::ColorChangeFilter()
    : SharedResourceEffect(Catalogue::effectOfClass(typeName)),
      hueRange_(Filters::number(*this, L"色相範囲")),
      saturationRange_(Filters::number(*this, L"彩度範囲")),
      boundary_(Filters::number(*this, L"境界補正")),
      before_(Filters::color(*this, L"変換前の色")),
      after_(Filters::color(*this, L"変換後の色")),
      correct_(Filters::check(*this, L"色彩補正"))
{
}

std::unique_ptr<ResourceBuffer> ColorChangeFilter::filterVideo(Render::ObjectContext& ctx,
                                                               std::unique_ptr<ResourceBuffer> image)
{
    if (before_.unset || after_.unset) return image;
    const auto values = ctx.valueContext();
    const auto before = Filters::getColorF(before_, ctx);
    const auto after = yuvOf(Filters::getColorF(after_, ctx));
    const int32_t b = std::max(0, Filters::roundPixels(boundary_.getValue(values)));
    ChromaKeyFilter& chroma = Filters::defaultEffect<ChromaKeyFilter>();
    GpuLock lock;
    std::unique_ptr<ResourceBuffer> map;
    chroma.makeDifferenceMap(map, *image, before, floatOf(hueRange_, values), floatOf(saturationRange_, values), b,
                             false, false);
    CommonResource& r = commonResource();
    auto& c = r.constants;
    const auto yuv = yuvOf(before);
    c.afterY = after[0];
    c.afterU = after[1];
    c.afterV = after[2];
    c.beforeY = std::max(yuv[0], 0.001f);
    c.beforeU = yuv[1];
    c.beforeV = yuv[2];
    c.range = b;
    const auto side = static_cast<float>(2 * b + 1);
    c.divie = 1.0f / (side * side);
    c.correct = correct_.value ? 1.0f : 0.0f;
    Direct3D.context->updateSubresource(r.constantBuffer, &c);
    Direct3D.context->psSetConstantBuffer(0, r.constantBuffer);
    auto output = Filters::newImage(image->width, image->height);
    (b < 1 ? r.plain : r.eroded).draw(*output, *image, *map, nullptr);
    return output;
}

// ---------------------------------------------------------------------------

ExpandedColorFilter::ExpandedColorFilter()
    : BuiltinEffect(Catalogue::effectOfClass(typeName)),
      red_(Filters::number(*this, L"R")),
      green_(Filters::number(*this, L"G")),
      blue_(Filters::number(*this, L"B"))
{
}

std::unique_ptr<ResourceBuffer> ExpandedColorFilter::filterVideo(Render::ObjectContext&,
                                                                 std::unique_ptr<ResourceBuffer> image)
{
    return image;
}

std::array<uint8_t, 3> ExpandedColorFilter::getColor(const Render::ObjectContext& ctx) const
{
    const auto values = ctx.valueContext();
    const auto byte = [&](const EffectItemNumber& n) {
        return static_cast<uint8_t>(std::clamp(Filters::roundPixels(n.getValue(values)), 0, 255));
    };
    return {byte(red_), byte(green_), byte(blue_)};
}

void ExpandedColorFilter::getItemColor(std::array<uint8_t, 3>& result, const Render::ObjectContext& ctx,
                                       const EffectItemColor& item)
{
    result = {item.red, item.green, item.blue};
    const Edit::Object* object = ctx.object.get();
    if (!object) return;
    const auto& effects = object->effects;
    size_t owner = effects.size();
    int32_t n = 0;
    for (size_t i = 0; i < effects.size() && owner == effects.size(); ++i) {
        n = 0;
        for (const EffectItem* it : effects[i]->items) {
            if (it == &item) {
                owner = i;
                break;
            }
            if (it->type == EffectItem::typeColor || it->type == EffectItem::typeScriptColor) ++n;
        }
    }
    if (owner == effects.size()) return;
    size_t next = owner + 1;
    if (effects[owner]->kind == EffectBase::kindInput && next < effects.size() &&
        effects[next]->kind == EffectBase::kindOutput)
        ++next;
    for (int32_t seen = 0; next < effects.size(); ++next, ++seen) {
        const auto* expanded = dynamic_cast<const ExpandedColorFilter*>(effects[next].get());
        if (!expanded) return;
        if (seen == n) {
            result = expanded->getColor(ctx);
            return;
        }
    }
}

// ---------------------------------------------------------------------------

GradationResource::GradationResource()
{
    GpuLock lock;
    load(shader, Shaders::Embedded::Gradation);
    Filters::createConstantBuffer(constantBuffer, sizeof(constants));
}

GradationFilter::GradationFilter()
    : SharedResourceEffect(Catalogue::effectOfClass(typeName)),
      MoveXYAnchorEffect(static_cast<EffectBase&>(*this)),
      strength_(Filters::number(*this, L"強さ")),
      x_(Filters::number(*this, L"中心X")),
      y_(Filters::number(*this, L"中心Y")),
      angle_(Filters::number(*this, L"角度")),
      width_(Filters::number(*this, L"幅")),
      blend_(Filters::select(*this, L"合成モード")),
      shape_(Filters::select(*this, L"形状")),
      start_(Filters::color(*this, L"開始色")),
      end_(Filters::color(*this, L"終了色"))
{
    anchorGroup = dynamic_cast<EffectItemNumberGroup*>(findItem(L"Group"));
}

void GradationFilter::collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height)
{
    MoveXYAnchorEffect::collectAnchor(ctx, width, height);
}

bool GradationFilter::anchorEvent(Anchor::AnchorEvent& event)
{
    return MoveXYAnchorEffect::anchorEvent(event);
}

std::unique_ptr<ResourceBuffer> GradationFilter::filterVideo(Render::ObjectContext& ctx,
                                                             std::unique_ptr<ResourceBuffer> image)
{
    const auto values = ctx.valueContext();
    const auto a = static_cast<float>(angle_.getValue(values) * 3.14159265358979323846 / 180.0);
    const std::array<float, 4> none = {0, 0, 0, 0};
    const auto col0 = start_.unset ? none : Filters::getColorF(start_, ctx);
    const auto col1 = end_.unset ? none : Filters::getColorF(end_, ctx);
    const float s = floatOf(strength_, values) * 0.01f;
    GpuLock lock;
    CommonResource& r = commonResource();
    auto& c = r.constants;
    std::copy(col0.begin(), col0.end(), c.col0);
    std::copy(col1.begin(), col1.end(), c.col1);
    c.offset[0] = static_cast<float>(-(image->width * 0.5 + x_.getValue(values)));
    c.offset[1] = static_cast<float>(-(image->height * 0.5 + y_.getValue(values)));
    c.direction[0] = std::sin(a);
    c.direction[1] = -std::cos(a);
    c.type = shape_.value;
    c.range = floatOf(width_, values) + (c.type == 0 ? 1.0f : 0.0f);
    Direct3D.context->updateSubresource(r.constantBuffer, &c);
    auto gradient = Filters::newImage(image->width, image->height);
    r.shader.draw(*gradient, r.constantBuffer, nullptr);

    Resource::ResourceService& resources = Resource::ResourceService::Get();
    const auto& atop = resources.blendStates.get(sourceAtop);
    const int32_t mode = blend_.value;
    if (mode == 0) {
        const auto& shared = Filters::sharedConstants(&s, sizeof(s));
        resources.shaders.pixelShaders[alphaProgram].draw(*image, *gradient, shared, atop);
        return image;
    }
    auto under = image->clone();
    const struct {
        int32_t blend;
        float alpha;
    } blendConstants = {mode, s};
    Direct3D.context->psSetConstantBuffer(0, Filters::sharedConstants(&blendConstants, sizeof(blendConstants)));
    resources.shaders.pixelShaders[Resource::ShaderList::blendCompose].draw(*image, *gradient, *under, atop);
    return image;
}

// ---------------------------------------------------------------------------

MonochromeResource::MonochromeResource()
{
    GpuLock lock;
    load(shader, Shaders::Embedded::Monochrome);
    Filters::createConstantBuffer(constantBuffer, sizeof(constants));
}

MonochromeFilter::MonochromeFilter()
    : SharedResourceEffect(Catalogue::effectOfClass(typeName)),
      strength_(Filters::number(*this, L"強さ")),
      colour_(Filters::color(*this, L"色")),
      keepLuminance_(Filters::check(*this, L"輝度を保持する"))
{
}

std::unique_ptr<ResourceBuffer> MonochromeFilter::filterVideo(Render::ObjectContext& ctx,
                                                              std::unique_ptr<ResourceBuffer> image)
{
    const float s = floatOf(strength_, ctx.valueContext()) * 0.01f;
    const auto yuv = yuvOf(Filters::getColorF(colour_, ctx));
    GpuLock lock;
    CommonResource& r = commonResource();
    auto& c = r.constants;
    c.level[0] = keepLuminance_.value ? 0.0f : s;
    c.level[1] = c.level[2] = s;
    c.level[3] = 0;
    std::copy(yuv.begin(), yuv.end(), c.yuv);
    Direct3D.context->updateSubresource(r.constantBuffer, &c);
    auto output = Filters::newImage(image->width, image->height);
    r.shader.draw(*output, *image, r.constantBuffer, nullptr);
    return output;
}

}  // namespace Effect

namespace Filters {

std::array<float, 4> getColorF(const Effect::EffectItemColor& item, const Render::ObjectContext& ctx)
{
    if (!ctx.extendedColour) return item.getColorF();
    std::array<uint8_t, 3> bytes;
    Effect::ExpandedColorFilter::getItemColor(bytes, ctx, item);
    return {bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, 1.0f};
}

}  // namespace Filters
