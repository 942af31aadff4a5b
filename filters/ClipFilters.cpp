#include "filters/ClipFilters.h"

#include <algorithm>
#include <cmath>

#include "edit/Layer.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemMaskSelect.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/MovementDirectory.h"
#include "filters/BokashiFilter.h"
#include "media/ResourceBuffer.h"
#include "media/resource/ResourceService.h"
#include "platform/gpu/GpuLock.h"
#include "render/AnchorEvent.h"
#include "render/AnchorList.h"
#include "render/ObjectContext.h"
#include "shaders/ClipKeyColorShaders.h"

namespace Effect {

using Media::ResourceBuffer;
using Platform::Gpu::GpuLock;

namespace {

constexpr float degree = 0.017453292f;
// The shared blends that multiply the target by the shader's alpha, or by
// one minus it.
constexpr int multiplyByMask = 8;
constexpr int multiplyByInverseMask = 9;
constexpr int clipSampler = 0;

const std::shared_ptr<Platform::Gpu::BlendState>& blendState(int index)
{
    return Resource::ResourceService::Get().blendStates.get(index);
}

float floatOf(const EffectItemNumber& item, const Effect::ValueContext& values)
{
    return static_cast<float>(item.getValue(values));
}

EffectItemNumberGroup* anchorGroupOf(BuiltinEffect& effect)
{
    return dynamic_cast<EffectItemNumberGroup*>(effect.findItem(L"Group"));
}

}  // namespace

// ---------------------------------------------------------------------------

ClipFilter::ClipFilter()
    : BuiltinEffect(Catalogue::effectOfClass(typeName)),
      top_(Filters::number(*this, L"上")),
      bottom_(Filters::number(*this, L"下")),
      left_(Filters::number(*this, L"左")),
      right_(Filters::number(*this, L"右")),
      keepCentre_(Filters::check(*this, L"中心の位置を変更"))
{
}

std::unique_ptr<ResourceBuffer> ClipFilter::filterVideo(Render::ObjectContext& ctx,
                                                        std::unique_ptr<ResourceBuffer> image)
{
    const auto values = ctx.valueContext();
    const int64_t t = Filters::roundPixels(top_.getValue(values));
    const int64_t b = Filters::roundPixels(bottom_.getValue(values));
    const int64_t l = Filters::roundPixels(left_.getValue(values));
    const int64_t r = Filters::roundPixels(right_.getValue(values));
    if (t == 0 && b == 0 && l == 0 && r == 0) return image;
    const int64_t w = int64_t{image->width} - r - l, h = int64_t{image->height} - b - t;
    GpuLock lock;
    if (w <= 0 || h <= 0) return nullptr;
    auto output = Filters::newImage(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    output->copyRegion(*image, static_cast<uint32_t>(l), static_cast<uint32_t>(t), static_cast<uint32_t>(w),
                       static_cast<uint32_t>(h));
    image.reset();
    if (!keepCentre_.value) {
        ctx.view.cx -= static_cast<float>(l - r) * 0.5f;
        ctx.view.cy -= static_cast<float>(t - b) * 0.5f;
    }
    return output;
}

void ClipFilter::collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height)
{
    if (!ctx.anchors || !ctx.scene || !ctx.object || hide) return;
    if (ctx.scene->focusObject != ctx.object) return;
    if (ctx.scene->getLayer(ctx.layer).layer->lock) return;
    const auto& effects = ctx.object->effects;
    const auto self = std::find_if(effects.begin(), effects.end(),
                                   [this](const std::shared_ptr<EffectBase>& e) { return e.get() == this; });
    if (self == effects.end()) return;
    const Edit::Object& object = *ctx.object;
    // The last key at the object's last frame, the key on which the frame
    // lies, else every editable key.
    int32_t key = EffectItemNumber::wholeObjectKey;
    if (ctx.frame == object.end) {
        key = object.midPointCount() + 1;
    } else {
        for (int32_t k = 0; k <= object.midPointCount(); ++k)
            if (object.keyFrame(k) == ctx.frame) key = k;
    }
    const Render::OutputView view = ctx.getOutputView();
    const Platform::Math::Matrix4 m = view.getWorldMatrix() * view.getViewMatrix();
    const auto values = ctx.valueContext();
    const MovementBase* fixed = MovementDirectory::noMovePointer();
    const float w = static_cast<float>(width) * 0.5f, h = static_cast<float>(height) * 0.5f;
    const struct {
        EffectItemNumber& item;
        float x, y;
        int32_t flag;
    } handles[] = {{left_, -w, 0, handleLeft},
                   {top_, 0, -h, handleTop},
                   {right_, w, 0, handleRight},
                   {bottom_, 0, h, handleBottom}};
    for (const auto& handle : handles) {
        if (handle.item.movement != fixed && !handle.item.isKeyEditable(values)) continue;
        Anchor::AnchorItem& item =
            ctx.anchors->addSmallPoint(ctx.object, *self, key, {handle.x, handle.y, 0}, m, handle.flag);
        item.matrix = m;
        item.data0 = item.data1 = {handle.x, handle.y, 0, 1};
    }
}

bool ClipFilter::anchorEvent(Anchor::AnchorEvent& event)
{
    if (event.code != Anchor::AnchorEvent::codeDrag) return false;
    Platform::Math::Vector4 moved;
    if (!event.getMovedPosition(moved, event.data0, event.matrix, static_cast<float>(event.lastX),
                                static_cast<float>(event.lastY)))
        return true;
    const double dx = moved.x - event.data1.x, dy = moved.y - event.data1.y;
    const int32_t mids = event.object ? event.object->midPointCount() : 0;
    bool changed = false;
    if (event.flags & handleLeft) changed |= left_.addValueBySection(event.index, mids, dx);
    if (event.flags & handleRight) changed |= right_.addValueBySection(event.index, mids, -dx);
    if (event.flags & handleTop) changed |= top_.addValueBySection(event.index, mids, dy);
    if (event.flags & handleBottom) changed |= bottom_.addValueBySection(event.index, mids, -dy);
    if (changed) event.data1 = {moved.x, moved.y, event.data1.z, moved.w};
    return true;
}

// ---------------------------------------------------------------------------

LineClipResource::LineClipResource()
{
    using namespace Shaders::Embedded;
    GpuLock lock;
    halfPlane.loadFromMemory(ClipHalfPlane.data, ClipHalfPlane.size);
    band.loadFromMemory(ClipBand.data, ClipBand.size);
    Filters::createConstantBuffer(constantBuffer, sizeof(constants));
}

LineClipFilter::LineClipFilter()
    : SharedResourceEffect(Catalogue::effectOfClass(typeName)),
      MoveXYAnchorEffect(static_cast<EffectBase&>(*this)),
      x_(Filters::number(*this, L"中心X")),
      y_(Filters::number(*this, L"中心Y")),
      angle_(Filters::number(*this, L"角度")),
      blur_(Filters::number(*this, L"ぼかし")),
      width_(Filters::number(*this, L"幅"))
{
    anchorGroup = anchorGroupOf(*this);
}

void LineClipFilter::collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height)
{
    MoveXYAnchorEffect::collectAnchor(ctx, width, height);
}

