#pragma once
// The sound output of the preview player: one engine (the opened device)
// and one stereo 32-bit float source voice, fed with buffers of
// interleaved samples that the service owns until the voice has played
// them. Created empty at start-up; the device opens the first time
// playback starts and stays open. UI thread only.
#include <cstdint>
#include <deque>
#include <memory>

#include "core/AlignedBuffer.h"

namespace Platform::Sound {
class Engine;
class Voice;
}  // namespace Platform::Sound

namespace Media {

class XAudio2Service {
public:
    XAudio2Service();
    ~XAudio2Service();
    XAudio2Service(const XAudio2Service&) = delete;
    XAudio2Service& operator=(const XAudio2Service&) = delete;

    // The service in its slot, or null.
    static XAudio2Service* find();

    // Makes sure the device and the voice exist and the voice runs at the
    // rate. A failure is logged ("audio player initialize failed.") and
    // leaves the service without a voice: playback goes on silent, and the
    // next call tries again.
    void createPlayer(uint32_t samplingRate);
    void play();
    void stop();
    // Percent, clamped to 0..100; nothing without a voice.
    void setVolume(int32_t volume);
    // Queues the buffer (its used size is its byte count) and hands it to
    // the voice; without a voice it is simply released.
    void submitBuffer(System::AlignedBuffer buffer);
    void releasePlayedBuffers();
    // Flushes the voice under the device's lock, then frees the queue: the
    // device reads none of the freed storage.
    void clearBuffer();
    void destroyPlayer();

    size_t queuedBufferCount() const { return queue_.size(); }
    uint32_t queuedBytes() const { return queuedBytes_; }
    bool isStarted() const { return started_; }
    bool hasVoice() const { return voice_ != nullptr; }
    // The buffers the voice has not finished; 0 without a voice.
    uint32_t voiceQueuedBuffers() const;
    uint32_t sourceRate() const { return sourceRate_; }

    // For tests that listen to the device or look at the voice.
    Platform::Sound::Engine* engine() const { return engine_.get(); }
    Platform::Sound::Voice* voice() const { return voice_.get(); }

private:
    std::deque<System::AlignedBuffer> queue_;
    uint32_t queuedBytes_ = 0;
    bool started_ = false;
    std::unique_ptr<Platform::Sound::Engine> engine_;
    std::unique_ptr<Platform::Sound::Voice> voice_;
    uint32_t sourceRate_ = 0;
};

}  // namespace Media
