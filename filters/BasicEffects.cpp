#include "filters/BasicEffects.h"

#include <algorithm>

#include "edit/Object.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "media/ResourceBuffer.h"
#include "media/resource/ResourceService.h"
#include "platform/gpu/GpuLock.h"
#include "render/AnchorEvent.h"
#include "render/ObjectContext.h"
#include "render/OutputView.h"
#include "shaders/FilterShaders.h"

namespace Effect {

using Media::ResourceBuffer;
using Platform::Gpu::GpuLock;

namespace {

const Catalogue::EffectSpec& row(const char* typeName)
{
    return Catalogue::effectOfClass(typeName);
}

float valueOf(const EffectItemNumber& item, const Render::ObjectContext& ctx)
{
    return static_cast<float>(item.getValue(ctx.valueContext()));
}

}  // namespace

BasicMove::BasicMove()
    : BuiltinEffect(row(typeName)),
      MoveXYZAnchorEffect(static_cast<EffectBase&>(*this)),
      x_(Filters::number(*this, L"X")),
      y_(Filters::number(*this, L"Y")),
      z_(Filters::number(*this, L"Z"))
{
    anchorGroup = dynamic_cast<EffectItemNumberGroup*>(findItem(L"Group"));
}

void BasicMove::collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height)
{
    MoveXYZAnchorEffect::collectAnchor(ctx, width, height);
}

bool BasicMove::anchorEvent(Anchor::AnchorEvent& event)
{
    return MoveXYZAnchorEffect::anchorEvent(event);
}

void BasicMove::addAnchors(Render::ObjectContext& ctx, const EffectRef& self, int32_t, int32_t)
{
    // The handles stand where this filter puts the object: the view without
    // its own move plus X, Y, Z of the time shown (the base restores the view).
    ctx.view.x -= valueOf(x_, ctx);
    ctx.view.y -= valueOf(y_, ctx);
    ctx.view.z -= valueOf(z_, ctx);
    setCurrentAnchor(ctx, self, Anchor::AnchorItem::indexWholeObject, 0);
    if (!isFocusObject(ctx) || !anyKeyed()) return;
    const int32_t count = ctx.sectionTime.count;
    for (int32_t k = 0; k <= count; ++k) setSectionAnchor(ctx, self, k, Anchor::AnchorItem::flagKeyPoint);
    addMotionPath(ctx, self);
}

Anchor::AnchorItem& BasicMove::addHandle(Render::ObjectContext& ctx, const EffectRef& self, int32_t index,
                                         const float (&at)[3], int32_t flags)
{
    Render::OutputView view = ctx.getOutputView();
    view.cx = view.cy = view.cz = 0;
    view.x += at[0];
    view.y += at[1];
    view.z += at[2];
    const Matrix4 m = view.getWorldMatrix() * view.getViewMatrix();
    Anchor::AnchorItem& item = ctx.anchors->addLargePoint(ctx.object, self, index, {}, m, flags);
    item.matrix = view.getWorldViewMatrix();
    item.data0 = item.data1 = {view.x, view.y, view.z, 1};
    return item;
}

void BasicMove::setCurrentAnchor(Render::ObjectContext& ctx, const EffectRef& self, int32_t index, int32_t flags)
{
    const float at[3] = {valueOf(x_, ctx), valueOf(y_, ctx), valueOf(z_, ctx)};
    const bool focus = isFocusObject(ctx);
    const bool keyed = anyKeyed();
    if (!focus || keyed) flags |= Anchor::AnchorItem::flagHidden;
    addHandle(ctx, self, index, at, flags);
    if (!focus || !keyed) return;
    Render::OutputView view = ctx.getOutputView();
    view.cx = view.cy = view.cz = 0;
    view.x += at[0];
    view.y += at[1];
    view.z += at[2];
    addCenterCross(*ctx.anchors, self, {}, view.getWorldMatrix() * view.getViewMatrix());
}

