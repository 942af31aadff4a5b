#include "platform/codec/ChannelMixer.h"

#include <bit>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace Platform::Codec {

struct ChannelMixer::State {
    SwrContext* context = nullptr;
    int bits = 0;
    int channels = 0;
    std::vector<int32_t> widened;  // 24-bit samples as 32-bit, which libswresample reads

    ~State()
    {
        if (context) swr_free(&context);
    }
};

ChannelMixer::ChannelMixer() = default;
ChannelMixer::~ChannelMixer() = default;

bool ChannelMixer::open(bool floatSamples, int bits, int channels, uint32_t channelMask, int rate, std::string& reason)
{
    state_.reset();
    AVSampleFormat format = AV_SAMPLE_FMT_NONE;
    if (floatSamples && bits == 32) {
        format = AV_SAMPLE_FMT_FLT;
    } else if (!floatSamples && bits == 16) {
        format = AV_SAMPLE_FMT_S16;
    } else if (!floatSamples && (bits == 24 || bits == 32)) {
        format = AV_SAMPLE_FMT_S32;
    }
    if (format == AV_SAMPLE_FMT_NONE || channels <= 0 || rate <= 0) {
        reason = "unsupported sample format";
        return false;
    }
    AVChannelLayout in{};
    // A mask that names other than the stream's count of channels says nothing.
    if (channelMask != 0 && std::popcount(channelMask) == channels) {
        av_channel_layout_from_mask(&in, channelMask);
    } else {
        av_channel_layout_default(&in, channels);
    }
    AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
    auto state = std::make_unique<State>();
    int r = swr_alloc_set_opts2(&state->context, &out, AV_SAMPLE_FMT_FLT, rate, &in, format, rate, 0, nullptr);
    char name[128] = "";
    av_channel_layout_describe(&in, name, sizeof name);
    av_channel_layout_uninit(&in);
    if (r >= 0) r = swr_init(state->context);
    if (r < 0) {
        reason = std::string("no stereo mix of the channel layout ") + name;
        return false;
    }
    state->bits = bits;
    state->channels = channels;
    state_ = std::move(state);
    return true;
}

void ChannelMixer::mix(const void* source, size_t frames, float* stereo)
{
    if (!state_ || frames == 0) return;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    if (state_->bits == 24) {
        const size_t n = frames * static_cast<size_t>(state_->channels);
        state_->widened.resize(n);
        for (size_t i = 0; i < n; ++i, in += 3)
            state_->widened[i] =
                static_cast<int32_t>((static_cast<uint32_t>(in[0]) << 8) | (static_cast<uint32_t>(in[1]) << 16) |
                                     (static_cast<uint32_t>(in[2]) << 24));
        in = reinterpret_cast<const uint8_t*>(state_->widened.data());
    }
    uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(stereo)};
    const uint8_t* inPlanes[1] = {in};
    swr_convert(state_->context, outPlanes, static_cast<int>(frames), inPlanes, static_cast<int>(frames));
}

}  // namespace Platform::Codec
