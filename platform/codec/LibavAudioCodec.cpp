// The built-in sound drivers: one per wave tag of libavformat's RIFF table and
// libavcodec decoder, plus one for the extensible tag, whose real format is
// the sub-format GUID after the record (the table's own entry for 0xFFFE names
// an unrelated codec). Streams decode to interleaved 16-bit PCM of the input's
// channels and rate through libswresample; more than two channels may be
// asked for as stereo, mixed with its standard matrix.
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "platform/codec/AudioCodec.h"

namespace Platform::Codec {

namespace {

constexpr uint32_t maximumChannels = 8;
constexpr uint32_t maximumRate = 768000;
// Sample-by-sample codecs take many blocks per packet.
constexpr uint32_t pcmPacketBytes = 64 * 1024;

bool isPcmFamily(AVCodecID id)
{
    return id >= AV_CODEC_ID_FIRST_AUDIO && id < AV_CODEC_ID_ADPCM_IMA_QT;
}

AVCodecID pcmCodec(uint16_t tag, uint16_t bits)
{
    if (tag == waveFormatPcm) {
        switch (bits) {
            case 8:
                return AV_CODEC_ID_PCM_U8;
            case 16:
                return AV_CODEC_ID_PCM_S16LE;
            case 24:
                return AV_CODEC_ID_PCM_S24LE;
            case 32:
                return AV_CODEC_ID_PCM_S32LE;
        }
        return AV_CODEC_ID_NONE;
    }
    if (tag == waveFormatFloat) {
        if (bits == 32) return AV_CODEC_ID_PCM_F32LE;
        if (bits == 64) return AV_CODEC_ID_PCM_F64LE;
        return AV_CODEC_ID_NONE;
    }
    const AVCodecTag* const tables[] = {avformat_get_riff_audio_tags(), nullptr};
    return av_codec_get_id(tables, tag);
}

// The input's channels, or more than two mixed down to stereo.
bool validOutput(const SoundFormat& in, const SoundFormat& out)
{
    const bool channels = out.channels == in.channels || (in.channels > 2 && out.channels == 2);
    return out.formatTag == waveFormatPcm && out.bitsPerSample == 16 && channels &&
           out.samplesPerSecond == in.samplesPerSecond && out.blockAlign == out.channels * 2;
}

class LibavAudioStream final : public AudioStream {
public:
    ~LibavAudioStream() override
    {
        if (parser_) av_parser_close(parser_);
        if (context_) avcodec_free_context(&context_);
        if (frame_) av_frame_free(&frame_);
        if (packet_) av_packet_free(&packet_);
        if (resampler_) swr_free(&resampler_);
    }

    int32_t open(const AVCodec* codec, const SoundFormat& in, const SoundFormat& out, const uint8_t* extra,
                 size_t extraSize)
    {
        inputChannels_ = in.channels;
        channels_ = out.channels;
        rate_ = in.samplesPerSecond;
        context_ = avcodec_alloc_context3(codec);
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (!context_ || !frame_ || !packet_) return mmSysErrNoMem;
        context_->sample_rate = static_cast<int>(in.samplesPerSecond);
        av_channel_layout_default(&context_->ch_layout, in.channels);
        context_->block_align = in.blockAlign;
        context_->bit_rate = static_cast<int64_t>(in.averageBytesPerSecond) * 8;
        context_->bits_per_coded_sample = in.bitsPerSample;
        context_->codec_tag = in.formatTag;
        if (extraSize > 0) {
            context_->extradata = static_cast<uint8_t*>(av_mallocz(extraSize + AV_INPUT_BUFFER_PADDING_SIZE));
            if (!context_->extradata) return mmSysErrNoMem;
            std::memcpy(context_->extradata, extra, extraSize);
            context_->extradata_size = static_cast<int>(extraSize);
        }
        if (avcodec_open2(context_, codec, nullptr) < 0) return acmErrNotPossible;
        parser_ = av_parser_init(codec->id);
        if (!parser_) {
            if (in.blockAlign > 1) {
                unit_ = in.blockAlign;
            } else {
                const int bits = av_get_bits_per_sample(codec->id);
                unit_ = bits > 0 ? static_cast<uint32_t>(std::max(1, bits * in.channels / 8)) : 0;
            }
            unitsPerPacket_ = isPcmFamily(codec->id) && unit_ > 0 ? std::max(1u, pcmPacketBytes / unit_) : 1;
        }
        return mmSysErrNoError;
    }