void BasicMove::setSectionAnchor(Render::ObjectContext& ctx, const EffectRef& self, int32_t key, int32_t flags)
{
    const int32_t mids = ctx.object->midPointCount();
    float at[3];
    if (!keyAdmissible(key, mids) || !keyValues(key, mids, at)) return;
    moveToKey(ctx, key);
    addHandle(ctx, self, key, at, flags);
}

Vector4 BasicMove::getAnchorPosition(Render::ObjectContext& ctx, double time)
{
    moveTo(ctx, time);
    Render::OutputView view = ctx.getOutputView();
    view.cx = view.cy = view.cz = 0;
    const ValueContext v = ctx.valueContext();
    view.x += static_cast<float>(x_.getValueAtTime(v, time));
    view.y += static_cast<float>(y_.getValueAtTime(v, time));
    view.z += static_cast<float>(z_.getValueAtTime(v, time));
    return Platform::Math::transform({0, 0, 0, 1}, view.getWorldMatrix() * view.getViewMatrix());
}

void BasicMove::dragAnchor(Anchor::AnchorEvent& event)
{
    Vector4 moved;
    if (!event.getMovedPosition(moved, event.data0, event.matrix, static_cast<float>(event.lastX),
                                static_cast<float>(event.lastY)))
        return;
    const Vector4 current = event.data1;
    event.data1 = moved;
    const int32_t mids = event.object ? event.object->midPointCount() : 0;
    const float deltas[3] = {moved.x - current.x, moved.y - current.y, moved.z - current.z};
    EffectItemNumber* numbers[3] = {&x_, &y_, &z_};
    for (int i = 0; i < 3; ++i)
        if (deltas[i] != 0) numbers[i]->addValueBySection(event.index, mids, deltas[i]);
}

std::unique_ptr<ResourceBuffer> BasicMove::filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<ResourceBuffer> image)
{
    ctx.view.x += valueOf(x_, ctx);
    ctx.view.y += valueOf(y_, ctx);
    ctx.view.z += valueOf(z_, ctx);
    return image;
}

BasicScale::BasicScale()
    : BuiltinEffect(row(typeName)),
      zoom_(Filters::number(*this, L"拡大率")),
      x_(Filters::number(*this, L"X")),
      y_(Filters::number(*this, L"Y")),
      z_(Filters::number(*this, L"Z"))
{
}

std::unique_ptr<ResourceBuffer> BasicScale::filterVideo(Render::ObjectContext& ctx,
                                                        std::unique_ptr<ResourceBuffer> image)
{
    const float zoom = valueOf(zoom_, ctx) * 0.01f;
    ctx.view.sx *= zoom;
    ctx.view.sy *= zoom;
    ctx.view.sz *= zoom;
    ctx.view.sx *= valueOf(x_, ctx) * 0.01f;
    ctx.view.sy *= valueOf(y_, ctx) * 0.01f;
    ctx.view.sz *= valueOf(z_, ctx) * 0.01f;
    return image;
}

BasicAlpha::BasicAlpha() : BuiltinEffect(row(typeName)), alpha_(Filters::number(*this, L"透明度")) {}

std::unique_ptr<ResourceBuffer> BasicAlpha::filterVideo(Render::ObjectContext& ctx,
                                                        std::unique_ptr<ResourceBuffer> image)
{
    ctx.view.alpha *= 1.0f - valueOf(alpha_, ctx) * 0.01f;
    return image;
}

BasicAngle::BasicAngle()
    : BuiltinEffect(row(typeName)),
      x_(Filters::number(*this, L"X")),
      y_(Filters::number(*this, L"Y")),
      z_(Filters::number(*this, L"Z"))
{
}

std::unique_ptr<ResourceBuffer> BasicAngle::filterVideo(Render::ObjectContext& ctx,
                                                        std::unique_ptr<ResourceBuffer> image)
{
    ctx.view.rx += valueOf(x_, ctx);
    ctx.view.ry += valueOf(y_, ctx);
    ctx.view.rz += valueOf(z_, ctx);
    return image;
}

