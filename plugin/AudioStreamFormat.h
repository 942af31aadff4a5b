#pragma once
// The sample format an audio stream of a RIFF file is read in, shared by the
// AVI and WAVE readers.
#include <cstdint>
#include <memory>
#include <mutex>

namespace Media {
class AudioBuffer;
using AudioBlockBuffer = AudioBuffer;
class AudioDecompressor;
struct SourceAudioBuffer;
}  // namespace Media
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

// One second of a file's sound read into the shared scratch block, its
// audio lock held while this lives. The reader fills the bytes at source:
// the block itself, the mixdown's room for the source frames, or, for 16-bit
// stereo, whose frames are as large as one float, the right channel of the
// block handed out, widened there in place.
class AudioBlockRead {
public:
    AudioBlockRead(const InputFile& file, AudioMixdown& mixdown);
    uint8_t* source() const { return source_; }
    uint32_t sourceBytes() const { return sourceBytes_; }
    // Silence past the bytes filled, the frames mixed down, and the block
    // handed out in planar float.
    std::shared_ptr<Media::AudioBlockBuffer> finish(uint32_t filled);

private:
    std::lock_guard<std::mutex> lock_;
    AudioMixdown& mixdown_;
    Media::SourceAudioBuffer& out_;
    uint32_t frames_;
    uint8_t* block_;
    uint8_t* source_;
    uint32_t sourceBytes_;
    std::shared_ptr<Media::AudioBlockBuffer> planar_;  // the block read in place, if any
};

}  // namespace Plugin
