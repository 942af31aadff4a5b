#include "CodecFixtures.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace CodecFixtures {

namespace {

void check(bool ok, const char* what)
{
    if (!ok) throw std::runtime_error(std::string("codec fixture: ") + what);
}

uint8_t clampByte(double v)
{
    return static_cast<uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
}

void putLe16(std::string& s, uint16_t v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
void putLe32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::vector<Packet> drain(AVCodecContext* context, AVPacket* packet)
{
    std::vector<Packet> out;
    while (avcodec_receive_packet(context, packet) == 0) {
        out.push_back(
            {std::string(reinterpret_cast<char*>(packet->data), packet->size), (packet->flags & AV_PKT_FLAG_KEY) != 0});
        av_packet_unref(packet);
    }
    return out;
}

}  // namespace

// A triangle wave: smooth everywhere, so lossy codecs stay close to it.
static int triangle(int t, int period)
{
    t %= 2 * period;
    return t < period ? t : 2 * period - 1 - t;
}

void patternPixel(int frame, int x, int y, uint8_t bgr[3])
{
    bgr[0] = static_cast<uint8_t>(40 + triangle(x * 2 + frame * 6, 160));
    bgr[1] = static_cast<uint8_t>(40 + triangle(y * 2, 160));
    bgr[2] = static_cast<uint8_t>(60 + triangle(frame * 13, 120));
}

std::string patternDib24(int frame, int width, int height)
{
    const int stride = (width * 3 + 3) & ~3;
    std::string rows(static_cast<size_t>(stride) * height, '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            patternPixel(frame, x, y, reinterpret_cast<uint8_t*>(&rows[(height - 1 - y) * stride + x * 3]));
    return rows;
}

std::string patternDib32(int frame, int width, int height, uint8_t alpha)
{
    std::string rows(static_cast<size_t>(width) * 4 * height, '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto* p = reinterpret_cast<uint8_t*>(&rows[((height - 1 - y) * width + x) * 4]);
            patternPixel(frame, x, y, p);
            p[3] = alpha;
        }
    return rows;
}

std::string patternYuy2(int frame, int width, int height)
{
    const int stride = (width * 2 + 3) & ~3;
    std::string rows(static_cast<size_t>(stride) * height, '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; x += 2) {
            double u = 0, v = 0;
            uint8_t ys[2] = {};
            for (int i = 0; i < 2; ++i) {
                uint8_t p[3];
                patternPixel(frame, std::min(x + i, width - 1), y, p);
                const double b = p[0], g = p[1], r = p[2];
                ys[i] = clampByte(16 + 0.257 * r + 0.504 * g + 0.098 * b);
                u += (128 - 0.148 * r - 0.291 * g + 0.439 * b) / 2;
                v += (128 + 0.439 * r - 0.368 * g - 0.071 * b) / 2;
            }
            uint8_t* o = reinterpret_cast<uint8_t*>(&rows[y * stride + x * 2]);
            o[0] = ys[0];
            o[1] = clampByte(u);
            if (x + 1 < width) {
                o[2] = ys[1];
                o[3] = clampByte(v);
            }
        }
    return rows;
}

VideoStream encodeVideo(Video codec, int width, int height, int frames, int gop)
{
    const AVCodec* encoder = avcodec_find_encoder(codec == Video::Mjpeg ? AV_CODEC_ID_MJPEG : AV_CODEC_ID_MPEG4);
    check(encoder != nullptr, "no encoder");
    AVCodecContext* context = avcodec_alloc_context3(encoder);
    context->width = width;
    context->height = height;
    context->time_base = AVRational{1, 30};
    context->pix_fmt = codec == Video::Mjpeg ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    context->gop_size = gop;
    context->max_b_frames = 0;
    context->flags |= AV_CODEC_FLAG_QSCALE;
    context->global_quality = FF_QP2LAMBDA * 2;
    context->thread_count = 1;
    check(avcodec_open2(context, encoder, nullptr) == 0, "open encoder");
    VideoStream stream;
    stream.fourcc = codec == Video::Mjpeg ? 0x47504A4D /* MJPG */ : 0x34504D46 /* FMP4 */;
    if (context->extradata_size > 0)
        stream.extradata.assign(reinterpret_cast<char*>(context->extradata), context->extradata_size);
    AVFrame* frame = av_frame_alloc();
    frame->format = context->pix_fmt;
    frame->width = width;
    frame->height = height;
    check(av_frame_get_buffer(frame, 0) == 0, "frame");
    SwsContext* scaler = sws_getContext(width, height, AV_PIX_FMT_BGR24, width, height, context->pix_fmt, SWS_BILINEAR,
                                        nullptr, nullptr, nullptr);
    AVPacket* packet = av_packet_alloc();
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (int k = 0; k < frames; ++k) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) patternPixel(k, x, y, &rgb[(y * width + x) * 3]);
        check(av_frame_make_writable(frame) == 0, "writable");
        const uint8_t* planes[1] = {rgb.data()};
        const int pitches[1] = {width * 3};
        sws_scale(scaler, planes, pitches, 0, height, frame->data, frame->linesize);
        frame->pts = k;
        check(avcodec_send_frame(context, frame) == 0, "send frame");
        for (auto& p : drain(context, packet)) stream.packets.push_back(std::move(p));
    }
    avcodec_send_frame(context, nullptr);
    for (auto& p : drain(context, packet)) stream.packets.push_back(std::move(p));
    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return stream;
}

