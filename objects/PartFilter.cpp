#include "objects/PartFilter.h"

#include <algorithm>
#include <cmath>

#include "core/Failure.h"
#include "core/StringConvert.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemMaskSelect.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "filters/BokashiFilter.h"
#include "filters/FilterCommon.h"
#include "media/ResourceBuffer.h"
#include "media/resource/FrameDraw.h"
#include "media/resource/RenderBuffer.h"
#include "media/resource/ResourceService.h"
#include "platform/gpu/GpuLock.h"
#include "render/ObjectContext.h"
#include "render/OutputView.h"
#include "shaders/LayerControlShaders.h"

namespace Effect {

namespace {

using Media::RenderBuffer;
using Media::ResourceBuffer;
using Platform::Gpu::GpuLock;

constexpr int blendReplace = 4;
// dest = source * (1 - m) + dest * m, and source * m + dest * (1 - m).
constexpr int blendKeepByMask = 5;
constexpr int blendTakeByMask = 6;
constexpr int clipSampler = 0;
constexpr double pi = 3.14159265358979323846;

template <class Item>
Item* itemOf(const BuiltinEffect& effect, const wchar_t* name)
{
    auto* item = dynamic_cast<Item*>(effect.findItem(name));
    if (!item) throw System::makeNoteException("Effect::PartEffect", "item not found.", System::String::toAnsi(name));
    return item;
}

Resource::ResourceService& resources()
{
    return Resource::ResourceService::Get();
}

// The frame becomes the filtered picture read at the offset, transparent where it has none.
void replaceByFiltered(RenderBuffer& frame, ResourceBuffer& filtered, int32_t ox, int32_t oy)
{
    const int32_t offset[2] = {ox, oy};
    auto& shaders = resources().shaders;
    Media::FrameDraw::draw(shaders.pixelShaders[Resource::ShaderList::copyOffset], frame, filtered,
                           Filters::sharedConstants(offset, sizeof(offset)), resources().blendStates.get(blendReplace));
}

}  // namespace

PartFilterResource::PartFilterResource()
{
    GpuLock lock;
    mask.loadFromMemory(Shaders::Embedded::PartFilterMask.data, Shaders::Embedded::PartFilterMask.size);
    Filters::createConstantBuffer(constants, sizeof(PartFilterEffect::Constants));
}

PartFilterEffect::PartFilterEffect()
    : MoveXYAnchorEffect(static_cast<EffectBase&>(*this)),
      x_(itemOf<EffectItemNumber>(*this, L"X")),
      y_(itemOf<EffectItemNumber>(*this, L"Y")),
      angle_(itemOf<EffectItemNumber>(*this, L"回転")),
      size_(itemOf<EffectItemNumber>(*this, L"サイズ")),
      aspect_(itemOf<EffectItemNumber>(*this, L"縦横比")),
      blur_(itemOf<EffectItemNumber>(*this, L"ぼかし")),
      mask_(itemOf<EffectItemMaskSelect>(*this, L"マスクの種類")),
      invert_(itemOf<EffectItemCheck>(*this, L"マスクの反転"))
{
    anchorGroup = itemOf<EffectItemNumberGroup>(*this, L"Group");
}

bool PartFilterEffect::isBackground() const
{
    return mask_->scene < 0 && mask_->figure == 0;
}

void PartFilterEffect::preLoadVideo(Render::ObjectContext& ctx)
{
    mask_->preLoad(ctx);
}

void PartFilterEffect::getOutputView(Render::ObjectContext&, Render::OutputView& view)
{
    view.x = view.y = view.z = 0;
    view.cx = view.cy = view.cz = 0;
}

void PartFilterEffect::controlVideo(Render::ObjectContext& ctx)
{
    RenderBuffer* frame = ctx.view.target;
    if (!frame || !frame->texture) return;
    // The filters run flat, whatever camera or group governs the layer.
    ctx.view.camera.reset();
    ctx.view.cameraRecord.reset();
    ctx.view.group.reset();
    ctx.view.groupRecord.reset();
    ctx.view.x = ctx.view.y = ctx.view.z = 0;
    ctx.view.cx = ctx.view.cy = ctx.view.cz = 0;

    GpuLock lock;
    std::unique_ptr<ResourceBuffer> filtered = frame->toResourceBuffer(true);
    // One list kept for every frame: only this task reads it.
    if (!targets_) targets_ = std::make_shared<std::vector<Render::ObjectRef>>();
    ctx.collectTargetObjects(EffectBase::mediaVideo, targets_);
    filtered = ctx.runFilterVideo(std::move(filtered), nullptr);
    if (!filtered || !filtered->texture) return;

    const double w = frame->width, h = frame->height;
    // Where the filters placed their picture: a grown canvas stays centred on it.
    const int32_t ox = Filters::roundPixels((filtered->width - w) / 2 + ctx.view.cx - ctx.view.x);
    const int32_t oy = Filters::roundPixels((filtered->height - h) / 2 + ctx.view.cy - ctx.view.y);

    const ValueContext v = ctx.valueContext();
    const double angle = angle_->getValue(v) * pi / 180;
    const int32_t size = Filters::roundPixels(size_->getValue(v));
    const int32_t blur = Filters::roundPixels(blur_->getValue(v));
    const double a = aspect_->getValue(v) * 0.01;
    const bool inverted = invert_->value;

    if (isBackground()) {
        if (!inverted) replaceByFiltered(*frame, *filtered, ox, oy);
        return;
    }
    if (size <= 0 || a <= -1 || a >= 1) {
        // An empty mask.
        if (inverted) replaceByFiltered(*frame, *filtered, ox, oy);
        return;
    }
    std::unique_ptr<ResourceBuffer> mask;
    mask_->getMaskImage(ctx, size, size, mask);
    if (!mask || !mask->texture || mask->width == 0 || mask->height == 0) return;
    const double s = static_cast<double>(size) / std::max(mask->width, mask->height);
    // The soft edge grows the mask, and scales with it.
    if (blur > 0)
        mask = Filters::defaultEffect<BokashiFilter>().blur(std::move(mask), blur, 0.0f, BokashiFilter::modeGrow);
    if (!mask || !mask->texture) return;
    double mw = mask->width * s, mh = mask->height * s;
    if (a > 0) mw *= 1 - a;
    if (a < 0) mh *= 1 + a;

    CommonResource& common = commonResource();
    Constants c{};
    c.offset[0] = ox;
    c.offset[1] = oy;
    c.offsetMask[0] = static_cast<float>(-w / 2 - x_->getValue(v));
    c.offsetMask[1] = static_cast<float>(-h / 2 - y_->getValue(v));
    c.inverseMaskSize[0] = static_cast<float>(1 / mw);
    c.inverseMaskSize[1] = static_cast<float>(1 / mh);
    c.angleS = static_cast<float>(std::sin(angle));
    c.angleC = static_cast<float>(std::cos(angle));
    frame->Direct3D.context->updateSubresource(common.constants, &c);
    frame->Direct3D.setSamplerState(resources().samplerStates.get(clipSampler));
    if (!filtered->shaderResourceView) filtered->createShaderResourceView();
    if (!mask->shaderResourceView) mask->createShaderResourceView();
    Media::FrameDraw::draw(common.mask, *frame, filtered->shaderResourceView, mask->shaderResourceView,
                           &common.constants,
                           resources().blendStates.get(inverted ? blendKeepByMask : blendTakeByMask));
}

void PartFilterEffect::collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height)
{
    MoveXYAnchorEffect::collectAnchor(ctx, width, height);
}

bool PartFilterEffect::anchorEvent(Anchor::AnchorEvent& event)
{
    return MoveXYAnchorEffect::anchorEvent(event);
}

void PartFilterEffect::addAnchors(Render::ObjectContext& ctx, const EffectRef& self, int32_t width, int32_t height)
{
    // The whole frame has no place to show.
    if (isBackground()) return;
    MoveXYAnchorEffect::addAnchors(ctx, self, width, height);
}

std::shared_ptr<EffectBase> PartFilterEffect::create()
{
    return std::make_shared<PartFilterEffect>();
}

}  // namespace Effect