BasicExpand::BasicExpand()
    : BuiltinEffect(row(typeName)),
      top_(Filters::number(*this, L"上")),
      bottom_(Filters::number(*this, L"下")),
      left_(Filters::number(*this, L"左")),
      right_(Filters::number(*this, L"右")),
      fill_(Filters::check(*this, L"塗りつぶし"))
{
}

std::unique_ptr<ResourceBuffer> BasicExpand::filterVideo(Render::ObjectContext& ctx,
                                                         std::unique_ptr<ResourceBuffer> image)
{
    const auto values = ctx.valueContext();
    const int32_t t = std::max(0, Filters::roundPixels(top_.getValue(values)));
    const int32_t b = std::max(0, Filters::roundPixels(bottom_.getValue(values)));
    const int32_t l = std::max(0, Filters::roundPixels(left_.getValue(values)));
    const int32_t r = std::max(0, Filters::roundPixels(right_.getValue(values)));
    if (t == 0 && b == 0 && l == 0 && r == 0) return image;
    GpuLock lock;
    auto output = Filters::newImage(image->width + l + r, image->height + t + b);
    const int32_t offset[2] = {-l, -t};
    const auto& constants = Filters::sharedConstants(offset, sizeof(offset));
    auto& shaders = Resource::ResourceService::Get().shaders;
    const int entry = fill_.value ? Resource::ShaderList::copyOffsetClamp : Resource::ShaderList::copyOffset;
    shaders.pixelShaders[entry].draw(*output, *image, constants, nullptr);
    return output;
}

BasicInvertResource::BasicInvertResource()
{
    using namespace Shaders::Embedded;
    GpuLock lock;
    flip.loadFromMemory(InvertFlip.data, InvertFlip.size);
    color.loadFromMemory(InvertColor.data, InvertColor.size);
    transparency.loadFromMemory(InvertTransparency.data, InvertTransparency.size);
}

BasicInvert::BasicInvert()
    : SharedResourceEffect(row(typeName)),
      vertical_(Filters::check(*this, L"上下反転")),
      horizontal_(Filters::check(*this, L"左右反転")),
      luminance_(Filters::check(*this, L"輝度反転")),
      hue_(Filters::check(*this, L"色相反転")),
      transparency_(Filters::check(*this, L"透明度反転"))
{
}

std::unique_ptr<ResourceBuffer> BasicInvert::filterVideo(Render::ObjectContext&, std::unique_ptr<ResourceBuffer> image)
{
    const bool flip = vertical_.value || horizontal_.value;
    const bool color = luminance_.value || hue_.value;
    if (!flip && !color && !transparency_.value) return image;
    GpuLock lock;
    CommonResource& common = commonResource();
    const auto stage = [&](Media::PixelShader& shader, const void* constants, size_t size) {
        auto output = Filters::newImage(image->width, image->height);
        const auto& buffer = Filters::sharedConstants(constants, size);
        shader.draw(*output, *image, buffer, nullptr);
        image = std::move(output);
    };
    if (flip) {
        int32_t c[4] = {0, 0, 1, 1};
        if (horizontal_.value) {
            c[0] = static_cast<int32_t>(image->width) - 1;
            c[2] = -1;
        }
        if (vertical_.value) {
            c[1] = static_cast<int32_t>(image->height) - 1;
            c[3] = -1;
        }
        stage(common.flip, c, sizeof(c));
    }
    if (color) {
        float c[3] = {0, 1, 1};
        if (luminance_.value) {
            c[0] = 1;
            c[1] = -1;
        }
        if (hue_.value) c[2] = -1;
        stage(common.color, c, sizeof(c));
    }
    if (transparency_.value) stage(common.transparency, nullptr, 0);
    return image;
}

}  // namespace Effect
