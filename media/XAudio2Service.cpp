#include "media/XAudio2Service.h"

#include <algorithm>

#include "core/Failure.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "platform/sound/SoundDevice.h"

namespace Media {

XAudio2Service::XAudio2Service() = default;

XAudio2Service::~XAudio2Service()
{
    destroyPlayer();
    engine_.reset();
}

XAudio2Service* XAudio2Service::find()
{
    return System::getInstance<XAudio2Service>();
}

void XAudio2Service::createPlayer(uint32_t samplingRate)
{
    try {
        if (!engine_) {
            uint32_t error = 0;
            engine_ = Platform::Sound::Engine::create(error);
            if (!engine_)
                throw System::makeHResultException("XAudio2Create", "Media::XAudio2Service::initialize",
                                                   System::hresultFromCode(error));
            System::Log::info("Media::XAudio2Service::createPlayer", "audio device [%s] %u Hz",
                              engine_->deviceName().c_str(), engine_->deviceRate());
        }
        if (voice_) {
            if (samplingRate != sourceRate_) {
                voice_->setRate(samplingRate);
                sourceRate_ = samplingRate;
            }
            return;
        }
        voice_ = engine_->createVoice(samplingRate);
        sourceRate_ = samplingRate;
    } catch (const std::exception&) {
        System::Log::warn("Media::XAudio2Service::createPlayer", "audio player initialize failed.");
        destroyPlayer();
    }
}

void XAudio2Service::play()
{
    if (!voice_ || started_) return;
    started_ = true;
    System::Log::info("Media::XAudio2Service::play", "start audio player");
    voice_->start();
}

void XAudio2Service::stop()
{
    if (!voice_ || !started_) return;
    started_ = false;
    System::Log::info("Media::XAudio2Service::stop", "stop audio player");
    voice_->stop();
}

void XAudio2Service::setVolume(int32_t volume)
{
    if (!voice_) return;
    voice_->setVolume(static_cast<float>(std::clamp(volume, 0, 100)) / 100.0f);
}

void XAudio2Service::submitBuffer(System::AlignedBuffer buffer)
{
    if (!voice_) return;
    releasePlayedBuffers();
    const uint32_t bytes = buffer.size();
    queue_.push_back(std::move(buffer));
    queuedBytes_ += bytes;
    // The storage does not move with the holder, so the voice may keep it.
    voice_->submit(queue_.back().as<const float>(), bytes);
}

void XAudio2Service::releasePlayedBuffers()
{
    const size_t held = voice_ ? voice_->queuedBuffers() : 0;
    while (queue_.size() > held) {
        queuedBytes_ -= queue_.front().size();
        queue_.pop_front();
    }
}

void XAudio2Service::clearBuffer()
{
    if (voice_) voice_->flush();
    queue_.clear();
    queuedBytes_ = 0;
}

void XAudio2Service::destroyPlayer()
{
    stop();
    clearBuffer();
    voice_.reset();
    started_ = false;
    sourceRate_ = 0;
}

uint32_t XAudio2Service::voiceQueuedBuffers() const
{
    return voice_ ? voice_->queuedBuffers() : 0;
}

}  // namespace Media
