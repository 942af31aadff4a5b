#pragma once
// The sample format an audio stream of a RIFF file is read in, shared by the
// AVI and WAVE readers.
#include <cstdint>
#include <memory>

namespace Media {
class AudioDecompressor;
}
namespace Platform::Codec {
class ChannelMixer;
}

namespace Plugin {

class InputFile;

// Plain PCM and float samples of more than two channels, mixed down to
// stereo float one second at a time.
class AudioMixdown {
public:
    AudioMixdown();
    ~AudioMixdown();
    bool active() const { return mixer_ != nullptr; }
    uint32_t sourceFrameBytes() const { return sourceFrameBytes_; }
    // Room for the source frames of one block, read under the audio lock.
    uint8_t* source(uint32_t bytes);
    // The block's source frames into its stereo float samples.
    void mix(uint32_t frames, void* stereo);

private:
    friend void setUpAudioStream(InputFile&, Media::AudioDecompressor&, AudioMixdown&);
    std::unique_ptr<Platform::Codec::ChannelMixer> mixer_;
    uint32_t sourceFrameBytes_ = 0;
};

// Plain PCM and float, tagged plainly or as extensible, pass through as they
// are; anything else goes through a decompressor. More than two channels
// become stereo: the decompressor mixes what it decodes, the mixdown the
// plain samples; a layout that cannot be mixed is refused with a logged
// reason. Fills the file's sample fields, or clears its audio flag when the
// stream cannot be read.
void setUpAudioStream(InputFile& file, Media::AudioDecompressor& decoder, AudioMixdown& mixdown);

}  // namespace Plugin
