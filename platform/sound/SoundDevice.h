#pragma once
// Sound output in the shape the preview player expects of its engine: one
// device (SDL audio over PipeWire, PulseAudio or ALSA) and stereo 32-bit
// float voices on it, each fed with buffers that stay the caller's until the
// device has played them. When no device opens, a null device of our own
// plays into nothing at the same pace, so playback behaves the same without
// a sound card.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Platform::Sound {

// Which device Engine::create opens.
enum class DeviceChoice {
    Automatic,  // SDL's default output, else the null device
    Null,       // the null device only (tests)
};
void setDeviceChoice(DeviceChoice choice);
DeviceChoice deviceChoice();

// While set, Engine::create fails as a system without the sound library
// would (error 126), so that callers can show they go on without sound.
void setForcedFailure(bool fail);

class Engine;

// One stereo float stream. The device reads a submitted buffer's storage
// until queuedBuffers() stops counting it; the storage must stay valid and
// unchanged until then.
class Voice {
public:
    ~Voice();
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    uint32_t rate() const;
    // Changes the rate the samples are read at; the stream and its queue stay.
    void setRate(uint32_t rate);
    void start();
    void stop();
    bool started() const;
    // Linear gain; negative values count as 0.
    void setVolume(float volume);
    float volume() const;
    // Queues interleaved left, right samples; a trailing partial frame is ignored.
    void submit(const float* samples, uint32_t bytes);
    // Drops every queued buffer under the device's lock: once it returns the
    // device reads none of them.
    void flush();
    uint32_t queuedBuffers() const;
    // Frames taken from submitted buffers since the voice was made.
    uint64_t playedFrames() const;

private:
    friend class Engine;
    struct State;
    Voice(Engine& engine, uint32_t rate);
    Engine& engine_;
    std::unique_ptr<State> state_;
};

class Engine {
public:
    // Opens the output: SDL's default device unless the null device is
    // chosen or no SDL device opens, then the null device. Null with a
    // Win32 error number in error when even that fails.
    static std::unique_ptr<Engine> create(uint32_t& error);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    bool isNullDevice() const;
    uint32_t deviceRate() const;
    // The SDL driver and device, or "null".
    std::string deviceName() const;

    // Voices must go before their engine.
    std::unique_ptr<Voice> createVoice(uint32_t rate);

    // Called on the device's thread with every block it outputs (interleaved
    // stereo at the device rate), under the device's lock: for tests that
    // listen to what was played. An empty function removes it.
    using Monitor = std::function<void(const float* samples, uint32_t frames, uint32_t rate)>;
    void setMonitor(Monitor monitor);

    struct Impl;

private:
    friend class Voice;
    Engine();
    std::unique_ptr<Impl> impl_;
};

// Plays a WAVE file (any format SDL reads: PCM, float, ADPCM, a-law, mu-law)
// on a device of its own and returns at once; a new sound replaces the one
// playing. False, with a Win32 error number, when the file cannot be read
// or decoded or no device opens.
bool playWaveFile(const std::string& path, uint32_t& error);
// Whether the last sound started by playWaveFile still plays.
bool isWaveFilePlaying();
void stopWaveFile();

// The WAVE bytes as interleaved stereo float; false when they are not a
// WAVE file SDL can decode. The fuzz target's entry.
struct DecodedWave {
    uint32_t rate = 0;
    std::unique_ptr<float[]> samples;  // interleaved left, right
    uint32_t frames = 0;
};
bool decodeWave(const void* bytes, size_t size, DecodedWave& out);

}  // namespace Platform::Sound
