#include "media/XAudio2Service.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/sound/SoundDevice.h"
#include "tests/support/TestSupport.h"

namespace {

using Media::XAudio2Service;
using Platform::Sound::DeviceChoice;

class XAudio2ServiceTest : public ::testing::Test {
protected:
    XAudio2ServiceTest() { Platform::Sound::setDeviceChoice(DeviceChoice::Null); }
    ~XAudio2ServiceTest() override
    {
        Platform::Sound::setForcedFailure(false);
        Platform::Sound::setDeviceChoice(DeviceChoice::Automatic);
    }

    // Half a second of stereo samples at 48 kHz, as the player makes them.
    static System::AlignedBuffer block(uint32_t frames = 24000)
    {
        System::AlignedBuffer b;
        b.allocMemory((frames * 8 + 31) / 32 * 32);
        b.setSize(frames * 8);
        for (uint32_t i = 0; i < frames * 2; ++i) b.as<float>()[i] = 0.1f;
        return b;
    }

    XAudio2Service service;
};

TEST_F(XAudio2ServiceTest, StartsEmptyAndReusesItsVoiceChangingOnlyTheRate)
{
    EXPECT_EQ(service.engine(), nullptr) << "nothing opens before playback";
    EXPECT_FALSE(service.hasVoice());
    service.createPlayer(48000);
    ASSERT_TRUE(service.hasVoice());
    auto* engine = service.engine();
    auto* voice = service.voice();
    service.submitBuffer(block());
    service.createPlayer(48000);
    EXPECT_EQ(service.voice(), voice) << "same rate: same voice";
    service.createPlayer(44100);
    EXPECT_EQ(service.engine(), engine);
    EXPECT_EQ(service.voice(), voice) << "another rate changes only the rate";
    EXPECT_EQ(voice->rate(), 44100u);
    EXPECT_EQ(service.sourceRate(), 44100u);
    EXPECT_EQ(service.queuedBufferCount(), 1u) << "the queue survives a rate change";
}

TEST_F(XAudio2ServiceTest, VolumeIsClampedAndStartAndStopHappenOnce)
{
    service.setVolume(50);  // without a voice: nothing, no failure
    service.createPlayer(48000);
    const std::pair<int, float> volumes[] = {{150, 1.0f}, {-5, 0.0f}, {40, 0.4f}, {100, 1.0f}, {0, 0.0f}};
    for (const auto& [percent, gain] : volumes) {
        service.setVolume(percent);
        EXPECT_FLOAT_EQ(service.voice()->volume(), gain) << percent;
    }

    TestSupport::LogCapture log;
    service.stop();  // never started: nothing
    service.play();
    service.play();
    EXPECT_TRUE(service.isStarted());
    EXPECT_TRUE(service.voice()->started());
    service.stop();
    service.stop();
    EXPECT_FALSE(service.voice()->started());
    size_t starts = 0, stops = 0;
    for (const auto& l : log.lines) {
        starts += l.text == "start audio player" && l.place == "Media::XAudio2Service::play" && l.type == "INFO";
        stops += l.text == "stop audio player" && l.place == "Media::XAudio2Service::stop" && l.type == "INFO";
    }
    EXPECT_EQ(starts, 1u);
    EXPECT_EQ(stops, 1u);
}

TEST_F(XAudio2ServiceTest, PlayedBuffersAreReleasedAndClearFreesTheRest)
{
    service.createPlayer(48000);
    for (int i = 0; i < 3; ++i) service.submitBuffer(block(480));  // 10 ms each
    service.submitBuffer(block());
    EXPECT_EQ(service.queuedBufferCount(), 4u);
    EXPECT_EQ(service.queuedBytes(), 3u * 480 * 8 + 24000 * 8);
    service.play();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (service.voiceQueuedBuffers() > 1 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    service.releasePlayedBuffers();
    EXPECT_EQ(service.queuedBufferCount(), 1u);
    EXPECT_EQ(service.queuedBytes(), 24000u * 8);
    service.clearBuffer();
    EXPECT_EQ(service.queuedBufferCount(), 0u);
    EXPECT_EQ(service.queuedBytes(), 0u);
    EXPECT_EQ(service.voiceQueuedBuffers(), 0u) << "the voice holds nothing the service freed";
}

TEST_F(XAudio2ServiceTest, AFailingOpenWarnsPlaysSilentlyAndIsTriedAgain)
{
    Platform::Sound::setForcedFailure(true);
    {
        TestSupport::LogCapture log;
        service.createPlayer(48000);
        EXPECT_EQ(log.count("ERROR"), 1u);
        EXPECT_TRUE(log.contains("WARN", "Media::XAudio2Service::createPlayer", "audio player initialize failed."));
    }
    EXPECT_FALSE(service.hasVoice());
    // Silent playback: every call is harmless and buffers are dropped.
    service.setVolume(100);
    service.play();
    EXPECT_FALSE(service.isStarted());
    service.submitBuffer(block());
    EXPECT_EQ(service.queuedBufferCount(), 0u);
    service.releasePlayedBuffers();
    service.clearBuffer();
    service.stop();

    Platform::Sound::setForcedFailure(false);
    service.createPlayer(48000);
    EXPECT_TRUE(service.hasVoice()) << "the next playback tries again";
}

}  // namespace