std::vector<int16_t> tone(int rate, int channels, int samples)
{
    std::vector<int16_t> out(static_cast<size_t>(samples) * channels);
    for (int i = 0; i < samples; ++i)
        for (int c = 0; c < channels; ++c)
            out[i * channels + c] =
                static_cast<int16_t>(std::lround(9000 * std::sin(2 * M_PI * (300 + 200 * c) * i / rate)));
    return out;
}

AudioStream encodeAudio(Audio codec, int rate, int channels, const std::vector<int16_t>& samples)
{
    const AVCodecID id = codec == Audio::ImaAdpcm  ? AV_CODEC_ID_ADPCM_IMA_WAV
                         : codec == Audio::MsAdpcm ? AV_CODEC_ID_ADPCM_MS
                                                   : AV_CODEC_ID_MP3;
    const AVCodec* encoder = avcodec_find_encoder(id);
    check(encoder != nullptr, "no audio encoder");
    AVCodecContext* context = avcodec_alloc_context3(encoder);
    context->sample_rate = rate;
    av_channel_layout_default(&context->ch_layout, channels);
    context->sample_fmt = encoder->sample_fmts[0];
    if (codec == Audio::Mp3) context->bit_rate = 128000;
    if (codec != Audio::Mp3) context->block_align = 0;
    check(avcodec_open2(context, encoder, nullptr) == 0, "open audio encoder");
    AudioStream stream;
    const AVCodecTag* const tables[] = {avformat_get_riff_audio_tags(), nullptr};
    stream.formatTag = static_cast<uint16_t>(av_codec_get_tag(tables, id));
    stream.frameSamples = context->frame_size;
    stream.blockAlign = static_cast<uint16_t>(codec == Audio::Mp3 ? 1 : context->block_align);
    stream.bitsPerSample = static_cast<uint16_t>(codec == Audio::Mp3 ? 0 : 4);
    if (context->extradata_size > 0)
        stream.extradata.assign(reinterpret_cast<char*>(context->extradata), context->extradata_size);
    if (codec == Audio::ImaAdpcm) {
        // The samples per block that the wave format carries.
        std::string e;
        putLe16(e, static_cast<uint16_t>(context->frame_size));
        stream.extradata = e;
    }
    AVFrame* frame = av_frame_alloc();
    frame->format = context->sample_fmt;
    frame->nb_samples = context->frame_size;
    av_channel_layout_copy(&frame->ch_layout, &context->ch_layout);
    frame->sample_rate = rate;
    check(av_frame_get_buffer(frame, 0) == 0, "audio frame");
    SwrContext* resampler = nullptr;
    swr_alloc_set_opts2(&resampler, &context->ch_layout, context->sample_fmt, rate, &context->ch_layout,
                        AV_SAMPLE_FMT_S16, rate, 0, nullptr);
    check(swr_init(resampler) == 0, "swr");
    AVPacket* packet = av_packet_alloc();
    const int total = static_cast<int>(samples.size() / channels);
    int64_t bytes = 0;
    for (int at = 0; at < total; at += context->frame_size) {
        check(av_frame_make_writable(frame) == 0, "writable");
        std::vector<int16_t> chunk(static_cast<size_t>(context->frame_size) * channels, 0);
        const int n = std::min(context->frame_size, total - at);
        std::memcpy(chunk.data(), samples.data() + static_cast<size_t>(at) * channels,
                    static_cast<size_t>(n) * channels * 2);
        const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(chunk.data())};
        swr_convert(resampler, frame->data, frame->nb_samples, in, context->frame_size);
        frame->pts = at;
        check(avcodec_send_frame(context, frame) == 0, "send audio");
        for (auto& p : drain(context, packet)) {
            bytes += static_cast<int64_t>(p.bytes.size());
            stream.packets.push_back(std::move(p));
        }
    }
    avcodec_send_frame(context, nullptr);
    for (auto& p : drain(context, packet)) {
        bytes += static_cast<int64_t>(p.bytes.size());
        stream.packets.push_back(std::move(p));
    }
    stream.bytesPerSecond =
        codec == Audio::Mp3
            ? 16000
            : static_cast<uint32_t>(static_cast<int64_t>(stream.blockAlign) * rate / stream.frameSamples);
    swr_free(&resampler);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return stream;
}

