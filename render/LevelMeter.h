#pragma once
// The playback level meter: each audio frame the player receives is measured
// (a falling peak with a held peak, and an RMS level over the last 0.4
// seconds, per channel, in dB between -60 and 60) and queued with its frame
// number, so that the preview shows the level of the frame it shows rather
// than of the audio rendered ahead. Every member is guarded by the mutex,
// the player's meter lock.
#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "render/RingQueue.h"

namespace Media {
class AudioBuffer;
}

namespace Render {

// One frame's levels; channel 1 in levels[0..3], channel 2 in levels[4..7],
// each as current level, RMS level, held peak and a value that stays -60.
struct LevelRecord {
    int32_t frame = 0;
    std::array<float, 8> levels{-60, -60, -60, -60, -60, -60, -60, -60};
};

class LevelMeter {
public:
    static constexpr float floor = -60.0f;
    static constexpr float ceiling = 60.0f;

    // The peak and the RMS of n samples: the largest sample, 0 when none is
    // above 0, and the root of the mean square. What update measures first.
    struct Measure {
        float peak;
        float rms;
    };
    static Measure measure(const float* samples, int32_t n);
    // 20 log10 of an amplitude, within floor .. ceiling; the floor for 0 and below.
    static float toDecibels(float amplitude);

    // For a scene of this frame rate: the fall per frame, the hold and the
    // RMS window. records: how many records may wait at most (the oldest
    // becomes the current record beyond that).
    void prepare(int32_t rate, int32_t scale, size_t records);
    // Empties the queue and sets the levels to -60; the RMS window keeps its squares.
    void reset();
    // Measures the frame's planar samples and queues their record.
    void update(int32_t frame, const Media::AudioBuffer& samples);
    // Every queued record of a frame not after the displayed one becomes the
    // current record, in order; returns it.
    LevelRecord takeLevels(int32_t displayedFrame);

    struct Channel {
        float heldPeak = floor;
        float level = floor;
        float fallPerFrame = 1.0f;
        int32_t holdStart = 0;
        int32_t holdLength = 1;
        int32_t writePosition = 0;
        int32_t windowLength = 1;
        int32_t longLength = 1;  // three seconds of frames, kept but not used
        std::vector<float> squares;
    };

    std::mutex mutex;
    std::array<Channel, 2> channels;
    LevelRecord current;
    RingQueue<LevelRecord> records;

private:
    void updateChannel(Channel& channel, const Measure& m, int32_t frame, float* out);
    size_t recordLimit_ = 256;
};

}  // namespace Render
