#include "filters/TransitionFilters.h"

#include <algorithm>
#include <cmath>

#include "edit/Object.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "filters/NoiseMixer.h"
#include "filters/ObjectTime.h"
#include "media/ResourceBuffer.h"
#include "media/resource/RenderBuffer.h"
#include "media/resource/ResourceService.h"
#include "media/resource/ShaderList.h"
#include "media/resource/StateLists.h"
#include "media/resource/TransitionList.h"
#include "platform/gpu/GpuLock.h"
#include "render/ObjectContext.h"

namespace Effect {

using Media::ResourceBuffer;
using Platform::Gpu::GpuLock;

namespace {

// The shared blends that multiply the target by the source's alpha, or by
// one minus it.
constexpr int multiplyByMask = 8;
constexpr int multiplyByInverseMask = 9;

float valueOf(const EffectItemNumber& item, const Render::ObjectContext& ctx)
{
    return static_cast<float>(item.getValue(ctx.valueContext()));
}

// Seconds since the start, counting an individual object's delay, and to the end.
double sinceStart(const Render::ObjectContext& ctx)
{
    return Filters::objectSeconds(ctx, ctx.individualFrameOffset);
}

// The shake's seed for an object (start and end frame, layer), an
// individual object's index and an octave's salt.
int64_t seedOf(int32_t start, int32_t end, int32_t index, int32_t layer, int32_t salt)
{
    // 32-bit arithmetic, then widened with its sign.
    uint32_t s = static_cast<uint32_t>(end) << 4;
    s ^= static_cast<uint32_t>(index);
    s = (s << 4) ^ static_cast<uint32_t>(start);
    s = (s << 8) ^ static_cast<uint32_t>(layer);
    s ^= static_cast<uint32_t>(salt);
    return static_cast<int32_t>(s);
}

}  // namespace

FadeFilter::FadeFilter()
    : BuiltinEffect(Catalogue::effectOfClass(typeName)),
      in_(Filters::number(*this, L"イン")),
      out_(Filters::number(*this, L"アウト"))
{
}

std::unique_ptr<ResourceBuffer> FadeFilter::filterVideo(Render::ObjectContext& ctx,
                                                        std::unique_ptr<ResourceBuffer> image)
{
    const double fadeIn = valueOf(in_, ctx), fadeOut = valueOf(out_, ctx);
    const double ts = sinceStart(ctx), te = Filters::secondsToEnd(ctx);
    double g = 1;
    if (fadeIn > 0 && ts < fadeIn) g = std::clamp(ts / fadeIn, 0.0, 1.0);
    if (fadeOut > 0 && te < fadeOut) g = std::min(g, std::clamp(te / fadeOut, 0.0, 1.0));
    ctx.view.alpha = static_cast<float>(ctx.view.alpha * g);
    return image;
}

// ---------------------------------------------------------------------------

WipeFilter::WipeFilter()
    : BuiltinEffect(Catalogue::effectOfClass(typeName)),
      in_(Filters::number(*this, L"イン")),
      out_(Filters::number(*this, L"アウト")),
      blur_(Filters::number(*this, L"ぼかし")),
      kind_(Filters::select(*this, L"ワイプの種類")),
      keepAspect_(Filters::check(*this, L"縦横比固定")),
      inverseIn_(Filters::check(*this, L"反転(イン)")),
      inverseOut_(Filters::check(*this, L"反転(アウト)"))
{
}

WipeFilter::Progress WipeFilter::progress(double fadeIn, double fadeOut, double ts, double te, bool inverseIn,
                                          bool inverseOut)
{
    double p = 1;
    bool inverse = false;
    if (fadeIn > 0 && ts < fadeIn) {
        p = std::clamp(ts / fadeIn, 0.0, 1.0);
        inverse = inverseIn;
    }
    if (fadeOut > 0 && te < fadeOut) {
        const double out = std::clamp(te / fadeOut, 0.0, 1.0);
        // On an object shorter than both phases the nearer end decides the
        // mask too, or the in phase would wipe with the out phase's one.
        if (out <= p) {
            p = out;
            inverse = inverseOut;
        }
    }
    return {static_cast<float>(p), inverse};
}

std::unique_ptr<ResourceBuffer> WipeFilter::filterVideo(Render::ObjectContext& ctx,
                                                        std::unique_ptr<ResourceBuffer> image)
{
    const Progress p = progress(valueOf(in_, ctx), valueOf(out_, ctx), sinceStart(ctx), Filters::secondsToEnd(ctx),
                                inverseIn_.value, inverseOut_.value);
    if (p.value >= 1.0f) return image;
    if (!transitionList || !shaderList || !image->texture) return image;
    const int32_t index = kind_.value;
    if (index < 0 || index >= transitionList->count()) return image;
    const float q = p.inverse ? 1.0f - p.value : p.value;
    const int32_t k = std::max(0, Filters::roundPixels(blur_.getValue(ctx.valueContext())));
    GpuLock lock;
    auto mask = (*transitionList)[index].createMaskImage(image->width, image->height, q, k, keepAspect_.value != 0);
    if (!mask || !mask->texture) return image;
    auto& blends = Resource::ResourceService::Get().blendStates;
    shaderList->pixelShaders[Resource::ShaderList::copy].draw(
        *image, *mask, blends.get(p.inverse ? multiplyByInverseMask : multiplyByMask));
    return image;
}

// ---------------------------------------------------------------------------

QuakeFilter::QuakeFilter()
    : BuiltinEffect(Catalogue::effectOfClass(typeName)),
      x_(Filters::number(*this, L"X")),
      y_(Filters::number(*this, L"Y")),
      z_(Filters::number(*this, L"Z")),
      period_(Filters::number(*this, L"周期")),
      random_(Filters::check(*this, L"ランダムに強さを変える")),
      complex_(Filters::check(*this, L"複雑に振動"))
{
}

std::unique_ptr<ResourceBuffer> QuakeFilter::filterVideo(Render::ObjectContext& ctx,
                                                         std::unique_ptr<ResourceBuffer> image)
{
    if (!ctx.object) return image;
    const float amount[3] = {valueOf(x_, ctx), valueOf(y_, ctx), valueOf(z_, ctx)};
    const int32_t first = std::clamp(Filters::roundPixels(period_.getValue(ctx.valueContext())), 1, 100);
    const Edit::Object& object = *ctx.object;
    const double frames = ctx.time - object.start;
    double offset[3] = {0, 0, 0};
    float weight = 1;
    int32_t octave = 0;
    for (int32_t r = first; r >= 1; r = (2 * r) >> 2, ++octave, weight *= 0.5f) {
        const double x = frames / r;
        const double whole = std::floor(x);
        const auto k = static_cast<int64_t>(whole);
        float theta = static_cast<float>(x - whole) * 3.1415927f;
        if (k & 1) theta += 3.1415927f;
        const float e = r == 1 ? std::cos(theta) : std::sin(theta);
        float strength[3] = {1, 1, 1};
        if (random_.value) {
            Filters::NoiseMixer mix(seedOf(object.start, object.end, ctx.individualIndex, object.layer, 3571 * octave),
                                    static_cast<int32_t>(k));
            for (float& s : strength) s = mix();
        }
        for (int i = 0; i < 3; ++i) offset[i] += weight * strength[i] * amount[i] * e;
        if (!complex_.value) break;
    }
    ctx.view.x += static_cast<float>(offset[0]);
    ctx.view.y += static_cast<float>(offset[1]);
    ctx.view.z += static_cast<float>(offset[2]);
    return image;
}

// ---------------------------------------------------------------------------

TempDraw::TempDraw() : BuiltinEffect(Catalogue::effectOfClass(typeName)) {}

std::unique_ptr<ResourceBuffer> TempDraw::filterVideo(Render::ObjectContext& ctx, std::unique_ptr<ResourceBuffer> image)
{
    if (ctx.directOutput) return image;
    uint32_t w = 0, h = 0;
    if (ctx.view.target) {
        w = ctx.view.target->width;
        h = ctx.view.target->height;
    } else if (ctx.scene) {
        w = static_cast<uint32_t>(std::max(ctx.scene->width, 0));
        h = static_cast<uint32_t>(std::max(ctx.scene->height, 0));
    }
    if (!w || !h) return image;
    GpuLock lock;
    auto placed = Filters::newImage(w, h);
    static constexpr float transparent[4] = {0, 0, 0, 0};
    placed->clear(transparent);
    drawOffscreen(ctx, *placed, *image);
    ctx.directOutput = true;
    ctx.fixedSize = true;
    Render::OutputView& v = ctx.view;
    v.x = v.y = v.z = 0;
    v.rx = v.ry = v.rz = 0;
    v.sx = v.sy = v.sz = 1;
    v.cx = v.cy = v.cz = 0;
    return placed;
}

}  // namespace Effect
