#pragma once
// The preview player: plays the current scene by asking the two render
// workers for the coming video and audio frames ahead of time, keeping a
// bounded buffer of both, showing each video frame when its clock reaches
// the frame's time and feeding the audio to the sound service. Everything
// but the render callbacks runs on the UI thread, driven by a 12 ms timer in
// the UI loop's wait map. Lock order: the frame lock or the sound lock, then
// a render worker's lock, a frame image's lock or the meter lock.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/AlignedBuffer.h"
#include "core/Config.h"
#include "core/EventService.h"
#include "core/IniFile.h"
#include "core/Sync.h"
#include "render/LevelMeter.h"
#include "render/RingQueue.h"

namespace Edit {
class EditService;
class Scene;
}  // namespace Edit
namespace Media {
class AudioBuffer;
class PreviewFrameImage;
class RenderBuffer;
class XAudio2Service;
}  // namespace Media

namespace Render {

class RenderVideoWorker;
class RenderAudioWorker;

class MoviePlayerService {
public:
    // What the window framework fills in.
    struct Hooks {
        // The main window's cursor: the busy arrow while playing, the
        // standard arrow after.
        std::function<void(bool playing)> setPlayingCursor;
    };

    // Binds section "Player" to the main settings file and registers the
    // handlers that stop playback when an object or the current scene
    // changes. Without a sound service playback is silent.
    MoviePlayerService(Edit::EditService& edit, RenderVideoWorker& video, RenderAudioWorker& audio,
                       System::IniFile& mainSettings, Media::XAudio2Service* sound);
    ~MoviePlayerService();
    MoviePlayerService(const MoviePlayerService&) = delete;
    MoviePlayerService& operator=(const MoviePlayerService&) = delete;

    // From the current scene's cursor. With waitForBuffer the clock waits
    // until the buffers are full; otherwise it starts a third of a second
    // after the call at the latest. Nothing while playing.
    void play(bool waitForBuffer);
    // With returnToStart the cursor goes back to where playback started,
    // otherwise it stays on the frame last shown. Nothing while stopped.
    void stop(bool returnToStart);
    bool isPlaying() const;
    // One timer tick: video, audio, the end check. Tests call it directly.
    void tick();

    // The preview's volume control: clamped to 0..100 and applied at once.
    void setVolume(int32_t percent);

    // The clock: seconds of (counter - base) / frequency. Tests give their
    // own counter (read from the render threads too).
    void setClockSource(std::function<int64_t()> counter, int64_t frequency);
    double clock() const;
    void setClock(double seconds);

    // The render callbacks (render threads).
    void videoFrameCallback(int32_t frame, Media::RenderBuffer& rendered);
    void audioFrameCallback(int32_t frame, Media::AudioBuffer& samples);

    System::Config::Section settings{"Player"};
    int32_t volume = 100;
    int32_t bufferTime = 500;
    int32_t visibleLevelMeter = 1;
    int32_t levelMeterOnlyPlayback = 0;
    int32_t levelMeterThresholdRed = -3;
    int32_t levelMeterThresholdYellow = -20;

    // Guarded by the frame lock: a list-6 handler may read the front
    // entry's image while the player holds the lock; it must neither take
    // the lock nor stop playback.
    struct FrameEntry {
        int32_t frame = 0;
        std::unique_ptr<Media::PreviewFrameImage> image;
    };
    std::mutex frameLock;
    RingQueue<FrameEntry> frameQueue;
    // Guarded by the sound lock.
    struct AudioEntry {
        int32_t frame = 0;
        System::AlignedBuffer samples;  // interleaved left, right floats
    };
    std::mutex soundLock;
    RingQueue<AudioEntry> audioQueue;
    // Its mutex is the meter lock.
    LevelMeter meter;

    // The playback counters, for the preview and for tests.
    int32_t videoBufferLength() const { return videoBuffer_; }
    int32_t audioBufferLength() const { return audioBuffer_; }
    int32_t nextVideoFrame() const { return nextVideo_; }
    int32_t nextAudioFrame() const { return nextAudio_; }
    double soundStartTime() const { return soundStart_; }
    // Preview images made so far (queued or pooled).
    size_t frameImageCount() const { return imagesMade_; }

    Hooks hooks;
    Media::XAudio2Service* sound;

private:
    void updateVideo();
    void updateAudio();
    void requestAudio();
    void startClock();
    double frameTime(int32_t frame) const;
    // With the frame lock held.
    void releaseEntry(FrameEntry& entry);

    Edit::EditService& edit_;
    Event::EventService* events_;
    RenderVideoWorker& video_;
    RenderAudioWorker& audio_;

    System::Config::Int volumeParam_{settings, "Volume", &volume, 100};
    System::Config::Int bufferTimeParam_{settings, "BufferTime", &bufferTime, 500};
    System::Config::Int visibleLevelMeterParam_{settings, "VisibleLevelMeter", &visibleLevelMeter, 1};
    System::Config::Int levelMeterOnlyPlaybackParam_{settings, "LevelMeterOnlyPlayback", &levelMeterOnlyPlayback, 0};
    System::Config::Int levelMeterThresholdRedParam_{settings, "LevelMeterThresholdRed", &levelMeterThresholdRed, -3};
    System::Config::Int levelMeterThresholdYellowParam_{settings, "LevelMeterThresholdYellow",
                                                        &levelMeterThresholdYellow, -20};
    std::unique_ptr<System::Config::SectionBinding> binding_;

    // The scene being played: owned on the UI thread, read through the raw
    // pointer by the render threads, which never outlive a playback.
    std::shared_ptr<Edit::Scene> scene_;
    std::atomic<Edit::Scene*> playingScene_{nullptr};
    int32_t rate_ = 30;
    int32_t scale_ = 1;

    int32_t nextVideo_ = 0;
    int32_t nextAudio_ = 0;
    int32_t startFrame_ = 0;
    int32_t endFrame_ = 0;
    double soundStart_ = 0;
    double endTime_ = 0;
    int32_t videoBuffer_ = 2;
    int32_t audioBuffer_ = 2;

    std::function<int64_t()> counter_;
    int64_t frequency_ = 1;
    std::atomic<int64_t> base_{0};

    Sync::Timer timer_;
    bool timerRegistered_ = false;

    // Guarded by the frame lock: the images of the frame queue come from
    // here and go back here, so warm playback makes none per frame.
    std::vector<std::unique_ptr<Media::PreviewFrameImage>> imagePool_;
    size_t imagesMade_ = 0;

    // Last, so that its handlers go before anything they touch.
    Event::EventInstance eventInstance_;
};

}  // namespace Render
