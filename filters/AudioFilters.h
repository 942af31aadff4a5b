#pragma once
// "音声効果": volume and balance through the object's gains, a fade of the
// samples in and out, and a downmix to mono. They run on the audio render
// workers and change only the block and the gains they are given.
#include <cstdint>
#include <memory>

#include "effect/BuiltinEffects.h"
#include "filters/FilterCommon.h"

namespace Effect {

class EffectItemNumber;

class AudioVolume : public BuiltinEffect {
public:
    TORIVA_FILTER_CLASS(AudioVolume)
    AudioVolume();
    std::unique_ptr<Media::AudioBlockBuffer> filterAudio(Render::AudioObjectContext& ctx,
                                                         std::unique_ptr<Media::AudioBlockBuffer> block) override;

private:
    EffectItemNumber &volume_, &pan_;
};

class AudioFadeFilter : public BuiltinEffect {
public:
    TORIVA_FILTER_CLASS(AudioFadeFilter)
    AudioFadeFilter();
    std::unique_ptr<Media::AudioBlockBuffer> filterAudio(Render::AudioObjectContext& ctx,
                                                         std::unique_ptr<Media::AudioBlockBuffer> block) override;

    // The gains at the block's start and one frame later: t0 seconds since
    // the object's start, r0 seconds to its end, d one frame's duration.
    struct Gains {
        float start = 1, end = 1;
    };
    static Gains gains(double fadeIn, double fadeOut, double t0, double r0, double d);

private:
    EffectItemNumber &in_, &out_;
};

class AudioMonoFilter : public BuiltinEffect {
public:
    TORIVA_FILTER_CLASS(AudioMonoFilter)
    AudioMonoFilter();
    std::unique_ptr<Media::AudioBlockBuffer> filterAudio(Render::AudioObjectContext& ctx,
                                                         std::unique_ptr<Media::AudioBlockBuffer> block) override;

private:
    EffectItemNumber& ratio_;
};

}  // namespace Effect

namespace Filters::AudioLoop {

// samples[i] *= start + step * i, in single precision.
void ramp(float* samples, int count, float start, float step);
// left[i] = right[i] = fma(leftWeight, left[i], rightWeight * right[i]);
// left and right may be the same channel.
void mono(float* left, float* right, int count, float leftWeight, float rightWeight);

// The same one sample at a time, bit for bit what the vector path gives.
namespace Scalar {
void ramp(float* samples, int count, float start, float step);
void mono(float* left, float* right, int count, float leftWeight, float rightWeight);
}  // namespace Scalar

// Whether ramp and mono take the eight-wide path on this processor.
bool vectorPath();

}  // namespace Filters::AudioLoop
