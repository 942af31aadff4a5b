// The playback level meter at 30 frames per second: a peak that falls 2 dB
// a frame, a held peak kept for 90 frames, an RMS window of 12 frames.
#include "render/LevelMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "media/AudioBuffer.h"

namespace {

using Render::LevelMeter;
using Render::LevelRecord;

// One frame of 1600 samples per channel from a generator of the index.
template <class F>
Media::AudioBuffer frameOf(F sample, int channels = 2)
{
    Media::AudioBuffer b;
    b.allocate(1600, channels);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < 1600; ++i) b.getChannel(c)[i] = sample(i);
    return b;
}

class Meter : public ::testing::Test {
protected:
    Meter() { meter.prepare(30, 1, 1000); }
    LevelRecord last()
    {
        std::lock_guard guard(meter.mutex);
        return meter.records[meter.records.size() - 1];
    }
    LevelMeter meter;
};

TEST_F(Meter, PrepareDerivesFallHoldAndWindowFromTheFrameRate)
{
    struct Case {
        int32_t rate, scale;
        float fall;
        int32_t hold, window;
    } cases[] = {{30, 1, 2.0f, 90, 12}, {30000, 1001, 2.0f, 90, 12}, {60, 1, 1.0f, 180, 24}, {1, 1, 60.0f, 3, 1}};
    for (const Case& c : cases) {
        LevelMeter m;
        m.prepare(c.rate, c.scale, 16);
        for (const auto& ch : m.channels) {
            EXPECT_FLOAT_EQ(ch.fallPerFrame, c.fall) << c.rate << "/" << c.scale;
            EXPECT_EQ(ch.holdLength, c.hold) << c.rate << "/" << c.scale;
            EXPECT_EQ(ch.windowLength, c.window) << c.rate << "/" << c.scale;
            EXPECT_EQ(ch.squares.size(), static_cast<size_t>(c.window));
            EXPECT_EQ(ch.heldPeak, -60.0f);
        }
    }
}

TEST_F(Meter, SilenceAndNegativeOnlySamplesReadMinusSixty)
{
    meter.update(0, frameOf([](int) { return 0.0f; }));
    for (float v : last().levels) EXPECT_EQ(v, -60.0f);
    // Negative samples are no peak, but they have an RMS.
    meter.update(1, frameOf([](int) { return -0.5f; }));
    EXPECT_EQ(last().levels[0], -60.0f);
    EXPECT_GT(last().levels[1], -60.0f);
}

TEST_F(Meter, AFullScaleSquareWaveReadsZeroDecibelsOnceTheWindowIsFull)
{
    const auto square = frameOf([](int i) { return i % 2 ? -1.0f : 1.0f; });
    for (int f = 0; f < 12; ++f) {
        meter.update(f, square);
        const LevelRecord r = last();
        for (int c = 0; c < 2; ++c) {
            EXPECT_FLOAT_EQ(r.levels[4 * c], 0.0f) << "peak at frame " << f;
            EXPECT_FLOAT_EQ(r.levels[4 * c + 2], 0.0f) << "held peak at frame " << f;
            EXPECT_EQ(r.levels[4 * c + 3], -60.0f);
            // The window averages over all its 12 frames, the empty ones too.
            const float expected = 20.0f * std::log10(std::sqrt((f + 1) / 12.0f));
            EXPECT_NEAR(r.levels[4 * c + 1], expected, 1e-4) << "RMS at frame " << f;
        }
    }
    EXPECT_NEAR(last().levels[1], 0.0f, 1e-5);
}

TEST_F(Meter, ALoudFrameFallsTwoDecibelsAFrameAndItsPeakIsHeldForThreeSeconds)
{
    meter.update(0, frameOf([](int) { return 1.0f; }));
    const auto quiet = frameOf([](int) { return 0.001f; });  // -60 dB
    for (int f = 1; f <= 91; ++f) {
        meter.update(f, quiet);
        const LevelRecord r = last();
        EXPECT_NEAR(r.levels[0], std::max(-2.0f * f, -60.0f), 1e-4) << "frame " << f;
        // Held while hold start (0) is not below f - 90.
        if (f <= 90) {
            EXPECT_FLOAT_EQ(r.levels[2], 0.0f) << "frame " << f;
        }
    }
    // Frame 91: the hold ran out; the held peak takes the level of that moment.
    EXPECT_FLOAT_EQ(last().levels[2], -60.0f);
    // Monophonic frames measure their one channel for both sides.
    meter.update(92, frameOf([](int) { return 0.5f; }, 1));
    EXPECT_FLOAT_EQ(last().levels[0], last().levels[4]);
    EXPECT_NEAR(last().levels[4], 20.0f * std::log10(0.5f), 1e-4);
}

TEST_F(Meter, RecordsWaitForTheirFrameAndResetEmptiesTheQueue)
{
    const auto tone = frameOf([](int) { return 0.5f; });
    for (int f = 10; f < 15; ++f) meter.update(f, tone);
    EXPECT_EQ(meter.takeLevels(9).frame, 0) << "nothing before its frame is shown";
    EXPECT_EQ(meter.records.size(), 5u);
    EXPECT_EQ(meter.takeLevels(12).frame, 12);
    EXPECT_EQ(meter.records.size(), 2u);
    meter.reset();
    EXPECT_EQ(meter.records.size(), 0u);
    const LevelRecord after = meter.takeLevels(100);
    for (float v : after.levels) EXPECT_EQ(v, -60.0f);
    // The queue is bounded: beyond the limit the oldest becomes the current record.
    LevelMeter small;
    small.prepare(30, 1, 3);
    for (int f = 0; f < 5; ++f) small.update(f, tone);
    EXPECT_EQ(small.records.size(), 3u);
    EXPECT_EQ(small.current.frame, 1);
}

TEST(MeterMeasure, PeakAndRmsMatchAPlainLoopForAnyLength)
{
    for (int n : {0, 1, 7, 8, 9, 1601}) {
        std::vector<float> s(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) s[i] = std::sin(i * 0.37f) * 0.8f - 0.1f;
        float peak = 0;
        double sum = 0;
        for (float v : s) {
            peak = std::max(peak, v);
            sum += double{v} * v;
        }
        const auto m = LevelMeter::measure(s.data(), n);
        EXPECT_FLOAT_EQ(m.peak, peak) << n;
        EXPECT_NEAR(m.rms, n ? std::sqrt(sum / n) : 0.0, 1e-5) << n;
    }
}

}  // namespace
