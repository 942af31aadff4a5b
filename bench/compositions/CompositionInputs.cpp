#include "bench/compositions/CompositionInputs.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace BenchInputs {

namespace {

constexpr double tau = 6.283185307179586;

uint64_t mix(uint64_t z)
{
    z += 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// Noise in [-amplitude, amplitude], a pure function of its arguments.
int noise(uint64_t seed, uint64_t a, uint64_t b, uint64_t c, int amplitude)
{
    const uint64_t h = mix(seed ^ mix(a ^ mix(b ^ mix(c))));
    return static_cast<int>(h % static_cast<uint64_t>(2 * amplitude + 1)) - amplitude;
}

uint8_t clamp8(double v)
{
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0l, 255l));
}

}  // namespace

std::vector<uint8_t> photoRgb(const Sizes& s)
{
    std::vector<uint8_t> out(static_cast<size_t>(s.width) * s.height * 3);
    const double phase = static_cast<double>(s.seed % 1000) * 0.01;
    for (int y = 0; y < s.height; ++y) {
        const double v = static_cast<double>(y) / s.height;
        for (int x = 0; x < s.width; ++x) {
            const double u = static_cast<double>(x) / s.width;
            uint8_t* p = &out[(static_cast<size_t>(y) * s.width + x) * 3];
            for (int c = 0; c < 3; ++c) {
                const double field = 128 +
                                     60 * std::sin(tau * (u * (1.1 + 0.4 * c) + v * (0.7 - 0.2 * c)) + phase + c) +
                                     35 * std::sin(tau * (u * 3.3 - v * (2.1 + c)) + 2 * c);
                p[c] = clamp8(field + noise(s.seed, 1, static_cast<uint64_t>(y) * s.width + x, c, 10));
            }
        }
    }
    return out;
}

uint8_t spriteAlpha(const Sizes& s, int x, int y)
{
    const double w = s.spriteWidth, h = s.spriteHeight;
    const double m = std::min(w, h);
    const double radius = 0.2 * m, soft = 0.08 * m;
    const double qx = std::abs(x + 0.5 - w / 2) - (w / 2 - radius);
    const double qy = std::abs(y + 0.5 - h / 2) - (h / 2 - radius);
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - radius;
    return clamp8(std::clamp(-outside / soft, 0.0, 1.0) * 255);
}

std::vector<uint8_t> spriteRgba(const Sizes& s, int index)
{
    std::vector<uint8_t> out(static_cast<size_t>(s.spriteWidth) * s.spriteHeight * 4);
    const double hue = 0.25 * (index - 1);
    for (int y = 0; y < s.spriteHeight; ++y) {
        const double v = static_cast<double>(y) / s.spriteHeight;
        for (int x = 0; x < s.spriteWidth; ++x) {
            const double u = static_cast<double>(x) / s.spriteWidth;
            uint8_t* p = &out[(static_cast<size_t>(y) * s.spriteWidth + x) * 4];
            for (int c = 0; c < 3; ++c) p[c] = clamp8(150 + 100 * std::sin(tau * (hue + u * 0.8 + v * 0.3 + c / 3.0)));
            p[3] = spriteAlpha(s, x, y);
        }
    }
    return out;
}

std::vector<int16_t> musicSamples(const Sizes& s)
{
    const int64_t n = s.sampleFrames();
    std::vector<int16_t> out(static_cast<size_t>(n) * 2);
    const double tones[4] = {220, 277, 330, 440};
    for (int64_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / s.sampleRate;
        double chord = 0;
        for (double f : tones) chord += std::sin(tau * f * t);
        for (int c = 0; c < 2; ++c) {
            const double tremolo = 0.75 + 0.25 * std::sin(tau * 5 * t + c * 1.5);
            const double v = 0.15 * chord * tremolo * 32767 + noise(s.seed, 2, static_cast<uint64_t>(i), c, 600);
            out[static_cast<size_t>(i) * 2 + c] = static_cast<int16_t>(std::clamp(std::lround(v), -32768l, 32767l));
        }
    }
    return out;
}

std::vector<int16_t> toneSamples(const Sizes& s)
{
    const int64_t n = s.sampleFrames();
    std::vector<int16_t> out(static_cast<size_t>(n) * 2);
    const double amplitude = std::pow(10.0, -18.0 / 20) * 32767;
    for (int64_t i = 0; i < n; ++i)
        out[static_cast<size_t>(i) * 2] = out[static_cast<size_t>(i) * 2 + 1] =
            static_cast<int16_t>(std::lround(amplitude * std::sin(tau * 440 * static_cast<double>(i) / s.sampleRate)));
    return out;
}

