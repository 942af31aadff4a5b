#include "plugin/AudioStreamFormat.h"

#include <cstring>
#include <exception>
#include <string>

#include "core/Log.h"
#include "media/AudioBuffer.h"
#include "media/AudioDecompressor.h"
#include "media/SampleConvert.h"
#include "platform/codec/ChannelMixer.h"
#include "platform/codec/CodecFormat.h"
#include "plugin/InputPlugin.h"
#include "plugin/ScratchBuffers.h"

namespace Plugin {

AudioMixdown::AudioMixdown() = default;
AudioMixdown::~AudioMixdown() = default;

uint8_t* AudioMixdown::source(uint32_t bytes)
{
    System::AlignedBuffer& buffer = ScratchBuffers::get().audioMixSource;
    buffer.allocMemory((bytes + 31) / 32 * 32);
    buffer.setSize(bytes);
    return buffer.as<uint8_t>();
}

void AudioMixdown::mix(uint32_t frames, void* stereo)
{
    mixer_->mix(ScratchBuffers::get().audioMixSource.data(), frames, static_cast<float*>(stereo));
}

void setUpAudioStream(InputFile& file, Media::AudioDecompressor& decoder, AudioMixdown& mixdown)
{
    mixdown.mixer_.reset();
    bool usable = file.audioSampleCount > 0;
    const auto* in = static_cast<const WAVEFORMATEX*>(decoder.inputFormat.data());
    // An extensible format of plain samples is read as its plain tag, at full precision.
    uint16_t tag = in->wFormatTag;
    uint32_t channelMask = 0;
    Platform::Codec::ExtensibleFormat extensible;
    if (Platform::Codec::readExtensibleFormat(decoder.inputFormat.data(), decoder.inputFormat.size(), extensible) &&
        (extensible.subFormat == WAVE_FORMAT_PCM || extensible.subFormat == WAVE_FORMAT_IEEE_FLOAT)) {
        tag = extensible.subFormat;
        channelMask = extensible.channelMask;
    }
    const bool plain = tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_IEEE_FLOAT;
    if (usable && plain) {
        WAVEFORMATEX& out = decoder.outputFormat;
        out = WAVEFORMATEX{};
        out.wFormatTag = tag;
        out.nChannels = in->nChannels;
        out.nSamplesPerSec = in->nSamplesPerSec;
        out.wBitsPerSample = in->wBitsPerSample;
        out.nBlockAlign = static_cast<uint16_t>(in->nChannels * in->wBitsPerSample / 8);
        out.nAvgBytesPerSec = out.nSamplesPerSec * out.nBlockAlign;
    } else if (usable) {
        try {
            usable = decoder.open();
        } catch (const std::exception&) {
            usable = false;
        }
    }
    if (usable) {
        const WAVEFORMATEX& out = decoder.outputFormat;
        if (out.wFormatTag == WAVE_FORMAT_PCM && (out.wBitsPerSample == 16 || out.wBitsPerSample == 24)) {
            file.sampleFormat = 1;
        } else if (out.wFormatTag == WAVE_FORMAT_IEEE_FLOAT && out.wBitsPerSample == 32) {
            file.sampleFormat = 3;
        } else {
            usable = false;
        }
        file.bitsPerSample = out.wBitsPerSample;
        file.channels = out.nChannels;
        file.samplingRate = static_cast<int32_t>(out.nSamplesPerSec);
    }
    if (usable && plain && file.channels > 2) {
        auto mixer = std::make_unique<Platform::Codec::ChannelMixer>();
        std::string reason;
        if (mixer->open(file.sampleFormat == 3, file.bitsPerSample, file.channels, channelMask, file.samplingRate,
                        reason)) {
            mixdown.sourceFrameBytes_ = static_cast<uint32_t>(file.channels * file.bitsPerSample / 8);
            mixdown.mixer_ = std::move(mixer);
            file.sampleFormat = 3;
            file.bitsPerSample = 32;
            file.channels = 2;
        } else {
            System::Log::error("Plugin::setUpAudioStream", "can not mix %d channels to stereo: %s", file.channels,
                               reason.c_str());
            usable = false;
        }
    }
    if (!usable) file.flags &= ~InputFile::HasAudio;
}

AudioBlockRead::AudioBlockRead(const InputFile& file, AudioMixdown& mixdown)
    : lock_(ScratchBuffers::get().audioReadMutex),
      mixdown_(mixdown),
      out_(ScratchBuffers::get().audioRead),
      frames_(static_cast<uint32_t>(file.samplingRate))
{
    out_.format = file.sampleFormat;
    out_.samplingRate = file.samplingRate;
    out_.bitsPerSample = file.bitsPerSample;
    out_.channels = file.channels;
    if (!mixdown.active() && file.sampleFormat == WAVE_FORMAT_PCM && file.bitsPerSample == 16 && file.channels == 2) {
        planar_ = std::make_shared<Media::AudioBlockBuffer>();
        planar_->allocate(static_cast<int>(frames_), 2);
        block_ = nullptr;
        source_ = reinterpret_cast<uint8_t*>(planar_->getChannel(1));
        sourceBytes_ = frames_ * 4;
        return;
    }
    const uint32_t bytes = static_cast<uint32_t>(file.channels) * (file.bitsPerSample / 8) * frames_;
    out_.data.allocMemory((bytes + 31) / 32 * 32);
    out_.data.setSize(bytes);
    block_ = out_.data.as<uint8_t>();
    // Samples of more than two channels are read whole and mixed afterwards.
    sourceBytes_ = mixdown.active() ? mixdown.sourceFrameBytes() * frames_ : bytes;
    source_ = mixdown.active() ? mixdown.source(sourceBytes_) : block_;
}

std::shared_ptr<Media::AudioBlockBuffer> AudioBlockRead::finish(uint32_t filled)
{
    std::memset(source_ + filled, 0, sourceBytes_ - filled);
    if (planar_) {
        Media::SampleConvert::int16StereoToPlanar(source_, planar_->getChannel(0), planar_->getChannel(1), frames_);
        return std::move(planar_);
    }
    if (mixdown_.active()) mixdown_.mix(frames_, block_);
    return std::make_shared<Media::AudioBlockBuffer>(out_);
}

}  // namespace Plugin
