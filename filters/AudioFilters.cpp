#include "filters/AudioFilters.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectItemNumber.h"
#include "media/AudioBuffer.h"
#include "render/ObjectContext.h"

namespace Filters::AudioLoop {

namespace {

void rampFrom(float* samples, int from, int count, float start, float step)
{
    for (int i = from; i < count; ++i) {
        const float gain = start + step * static_cast<float>(i);
        samples[i] *= gain;
    }
}

}  // namespace

namespace Scalar {

void ramp(float* samples, int count, float start, float step)
{
    rampFrom(samples, 0, count, start, step);
}

void mono(float* left, float* right, int count, float leftWeight, float rightWeight)
{
    for (int i = 0; i < count; ++i) {
        const float m = std::fma(leftWeight, left[i], rightWeight * right[i]);
        left[i] = m;
        right[i] = m;
    }
}

}  // namespace Scalar

namespace {

// The ramp's target has no FMA, so that the compiler cannot fuse its
// multiply and add where the scalar path rounds twice.
#define TORIVA_AVX2 __attribute__((target("avx2")))
#define TORIVA_AVX2_FMA __attribute__((target("avx2,fma")))

// Whole groups of eight; the caller finishes the rest one by one.
TORIVA_AVX2 int rampGroups(float* samples, int count, float start, float step)
{
    const __m256 s = _mm256_set1_ps(start), k = _mm256_set1_ps(step), eight = _mm256_set1_ps(8.0f);
    __m256 index = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 gain = _mm256_add_ps(s, _mm256_mul_ps(k, index));
        _mm256_store_ps(samples + i, _mm256_mul_ps(_mm256_load_ps(samples + i), gain));
        index = _mm256_add_ps(index, eight);
    }
    return i;
}

TORIVA_AVX2_FMA int monoGroups(float* left, float* right, int count, float leftWeight, float rightWeight)
{
    const __m256 wl = _mm256_set1_ps(leftWeight), wr = _mm256_set1_ps(rightWeight);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 m = _mm256_fmadd_ps(wl, _mm256_load_ps(left + i), _mm256_mul_ps(wr, _mm256_load_ps(right + i)));
        _mm256_store_ps(left + i, m);
        if (right != left) _mm256_store_ps(right + i, m);
    }
    return i;
}

bool aligned(const float* p)
{
    return (reinterpret_cast<uintptr_t>(p) & 31) == 0;
}

}  // namespace

bool vectorPath()
{
    static const bool supported =
        (__builtin_cpu_init(), __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"));
    return supported;
}

void ramp(float* samples, int count, float start, float step)
{
    if (!samples || count <= 0) return;
    int done = 0;
    // The index runs in floats: exact up to 2^24 samples, past which the
    // two paths would part.
    if (vectorPath() && aligned(samples) && count < (1 << 24)) done = rampGroups(samples, count, start, step);
    rampFrom(samples, done, count, start, step);
}

void mono(float* left, float* right, int count, float leftWeight, float rightWeight)
{
    if (!left || !right || count <= 0) return;
    int done = 0;
    if (vectorPath() && aligned(left) && aligned(right)) done = monoGroups(left, right, count, leftWeight, rightWeight);
    Scalar::mono(left + done, right + done, count - done, leftWeight, rightWeight);
}

}  // namespace Filters::AudioLoop

namespace Effect {

namespace {

float valueOf(const EffectItemNumber& item, const Render::AudioObjectContext& ctx)
{
    return static_cast<float>(item.getValue(ctx.valueContext()));
}

// One frame's duration in seconds, 0 without a scene to time it.
double frameDuration(const Render::AudioObjectContext& ctx)
{
    if (!ctx.scene || ctx.scene->videoRate <= 0) return 0.0;
    return static_cast<double>(ctx.scene->videoScale) / ctx.scene->videoRate;
}

}  // namespace

AudioVolume::AudioVolume()
    : BuiltinEffect(Catalogue::effectOfClass(typeName)),
      volume_(Filters::number(*this, L"音量")),
      pan_(Filters::number(*this, L"左右"))
{
}

std::unique_ptr<Media::AudioBlockBuffer> AudioVolume::filterAudio(Render::AudioObjectContext& ctx,
                                                                  std::unique_ptr<Media::AudioBlockBuffer> block)
{
    const float v = valueOf(volume_, ctx) * 0.01f;
    ctx.gainLeft *= v;
    ctx.gainRight *= v;
    const float b = valueOf(pan_, ctx) * 0.01f;
    if (b > 0) ctx.gainLeft *= 1.0f - b;
    if (b < 0) ctx.gainRight *= 1.0f + b;
    return block;
}

AudioFadeFilter::AudioFadeFilter()
    : BuiltinEffect(Catalogue::effectOfClass(typeName)),
      in_(Filters::number(*this, L"イン")),
      out_(Filters::number(*this, L"アウト"))
{
}

AudioFadeFilter::Gains AudioFadeFilter::gains(double fadeIn, double fadeOut, double t0, double r0, double d)
{
    double g0 = 1, g1 = 1;
    if (fadeIn > 0 && t0 < fadeIn) {
        g0 = std::clamp(t0 / fadeIn, 0.0, 1.0);
        g1 = std::clamp((t0 + d) / fadeIn, 0.0, 1.0);
    }
    if (fadeOut > 0 && r0 < fadeOut) {
        g0 = std::min(g0, std::clamp(r0 / fadeOut, 0.0, 1.0));
        g1 = std::min(g1, std::clamp((r0 - d) / fadeOut, 0.0, 1.0));
    }
    return {static_cast<float>(g0), static_cast<float>(g1)};
}

std::unique_ptr<Media::AudioBlockBuffer> AudioFadeFilter::filterAudio(Render::AudioObjectContext& ctx,
                                                                      std::unique_ptr<Media::AudioBlockBuffer> block)
{
    if (!block || block->samples <= 0 || !ctx.object) return block;
    const double fadeIn = valueOf(in_, ctx), fadeOut = valueOf(out_, ctx);
    const double d = frameDuration(ctx);
    const double t0 = (ctx.time - ctx.object->start) * d;
    const double r0 = (ctx.object->end - ctx.object->start) * d - t0;
    const Gains g = gains(fadeIn, fadeOut, t0, r0, d);
    if (g.start == 1.0f && g.end == 1.0f) return block;
    const int n = block->samples;
    const float step = (g.end - g.start) / static_cast<float>(n);
    Filters::AudioLoop::ramp(block->getChannel(0), n, g.start, step);
    if (block->channels == 2) Filters::AudioLoop::ramp(block->getChannel(1), n, g.start, step);
    return block;
}

AudioMonoFilter::AudioMonoFilter()
    : BuiltinEffect(Catalogue::effectOfClass(typeName)), ratio_(Filters::number(*this, L"比率"))
{
}

std::unique_ptr<Media::AudioBlockBuffer> AudioMonoFilter::filterAudio(Render::AudioObjectContext& ctx,
                                                                      std::unique_ptr<Media::AudioBlockBuffer> block)
{
    if (!block || block->samples <= 0) return block;
    const float k = valueOf(ratio_, ctx) * 0.01f;
    float wl = 1, wr = 1;
    if (k < 0) wr = 1 + k;
    if (k > 0) wl = 1 - k;
    float* left = block->getChannel(0);
    float* right = block->channels == 2 ? block->getChannel(1) : left;
    Filters::AudioLoop::mono(left, right, block->samples, wl, wr);
    return block;
}

}  // namespace Effect
