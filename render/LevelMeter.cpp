#include "render/LevelMeter.h"

#include <algorithm>
#include <cmath>

#include "media/AudioBuffer.h"

namespace Render {

namespace {

int32_t roundHalfAway(double v)
{
    return static_cast<int32_t>(std::lround(v));
}

}  // namespace

float LevelMeter::toDecibels(float amplitude)
{
    if (!(amplitude > 0)) return floor;
    return std::clamp(20.0f * std::log10(amplitude), floor, ceiling);
}

LevelMeter::Measure LevelMeter::measure(const float* samples, int32_t n)
{
    // Eight lanes, so that the loop runs on vector registers without
    // reordering what the compiler may not reorder by itself.
    float peak[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    float sum[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int32_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 8; ++k) {
            const float s = samples[i + k];
            peak[k] = s > peak[k] ? s : peak[k];
            sum[k] += s * s;
        }
    for (; i < n; ++i) {
        const float s = samples[i];
        peak[0] = s > peak[0] ? s : peak[0];
        sum[0] += s * s;
    }
    float p = 0, total = 0;
    for (int k = 0; k < 8; ++k) {
        p = std::max(p, peak[k]);
        total += sum[k];
    }
    const float rms = total > 0 ? std::sqrt(total / static_cast<float>(std::max(n, 1))) : 0.0f;
    return {p, rms};
}

void LevelMeter::prepare(int32_t rate, int32_t scale, size_t recordLimit)
{
    std::lock_guard guard(mutex);
    const double perSecond = scale > 0 ? static_cast<double>(rate) / scale : 0.0;
    // A rate below half a frame per second would make the fall infinite.
    const int32_t fps = std::max(1, roundHalfAway(perSecond));
    const int32_t hold = std::max(1, roundHalfAway(perSecond * 3.0));
    const int32_t window = std::max(1, roundHalfAway(perSecond * 0.4));
    for (Channel& c : channels) {
        c.heldPeak = c.level = floor;
        c.holdStart = 0;
        c.holdLength = hold;
        c.fallPerFrame = 60.0f / static_cast<float>(fps);
        c.windowLength = window;
        c.longLength = hold;
        c.writePosition = 0;
        c.squares.resize(static_cast<size_t>(window), 0.0f);
    }
    recordLimit_ = std::max<size_t>(recordLimit, 1);
    records.reserve(recordLimit_);
}

void LevelMeter::reset()
{
    std::lock_guard guard(mutex);
    records.clear();
    current.levels.fill(floor);
    for (Channel& c : channels) {
        c.heldPeak = c.level = floor;
        c.holdStart = 0;
        c.writePosition = 0;
    }
}

void LevelMeter::updateChannel(Channel& c, const Measure& m, int32_t frame, float* out)
{
    c.level = std::max(toDecibels(m.peak), c.level - c.fallPerFrame);
    if (c.holdStart < frame - c.holdLength || c.level > c.heldPeak) {
        c.holdStart = frame;
        c.heldPeak = c.level;
    }
    c.squares[static_cast<size_t>(c.writePosition)] = m.rms * m.rms;
    c.writePosition = (c.writePosition + 1) % c.windowLength;
    float s = 0;
    for (float q : c.squares) s += q;
    out[0] = c.level;
    out[1] = s > 0 ? toDecibels(std::sqrt(s / static_cast<float>(c.windowLength))) : floor;
    out[2] = c.heldPeak;
    out[3] = floor;
}

void LevelMeter::update(int32_t frame, const Media::AudioBuffer& samples)
{
    const int32_t n = std::max(samples.samples, 0);
    const float* left = samples.channels > 0 ? samples.getChannel(0) : nullptr;
    const float* right = samples.channels > 1 ? samples.getChannel(1) : left;
    const Measure l = left ? measure(left, n) : Measure{0, 0};
    const Measure r = right ? measure(right, n) : Measure{0, 0};
    std::lock_guard guard(mutex);
    if (channels[0].squares.empty()) return;  // never prepared
    LevelRecord record;
    record.frame = frame;
    updateChannel(channels[0], l, frame, record.levels.data());
    updateChannel(channels[1], r, frame, record.levels.data() + 4);
    if (records.size() >= recordLimit_) current = records.take_front();
    records.push_back(record);
}

LevelRecord LevelMeter::takeLevels(int32_t displayedFrame)
{
    std::lock_guard guard(mutex);
    while (!records.empty() && records.front().frame <= displayedFrame) current = records.take_front();
    return current;
}

}  // namespace Render