bool LineClipFilter::anchorEvent(Anchor::AnchorEvent& event)
{
    return MoveXYAnchorEffect::anchorEvent(event);
}

std::unique_ptr<ResourceBuffer> LineClipFilter::filterVideo(Render::ObjectContext& ctx,
                                                            std::unique_ptr<ResourceBuffer> image)
{
    const auto values = ctx.valueContext();
    clip(image, floatOf(angle_, values), Filters::roundPixels(width_.getValue(values)), floatOf(x_, values),
         floatOf(y_, values), Filters::roundPixels(blur_.getValue(values)));
    return image;
}

void LineClipFilter::clip(std::unique_ptr<ResourceBuffer>& image, float angle, int32_t width, float centreX,
                          float centreY, int32_t blur)
{
    if (image) clip(*image, angle, width, centreX, centreY, blur);
}

void LineClipFilter::clip(ResourceBuffer& image, float angle, int32_t width, float centreX, float centreY, int32_t blur)
{
    if (!image.texture) return;
    GpuLock lock;
    CommonResource& r = commonResource();
    auto& c = r.constants;
    c.offset[0] = -(static_cast<float>(image.width) * 0.5f + centreX);
    c.offset[1] = -(static_cast<float>(image.height) * 0.5f + centreY);
    const float a = angle * degree;
    c.direction[0] = std::sin(a);
    c.direction[1] = -std::cos(a);
    c.length = static_cast<float>(std::max(blur, 0)) + 1.0f;
    c.range = static_cast<float>(width) * 0.5f;
    Direct3D.context->updateSubresource(r.constantBuffer, &c);
    (width == 0 ? r.halfPlane : r.band).draw(image, r.constantBuffer, blendState(multiplyByMask));
}

