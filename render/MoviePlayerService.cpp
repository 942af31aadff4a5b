#include "render/MoviePlayerService.h"

#include <immintrin.h>
#include <algorithm>
#include <cmath>

#include "edit/EditService.h"
#include "edit/Scene.h"
#include "media/AudioBuffer.h"
#include "media/XAudio2Service.h"
#include "media/resource/PreviewFrameImage.h"
#include "media/resource/RenderBuffer.h"
#include "platform/os/Clock.h"
#include "platform/ui/MessageLoop.h"
#include "render/RenderWorker.h"

namespace Render {

namespace {

constexpr uint32_t tickMilliseconds = 12;
constexpr int maxRequestsPerTick = 4;
constexpr int maxFramesPerTick = 4;
// A frame due within this is waited for rather than left to the next tick.
constexpr double dueWindow = 0.016;
constexpr double endMargin = 0.05;
constexpr size_t maxSubmittedBuffers = 64;
constexpr uint32_t maxSubmittedBytes = 3840000;
constexpr double waitForBufferLead = 600.0;
constexpr double startLead = 0.333;
constexpr double starvationResume = 1.0;

int32_t roundHalfAway(double v)
{
    return static_cast<int32_t>(std::lround(v));
}

}  // namespace

MoviePlayerService::MoviePlayerService(Edit::EditService& edit, RenderVideoWorker& video, RenderAudioWorker& audio,
                                       System::IniFile& mainSettings, Media::XAudio2Service* soundService)
    : sound(soundService),
      edit_(edit),
      events_(edit.getEventService()),
      video_(video),
      audio_(audio),
      counter_(&Platform::Os::performanceCounter),
      frequency_(Platform::Os::performanceFrequency()),
      eventInstance_(edit.getEventService())
{
    binding_ = std::make_unique<System::Config::SectionBinding>(settings, mainSettings);
    if (events_) {
        eventInstance_.add(events_->objectChanged, [this](Event::ObjectRef&) { stop(false); });
        eventInstance_.add(events_->currentSceneChanged, [this](int32_t&) { stop(false); });
    }
}

MoviePlayerService::~MoviePlayerService()
{
    try {
        stop(false);
    } catch (...) {
        // A failing timer cancel must not escape a destructor; the loop is gone.
    }
    std::lock_guard guard(frameLock);
    frameQueue.clear();
    imagePool_.clear();
}

bool MoviePlayerService::isPlaying() const
{
    return scene_ && scene_->playing.load();
}

void MoviePlayerService::setClockSource(std::function<int64_t()> counter, int64_t frequency)
{
    counter_ = std::move(counter);
    frequency_ = std::max<int64_t>(frequency, 1);
}

double MoviePlayerService::clock() const
{
    return static_cast<double>(counter_() - base_.load()) / static_cast<double>(frequency_);
}

void MoviePlayerService::setClock(double seconds)
{
    base_ = counter_() - static_cast<int64_t>(static_cast<double>(frequency_) * seconds);
}

double MoviePlayerService::frameTime(int32_t frame) const
{
    return static_cast<double>(frame) * scale_ / rate_;
}

void MoviePlayerService::setVolume(int32_t percent)
{
    volume = std::clamp(percent, 0, 100);
    if (sound) sound->setVolume(volume);
}

void MoviePlayerService::play(bool waitForBuffer)
{
    const std::shared_ptr<Edit::Scene>& current = edit_.getCurrentScene();
    if (!current || current->playing) return;
    if (isPlaying()) return;
    // A scene without a usable frame rate has no frame times.
    if (current->videoRate <= 0 || current->videoScale <= 0) return;
    scene_ = current;
    playingScene_ = scene_.get();
    rate_ = scene_->videoRate;
    scale_ = scene_->videoScale;

    startFrame_ = scene_->cursorFrame;
    endFrame_ = scene_->lastFrame;
    nextVideo_ = nextAudio_ = startFrame_;
    soundStart_ = frameTime(startFrame_);
    endTime_ = frameTime(endFrame_);
    const double b = std::max(0, bufferTime) / 1000.0;
    videoBuffer_ = std::max(2, roundHalfAway(rate_ * b / scale_));
    audioBuffer_ = std::max(2, roundHalfAway(std::max(b, 1.0) * rate_ / scale_));

    {
        // The queue holds at most the buffer and the frame in flight; the
        // one being shown makes two more.
        std::lock_guard guard(frameLock);
        const size_t wanted = static_cast<size_t>(videoBuffer_) + 2;
        while (imagesMade_ < wanted) {
            imagePool_.push_back(std::make_unique<Media::PreviewFrameImage>());
            ++imagesMade_;
        }
        frameQueue.reserve(wanted);
    }
    {
        std::lock_guard guard(soundLock);
        audioQueue.reserve(static_cast<size_t>(audioBuffer_) + 2);
    }
    meter.prepare(rate_, scale_, static_cast<size_t>(audioBuffer_) * 2 + 16);

    if (sound) {
        sound->createPlayer(static_cast<uint32_t>(std::max(scene_->audioRate, 1)));
        sound->setVolume(volume);
    }
    setClock(soundStart_ - (waitForBuffer ? waitForBufferLead : startLead));
    video_.setPlaybackPosition(0);

    timer_.setInterval(tickMilliseconds);
    Platform::Ui::addWaitHandle(timer_.handle(), [this] { tick(); });
    timerRegistered_ = true;

    scene_->playStartFrame = startFrame_;
    scene_->playing = true;
    if (events_) events_->playingChanged.notify(true);
    if (hooks.setPlayingCursor) hooks.setPlayingCursor(true);
}

void MoviePlayerService::stop(bool returnToStart)
{
    if (!isPlaying()) return;
    const std::shared_ptr<Edit::Scene> scene = scene_;
    scene->playing = false;

    if (timerRegistered_) {
        Platform::Ui::removeWaitHandle(timer_.handle());
        timerRegistered_ = false;
    }
    timer_.clear();
    if (sound) sound->stop();

    // Without the player's locks: a callback already running finishes, sees
    // the flag cleared and does nothing.
    video_.cancelRequests(RenderTaskType::Playback);
    video_.waitForRequests();
    audio_.cancelRequests(RenderTaskType::Playback);
    audio_.waitForRequests();

    {
        std::lock_guard guard(frameLock);
        while (!frameQueue.empty()) {
            FrameEntry entry = frameQueue.take_front();
            releaseEntry(entry);
        }
    }
    {
        std::lock_guard guard(soundLock);
        audioQueue.clear();
    }
    meter.reset();
    if (sound) sound->clearBuffer();
    playingScene_ = nullptr;

    if (events_) events_->playingChanged.notify(false);
    const int32_t frame = returnToStart ? scene->cursorFrame : scene->playStartFrame.load();
    if (edit_.getCurrentScene() == scene)
        edit_.setCursorFrame(frame);
    else
        scene->cursorFrame = std::clamp(frame, 0, std::max(scene->lastFrame, 0));
    if (hooks.setPlayingCursor) hooks.setPlayingCursor(false);
}

void MoviePlayerService::tick()
{
    updateVideo();
    updateAudio();
    if (isPlaying() && clock() > endTime_ + endMargin) {
        scene_->playStartFrame = endFrame_;
        stop(false);
    }
}

void MoviePlayerService::startClock()
{
    if (clock() >= soundStart_) return;
    if (video_.queuedRequests() != 0) return;
    if (audio_.queuedRequests() != 0) return;
    setClock(soundStart_);
}

void MoviePlayerService::releaseEntry(FrameEntry& entry)
{
    if (entry.image) imagePool_.push_back(std::move(entry.image));
}

void MoviePlayerService::updateVideo()
{
    if (!isPlaying()) return;
    {
        std::lock_guard guard(frameLock);
        if (nextVideo_ > endFrame_) {
            startClock();
        } else {
            const int32_t queued = static_cast<int32_t>(frameQueue.size());
            if (queued >= videoBuffer_) startClock();
            int32_t need = videoBuffer_ - queued - static_cast<int32_t>(video_.queuedRequests());
            for (int i = 0; i < maxRequestsPerTick && need > 0 && nextVideo_ <= endFrame_; ++i, --need) {
                video_.requestRenderingFrame(RenderTaskType::Playback, nextVideo_,
                                             [this](int32_t f, Media::RenderBuffer& rendered, Anchor::AnchorList&) {
                                                 videoFrameCallback(f, rendered);
                                             });
                ++nextVideo_;
            }
        }
    }
    for (int i = 0; i < maxFramesPerTick; ++i) {
        std::lock_guard guard(frameLock);
        if (frameQueue.empty()) return;
        const int32_t f = frameQueue.front().frame;
        const double t = frameTime(f);
        const double now = clock();
        if (t > now) {
            if (t > now + dueWindow) return;
            // Nearly due: wait for it here rather than a whole tick later.
            // Bounded by the real clock as well, whatever clock drives playback.
            const int64_t giveUp = Platform::Os::performanceCounter() +
                                   static_cast<int64_t>(dueWindow * Platform::Os::performanceFrequency());
            while (clock() < t && Platform::Os::performanceCounter() < giveUp) _mm_pause();
        } else if (now > frameTime(f + 1) && frameQueue.size() > 1) {
            // Late: skipped, but the preview's position follows.
            scene_->playStartFrame = f;
            FrameEntry entry = frameQueue.take_front();
            releaseEntry(entry);
            continue;
        }
        scene_->playStartFrame = f;
        if (events_) events_->videoRendered.notify(RenderTaskType::Playback, f);
        FrameEntry entry = frameQueue.take_front();
        releaseEntry(entry);
    }
}

void MoviePlayerService::videoFrameCallback(int32_t f, Media::RenderBuffer& rendered)
{
    Edit::Scene* scene = playingScene_.load();
    if (!scene || !scene->playing) return;
    std::unique_ptr<Media::PreviewFrameImage> image;
    {
        std::lock_guard guard(frameLock);
        const int32_t clockFrame = roundHalfAway(rate_ * clock() / scale_);
        video_.setPlaybackPosition(clockFrame);
        if (f + 1 < clockFrame && !frameQueue.empty()) return;
        if (!imagePool_.empty()) {
            image = std::move(imagePool_.back());
            imagePool_.pop_back();
        }
    }
    if (!image) {
        image = std::make_unique<Media::PreviewFrameImage>();
        std::lock_guard guard(frameLock);
        ++imagesMade_;
    }
    // The copy and read-back run without the frame lock, so that the UI
    // thread can show the frames before this one meanwhile.
    if (rendered.texture) image->update(rendered);
    std::lock_guard guard(frameLock);
    frameQueue.push_back({f, std::move(image)});
}

void MoviePlayerService::updateAudio()
{
    if (!isPlaying()) return;
    requestAudio();
    if (sound && !sound->isStarted() && clock() >= soundStart_) sound->play();
    std::lock_guard guard(soundLock);
    if (sound && sound->hasVoice()) {
        while (!audioQueue.empty()) {
            sound->releasePlayedBuffers();
            if (sound->queuedBufferCount() >= maxSubmittedBuffers || sound->queuedBytes() >= maxSubmittedBytes) break;
            sound->submitBuffer(std::move(audioQueue.front().samples));
            audioQueue.pop_front();
        }
        return;
    }
    // Silent playback: the audio is dropped as its time passes, so that the
    // requests and the meter go on.
    const double now = clock();
    while (!audioQueue.empty() && frameTime(audioQueue.front().frame) <= now) audioQueue.pop_front();
}

void MoviePlayerService::requestAudio()
{
    if (sound && sound->isStarted() && (!sound->hasVoice() || sound->voiceQueuedBuffers() == 0)) {
        // Starved: rebuild the buffer from one second ahead; sound resumes
        // there, and the picture skips ahead if the buffer is ready sooner.
        sound->stop();
        sound->clearBuffer();
        audio_.cancelRequests(RenderTaskType::Playback);
        audio_.waitForRequests();
        std::lock_guard guard(soundLock);
        audioQueue.clear();
        soundStart_ = clock() + starvationResume;
        nextAudio_ = roundHalfAway(rate_ * soundStart_ / scale_);
        meter.reset();
    }
    std::lock_guard guard(soundLock);
    if (nextAudio_ > endFrame_) return;
    int32_t need =
        audioBuffer_ - static_cast<int32_t>(audioQueue.size()) - static_cast<int32_t>(audio_.queuedRequests());
    for (int i = 0; i < maxRequestsPerTick && need > 0 && nextAudio_ <= endFrame_; ++i, --need) {
        audio_.requestRenderingAudio(
            RenderTaskType::Playback, nextAudio_,
            [this](int32_t f, Media::AudioBuffer& samples) { audioFrameCallback(f, samples); });
        ++nextAudio_;
    }
}

void MoviePlayerService::audioFrameCallback(int32_t f, Media::AudioBuffer& samples)
{
    Edit::Scene* scene = playingScene_.load();
    if (!scene || !scene->playing) return;
    if (visibleLevelMeter != 0) meter.update(f, samples);
    const uint32_t n = static_cast<uint32_t>(std::max(samples.samples, 0));
    System::AlignedBuffer buffer;
    buffer.allocMemory((n * 8 + 31) / 32 * 32);
    buffer.setSize(n * 8);
    float* out = buffer.as<float>();
    if (n > 0 && samples.channels > 0) {
        const float* left = samples.getChannel(0);
        const float* right = samples.channels > 1 ? samples.getChannel(1) : left;
        for (uint32_t i = 0; i < n; ++i) {
            out[2 * i] = left[i];
            out[2 * i + 1] = right[i];
        }
    } else if (n > 0) {
        std::fill(out, out + size_t{n} * 2, 0.0f);
    }
    std::lock_guard guard(soundLock);
    audioQueue.push_back({f, std::move(buffer)});
}

}  // namespace Render
