#include "filters/DisplacementFilter.h"

#include <algorithm>
#include <cmath>

#include "edit/UpdateSection.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemMaskSelect.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/EffectItemSelect.h"
#include "filters/BokashiFilter.h"
#include "media/ResourceBuffer.h"
#include "media/resource/ResourceService.h"
#include "platform/gpu/GpuLock.h"
#include "render/ObjectContext.h"
#include "shaders/DeformShaders.h"

namespace Effect {

using Media::ResourceBuffer;
using Platform::Gpu::GpuLock;

namespace {

constexpr int samplerClip = 0;

}  // namespace

DisplacementResource::DisplacementResource()
{
    using namespace Shaders::Embedded;
    GpuLock lock;
    shiftScale.loadFromMemory(DisplacementShiftScale.data, DisplacementShiftScale.size);
    rotation.loadFromMemory(DisplacementRotation.data, DisplacementRotation.size);
    Filters::createConstantBuffer(constantBuffer, sizeof(constants));
}

DisplacementFilter::DisplacementFilter()
    : SharedResourceEffect(Catalogue::effectOfClass(typeName)),
      MoveXYAnchorEffect(static_cast<EffectBase&>(*this)),
      x_(Filters::number(*this, L"X")),
      y_(Filters::number(*this, L"Y")),
      angle_(Filters::number(*this, L"回転")),
      size_(Filters::number(*this, L"サイズ")),
      aspect_(Filters::number(*this, L"縦横比")),
      blur_(Filters::number(*this, L"ぼかし")),
      moveX_(Filters::number(*this, L"変形X")),
      moveY_(Filters::number(*this, L"変形Y")),
      scale_(Filters::number(*this, L"拡大変形")),
      scaleAspect_(Filters::number(*this, L"拡大縦横")),
      turn_(Filters::number(*this, L"回転変形")),
      method_(Filters::select(*this, L"変形方法")),
      map_(Filters::maskSelect(*this, L"マップの種類")),
      fit_(Filters::check(*this, L"元のサイズに合わせる"))
{
    anchorGroup = dynamic_cast<EffectItemNumberGroup*>(findItem(L"Group"));
    updateItemState();
}

void DisplacementFilter::preLoadVideo(Render::ObjectContext& ctx)
{
    map_.preLoad(ctx);
}

void DisplacementFilter::collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height)
{
    MoveXYAnchorEffect::collectAnchor(ctx, width, height);
}

bool DisplacementFilter::anchorEvent(Anchor::AnchorEvent& event)
{
    return MoveXYAnchorEffect::anchorEvent(event);
}

void DisplacementFilter::updateItemState()
{
    const int32_t m = method_.value;
    moveX_.shown = moveY_.shown = m == methodMove;
    scale_.shown = scaleAspect_.shown = m == methodScale;
    turn_.shown = m == methodRotate;
}

bool DisplacementFilter::command(NotifyParam& param)
{
    if (param.code != EffectBase::notifyItemChanged) return false;
    updateItemState();
    if (param.scope) param.scope->refreshEffectPanels();
    return false;
}

void DisplacementFilter::amounts(int32_t method, double moveX, double moveY, double scale, double scaleAspect,
                                 double turn, float (&len)[2])
{
    len[0] = len[1] = 0;
    if (method == methodMove) {
        len[0] = static_cast<float>(2 * moveX);
        len[1] = static_cast<float>(2 * moveY);
    } else if (method == methodScale) {
        const double v = scale * 0.01, a = scaleAspect * 0.01;
        double g[2] = {v, v};
        if (a > 0) g[0] = v * (1 - a);
        if (a < 0) g[1] = v * (1 + a);
        // A full map value samples at 1 / (g + 1) of the distance: g = 1 doubles.
        for (int i = 0; i < 2; ++i) len[i] = static_cast<float>(g[i] > 0 ? 2 / (g[i] + 1) - 2 : -2 * g[i]);
    } else if (method == methodRotate) {
        len[0] = static_cast<float>(turn * 0.01 * (-4 * 3.14159265358979323846));
    }
}

std::unique_ptr<ResourceBuffer> DisplacementFilter::filterVideo(Render::ObjectContext& ctx,
                                                                std::unique_ptr<ResourceBuffer> image)
{
    const auto values = ctx.valueContext();
    const int32_t e = Filters::roundPixels(size_.getValue(values));
    const float f = static_cast<float>(aspect_.getValue(values)) * 0.01f;
    const bool fit = fit_.value;
    if (e <= 0) return image;
    if (!fit && (f <= -1 || f >= 1)) return image;
    const double w = image->width, h = image->height;

    GpuLock lock;
    std::unique_ptr<ResourceBuffer> map;
    map_.getMaskImage(ctx, e, e, map);
    if (!map || !map->texture || !map->width || !map->height) return image;
    const double scale = static_cast<double>(e) / std::max(map->width, map->height);
    const int32_t k = Filters::roundPixels(blur_.getValue(values));
    if (k > 0) map = Filters::defaultEffect<BokashiFilter>().blur(std::move(map), k, 0.0f, BokashiFilter::modeGrow);
    if (!map || !map->texture) return image;
    double mw = w, mh = h;
    if (!fit) {
        mw = map->width * scale;
        mh = map->height * scale;
        if (f > 0) mw *= 1 - f;
        if (f < 0) mh *= 1 + f;
    }

    CommonResource& r = commonResource();
    auto& c = r.constants;
    const int32_t method = std::clamp(method_.value, 0, 2);
    c.type = method;
    c.offset[0] = static_cast<float>(-w * 0.5 - x_.getValue(values));
    c.offset[1] = static_cast<float>(-h * 0.5 - y_.getValue(values));
    c.inverseMaskSize[0] = static_cast<float>(1.0 / mw);
    c.inverseMaskSize[1] = static_cast<float>(1.0 / mh);
    const auto phi = static_cast<float>(angle_.getValue(values) * 3.14159265358979323846 / 180.0);
    c.angleS = std::sin(phi);
    c.angleC = std::cos(phi);
    amounts(method, moveX_.getValue(values), moveY_.getValue(values), scale_.getValue(values),
            scaleAspect_.getValue(values), turn_.getValue(values), c.len);
    auto output = Filters::newImage(image->width, image->height);
    Direct3D.context->updateSubresource(r.constantBuffer, &c);
    Direct3D.setSamplerState(Resource::ResourceService::Get().samplerStates.get(samplerClip));
    Direct3D.context->psSetConstantBuffer(0, r.constantBuffer);
    (method == methodRotate ? r.rotation : r.shiftScale).draw(*output, *image, *map, nullptr);
    return output;
}

}  // namespace Effect