std::vector<uint8_t> movieFrameRgb(const Sizes& s, int frame)
{
    std::vector<uint8_t> out(static_cast<size_t>(s.width) * s.height * 3);
    const double t = frame / 30.0;
    // Three discs crossing the picture, over a scrolling gradient.
    struct Disc {
        double x0, y0, dx, dy, r;
        uint8_t rgb[3];
    } discs[3] = {{0.1, 0.2, 0.08, 0.03, 0.12, {230, 80, 60}},
                  {0.8, 0.7, -0.06, -0.02, 0.09, {60, 200, 90}},
                  {0.5, 0.1, 0.01, 0.07, 0.15, {70, 90, 230}}};
    for (int y = 0; y < s.height; ++y) {
        const double v = static_cast<double>(y) / s.height;
        for (int x = 0; x < s.width; ++x) {
            const double u = static_cast<double>(x) / s.width;
            double rgb[3];
            for (int c = 0; c < 3; ++c)
                rgb[c] = 120 + 70 * std::sin(tau * (u * (1 + 0.3 * c) + v * 0.6 - t * 0.2 + c * 0.33));
            for (const auto& d : discs) {
                const double cx = std::fmod(d.x0 + d.dx * t + 2, 1.0), cy = std::fmod(d.y0 + d.dy * t + 2, 1.0);
                const double dist = std::hypot((u - cx) * s.width / s.height, v - cy);
                if (dist < d.r)
                    for (int c = 0; c < 3; ++c) rgb[c] = d.rgb[c];
            }
            uint8_t* p = &out[(static_cast<size_t>(y) * s.width + x) * 3];
            const uint64_t at = (static_cast<uint64_t>(frame) * s.height + y) * s.width + x;
            for (int c = 0; c < 3; ++c) p[c] = clamp8(rgb[c] + noise(s.seed, 3, at, c, 12));
        }
    }
    return out;
}

std::string writePng(const std::string& path, const uint8_t* pixels, int width, int height, bool alpha)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, path.c_str(), 0, pixels, 0, nullptr)) return path + ": " + image.message;
    return {};
}

std::string writeWave(const std::string& path, const std::vector<int16_t>& samples, int rate)
{
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!f) return path + ": cannot create";
    auto u32 = [&](uint32_t v) {
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        std::fwrite(b, 1, 4, f.get());
    };
    auto u16 = [&](uint16_t v) {
        const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        std::fwrite(b, 1, 2, f.get());
    };
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f.get());
    u32(36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f.get());
    u32(16);
    u16(1);
    u16(2);
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate) * 4);
    u16(4);
    u16(16);
    std::fwrite("data", 1, 4, f.get());
    u32(bytes);
    for (int16_t v : samples) u16(static_cast<uint16_t>(v));
    if (std::ferror(f.get())) return path + ": write failed";
    return {};
}

std::string writeMovie(const std::string& path, const Sizes& s)
{
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "avi", path.c_str()) < 0) return "no AVI muxer";
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> formatOwner(format, [](AVFormatContext* f) {
        if (f->pb) avio_closep(&f->pb);
        avformat_free_context(f);
    });
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!codec) return "no MJPEG encoder";
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> context(
        avcodec_alloc_context3(codec), [](AVCodecContext* c) { avcodec_free_context(&c); });
    context->width = s.width;
    context->height = s.height;
    context->pix_fmt = AV_PIX_FMT_YUVJ420P;
    context->time_base = {1, 30};
    context->framerate = {30, 1};
    context->flags |= AV_CODEC_FLAG_QSCALE;
    context->global_quality = FF_QP2LAMBDA * 3;
    if (format->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(context.get(), codec, nullptr) < 0) return "cannot open the MJPEG encoder";
    AVStream* stream = avformat_new_stream(format, nullptr);
    stream->time_base = context->time_base;
    avcodec_parameters_from_context(stream->codecpar, context.get());
    if (avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return path + ": cannot create";
    if (avformat_write_header(format, nullptr) < 0) return path + ": cannot write the header";

    std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    frame->format = context->pix_fmt;
    frame->width = s.width;
    frame->height = s.height;
    av_frame_get_buffer(frame.get(), 0);
    std::unique_ptr<SwsContext, void (*)(SwsContext*)> sws(
        sws_getContext(s.width, s.height, AV_PIX_FMT_RGB24, s.width, s.height, AV_PIX_FMT_YUV420P, SWS_BILINEAR,
                       nullptr, nullptr, nullptr),
        &sws_freeContext);
    // Full range, as the JPEG form of 4:2:0 the encoder takes.
    const int* bt601 = sws_getCoefficients(SWS_CS_ITU601);
    sws_setColorspaceDetails(sws.get(), bt601, 1, bt601, 1, 0, 1 << 16, 1 << 16);
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
    auto drain = [&]() -> bool {
        while (avcodec_receive_packet(context.get(), packet.get()) == 0) {
            av_packet_rescale_ts(packet.get(), context->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet.get()) < 0) return false;
        }
        return true;
    };
    for (int k = 0; k < s.frames; ++k) {
        const auto rgb = movieFrameRgb(s, k);
        const uint8_t* src[1] = {rgb.data()};
        const int srcStride[1] = {s.width * 3};
        av_frame_make_writable(frame.get());
        sws_scale(sws.get(), src, srcStride, 0, s.height, frame->data, frame->linesize);
        frame->pts = k;
        if (avcodec_send_frame(context.get(), frame.get()) < 0 || !drain()) return path + ": encoding failed";
    }
    avcodec_send_frame(context.get(), nullptr);
    if (!drain() || av_write_trailer(format) < 0) return path + ": writing failed";
    return {};
}