std::string waveFormat(const AudioStream& stream, int rate, int channels)
{
    std::string s;
    putLe16(s, stream.formatTag);
    putLe16(s, static_cast<uint16_t>(channels));
    putLe32(s, static_cast<uint32_t>(rate));
    putLe32(s, stream.bytesPerSecond);
    putLe16(s, stream.blockAlign);
    putLe16(s, stream.bitsPerSample);
    putLe16(s, static_cast<uint16_t>(stream.extradata.size()));
    return s + stream.extradata;
}

std::string bitmapHeader(int width, int height, uint16_t bits, uint32_t compression, const std::string& extra)
{
    std::string s;
    putLe32(s, static_cast<uint32_t>(40 + extra.size()));
    putLe32(s, static_cast<uint32_t>(width));
    putLe32(s, static_cast<uint32_t>(height));
    putLe16(s, 1);
    putLe16(s, bits);
    putLe32(s, compression);
    putLe32(s, static_cast<uint32_t>(((width * bits / 8 + 3) & ~3) * height));
    putLe32(s, 0);
    putLe32(s, 0);
    putLe32(s, 0);
    putLe32(s, 0);
    return s + extra;
}

std::vector<int16_t> decodeAudioDirectly(const AudioStream& stream, int rate, int channels)
{
    const AVCodecTag* const tables[] = {avformat_get_riff_audio_tags(), nullptr};
    const AVCodec* decoder = avcodec_find_decoder(av_codec_get_id(tables, stream.formatTag));
    check(decoder != nullptr, "no decoder");
    AVCodecContext* context = avcodec_alloc_context3(decoder);
    context->sample_rate = rate;
    av_channel_layout_default(&context->ch_layout, channels);
    context->block_align = stream.blockAlign;
    context->bits_per_coded_sample = stream.bitsPerSample;
    if (!stream.extradata.empty()) {
        context->extradata = static_cast<uint8_t*>(av_mallocz(stream.extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        std::memcpy(context->extradata, stream.extradata.data(), stream.extradata.size());
        context->extradata_size = static_cast<int>(stream.extradata.size());
    }
    check(avcodec_open2(context, decoder, nullptr) == 0, "open decoder");
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    SwrContext* resampler = nullptr;
    std::vector<int16_t> out;
    for (const Packet& p : stream.packets) {
        av_new_packet(packet, static_cast<int>(p.bytes.size()));
        std::memcpy(packet->data, p.bytes.data(), p.bytes.size());
        avcodec_send_packet(context, packet);
        av_packet_unref(packet);
        while (avcodec_receive_frame(context, frame) == 0) {
            if (!resampler) {
                AVChannelLayout layout{};
                av_channel_layout_default(&layout, channels);
                swr_alloc_set_opts2(&resampler, &layout, AV_SAMPLE_FMT_S16, rate, &frame->ch_layout,
                                    static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
                check(swr_init(resampler) == 0, "swr");
            }
            const int capacity = swr_get_out_samples(resampler, frame->nb_samples);
            std::vector<int16_t> chunk(static_cast<size_t>(capacity) * channels);
            uint8_t* o[1] = {reinterpret_cast<uint8_t*>(chunk.data())};
            const int n = swr_convert(resampler, o, capacity, const_cast<const uint8_t**>(frame->extended_data),
                                      frame->nb_samples);
            out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<size_t>(n) * channels);
            av_frame_unref(frame);
        }
    }
    swr_free(&resampler);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return out;
}

std::vector<std::string> decodeVideoDirectly(const VideoStream& stream, Video codec, int width, int height)
{
    const AVCodec* decoder = avcodec_find_decoder(codec == Video::Mjpeg ? AV_CODEC_ID_MJPEG : AV_CODEC_ID_MPEG4);
    AVCodecContext* context = avcodec_alloc_context3(decoder);
    context->width = width;
    context->height = height;
    context->thread_count = 1;
    if (!stream.extradata.empty()) {
        context->extradata = static_cast<uint8_t*>(av_mallocz(stream.extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        std::memcpy(context->extradata, stream.extradata.data(), stream.extradata.size());
        context->extradata_size = static_cast<int>(stream.extradata.size());
    }
    check(avcodec_open2(context, decoder, nullptr) == 0, "open video decoder");
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    SwsContext* scaler = nullptr;
    std::vector<std::string> pictures;
    for (const Packet& p : stream.packets) {
        av_new_packet(packet, static_cast<int>(p.bytes.size()));
        std::memcpy(packet->data, p.bytes.data(), p.bytes.size());
        avcodec_send_packet(context, packet);
        av_packet_unref(packet);
        while (avcodec_receive_frame(context, frame) == 0) {
            scaler = sws_getCachedContext(scaler, width, height, static_cast<AVPixelFormat>(frame->format), width,
                                          height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
            std::string picture(static_cast<size_t>(width) * 4 * height, '\0');
            uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(picture.data()), nullptr, nullptr, nullptr};
            int pitches[4] = {width * 4, 0, 0, 0};
            sws_scale(scaler, frame->data, frame->linesize, 0, height, planes, pitches);
            pictures.push_back(std::move(picture));
            av_frame_unref(frame);
        }
    }
    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return pictures;
}

std::string swscaleYuy2(const uint8_t* const planes[3], const int pitches[3], int width, int height)
{
    SwsContext* c = sws_alloc_context();
    av_opt_set_int(c, "srcw", width, 0);
    av_opt_set_int(c, "srch", height, 0);
    av_opt_set_int(c, "src_format", AV_PIX_FMT_YUV420P, 0);
    av_opt_set_int(c, "dstw", width, 0);
    av_opt_set_int(c, "dsth", height, 0);
    av_opt_set_int(c, "dst_format", AV_PIX_FMT_YUYV422, 0);
    av_opt_set_int(c, "sws_flags", SWS_BILINEAR, 0);
    av_opt_set_int(c, "src_range", 1, 0);
    av_opt_set_int(c, "dst_range", 0, 0);
    if (sws_init_context(c, nullptr, nullptr) < 0) {
        sws_freeContext(c);
        throw std::runtime_error("swscale");
    }
    std::string out(static_cast<size_t>(width) * 2 * height, '\0');
    uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(out.data()), nullptr, nullptr, nullptr};
    int dstPitches[4] = {width * 2, 0, 0, 0};
    const uint8_t* src[4] = {planes[0], planes[1], planes[2], nullptr};
    const int srcPitches[4] = {pitches[0], pitches[1], pitches[2], 0};
    sws_scale(c, src, srcPitches, 0, height, dst, dstPitches);
    sws_freeContext(c);
    return out;
}

}  // namespace CodecFixtures
