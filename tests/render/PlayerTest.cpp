// The preview player on cheap scenes, with a clock the tests drive and the
// null sound device: buffer lengths, the order and timing of shown frames,
// late frames, the end of the scene, what stops playback, the starvation
// repair and the frame-image pool.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

#include "edit/UpdateSection.h"
#include "media/XAudio2Service.h"
#include "media/resource/PreviewFrameImage.h"
#include "platform/sound/SoundDevice.h"
#include "platform/ui/MessageLoop.h"
#include "render/MoviePlayerService.h"
#include "tests/render/RenderFixture.h"

namespace {

using namespace RenderTest;
using Render::MoviePlayerService;
using Render::RenderTaskType;

constexpr int64_t ticksPerSecond = 1000000000;

class Player : public RenderFixture {
protected:
    Player()
    {
        Platform::Sound::setDeviceChoice(Platform::Sound::DeviceChoice::Null);
        player().setClockSource([this] { return now.load(); }, ticksPerSecond);
        events.videoRendered.add(this, [this](RenderTaskType& type, int32_t& frame) {
            if (type != RenderTaskType::Playback) return;
            shown.push_back(frame);
            shownAt.push_back(player().clock());
            // The front entry holds the frame being shown, read back already.
            std::lock_guard guard(player().frameQueue.front().image->mutex);
            imageWidths.push_back(player().frameQueue.front().image->image.width);
        });
        events.playingChanged.add(this, [this](bool& playing) { playingEvents.push_back(playing); });
    }
    ~Player() override
    {
        render->player.stop(false);
        events.removeEventInstance(this);
        Platform::Sound::setDeviceChoice(Platform::Sound::DeviceChoice::Automatic);
    }

    MoviePlayerService& player() { return render->player; }

    // Ten frames of a sprite (the scene's last frame is 9) and a sound.
    void tenFrames(float level = 0.5f)
    {
        const float red[4] = {1, 0, 0, 1};
        sprite(0, 0, 9, red, 4, 4);
        place(
            1, 0, 9,
            {std::make_shared<ConstantAudioSource>("A", &journal, level), std::make_shared<MixOutput>("M", &journal)});
    }

    void advance(double seconds) { now += static_cast<int64_t>(seconds * ticksPerSecond); }
    // Lets every queued render finish, so that its callback has run.
    void settle()
    {
        render->video.waitForRequests();
        render->audio.waitForRequests();
    }
    // Ticks every 12 ms of the test clock until playback ends (at most n ticks).
    void run(int n = 400)
    {
        for (int i = 0; i < n && player().isPlaying(); ++i) {
            player().tick();
            settle();
            advance(0.012);
        }
    }

