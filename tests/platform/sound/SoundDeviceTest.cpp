#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include <vector>

#include "platform/sound/SoundDevice.h"

namespace {

using namespace Platform::Sound;
using Clock = std::chrono::steady_clock;

class NullDeviceTest : public ::testing::Test {
protected:
    NullDeviceTest()
    {
        setDeviceChoice(DeviceChoice::Null);
        uint32_t error = 1;
        engine = Engine::create(error);
        EXPECT_EQ(error, 0u);
    }
    ~NullDeviceTest() override { setDeviceChoice(DeviceChoice::Automatic); }

    // Waits until the condition holds, at most two seconds.
    template <class F>
    static bool eventually(F condition)
    {
        const auto end = Clock::now() + std::chrono::seconds(2);
        while (Clock::now() < end) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return condition();
    }

    std::unique_ptr<Engine> engine;
};

TEST_F(NullDeviceTest, ConsumesBuffersInRealTimeOnlyWhileStarted)
{
    ASSERT_TRUE(engine);
    EXPECT_TRUE(engine->isNullDevice());
    const uint32_t rate = engine->deviceRate();
    auto voice = engine->createVoice(rate);
    // Four buffers of 50 ms each.
    std::vector<std::vector<float>> buffers(4, std::vector<float>(rate / 20 * 2, 0.25f));
    for (auto& b : buffers) voice->submit(b.data(), static_cast<uint32_t>(b.size() * sizeof(float)));
    EXPECT_EQ(voice->queuedBuffers(), 4u);

    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(voice->playedFrames(), 0u) << "nothing plays before the start";
    EXPECT_EQ(voice->queuedBuffers(), 4u);

    const auto started = Clock::now();
    voice->start();
    uint32_t lastQueued = 4;
    while (voice->queuedBuffers() > 0 && Clock::now() - started < std::chrono::seconds(3)) {
        const uint64_t played = voice->playedFrames();
        const uint32_t queued = voice->queuedBuffers();
        const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
        // Never ahead of the clock (one wake period of slack).
        EXPECT_LE(played, static_cast<uint64_t>((elapsed + 0.02) * rate));
        EXPECT_LE(queued, lastQueued) << "the count only falls";
        EXPECT_GE(queued, 4 - played / (rate / 20)) << "a buffer counts until its last frame is taken";
        lastQueued = queued;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    EXPECT_EQ(voice->queuedBuffers(), 0u);
    EXPECT_EQ(voice->playedFrames(), uint64_t{rate} / 20 * 4);
    EXPECT_GE(std::chrono::duration<double>(Clock::now() - started).count(), 0.19);
}

TEST_F(NullDeviceTest, StopHoldsThePositionAndFlushFreesTheStorageAtOnce)
{
    ASSERT_TRUE(engine);
    std::atomic<float> loudest{0};
    engine->setMonitor([&](const float* s, uint32_t frames, uint32_t) {
        for (uint32_t i = 0; i < frames * 2; ++i)
            if (s[i] > loudest) loudest = s[i];
    });
    auto voice = engine->createVoice(engine->deviceRate());
    std::vector<float> samples(engine->deviceRate() * 2, 0.5f);  // one second
    voice->submit(samples.data(), static_cast<uint32_t>(samples.size() * 4));
    voice->start();
    ASSERT_TRUE(eventually([&] { return voice->playedFrames() > 0; }));
    voice->stop();
    const uint64_t held = voice->playedFrames();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(voice->playedFrames(), held);
    EXPECT_EQ(voice->queuedBuffers(), 1u);

    voice->start();
    voice->flush();
    EXPECT_EQ(voice->queuedBuffers(), 0u);
    // The storage is the caller's again: what is written now is never played.
    std::fill(samples.begin(), samples.end(), 9.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_LE(loudest.load(), 0.5f);
    EXPECT_GT(loudest.load(), 0.4f);
    engine->setMonitor({});
}

TEST_F(NullDeviceTest, RateChangeKeepsTheStreamAndVolumeScales)
{
    ASSERT_TRUE(engine);
    const uint32_t deviceRate = engine->deviceRate();
    std::mutex mutex;
    uint64_t output = 0;
    float level = 0;
    engine->setMonitor([&](const float* s, uint32_t frames, uint32_t) {
        std::lock_guard guard(mutex);
        for (uint32_t i = 0; i < frames; ++i)
            if (s[2 * i] != 0) {
                ++output;
                level = s[2 * i + 1];
            }
    });
    auto voice = engine->createVoice(deviceRate);
    std::vector<float> a(deviceRate / 10 * 2, 0.8f), b(deviceRate / 10 * 2, 0.8f);
    voice->submit(a.data(), static_cast<uint32_t>(a.size() * 4));
    voice->submit(b.data(), static_cast<uint32_t>(b.size() * 4));
    // Half the device rate: each frame is played twice.
    voice->setRate(deviceRate / 2);
    EXPECT_EQ(voice->rate(), deviceRate / 2);
    EXPECT_EQ(voice->queuedBuffers(), 2u);
    voice->setVolume(0.5f);
    voice->start();
    ASSERT_TRUE(eventually([&] { return voice->queuedBuffers() == 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
        std::lock_guard guard(mutex);
        const double ratio = static_cast<double>(output) / static_cast<double>(voice->playedFrames());
        EXPECT_NEAR(ratio, 2.0, 0.01);
        EXPECT_NEAR(level, 0.4f, 1e-6);
    }
    // Not under the test's lock: the mixer calls the monitor, which takes
    // it, while holding the engine's, which setMonitor takes.
    engine->setMonitor({});
}

TEST(SoundEngineTest, ForcedFailureReportsAMissingLibrary)
{
    setForcedFailure(true);
    uint32_t error = 0;
    EXPECT_FALSE(Engine::create(error));
    EXPECT_EQ(error, 126u);
    setForcedFailure(false);
}

// A 16-bit PCM WAVE file of the samples.
std::vector<uint8_t> waveFile(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate)
{
    std::vector<uint8_t> out;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    u32(36 + data);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    u16(1);
    u16(channels);
    u32(rate);
    u32(rate * channels * 2);
    u16(static_cast<uint16_t>(channels * 2));
    u16(16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    u32(data);
    for (int16_t s : samples) u16(static_cast<uint16_t>(s));
    return out;
}

TEST(WaveFileTest, DecodesToStereoFloatAndRejectsWhatIsNoWave)
{
    const auto bytes = waveFile({16384, -32768, 0}, 1, 8000);
    DecodedWave wave;
    ASSERT_TRUE(decodeWave(bytes.data(), bytes.size(), wave));
    EXPECT_EQ(wave.rate, 8000u);
    ASSERT_EQ(wave.frames, 3u);
    const float expected[] = {0.5f, -1.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(wave.samples[2 * i], expected[i], 1e-4);
        EXPECT_EQ(wave.samples[2 * i], wave.samples[2 * i + 1]) << "mono goes to both sides";
    }
    const std::vector<uint8_t> bad[] = {
        {}, {'R', 'I', 'F', 'F'}, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 30)};
    for (const auto& b : bad) EXPECT_FALSE(decodeWave(b.data(), b.size(), wave)) << b.size() << " bytes";

    // A data chunk that claims far more than the file holds plays what is there.
    auto truncated = waveFile({100, 200, 300, 400}, 2, 8000);
    truncated[40] = truncated[41] = truncated[42] = 0xF0;
    truncated[43] = 0x7F;
    ASSERT_TRUE(decodeWave(truncated.data(), truncated.size(), wave));
    EXPECT_EQ(wave.frames, 2u);
    EXPECT_NEAR(wave.samples[3], 400.0f / 32768.0f, 1e-6);
}

TEST(WaveFileTest, PlaysAsynchronouslyAndReportsUnreadableFiles)
{
    setDeviceChoice(DeviceChoice::Null);
    const auto dir = std::filesystem::temp_directory_path() / ("toriva-wave-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string good = (dir / "done.wav").string();
    const std::string garbage = (dir / "garbage.wav").string();
    {
        const auto bytes = waveFile(std::vector<int16_t>(4410, 1000), 1, 44100);  // 0.1 s
        FILE* f = std::fopen(good.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        f = std::fopen(garbage.c_str(), "wb");
        std::fputs("not a wave file", f);
        std::fclose(f);
    }
    uint32_t error = 0;
    const auto begun = Clock::now();
    ASSERT_TRUE(playWaveFile(good, error));
    EXPECT_LT(Clock::now() - begun, std::chrono::milliseconds(90)) << "returns before the sound ends";
    EXPECT_TRUE(isWaveFilePlaying());
    const auto end = Clock::now() + std::chrono::seconds(2);
    while (isWaveFilePlaying() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(isWaveFilePlaying());

    EXPECT_FALSE(playWaveFile((dir / "missing.wav").string(), error));
    EXPECT_EQ(error, 2u);
    EXPECT_FALSE(playWaveFile(garbage, error));
    EXPECT_EQ(error, 50u);
    std::filesystem::remove_all(dir);
    setDeviceChoice(DeviceChoice::Automatic);
}

}  // namespace
