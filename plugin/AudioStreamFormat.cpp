#include "plugin/AudioStreamFormat.h"

#include <exception>

#include "media/AudioDecompressor.h"
#include "plugin/InputPlugin.h"

namespace Plugin {

void setUpAudioStream(InputFile& file, Media::AudioDecompressor& decoder)
{
    bool usable = file.audioSampleCount > 0;
    const auto* in = static_cast<const WAVEFORMATEX*>(decoder.inputFormat.data());
    if (usable && (in->wFormatTag == WAVE_FORMAT_PCM || in->wFormatTag == WAVE_FORMAT_IEEE_FLOAT)) {
        WAVEFORMATEX& out = decoder.outputFormat;
        out = WAVEFORMATEX{};
        out.wFormatTag = in->wFormatTag;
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
    if (!usable) file.flags &= ~InputFile::HasAudio;
}

}  // namespace Plugin
