// The AVI and WAVE readers against the work they stand on, in the same run:
// a 1080p MJPEG AVI read frame by frame against libavcodec decoding the same
// packets and converting them to the same format into a reused buffer; a
// 1080p H.264 AVI with B-frames (made by ffmpeg) read front to back, and at
// random frames, against libavcodec decoding, draining and seeking (flush,
// decode from the key frame) on the same packets; an RGB24 frame and a
// second of PCM against reading their bytes (the frame also gives widen_ms,
// the widening to four bytes a pixel that the reference skips). Reader and reference
// alternate, so both see the same machine load.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "bench/WidenCost.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "plugin/AviFileReader.h"
#include "plugin/ScratchBuffers.h"
#include "plugin/WaveFileReader.h"
#include "tests/plugin/AviFixtures.h"
#include "tests/support/codec/CodecFixtures.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int width = 1920;
constexpr int height = 1080;
constexpr int frames = 8;

struct Environment {
    std::string folder;
    CodecFixtures::VideoStream mjpeg;
    std::vector<int64_t> rgbPositions;
    int64_t pcmDataStart = 0;

    Environment()
    {
        System::acquireInstance<Plugin::ScratchBuffers>();
        char name[] = "/tmp/toriva-bench-XXXXXX";
        folder = mkdtemp(name) ? name : "/tmp";
        mjpeg = CodecFixtures::encodeVideo(CodecFixtures::Video::Mjpeg, width, height, frames, 1);
        AviFixtures::Avi avi;
        AviFixtures::VideoStream v;
        v.handler = mjpeg.fourcc;
        v.format = CodecFixtures::bitmapHeader(width, height, 24, mjpeg.fourcc);
        for (const auto& p : mjpeg.packets) v.frames.push_back({p.bytes, true});
        avi.video.push_back(v);
        AviFixtures::writeAvi(folder + "/mjpeg.avi", avi);

        AviFixtures::Avi raw;
        AviFixtures::VideoStream r;
        r.format = CodecFixtures::bitmapHeader(width, height, 24, 0);
        for (int k = 0; k < frames; ++k) r.frames.push_back({CodecFixtures::patternDib24(k, width, height), true});
        raw.video.push_back(r);
        AviFixtures::writeAvi(folder + "/rgb.avi", raw);

        std::string pcm(48000 * 4 * 8, '\0');
        for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<char>(i * 7);
        const std::string wave = AviFixtures::wave(AviFixtures::pcmFormat(1, 2, 48000, 16), pcm);
        std::FILE* f = std::fopen((folder + "/pcm.wav").c_str(), "wb");
        std::fwrite(wave.data(), 1, wave.size(), f);
        std::fclose(f);
        pcmDataStart = static_cast<int64_t>(wave.size() - pcm.size());
    }
    ~Environment() { std::filesystem::remove_all(folder); }
    std::wstring path(const char* name) const { return System::String::utf8ToWide(folder + "/" + name); }
};

Environment& environment()
{
    static Environment e;
    return e;
}

void report(benchmark::State& state, double reader, double reference, double target)
{
    const double n = static_cast<double>(state.iterations());
    state.counters["reader_ms"] = reader / n;
    state.counters["reference_ms"] = reference / n;
    state.counters["ratio"] = reference > 0 ? reader / reference : 0;
    state.counters["target"] = target;
}

double millisecondsSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// libavcodec on the packets as the codec layer configures it (slice threads
// only), each picture converted to video-range YUY2 into a reused buffer:
// the ranges set before the scaler is initialised, as the layer does.
class DirectDecoder {
public:
    DirectDecoder(AVCodecID id, AVPixelFormat source, int sourceRange)
    {
        const AVCodec* codec = avcodec_find_decoder(id);
        context_ = avcodec_alloc_context3(codec);
        context_->width = width;
        context_->height = height;
        context_->thread_type = FF_THREAD_SLICE;
        context_->thread_count = 0;
        avcodec_open2(context_, codec, nullptr);
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        output_.resize(static_cast<size_t>(width) * 2 * height);
        scaler_ = sws_alloc_context();
        av_opt_set_int(scaler_, "srcw", width, 0);
        av_opt_set_int(scaler_, "srch", height, 0);
        av_opt_set_int(scaler_, "src_format", source, 0);
        av_opt_set_int(scaler_, "dstw", width, 0);
        av_opt_set_int(scaler_, "dsth", height, 0);
        av_opt_set_int(scaler_, "dst_format", AV_PIX_FMT_YUYV422, 0);
        av_opt_set_int(scaler_, "sws_flags", SWS_BILINEAR, 0);
        av_opt_set_int(scaler_, "src_range", sourceRange, 0);
        av_opt_set_int(scaler_, "dst_range", 0, 0);
        if (sws_init_context(scaler_, nullptr, nullptr) < 0) {
            sws_freeContext(scaler_);
            scaler_ = nullptr;
        }
    }
    ~DirectDecoder()
    {
        sws_freeContext(scaler_);
        av_packet_free(&packet_);
        av_frame_free(&frame_);
        avcodec_free_context(&context_);
    }
    // Decoding starts again at a key frame, whose picture is `key`.
    void startAt(int key)
    {
        avcodec_flush_buffers(context_);
        pictures_ = key;
    }
    // One packet (none: drain); every picture it gives counts, the one
    // numbered `wanted` (-1: every one) is converted. True once it came out.
    bool feed(const std::string* bytes, int wanted)
    {
        if (bytes) {
            padded_.resize(bytes->size() + AV_INPUT_BUFFER_PADDING_SIZE);
            std::memcpy(padded_.data(), bytes->data(), bytes->size());
            packet_->data = padded_.data();
            packet_->size = static_cast<int>(bytes->size());
            avcodec_send_packet(context_, packet_);
        } else {
            avcodec_send_packet(context_, nullptr);
        }
        bool got = false;
        while (avcodec_receive_frame(context_, frame_) == 0) {
            if (scaler_ && (wanted < 0 || pictures_ == wanted)) {
                uint8_t* planes[4] = {output_.data(), nullptr, nullptr, nullptr};
                int pitches[4] = {width * 2, 0, 0, 0};
                sws_scale(scaler_, frame_->data, frame_->linesize, 0, height, planes, pitches);
                got = true;
            }
            ++pictures_;
            av_frame_unref(frame_);
        }
        benchmark::DoNotOptimize(output_.data());
        return got;
    }

private:
    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* scaler_ = nullptr;
    int pictures_ = 0;
    std::vector<uint8_t> padded_;
    std::vector<uint8_t> output_;
};

void BM_AviMjpeg1080pFrameByFrame(benchmark::State& state)
{
    Environment& e = environment();
    Plugin::AviFileReader reader;
    auto file = reader.open(e.path("mjpeg.avi"), 0);
    if (!file || file->pixelFormat != 107) {
        state.SkipWithError("the MJPEG file did not open as YUY2");
        return;
    }
    DirectDecoder direct(AV_CODEC_ID_MJPEG, AV_PIX_FMT_YUV420P, 1);
    double inReader = 0, inReference = 0;
    int k = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        benchmark::DoNotOptimize(file->readVideo(k % frames));
        inReader += millisecondsSince(t);
        t = Clock::now();
        direct.feed(&e.mjpeg.packets[k % frames].bytes, -1);
        inReference += millisecondsSince(t);
        ++k;
    }
    report(state, inReader, inReference, 1.2);
}

// ---------------------------------------------------------------------------
// H.264 with B-frames

constexpr int bframeFrames = 48;

struct BframeMovie {
    std::string path;
    std::vector<std::string> packets;  // in file order, as the index lists them
    std::vector<bool> keys;

    BframeMovie()
    {
        path = environment().folder + "/h264.avi";
        const std::string command =
            "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=s=1920x1080:r=25 -frames:v " +
            std::to_string(bframeFrames) + " -c:v libx264 -preset veryfast -bf 2 -g 24 -pix_fmt yuv420p " + path +
            " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return;
        Plugin::AviFileReader reader;
        auto avi = std::static_pointer_cast<Plugin::AviFileInput>(reader.open(System::String::utf8ToWide(path), 0));
        if (!avi) return;
        const int fd = ::open(path.c_str(), O_RDONLY);
        for (const auto& e : avi->videoIndex) {
            std::string bytes(e.size, '\0');
            if (::pread(fd, bytes.data(), bytes.size(), e.position) != static_cast<ssize_t>(bytes.size())) break;
            packets.push_back(std::move(bytes));
            keys.push_back(!e.delta);
        }
        ::close(fd);
    }
};

BframeMovie& bframeMovie()
{
    static BframeMovie m;
    return m;
}