// ---------------------------------------------------------------------------

AngleClipResource::AngleClipResource()
{
    using namespace Shaders::Embedded;
    GpuLock lock;
    narrow.loadFromMemory(ClipNarrowFan.data, ClipNarrowFan.size);
    wide.loadFromMemory(ClipWideFan.data, ClipWideFan.size);
    Filters::createConstantBuffer(constantBuffer, sizeof(constants));
}

AngleClipFilter::AngleClipFilter()
    : SharedResourceEffect(Catalogue::effectOfClass(typeName)),
      MoveXYAnchorEffect(static_cast<EffectBase&>(*this)),
      x_(Filters::number(*this, L"中心X")),
      y_(Filters::number(*this, L"中心Y")),
      start_(Filters::number(*this, L"基準角")),
      sweep_(Filters::number(*this, L"範囲角")),
      blur_(Filters::number(*this, L"ぼかし")),
      centred_(Filters::check(*this, L"基準角を中央にする"))
{
    anchorGroup = anchorGroupOf(*this);
}

void AngleClipFilter::collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height)
{
    MoveXYAnchorEffect::collectAnchor(ctx, width, height);
}

bool AngleClipFilter::anchorEvent(Anchor::AnchorEvent& event)
{
    return MoveXYAnchorEffect::anchorEvent(event);
}

std::unique_ptr<ResourceBuffer> AngleClipFilter::filterVideo(Render::ObjectContext& ctx,
                                                             std::unique_ptr<ResourceBuffer> image)
{
    const auto values = ctx.valueContext();
    clip(image, floatOf(start_, values), floatOf(sweep_, values), floatOf(x_, values), floatOf(y_, values),
         Filters::roundPixels(blur_.getValue(values)), centred_.value);
    return image;
}

void AngleClipFilter::clip(std::unique_ptr<ResourceBuffer>& image, float start, float sweep, float centreX,
                           float centreY, int32_t blur, bool centred)
{
    if (image) clip(*image, start, sweep, centreX, centreY, blur, centred);
}

void AngleClipFilter::clip(ResourceBuffer& image, float a, float s, float centreX, float centreY, int32_t blur,
                           bool centred)
{
    if (!image.texture) return;
    if (centred) {
        if (s < 0) a += 180.0f;
        a -= s * 0.5f;
    }
    // The same fan described from its other edge.
    if (s < 0) {
        a += s;
        s = -s;
    }
    if (!(s > 0)) return;
    GpuLock lock;
    if (s >= 360.0f) {
        static constexpr float transparent[4] = {0, 0, 0, 0};
        image.clear(transparent);
        return;
    }
    CommonResource& r = commonResource();
    auto& c = r.constants;
    c.offset[0] = -(static_cast<float>(image.width) * 0.5f + centreX);
    c.offset[1] = -(static_cast<float>(image.height) * 0.5f + centreY);
    const auto direction = [](float(&d)[2], float angle) {
        d[0] = -std::sin(angle * degree);
        d[1] = std::cos(angle * degree);
    };
    direction(c.directionS, a);
    direction(c.directionE, s + a + 180.0f);
    direction(c.directionL, (s + 2.0f * a) * 0.5f - 90.0f);
    c.range = (static_cast<float>(std::max(blur, 0)) + 1.0f) * 0.5f;
    c.limit =
        (std::max(0.0f, 90.0f - std::fabs(s - 180.0f)) / 45.0f + std::sin(s * 0.5f * degree) * 0.5f + 1.0f) * c.range;
    Direct3D.context->updateSubresource(r.constantBuffer, &c);
    (s < 180.0f ? r.narrow : r.wide).draw(image, r.constantBuffer, blendState(multiplyByMask));
}