    std::atomic<int64_t> now{1000 * ticksPerSecond};
    std::vector<int32_t> shown;
    std::vector<double> shownAt;
    std::vector<uint32_t> imageWidths;
    std::vector<bool> playingEvents;
};

TEST_F(Player, BufferLengthsFollowBufferTimeAndTheFrameRate)
{
    tenFrames();
    struct Case {
        int32_t bufferTime, rate, scale, video, audio;
    } cases[] = {
        {500, 30, 1, 15, 30},       {0, 30, 1, 2, 30}, {-100, 30, 1, 2, 30}, {2000, 30, 1, 60, 60},
        {500, 30000, 1001, 15, 30}, {0, 1, 1, 2, 2},   {500, 60, 1, 30, 60},
    };
    for (const Case& c : cases) {
        player().bufferTime = c.bufferTime;
        scene().videoRate = c.rate;
        scene().videoScale = c.scale;
        player().play(true);
        EXPECT_EQ(player().videoBufferLength(), c.video) << c.bufferTime << " ms at " << c.rate << "/" << c.scale;
        EXPECT_EQ(player().audioBufferLength(), c.audio) << c.bufferTime << " ms at " << c.rate << "/" << c.scale;
        player().stop(false);
    }
}

TEST_F(Player, PlayWhilePlayingAndStopWhileStoppedDoNothing)
{
    tenFrames();
    player().stop(false);
    EXPECT_TRUE(playingEvents.empty());
    scene().cursorFrame = 3;
    player().play(false);
    EXPECT_TRUE(scene().playing);
    player().tick();
    const int32_t next = player().nextVideoFrame();
    scene().cursorFrame = 7;
    player().play(false);
    EXPECT_EQ(player().nextVideoFrame(), next) << "a second play changes nothing";
    player().stop(true);
    player().stop(true);
    EXPECT_EQ(playingEvents, (std::vector<bool>{true, false}));
    EXPECT_FALSE(scene().playing);
}

TEST_F(Player, AFastSceneShowsEveryFrameInOrderAtItsTime)
{
    tenFrames();
    player().play(false);
    EXPECT_EQ(Platform::Ui::waitHandleCount(), 1u) << "the timer waits in the UI loop";
    run();
    EXPECT_EQ(shown, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    for (size_t i = 0; i < shown.size(); ++i) {
        const double t = shown[i] / 30.0;
        // The test clock stands still while the player waits for a frame due
        // within 16 ms (the wait gives up after 16 ms of real time), so by
        // this clock a frame may show up to that much early.
        EXPECT_GE(shownAt[i], t - 0.016 - 1e-9) << "frame " << shown[i] << " early";
        EXPECT_LT(shownAt[i], t + 1.0 / 30.0) << "frame " << shown[i] << " late";
        EXPECT_EQ(imageWidths[i], 16u) << "the frame arrives as a CPU image";
    }
    EXPECT_FALSE(player().isPlaying());
    EXPECT_EQ(Platform::Ui::waitHandleCount(), 0u);
    EXPECT_EQ(scene().cursorFrame, 9) << "the end stops on the last frame";
}

TEST_F(Player, WaitingForTheBufferStartsTheClockOnceTheBufferIsFull)
{
    const float red[4] = {1, 0, 0, 1};
    sprite(0, 0, 99, red, 4, 4);
    scene().cursorFrame = 30;
    player().play(true);
    EXPECT_NEAR(player().clock(), 1.0 - 600.0, 1e-6);
    int ticks = 0;
    while (shown.empty() && ticks < 20) {
        EXPECT_LT(player().clock(), 1.0) << "the clock waits while the buffer fills";
        player().tick();
        settle();
        ++ticks;
    }
    // Four requests a tick fill 15 frames in four ticks; the fifth finds the
    // buffer full and the workers idle.
    EXPECT_EQ(ticks, 5);
    EXPECT_NEAR(player().clock(), 1.0, 1e-6);
    EXPECT_EQ(shown, std::vector<int32_t>{30});
}

TEST_F(Player, ASlowSceneDropsFramesButNeverShowsOneOutOfOrder)
{
    scene().videoRate = 30;
    const float red[4] = {1, 0, 0, 1};
    sprite(0, 0, 59, red, 4, 4);
    player().play(false);
    // Each tick takes a fifth of a second: six frames of time per tick.
    for (int i = 0; i < 200 && player().isPlaying(); ++i) {
        player().tick();
        settle();
        advance(0.2);
    }
    ASSERT_FALSE(shown.empty());
    EXPECT_LT(shown.size(), 60u) << "frames were dropped";
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_LT(shown[i - 1], shown[i]);
    EXPECT_EQ(scene().cursorFrame, 59);
}

TEST_F(Player, AFrameRenderedTwoFramesLateIsDroppedUnlessTheQueueIsEmpty)
{
    tenFrames();
    // Waiting for the buffer: no tick, so nothing is requested and the
    // callbacks below are the only ones.
    player().play(true);
    player().setClock(10.0 / 30.0);
    Media::RenderBuffer nothing(28);
    player().videoFrameCallback(7, nothing);  // late, but the queue is empty
    player().videoFrameCallback(8, nothing);  // 8 + 1 < 10: dropped
    player().videoFrameCallback(9, nothing);
    std::vector<int32_t> queued;
    for (size_t i = 0; i < player().frameQueue.size(); ++i) queued.push_back(player().frameQueue[i].frame);
    EXPECT_EQ(queued, (std::vector<int32_t>{7, 9}));
    EXPECT_EQ(render->video.getPlaybackPosition(), 10) << "queued playback renders behind the clock are skipped";
}

TEST_F(Player, TheLastFrameAndPastItAreHandledAtTheEnd)
{
    tenFrames();
    scene().cursorFrame = 9;
    player().play(false);
    // Play until just before the end margin.
    while (player().isPlaying() && player().clock() < 9.0 / 30.0 + 0.04) {
        player().tick();
        settle();
        advance(0.004);
    }
    EXPECT_TRUE(player().isPlaying()) << "still playing 0.04 s after the last frame's time";
    EXPECT_EQ(shown, std::vector<int32_t>{9});
    run();
    EXPECT_FALSE(player().isPlaying());
    EXPECT_EQ(scene().cursorFrame, 9);

    // Past the end: nothing is requested, and the first tick ends it.
    shown.clear();
    journal.clear();
    scene().cursorFrame = 20;
    player().play(false);
    player().tick();
    settle();
    EXPECT_FALSE(player().isPlaying());
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(journal.lines().empty()) << "nothing rendered";
    EXPECT_EQ(scene().cursorFrame, 9) << "the cursor goes back to the last frame";
}

TEST_F(Player, EditsObjectChangesAndSceneSwitchesStopOnTheFrameLastShown)
{
    tenFrames();
    const std::function<void()> stoppers[] = {
        [this] { Edit::UpdateSection scope(*edit); },
        [this] { events.objectChanged.notify({}); },
        [this] { events.currentSceneChanged.notify(1); },
    };
    for (const auto& stopper : stoppers) {
        shown.clear();
        scene().cursorFrame = 0;
        player().play(false);
        while (shown.size() < 4 && player().isPlaying()) {
            player().tick();
            settle();
            advance(0.012);
        }
        ASSERT_EQ(shown.size(), 4u);
        stopper();
        EXPECT_FALSE(player().isPlaying());
        EXPECT_EQ(scene().cursorFrame, 3);
        EXPECT_EQ(player().frameQueue.size(), 0u);
        EXPECT_EQ(render->video.queuedRequests(), 0u);
    }
}

TEST_F(Player, StopWithReturnToStartGoesBackToTheStartFrame)
{
    tenFrames();
    scene().cursorFrame = 2;
    player().play(false);
    while (shown.size() < 3 && player().isPlaying()) {
        player().tick();
        settle();
        advance(0.012);
    }
    player().stop(true);
    EXPECT_EQ(scene().cursorFrame, 2);
}

TEST_F(Player, WarmPlaybackMakesNoFrameImages)
{
    tenFrames();
    player().play(false);
    run();
    const size_t made = player().frameImageCount();
    EXPECT_EQ(made, static_cast<size_t>(player().videoBufferLength()) + 2);
    shown.clear();
    scene().cursorFrame = 0;
    player().play(false);
    run();
    EXPECT_EQ(shown.size(), 10u);
    EXPECT_EQ(player().frameImageCount(), made);
}

TEST_F(Player, TheSettingsAreReadWhenBuiltAndWrittenBackWhenDestroyed)
{
    System::IniFile ini;
    ini.loadMemory("[Player]\nVolume=30\nBufferTime=abc\nVisibleLevelMeter=0\n");
    {
        MoviePlayerService other(*edit, render->video, render->audio, ini, nullptr);
        EXPECT_EQ(other.volume, 30);
        EXPECT_EQ(other.bufferTime, 500) << "a malformed value gives the default";
        EXPECT_EQ(other.visibleLevelMeter, 0);
        EXPECT_EQ(other.levelMeterThresholdRed, -3);
        EXPECT_EQ(other.levelMeterThresholdYellow, -20);
        other.setVolume(150);
        EXPECT_EQ(other.volume, 100);
    }
    const auto section = ini.getSection("Player");
    const std::pair<const char*, const char*> written[] = {{"Volume", "100"},
                                                           {"BufferTime", "500"},
                                                           {"VisibleLevelMeter", "0"},
                                                           {"LevelMeterOnlyPlayback", "0"},
                                                           {"LevelMeterThresholdRed", "-3"},
                                                           {"LevelMeterThresholdYellow", "-20"}};
    for (const auto& [key, text] : written) EXPECT_EQ(section.findValue(key).text, text) << key;
}

TEST_F(Player, TheMeterQueuesOnlyWhileVisibleAndAStopEmptiesIt)
{
    tenFrames();
    player().play(true);  // no tick: the callbacks below are the only ones
    Media::AudioBuffer loud;
    loud.allocate(1600, 2);
    for (int c = 0; c < 2; ++c) std::fill_n(loud.getChannel(c), 1600, 1.0f);
    player().audioFrameCallback(0, loud);
    EXPECT_EQ(player().meter.records.size(), 1u);
    player().visibleLevelMeter = 0;
    player().audioFrameCallback(1, loud);
    EXPECT_EQ(player().meter.records.size(), 1u) << "nothing queued with the meter hidden";
    EXPECT_EQ(player().audioQueue.size(), 2u) << "the sound is kept all the same";
    EXPECT_EQ(player().meter.takeLevels(0).levels[0], 0.0f);
    player().visibleLevelMeter = 1;
    player().audioFrameCallback(2, loud);
    player().stop(false);
    EXPECT_EQ(player().meter.records.size(), 0u);
    EXPECT_EQ(player().meter.takeLevels(100).levels[0], -60.0f);
    EXPECT_EQ(player().audioQueue.size(), 0u);
}

class PlayerWithSound : public Player {
protected:
    PlayerWithSound() { player().sound = &sound; }
    ~PlayerWithSound() override
    {
        player().stop(false);
        player().sound = nullptr;
    }
    Media::XAudio2Service sound;
};

TEST_F(PlayerWithSound, SoundStartsAtTheSoundStartTimeWithTheStartFramesAudio)
{
    scene().audioRate = 48000;
    const float red[4] = {1, 0, 0, 1};
    sprite(0, 0, 299, red, 4, 4);
    place(1, 0, 299,
          {std::make_shared<ConstantAudioSource>("A", &journal, 0.5f), std::make_shared<MixOutput>("M", &journal)});
    scene().cursorFrame = 30;
    player().volume = 40;
    player().play(false);
    ASSERT_TRUE(sound.hasVoice());
    EXPECT_EQ(sound.sourceRate(), 48000u);
    EXPECT_FLOAT_EQ(sound.voice()->volume(), 0.4f);
    // The clock begins a third of a second early.
    EXPECT_NEAR(player().clock(), 1.0 - 0.333, 1e-6);
    player().tick();
    settle();
    EXPECT_FALSE(sound.isStarted()) << "not before the sound start time";
    ASSERT_FALSE(player().audioQueue.empty());
    EXPECT_EQ(player().audioQueue.front().frame, 30) << "the audio of the start frame comes first";
    EXPECT_EQ(player().audioQueue.front().samples.size(), 1600u * 8);
    EXPECT_FLOAT_EQ(player().audioQueue.front().samples.as<float>()[1], 0.5f);
    while (player().clock() < 1.0) {
        player().tick();
        settle();
        advance(0.012);
    }
    player().tick();
    EXPECT_TRUE(sound.isStarted());
    EXPECT_GT(sound.queuedBufferCount(), 0u);
    EXPECT_LE(sound.queuedBufferCount(), 64u);
}

TEST_F(PlayerWithSound, StarvationRebuildsTheSoundFromOneSecondAheadAndThePictureFollows)
{
    scene().audioRate = 48000;
    const float red[4] = {1, 0, 0, 1};
    sprite(0, 0, 599, red, 4, 4);
    place(1, 0, 599,
          {std::make_shared<ConstantAudioSource>("A", &journal, 0.5f), std::make_shared<MixOutput>("M", &journal)});
    player().play(false);
    while (!sound.isStarted() && player().isPlaying()) {
        player().tick();
        settle();
        advance(0.012);
    }
    ASSERT_TRUE(sound.isStarted());
    // The device ran dry: nothing left in the voice.
    sound.voice()->flush();
    const double starvedAt = player().clock();
    player().tick();
    EXPECT_NEAR(player().soundStartTime(), starvedAt + 1.0, 1e-9);
    EXPECT_FALSE(sound.isStarted()) << "sound stops until the rebuilt buffer starts";
    const int32_t resume = static_cast<int32_t>(std::lround(30 * (starvedAt + 1.0)));
    settle();
    ASSERT_FALSE(player().audioQueue.empty());
    EXPECT_EQ(player().audioQueue.front().frame, resume) << "rebuilt from the frame one second ahead";
    // The buffers fill long before that second is over: the clock skips to the
    // sound start time, the sound starts there and the picture follows.
    for (int i = 0; i < 40 && player().clock() < player().soundStartTime(); ++i) {
        player().tick();
        settle();
    }
    EXPECT_NEAR(player().clock(), starvedAt + 1.0, 0.02);
    player().tick();
    EXPECT_TRUE(sound.isStarted());
    shown.clear();
    for (int i = 0; i < 10; ++i) {
        player().tick();
        settle();
        advance(0.012);
    }
    ASSERT_FALSE(shown.empty());
    EXPECT_GE(shown.back(), resume) << "the picture skipped ahead with the sound";
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_LT(shown[i - 1], shown[i]);
}

TEST_F(PlayerWithSound, SubmissionStopsAtSixtyFourBuffersOrAtTheByteLimit)
{
    struct Case {
        int32_t rate, bufferTime, lastFrame;
        size_t buffers;
    } cases[] = {
        // 1600 samples a frame: the buffer count binds first.
        {30, 5000, 299, 64},
        // 48000 samples a frame, 384,000 bytes: ten buffers reach 3,840,000.
        {1, 20000, 40, 10},
    };
    scene().audioRate = 48000;
    const float red[4] = {1, 0, 0, 1};
    for (const Case& c : cases) {
        scene().clear();
        scene().videoRate = c.rate;
        sprite(0, 0, c.lastFrame, red, 4, 4);
        place(1, 0, c.lastFrame,
              {std::make_shared<ConstantAudioSource>("A", &journal, 0.5f), std::make_shared<MixOutput>("M", &journal)});
        player().bufferTime = c.bufferTime;
        scene().cursorFrame = 0;
        player().play(false);
        bool atLimit = false;
        for (int i = 0; i < 300 && !atLimit && player().isPlaying(); ++i) {
            player().tick();
            settle();
            EXPECT_LE(sound.queuedBufferCount(), c.buffers);
            EXPECT_LT(sound.queuedBytes(), 3840000u + 384000u);
            // Right after a tick the service holds exactly the limit when
            // audio is left waiting.
            atLimit = sound.isStarted() && !player().audioQueue.empty() && sound.queuedBufferCount() == c.buffers;
            if (player().clock() < 0) advance(0.012);
        }
        EXPECT_TRUE(atLimit) << c.rate << " fps";
        player().stop(false);
    }
}

TEST_F(PlayerWithSound, AFailingSoundDeviceLeavesPlaybackSilentButGoingOn)
{
    tenFrames();
    Platform::Sound::setForcedFailure(true);
    player().play(false);
    Platform::Sound::setForcedFailure(false);
    EXPECT_FALSE(sound.hasVoice());
    run();
    EXPECT_EQ(shown.size(), 10u);
    // The next playback tries again.
    player().play(false);
    EXPECT_TRUE(sound.hasVoice());
}

}  // namespace