    int32_t convert(StreamHeader& header, uint32_t flags) override
    {
        header.sourceLengthUsed = 0;
        header.destinationLengthUsed = 0;
        header_ = &header;
        drainPending();
        const uint8_t* source = header.source;
        uint32_t left = header.source ? header.sourceLength : 0;
        if (parser_ && left > 0) {
            // The parser reads up to the padding past the bytes it is given
            // (whole blocks of them while it looks for a frame's end): its
            // input gets zeroed padding of its own.
            parserInput_.resize(static_cast<size_t>(left) + AV_INPUT_BUFFER_PADDING_SIZE);
            std::memcpy(parserInput_.data(), source, left);
            std::memset(parserInput_.data() + left, 0, AV_INPUT_BUFFER_PADDING_SIZE);
            source = parserInput_.data();
        }
        int32_t result = mmSysErrNoError;
        while (left > 0 && result == mmSysErrNoError) {
            uint32_t taken = 0;
            if (parser_) {
                uint8_t* data = nullptr;
                int size = 0;
                const int used = av_parser_parse2(parser_, context_, &data, &size, source, static_cast<int>(left),
                                                  AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
                if (used < 0) break;
                taken = static_cast<uint32_t>(used);
                if (size > 0) result = decodePacket(data, static_cast<uint32_t>(size));
                if (taken == 0 && size == 0) break;
            } else if (unit_ == 0) {
                taken = left;
                result = decodePacket(source, left);
            } else {
                const uint32_t units = std::min(left / unit_, unitsPerPacket_);
                if (units == 0) {
                    // A part block stays for the next call unless the caller wants everything.
                    if (flags & streamConvertBlockAlign) break;
                    taken = left;
                    result = decodePacket(source, left);
                } else {
                    taken = units * unit_;
                    result = decodePacket(source, taken);
                }
            }
            source += taken;
            left -= taken;
            header.sourceLengthUsed += taken;
        }
        header_ = nullptr;
        return result;
    }

private:
    int32_t decodePacket(const uint8_t* data, uint32_t size)
    {
        packetBytes_.resize(static_cast<size_t>(size) + AV_INPUT_BUFFER_PADDING_SIZE);
        std::memcpy(packetBytes_.data(), data, size);
        std::memset(packetBytes_.data() + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
        packet_->data = packetBytes_.data();
        packet_->size = static_cast<int>(size);
        // A damaged packet is skipped, as a codec skips a frame it cannot read.
        const int sent = avcodec_send_packet(context_, packet_);
        packet_->data = nullptr;
        packet_->size = 0;
        if (sent < 0 && sent != AVERROR(EAGAIN)) return mmSysErrNoError;
        for (;;) {
            if (avcodec_receive_frame(context_, frame_) < 0) break;
            const int32_t r = emitFrame();
            av_frame_unref(frame_);
            if (r != mmSysErrNoError) return r;
        }
        return mmSysErrNoError;
    }

    int32_t emitFrame()
    {
        if (frame_->nb_samples <= 0) return mmSysErrNoError;
        if (!resampler_ || frame_->format != sourceFormat_ || frame_->sample_rate != sourceRate_ ||
            av_channel_layout_compare(&frame_->ch_layout, &sourceLayout_) != 0) {
            if (resampler_) swr_free(&resampler_);
            AVChannelLayout outLayout{};
            av_channel_layout_default(&outLayout, static_cast<int>(channels_));
            AVChannelLayout inLayout{};
            if (av_channel_layout_copy(&inLayout, &frame_->ch_layout) < 0 || inLayout.nb_channels <= 0)
                av_channel_layout_default(&inLayout, static_cast<int>(inputChannels_));
            const int r =
                swr_alloc_set_opts2(&resampler_, &outLayout, AV_SAMPLE_FMT_S16, static_cast<int>(rate_), &inLayout,
                                    static_cast<AVSampleFormat>(frame_->format), frame_->sample_rate, 0, nullptr);
            av_channel_layout_uninit(&outLayout);
            if (r < 0 || swr_init(resampler_) < 0) {
                av_channel_layout_uninit(&inLayout);
                if (resampler_) swr_free(&resampler_);
                return acmErrNotPossible;
            }
            av_channel_layout_uninit(&sourceLayout_);
            sourceLayout_ = inLayout;
            sourceFormat_ = frame_->format;
            sourceRate_ = frame_->sample_rate;
        }
        const int capacity = swr_get_out_samples(resampler_, frame_->nb_samples);
        if (capacity <= 0) return mmSysErrNoError;
        const size_t frameBytes = static_cast<size_t>(channels_) * 2;
        converted_.resize(static_cast<size_t>(capacity) * frameBytes);
        uint8_t* out[1] = {converted_.data()};
        const int samples = swr_convert(resampler_, out, capacity, const_cast<const uint8_t**>(frame_->extended_data),
                                        frame_->nb_samples);
        if (samples < 0) return acmErrNotPossible;
        append(converted_.data(), static_cast<size_t>(samples) * frameBytes);
        return mmSysErrNoError;
    }

    // Decoded bytes past the destination wait for the next conversion.
    void append(const uint8_t* bytes, size_t n)
    {
        StreamHeader& h = *header_;
        const size_t room = h.destination ? h.destinationLength - h.destinationLengthUsed : 0;
        const size_t now = std::min(room, n);
        if (now > 0) std::memcpy(h.destination + h.destinationLengthUsed, bytes, now);
        h.destinationLengthUsed += static_cast<uint32_t>(now);
        pending_.insert(pending_.end(), bytes + now, bytes + n);
    }

    void drainPending()
    {
        if (pending_.empty()) return;
        std::vector<uint8_t> waiting;
        waiting.swap(pending_);
        append(waiting.data(), waiting.size());
    }

    AVCodecContext* context_ = nullptr;
    AVCodecParserContext* parser_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwrContext* resampler_ = nullptr;
    AVChannelLayout sourceLayout_{};
    int sourceFormat_ = -1;
    int sourceRate_ = 0;
    uint32_t inputChannels_ = 0;
    uint32_t channels_ = 0;  // of the output
    uint32_t rate_ = 0;
    uint32_t unit_ = 0;
    uint32_t unitsPerPacket_ = 1;
    StreamHeader* header_ = nullptr;
    std::vector<uint8_t> packetBytes_;
    std::vector<uint8_t> parserInput_;  // the source with the padding the parser reads
    std::vector<uint8_t> converted_;
    std::vector<uint8_t> pending_;
};

bool acceptableInput(const void* input, size_t inputSize, const SoundFormat& output, SoundFormat& in,
                     const uint8_t*& extra, size_t& extraSize)
{
    if (!readSoundFormat(input, inputSize, in)) return false;
    if (in.channels == 0 || in.channels > maximumChannels || in.samplesPerSecond == 0 ||
        in.samplesPerSecond > maximumRate || !validOutput(in, output))
        return false;
    // The extra bytes that cbSize names and the format really holds.
    extra = static_cast<const uint8_t*>(input) + soundHeaderBytes;
    extraSize = inputSize > soundHeaderBytes ? std::min<size_t>(in.extraSize, inputSize - soundHeaderBytes) : 0;
    return true;
}

std::unique_ptr<AudioStream> openLibavStream(const AVCodec* codec, const SoundFormat& in, const SoundFormat& out,
                                             const uint8_t* extra, size_t extraSize, int32_t& result)
{
    auto stream = std::make_unique<LibavAudioStream>();
    result = stream->open(codec, in, out, extra, extraSize);
    if (result != mmSysErrNoError) return nullptr;
    return stream;
}

class LibavAudioDriver final : public AudioDriver {
public:
    LibavAudioDriver(uint16_t tag, const AVCodec* codec, uint32_t priority)
        : tag_(tag), codec_(codec), priority_(priority)
    {
    }
    uint32_t support() const override { return driverSupportCodec; }
    std::vector<uint32_t> formatTags() const override { return {tag_}; }
    uint32_t priority() const override { return priority_; }
    std::unique_ptr<AudioStream> openStream(const void* input, size_t inputSize, const SoundFormat& output,
                                            int32_t& result) override
    {
        SoundFormat in;
        const uint8_t* extra = nullptr;
        size_t extraSize = 0;
        result = acmErrNotPossible;
        if (!acceptableInput(input, inputSize, output, in, extra, extraSize) || in.formatTag != tag_) return nullptr;
        return openLibavStream(codec_, in, output, extra, extraSize, result);
    }

private:
    uint16_t tag_;
    const AVCodec* codec_;
    uint32_t priority_;
};

// WAVE_FORMAT_EXTENSIBLE decodes by its sub-format.
class ExtensibleAudioDriver final : public AudioDriver {
public:
    uint32_t support() const override { return driverSupportCodec; }
    std::vector<uint32_t> formatTags() const override { return {waveFormatExtensible}; }
    uint32_t priority() const override { return 1; }
    std::unique_ptr<AudioStream> openStream(const void* input, size_t inputSize, const SoundFormat& output,
                                            int32_t& result) override
    {
        SoundFormat in;
        const uint8_t* extra = nullptr;
        size_t extraSize = 0;
        result = acmErrNotPossible;
        if (!acceptableInput(input, inputSize, output, in, extra, extraSize)) return nullptr;
        ExtensibleFormat extensible;
        if (in.formatTag != waveFormatExtensible || !readExtensibleFormat(input, inputSize, extensible)) return nullptr;
        const AVCodec* codec = avcodec_find_decoder(pcmCodec(extensible.subFormat, in.bitsPerSample));
        if (!codec) return nullptr;
        in.formatTag = extensible.subFormat;
        return openLibavStream(codec, in, output, extra + 22, extraSize - 22, result);
    }
};

}  // namespace

std::vector<std::shared_ptr<AudioDriver>> libavAudioDrivers()
{
    // Each tag of the table names its first codec; a codec may have several tags.
    std::map<AVCodecID, std::vector<uint16_t>> tagsOfCodec;
    const AVCodecTag* const tables[] = {avformat_get_riff_audio_tags(), nullptr};
    for (uint32_t tag = 1; tag < waveFormatExtensible; ++tag) {
        const AVCodecID id = av_codec_get_id(tables, tag);
        if (id != AV_CODEC_ID_NONE) tagsOfCodec[id].push_back(static_cast<uint16_t>(tag));
    }
    std::vector<std::shared_ptr<AudioDriver>> list;
    list.push_back(std::make_shared<ExtensibleAudioDriver>());
    void* iterator = nullptr;
    uint32_t order = 0;
    while (const AVCodec* codec = av_codec_iterate(&iterator)) {
        ++order;
        if (!av_codec_is_decoder(codec) || codec->type != AVMEDIA_TYPE_AUDIO) continue;
        const auto found = tagsOfCodec.find(codec->id);
        if (found == tagsOfCodec.end()) continue;
        for (uint16_t tag : found->second) list.push_back(std::make_shared<LibavAudioDriver>(tag, codec, order));
    }
    return list;
}

}  // namespace Platform::Codec