// ---------------------------------------------------------------------------

MaskResource::MaskResource()
{
    GpuLock lock;
    mask.loadFromMemory(Shaders::Embedded::ClipMask.data, Shaders::Embedded::ClipMask.size);
    Filters::createConstantBuffer(constantBuffer, sizeof(constants));
}

MaskFilter::MaskFilter()
    : SharedResourceEffect(Catalogue::effectOfClass(typeName)),
      MoveXYAnchorEffect(static_cast<EffectBase&>(*this)),
      x_(Filters::number(*this, L"X")),
      y_(Filters::number(*this, L"Y")),
      angle_(Filters::number(*this, L"回転")),
      size_(Filters::number(*this, L"サイズ")),
      aspect_(Filters::number(*this, L"縦横比")),
      blur_(Filters::number(*this, L"ぼかし")),
      mask_(Filters::maskSelect(*this, L"マスクの種類")),
      invert_(Filters::check(*this, L"マスクの反転")),
      fit_(Filters::check(*this, L"元のサイズに合わせる"))
{
    anchorGroup = anchorGroupOf(*this);
}

void MaskFilter::collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height)
{
    MoveXYAnchorEffect::collectAnchor(ctx, width, height);
}

bool MaskFilter::anchorEvent(Anchor::AnchorEvent& event)
{
    return MoveXYAnchorEffect::anchorEvent(event);
}

void MaskFilter::preLoadVideo(Render::ObjectContext& ctx)
{
    mask_.preLoad(ctx);
}

std::unique_ptr<ResourceBuffer> MaskFilter::filterVideo(Render::ObjectContext& ctx,
                                                        std::unique_ptr<ResourceBuffer> image)
{
    const auto values = ctx.valueContext();
    const auto r = static_cast<float>(angle_.getValue(values) * 3.14159265358979323846 / 180.0);
    const int32_t n = Filters::roundPixels(size_.getValue(values));
    const double d = aspect_.getValue(values) * 0.01;
    const bool fit = fit_.value, invert = invert_.value;
    GpuLock lock;
    if (n < 1 || (!fit && (d <= -1 || d >= 1))) {
        // An empty mask.
        static constexpr float transparent[4] = {0, 0, 0, 0};
        if (!invert) image->clear(transparent);
        return image;
    }
    std::unique_ptr<ResourceBuffer> mask;
    mask_.getMaskImage(ctx, n, n, mask);
    if (!mask || !mask->texture) return image;
    const double v = static_cast<double>(n) / std::max(mask->width, mask->height);
    const int32_t b = Filters::roundPixels(blur_.getValue(values));
    if (b > 0) mask = Filters::defaultEffect<BokashiFilter>().blur(std::move(mask), b, 0.0f, BokashiFilter::modeGrow);
    double mw, mh;
    if (fit) {
        mw = image->width;
        mh = image->height;
    } else {
        mw = mask->width * v;
        mh = mask->height * v;
        if (d > 0) mw *= 1 - d;
        if (d < 0) mh *= 1 + d;
    }
    CommonResource& res = commonResource();
    auto& c = res.constants;
    c.offset[0] = static_cast<float>(-static_cast<double>(image->width) * 0.5 - x_.getValue(values));
    c.offset[1] = static_cast<float>(-static_cast<double>(image->height) * 0.5 - y_.getValue(values));
    c.inverseMaskSize[0] = static_cast<float>(1.0 / mw);
    c.inverseMaskSize[1] = static_cast<float>(1.0 / mh);
    c.angleS = std::sin(r);
    c.angleC = std::cos(r);
    Direct3D.context->updateSubresource(res.constantBuffer, &c);
    Direct3D.setSamplerState(Resource::ResourceService::Get().samplerStates.get(clipSampler));
    res.mask.draw(*image, *mask, res.constantBuffer, blendState(invert ? multiplyByInverseMask : multiplyByMask));
    return image;
}

}  // namespace Effect