std::shared_ptr<Plugin::InputFile> openBframeMovie(benchmark::State& state)
{
    BframeMovie& m = bframeMovie();
    Plugin::AviFileReader reader;
    auto file = m.packets.size() == bframeFrames ? reader.open(System::String::utf8ToWide(m.path), 0) : nullptr;
    if (!file || file->pixelFormat != 107) state.SkipWithError("the H.264 file was not made or did not open as YUY2");
    return file;
}

void BM_AviH264BframesFrontToBack(benchmark::State& state)
{
    auto file = openBframeMovie(state);
    if (!file) return;
    BframeMovie& m = bframeMovie();
    DirectDecoder direct(AV_CODEC_ID_H264, AV_PIX_FMT_YUV420P, 0);
    double inReader = 0, inReference = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        for (int k = 0; k < bframeFrames; ++k) benchmark::DoNotOptimize(file->readVideo(k));
        inReader += millisecondsSince(t);
        t = Clock::now();
        direct.startAt(0);
        for (const std::string& p : m.packets) direct.feed(&p, -1);
        direct.feed(nullptr, -1);
        inReference += millisecondsSince(t);
    }
    report(state, inReader, inReference, 1.2);
}

void BM_AviH264BframesRandomFrame(benchmark::State& state)
{
    auto file = openBframeMovie(state);
    if (!file) return;
    BframeMovie& m = bframeMovie();
    DirectDecoder direct(AV_CODEC_ID_H264, AV_PIX_FMT_YUV420P, 0);
    double inReader = 0, inReference = 0;
    uint32_t seed = 12345;
    for (auto _ : state) {
        seed = seed * 1103515245u + 12345u;
        const int target = static_cast<int>((seed >> 8) % bframeFrames);
        auto t = Clock::now();
        benchmark::DoNotOptimize(file->readVideo(target));
        inReader += millisecondsSince(t);
        t = Clock::now();
        int key = target;
        while (key > 0 && !m.keys[key]) --key;
        direct.startAt(key);
        bool got = false;
        for (int i = key; i < bframeFrames && !got; ++i) got = direct.feed(&m.packets[i], target);
        if (!got) direct.feed(nullptr, target);
        inReference += millisecondsSince(t);
    }
    report(state, inReader, inReference, 1.5);
}

void readAt(int fd, int64_t position, std::vector<uint8_t>& buffer)
{
    size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = ::pread(fd, buffer.data() + done, buffer.size() - done, position + static_cast<off_t>(done));
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    benchmark::DoNotOptimize(buffer.data());
}

void BM_AviRgb24Frame(benchmark::State& state)
{
    Environment& e = environment();
    Plugin::AviFileReader reader;
    auto avi = std::static_pointer_cast<Plugin::AviFileInput>(reader.open(e.path("rgb.avi"), 0));
    if (!avi) {
        state.SkipWithError("the RGB file did not open");
        return;
    }
    const int fd = ::open((e.folder + "/rgb.avi").c_str(), O_RDONLY);
    std::vector<uint8_t> bytes(avi->videoIndex[0].size);
    double inReader = 0, inReference = 0;
    int k = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        benchmark::DoNotOptimize(avi->readVideo(k % frames));
        inReader += millisecondsSince(t);
        t = Clock::now();
        readAt(fd, avi->videoIndex[k % frames].position, bytes);
        inReference += millisecondsSince(t);
        ++k;
    }
    ::close(fd);
    report(state, inReader, inReference, 1.5);
    state.counters["widen_ms"] = Bench::widenMilliseconds(width, height);
}

void BM_WavePcmSecond(benchmark::State& state)
{
    Environment& e = environment();
    Plugin::WaveFileReader reader;
    auto file = reader.open(e.path("pcm.wav"), 0);
    if (!file) {
        state.SkipWithError("the WAVE file did not open");
        return;
    }
    const int fd = ::open((e.folder + "/pcm.wav").c_str(), O_RDONLY);
    std::vector<uint8_t> bytes(48000 * 4);
    double inReader = 0, inReference = 0;
    int k = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        benchmark::DoNotOptimize(file->readAudio(k % 8));
        inReader += millisecondsSince(t);
        t = Clock::now();
        readAt(fd, e.pcmDataStart + static_cast<int64_t>(k % 8) * 192000, bytes);
        inReference += millisecondsSince(t);
        ++k;
    }
    ::close(fd);
    report(state, inReader, inReference, 1.5);
}

}  // namespace

BENCHMARK(BM_AviMjpeg1080pFrameByFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_AviH264BframesFrontToBack)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_AviH264BframesRandomFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_AviRgb24Frame)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_WavePcmSecond)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK_MAIN();