namespace {
// The "J" formats are the plain ones at full range, which the conversion is
// told explicitly.
AVPixelFormat plainFormat(AVPixelFormat f)
{
    switch (f) {
        case AV_PIX_FMT_YUVJ420P:
            return AV_PIX_FMT_YUV420P;
        case AV_PIX_FMT_YUVJ422P:
            return AV_PIX_FMT_YUV422P;
        case AV_PIX_FMT_YUVJ444P:
            return AV_PIX_FMT_YUV444P;
        default:
            return f;
    }
}

// The matrix a frame reports, when the editor's default settings name it; 0
// leaves the choice to the picture height (they have no BT.2020).
int reportedMatrix(AVColorSpace space)
{
    switch (space) {
        case AVCOL_SPC_BT709:
            return SWS_CS_ITU709;
        case AVCOL_SPC_BT470BG:
        case AVCOL_SPC_SMPTE170M:
        case AVCOL_SPC_FCC:
            return SWS_CS_ITU601;
        default:
            return 0;
    }
}
}  // namespace

std::string readMovieFrames(const std::string& path, const std::vector<int>& frames,
                            std::vector<std::vector<uint8_t>>& rgb, bool bt709)
{
    rgb.assign(frames.size(), {});
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return path + ": cannot open";
    std::unique_ptr<AVFormatContext*, void (*)(AVFormatContext**)> formatOwner(&format, &avformat_close_input);
    if (avformat_find_stream_info(format, nullptr) < 0) return path + ": no stream information";
    const int v = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (v < 0) return path + ": no video stream";
    const AVCodec* codec = avcodec_find_decoder(format->streams[v]->codecpar->codec_id);
    if (!codec) return path + ": no decoder";
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> context(
        avcodec_alloc_context3(codec), [](AVCodecContext* c) { avcodec_free_context(&c); });
    avcodec_parameters_to_context(context.get(), format->streams[v]->codecpar);
    if (avcodec_open2(context.get(), codec, nullptr) < 0) return path + ": cannot open the decoder";
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    int index = 0;
    size_t found = 0;
    auto take = [&]() -> std::string {
        while (avcodec_receive_frame(context.get(), frame.get()) == 0) {
            for (size_t i = 0; i < frames.size(); ++i) {
                if (frames[i] != index) continue;
                const int w = frame->width, h = frame->height;
                // The JPEG form of 4:2:0 is full range.
                std::unique_ptr<SwsContext, void (*)(SwsContext*)> sws(
                    sws_getContext(w, h, plainFormat(static_cast<AVPixelFormat>(frame->format)), w, h, AV_PIX_FMT_RGB24,
                                   SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr),
                    &sws_freeContext);
                if (!sws) return path + ": cannot convert its pixels";
                const int reported = reportedMatrix(frame->colorspace);
                const int* matrix =
                    sws_getCoefficients(reported ? reported : bt709 ? SWS_CS_ITU709 : SWS_CS_ITU601);
                sws_setColorspaceDetails(sws.get(), matrix, 1, matrix, 1, 0, 1 << 16, 1 << 16);
                rgb[i].resize(static_cast<size_t>(w) * h * 3);
                uint8_t* dst[1] = {rgb[i].data()};
                const int dstStride[1] = {w * 3};
                sws_scale(sws.get(), frame->data, frame->linesize, 0, h, dst, dstStride);
                ++found;
            }
            ++index;
        }
        return {};
    };
    while (av_read_frame(format, packet.get()) >= 0) {
        const bool video = packet->stream_index == v;
        if (video && avcodec_send_packet(context.get(), packet.get()) < 0) return path + ": a frame does not decode";
        av_packet_unref(packet.get());
        if (video)
            if (auto e = take(); !e.empty()) return e;
    }
    avcodec_send_packet(context.get(), nullptr);
    if (auto e = take(); !e.empty()) return e;
    if (found != frames.size()) return path + ": fewer frames than asked";
    return {};
}

std::string writeAll(const std::string& folder, const Sizes& s)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const auto photo = photoRgb(s);
    if (auto e = writePng(folder + "/photo.png", photo.data(), s.width, s.height, false); !e.empty()) return e;
    for (int i = 1; i <= 4; ++i) {
        const auto sprite = spriteRgba(s, i);
        const auto path = folder + "/sprite" + std::to_string(i) + ".png";
        if (auto e = writePng(path, sprite.data(), s.spriteWidth, s.spriteHeight, true); !e.empty()) return e;
    }
    if (auto e = writeWave(folder + "/music.wav", musicSamples(s), s.sampleRate); !e.empty()) return e;
    if (auto e = writeWave(folder + "/tone.wav", toneSamples(s), s.sampleRate); !e.empty()) return e;
    return writeMovie(folder + "/movie.avi", s);
}

}  // namespace BenchInputs
