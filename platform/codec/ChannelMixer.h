#pragma once
// Sound of more than two channels mixed down to stereo with libswresample's
// standard matrix (centre and surrounds at -3 dB, the low-frequency channel
// left out), as 32-bit float, so that 24-bit sources keep their precision.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Platform::Codec {

class ChannelMixer {
public:
    ChannelMixer();
    ~ChannelMixer();
    ChannelMixer(const ChannelMixer&) = delete;
    ChannelMixer& operator=(const ChannelMixer&) = delete;

    // Interleaved integer PCM of 16, 24 or 32 bits (float: 32 bits) of the
    // channels, in the order of the channel mask (0: the usual order for the
    // count). False, with the reason, when the layout cannot be mixed.
    bool open(bool floatSamples, int bits, int channels, uint32_t channelMask, int rate, std::string& reason);
    // Frames of the source into interleaved stereo float.
    void mix(const void* source, size_t frames, float* stereo);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace Platform::Codec
