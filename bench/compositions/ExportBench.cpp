// Exports the reference projects through the output service and the built-in
// AVI writer, as the editor does, and reports per composition the frames per
// second (frames / wall time) into a file and into /dev/null, the CPU seconds
// and the peak resident memory; then the cost of a frame split into
// composition, conversion, read-back and writing, the draws a frame takes, a
// model of (draws x one full-frame pass + one read-back) measured in the same
// run, and the allocations per frame after the first second.
// Each written AVI is decoded with libavformat and held against pixels
// computed from the composition; frame 150 is kept as a PNG to look at.
//   composition_export FOLDER [--small] [--only N] [--out FILE] [--truncated]
// FOLDER holds the inputs and projects of composition_projects (same size).
// With TORIVA_ALLOCATION_TRACE=FILE the stacks of the allocations after the
// first second go to FILE (see bench/CountingAllocator.h).
// --truncated also exports composition 4 with its movie cut at half its
// length and says what the export did.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <atomic>
#include <thread>

extern "C" {
#include <libavformat/avformat.h>
}

#include "bench/CountingAllocator.h"
#include "media/ConstantBuffer.h"
#include "media/Direct3DService.h"
#include "media/ResourceBuffer.h"
#include "media/Shader.h"
#include "platform/gpu/GpuLock.h"
#include "platform/os/Clock.h"

#include "app/ServiceOrder.h"
#include "bench/compositions/CompositionInputs.h"
#include "bench/compositions/CompositionProjects.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "edit/EditService.h"
#include "output/AviFileSave.h"
#include "output/OutputService.h"
#include "platform/ui/MessageQueue.h"
#include "render/RenderService.h"

namespace {

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long peakKilobytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

struct Rgb {
    double r = 0, g = 0, b = 0;
};

// The decoded frames of an RGB24 AVI, top-down RGB.
struct Decoded {
    int width = 0, height = 0, frames = 0;
    int64_t audioFrames = 0;  // 16-bit stereo sample frames
    double fps = 0;
    std::vector<std::vector<uint8_t>> kept;  // the frames asked for
    std::string error;
};

Decoded decode(const std::string& path, const std::vector<int>& keep)
{
    Decoded d;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        d.error = "cannot open " + path;
        return d;
    }
    avformat_find_stream_info(format, nullptr);
    const int v = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (v < 0 || format->streams[v]->codecpar->codec_id != AV_CODEC_ID_RAWVIDEO) {
        d.error = "no uncompressed video stream";
        avformat_close_input(&format);
        return d;
    }
    const AVCodecParameters* p = format->streams[v]->codecpar;
    d.width = p->width;
    d.height = p->height;
    d.fps = av_q2d(format->streams[v]->avg_frame_rate);
    if (d.fps == 0) d.fps = av_q2d(format->streams[v]->r_frame_rate);
    d.kept.resize(keep.size());
    const int stride = (d.width * 3 + 3) & ~3;
    const int a = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    int audioAlign = 0;
    if (a >= 0 && format->streams[a]->codecpar->codec_id == AV_CODEC_ID_PCM_S16LE)
        audioAlign = 2 * format->streams[a]->codecpar->ch_layout.nb_channels;
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
        if (a >= 0 && packet->stream_index == a && audioAlign > 0) d.audioFrames += packet->size / audioAlign;
        if (packet->stream_index == v) {
            for (size_t i = 0; i < keep.size(); ++i) {
                if (keep[i] != d.frames) continue;
                if (packet->size < stride * d.height) {
                    d.error = "frame " + std::to_string(d.frames) + " is short";
                    continue;
                }
                auto& rgb = d.kept[i];
                rgb.resize(static_cast<size_t>(d.width) * d.height * 3);
                for (int y = 0; y < d.height; ++y)
                    for (int x = 0; x < d.width; ++x) {
                        const uint8_t* s = packet->data + static_cast<size_t>(d.height - 1 - y) * stride + x * 3;
                        uint8_t* o = &rgb[(static_cast<size_t>(y) * d.width + x) * 3];
                        o[0] = s[2], o[1] = s[1], o[2] = s[0];
                    }
            }
            ++d.frames;
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    return d;
}

// The photo at a pixel; for composition 2 under a Gaussian of sigma 3.33 px
// at full size (the blur's box passes come close to it on a smooth picture).
Rgb photoAt(const BenchInputs::Sizes& s, const std::vector<uint8_t>& photo, bool blurred, int x, int y)
{
    const int r = blurred ? static_cast<int>(std::ceil(10.0 * s.width / 1920)) : 0;
    const double sigma = std::max(0.5, 3.33 * s.width / 1920);
    Rgb c;
    double total = 0;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const int px = std::clamp(x + dx, 0, s.width - 1), py = std::clamp(y + dy, 0, s.height - 1);
            const double w = std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma));
            const uint8_t* p = &photo[(static_cast<size_t>(py) * s.width + px) * 3];
            c.r += w * p[0], c.g += w * p[1], c.b += w * p[2];
            total += w;
        }
    return {c.r / total, c.g / total, c.b / total};
}

// Layers 0-5 of compositions 1 and 2 at one pixel, from the inputs' own pixels.
Rgb composeLayers(const BenchInputs::Sizes& s, const std::vector<uint8_t>& photo,
                  const std::vector<std::vector<uint8_t>>& sprites, int composition, int frame, int x, int y)
{
    Rgb c = photoAt(s, photo, composition == 2, x, y);
    for (int k = 1; k <= 4; ++k) {
        double sx, sy;
        BenchProjects::spritePosition(s, k, frame, sx, sy);
        const int ix = static_cast<int>(std::floor(x - sx)), iy = static_cast<int>(std::floor(y - sy));
        if (ix < 0 || iy < 0 || ix >= s.spriteWidth || iy >= s.spriteHeight) continue;
        const uint8_t* q = &sprites[k - 1][(static_cast<size_t>(iy) * s.spriteWidth + ix) * 4];
        const double a = q[3] / 255.0 * 0.5;
        if (composition == 2 && k >= 3) {
            c = {std::min(255.0, c.r + q[0] * a), std::min(255.0, c.g + q[1] * a), std::min(255.0, c.b + q[2] * a)};
        } else {
            c = {c.r * (1 - a) + q[0] * a, c.g * (1 - a) + q[1] * a, c.b * (1 - a) + q[2] * a};
        }
    }
    return c;
}

struct Probe {
    int frame, x, y;
    Rgb want;
    std::string what;
    int block = 1;  // the mean of block x block pixels from (x, y)
};

// One full-frame pass through the media layer and one read-back of a frame at
// the export's size, each the mean of runs that wait for the GPU: the terms
// of the model a frame's cost is held against.
struct PassCost {
    double passMs = 0, readBackMs = 0;
};

PassCost measurePassCost(int width, int height)
{
    static const char* hlsl = R"(
Texture2D src : register(t0);
float4 main(float4 pos : SV_Position) : SV_Target { return src.Load(int3(pos.xy, 0)) * 0.5 + float4(0.1, 0.2, 0.3, 0.4); })";
    auto& service = Media::Direct3DService::Get();
    const auto w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
    auto a = Media::ResourceBuffer::create(w, h, service.pixelFormat);
    auto b = Media::ResourceBuffer::create(w, h, service.pixelFormat);
    // Its contents do not matter to the transfer (not a target format here: never cleared).
    auto rgba = Media::ResourceBuffer::create(w, h, 28);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    a->clear(grey);
    Media::PixelShader shader;
    shader.compile("bench", hlsl, "main");
    std::vector<uint8_t> rows(static_cast<size_t>(w) * h * 4);
    Platform::Gpu::GpuLock lock;
    auto timed = [](int runs, auto&& work) {
        work();  // warm
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < runs; ++i) work();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / runs;
    };
    bool flip = false;
    PassCost cost;
    cost.passMs = timed(20, [&] {
        shader.draw(flip ? *a : *b, flip ? *b : *a, nullptr);
        flip = !flip;
        glFinish();
    });
    cost.readBackMs = timed(10, [&] { Media::CpuAccessBuffer::readBack(rgba->texture, rows.data(), w * 4); });
    return cost;
}

// What one export did: whether it ran to its end, its times, and the
// allocations per frame from the first second on.
struct ExportRun {
    bool saved = false;
    double wall = 0, cpu = 0;
    double allocationsPerFrame = -1;
    int allocationFrom = 0;
    double compositionMs = 0, conversionMs = 0, readBackMs = 0, writingMs = 0;
    double drawsPerFrame = 0;
    std::string error;
};

// Only the export into a file traces its allocations' stacks.
ExportRun exportOnce(Edit::EditService& edit, Render::RenderService& render, Plugin::AviFileSave& avi,
                     const std::string& path, int frames, bool trace = false)
{
    const char* tracePath = trace ? std::getenv("TORIVA_ALLOCATION_TRACE") : nullptr;
    ExportRun run;
    Plugin::OutputCaches caches(edit, render);
    auto* context = Media::Direct3DService::Get().context;
    const uint64_t draws0 = context->counters().draws + context->counters().dispatches;
    const double cpu0 = cpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    {
        Plugin::AviFileSaveFile job(avi, caches, System::String::utf8ToWide(path));
        // Counts from the frame the writer reaches one second in (a third of
        // a shorter export) until it asks for the last frame; the poller
        // itself allocates nothing.
        run.allocationFrom = std::min(30, frames / 3);
        std::atomic<bool> done{false};
        uint64_t count0 = 0, count1 = 0;
        uint32_t frame0 = 0, frame1 = 0;
        std::thread poller([&] {
            bool first = false;
            while (!done) {
                const uint32_t f = job.progressFrame;
                if (!first && f >= static_cast<uint32_t>(run.allocationFrom)) {
                    count0 = Bench::allocationCount();
                    if (tracePath) Bench::traceAllocations(tracePath, 2000);
                    frame0 = f;
                    first = true;
                }
                if (first && f > frame1) {
                    count1 = Bench::allocationCount();
                    frame1 = f;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        try {
            run.saved = job.save();
        } catch (const std::exception& e) {
            run.error = e.what();
        }
        done = true;
        poller.join();
        // The stacks of this export only, not of what the benchmark does next.
        if (tracePath) Bench::traceAllocations("/dev/null", 0);
        if (frame1 > frame0) run.allocationsPerFrame = static_cast<double>(count1 - count0) / (frame1 - frame0);
    }
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    run.cpu = cpuSeconds() - cpu0;
    caches.stop();
    const double msPerTick = 1000.0 / static_cast<double>(Platform::Os::performanceFrequency()) / frames;
    run.compositionMs = static_cast<double>(caches.costs.composition.load()) * msPerTick;
    run.conversionMs = static_cast<double>(caches.costs.conversion.load()) * msPerTick;
    run.readBackMs = static_cast<double>(caches.costs.readBack.load()) * msPerTick;
    run.writingMs = static_cast<double>(caches.costs.writing.load()) * msPerTick;
    run.drawsPerFrame =
        static_cast<double>(context->counters().draws + context->counters().dispatches - draws0) / frames;
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [--small] [--only N] [--out FILE] [--truncated]\n", argv[0]);
        return 2;
    }
    const std::string folder = std::filesystem::absolute(argv[1]).string();
    auto sizes = BenchInputs::Sizes::full();
    int only = 0;
    bool truncated = false;
    std::string out = folder + "/export.avi";
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--small"))
            sizes = BenchInputs::Sizes::small();
        else if (!std::strcmp(argv[i], "--truncated"))
            truncated = true;
        else if (!std::strcmp(argv[i], "--only") && i + 1 < argc)
            only = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--out") && i + 1 < argc)
            out = argv[++i];
    }
    // A user folder of its own, so that no user setting changes the export.
    const auto home = std::filesystem::temp_directory_path() / ("toriva-export-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    App::StartOptions options;
    options.settings.install = System::String::utf8ToWide(std::string(TORIVA_SOURCE_DIR) + "/defaults");
    int failures = 0;
    {
        Platform::Ui::attachUiThread();
        App::ServiceStack services(options);
        services.acquireAll();
        auto& edit = *System::getInstance<Edit::EditService>();
        auto& render = *System::getInstance<Render::RenderService>();
        auto& output = *System::getInstance<Plugin::OutputService>();
        Plugin::AviFileSave* avi = nullptr;
        for (auto& plugin : output.plugins)
            if (auto* a = dynamic_cast<Plugin::AviFileSave*>(plugin.get())) avi = a;
        if (!avi) {
            std::fprintf(stderr, "no built-in AVI writer\n");
            return 1;
        }
        const auto photo = BenchInputs::photoRgb(sizes);
        std::vector<std::vector<uint8_t>> sprites;
        for (int k = 1; k <= 4; ++k) sprites.push_back(BenchInputs::spriteRgba(sizes, k));
        std::printf("%-11s %8s %9s %8s %9s %10s  %s\n", "composition", "fps", "fps_null", "cpu_s", "wall_s", "peak_MB",
                    "check");
        struct Row {
            std::string name;
            ExportRun file, null;
        };
        std::vector<Row> runs;
        for (int c = 1; c <= BenchProjects::compositionCount; ++c) {
            if (only && c != only) continue;
            const std::string name = BenchProjects::compositionName(c);
            if (!edit.loadProject(System::String::utf8ToWide(folder + "/" + name + ".tvp2"), false, true)) {
                std::printf("%-11s cannot load the project\n", name.c_str());
                ++failures;
                continue;
            }
            const ExportRun run = exportOnce(edit, render, *avi, out, sizes.frames, true);
            const ExportRun null = exportOnce(edit, render, *avi, "/dev/null", sizes.frames);
            const bool saved = run.saved;
            runs.push_back({name, run, null});
            std::string check;
            if (!saved) {
                check = "FAILED: the export reported failure" + (run.error.empty() ? "" : ": " + run.error);
            } else if (!null.saved) {
                check = "FAILED: the export into /dev/null reported failure" +
                        (null.error.empty() ? "" : ": " + null.error);
            } else {
                const int mid = sizes.frames / 2, last = sizes.frames - 1;
                const auto d = decode(out, {0, mid, last});
                std::vector<Probe> probes;
                if (c <= 2) {
                    for (int f : {0, mid, last})
                        for (int k = 1; k <= 4; ++k) {
                            double sx, sy;
                            BenchProjects::spritePosition(sizes, k, f, sx, sy);
                            const int x = static_cast<int>(sx) + sizes.spriteWidth / 2;
                            const int y = static_cast<int>(sy) + sizes.spriteHeight / 2;
                            probes.push_back({f, x, y, composeLayers(sizes, photo, sprites, c, f, x, y),
                                              "sprite " + std::to_string(k)});
                        }
                    // Left of every sprite half-way through, away from the photo's blurred edge.
                    const int px = sizes.width / 8, py = sizes.height / 2;
                    probes.push_back({mid, px, py, composeLayers(sizes, photo, sprites, c, mid, px, py), "photo"});
                } else {
                    probes.push_back({0, 1, 1, {0x20, 0x30, 0x40}, "background"});
                    probes.push_back({last, sizes.width - 2, sizes.height - 2, {0x20, 0x30, 0x40}, "background"});
                }
                // The movie halved into the middle: block means, since the
                // movie's noise does not survive the halving pixel by pixel.
                std::vector<std::vector<uint8_t>> movieFrames;
                if (c == 4)
                    if (auto e = BenchInputs::readMovieFrames(folder + "/movie.avi", {0, mid, last}, movieFrames,
                                                              sizes.height >= 720);
                        !e.empty())
                        check = "FAILED: " + e;
                if (c == 4 && check.empty())
                    for (int f : {0, mid, last}) {
                        const auto& movie = movieFrames[f == 0 ? 0 : f == mid ? 1 : 2];
                        for (const auto& at : {std::pair{0.3, 0.3}, std::pair{0.5, 0.5}, std::pair{0.7, 0.6}}) {
                            const int mx = static_cast<int>(at.first * sizes.width) & ~7;
                            const int my = static_cast<int>(at.second * sizes.height) & ~7;
                            Rgb m;
                            for (int y = my; y < my + 8; ++y)
                                for (int x = mx; x < mx + 8; ++x) {
                                    const uint8_t* q = &movie[(static_cast<size_t>(y) * sizes.width + x) * 3];
                                    m.r += q[0] / 64.0, m.g += q[1] / 64.0, m.b += q[2] / 64.0;
                                }
                            probes.push_back({f, sizes.width / 4 + mx / 2, sizes.height / 4 + my / 2, m, "movie", 4});
                        }
                    }
                // Sprites land between pixels on most frames: their smooth colours are
                // sampled there, the reference takes the nearest pixel.
                const double tolerance = c == 2 ? 8 : 6;
                if (!d.error.empty())
                    check = "FAILED: " + d.error;
                else if (d.frames != sizes.frames || d.width != sizes.width || d.height != sizes.height ||
                         std::fabs(d.fps - 30) > 1e-6)
                    check = "FAILED: " + std::to_string(d.frames) + " frames " + std::to_string(d.width) + "x" +
                            std::to_string(d.height) + " at " + std::to_string(d.fps) + " fps";
                // C1-C3 have no sound (the writer still gives them a silent track).
                const int64_t audioWant = sizes.sampleFrames();
                if (check.empty() && c == 4 && d.audioFrames != audioWant)
                    check =
                        "FAILED: " + std::to_string(d.audioFrames) + " audio frames, want " + std::to_string(audioWant);
                for (const auto& p : probes) {
                    if (!check.empty()) break;
                    const auto& rgb = d.kept[p.frame == 0 ? 0 : p.frame == mid ? 1 : 2];
                    double g[3] = {0, 0, 0};
                    for (int y = p.y; y < p.y + p.block; ++y)
                        for (int x = p.x; x < p.x + p.block; ++x)
                            for (int k = 0; k < 3; ++k)
                                g[k] += rgb[(static_cast<size_t>(y) * d.width + x) * 3 + k] / double(p.block * p.block);
                    const double worst =
                        std::max({std::fabs(g[0] - p.want.r), std::fabs(g[1] - p.want.g), std::fabs(g[2] - p.want.b)});
                    // The movie's blocks are held against the movie as libavcodec
                    // decodes it; the background around them differs by a hundred.
                    if (worst > tolerance) {
                        char text[256];
                        std::snprintf(
                            text, sizeof text, "FAILED: %s at (%d,%d) frame %d is %.0f,%.0f,%.0f, want %.0f,%.0f,%.0f",
                            p.what.c_str(), p.x, p.y, p.frame, g[0], g[1], g[2], p.want.r, p.want.g, p.want.b);
                        check = text;
                    }
                }
                if (check.empty() && c == 3) {
                    // The first line ends at (700, 250): its box must show glyphs, not the background.
                    const double k = sizes.width / 1920.0;
                    bool drawn = false;
                    for (int y = static_cast<int>(250 * k); y < static_cast<int>(322 * k) && !drawn; ++y)
                        for (int x = static_cast<int>(700 * k); x < static_cast<int>(1200 * k) && !drawn; ++x) {
                            const uint8_t* g = &d.kept[2][(static_cast<size_t>(y) * d.width + x) * 3];
                            drawn = std::abs(g[0] - 0x20) + std::abs(g[1] - 0x30) + std::abs(g[2] - 0x40) > 120;
                        }
                    if (!drawn) check = "FAILED: no text in the first line's box on the last frame";
                }
                if (check.empty()) {
                    check = "ok (" + std::to_string(probes.size()) + " probes within " +
                            std::to_string(static_cast<int>(tolerance)) + ")";
                    BenchInputs::writePng(folder + "/" + name + "-frame" + std::to_string(mid) + ".png",
                                          d.kept[1].data(), d.width, d.height, false);
                }
            }
            if (check.rfind("FAILED", 0) == 0) ++failures;
            std::printf("%-11s %8.2f %9.2f %8.2f %9.2f %10.1f  %s\n", name.c_str(), sizes.frames / run.wall,
                        sizes.frames / null.wall, run.cpu, run.wall, peakKilobytes() / 1024.0, check.c_str());
            std::fflush(stdout);
        }
        if (truncated) {
            // The movie cut at half its length under its own name; the whole
            // file comes back afterwards.
            const std::string movie = folder + "/movie.avi", whole = folder + "/movie.whole.avi";
            std::filesystem::rename(movie, whole);
            std::filesystem::copy_file(whole, movie);
            std::filesystem::resize_file(movie, std::filesystem::file_size(whole) / 2);
            std::string said;
            if (!edit.loadProject(System::String::utf8ToWide(folder + "/movie.tvp2"), false, true)) {
                said = "the project did not load";
            } else {
                const ExportRun run = exportOnce(edit, render, *avi, out, sizes.frames, true);
                if (!run.saved) {
                    said = "the export stopped and reported failure" + (run.error.empty() ? "" : ": " + run.error);
                } else {
                    // What the movie's rectangle shows on the last frame: the background, or a picture.
                    const int last = sizes.frames - 1;
                    const auto d = decode(out, {last});
                    if (!d.error.empty() || d.frames != sizes.frames) {
                        said = "the export reported done but wrote " + std::to_string(d.frames) + " frames " + d.error +
                               " (FAILED)";
                        ++failures;
                    } else {
                        double differs = 0;
                        const int x0 = sizes.width / 4, y0 = sizes.height / 4;
                        for (int y = y0; y < y0 + sizes.height / 2; ++y)
                            for (int x = x0; x < x0 + sizes.width / 2; ++x) {
                                const uint8_t* g = &d.kept[0][(static_cast<size_t>(y) * d.width + x) * 3];
                                differs += std::abs(g[0] - 0x20) + std::abs(g[1] - 0x30) + std::abs(g[2] - 0x40) > 24;
                            }
                        const double share = differs / (sizes.width / 2.0 * (sizes.height / 2.0));
                        char text[160];
                        std::snprintf(text, sizeof text,
                                      "the export reported done with all %d frames; on the last frame %.0f %% of the "
                                      "movie's rectangle differs from the background",
                                      d.frames, share * 100);
                        said = text;
                    }
                }
            }
            std::filesystem::remove(movie);
            std::filesystem::rename(whole, movie);
            std::printf("\ntruncated movie (composition 4, cut at half its length): %s\n", said.c_str());
        }
        if (!runs.empty()) {
            // A frame's cost by stage (the stages overlap across frames, so
            // their sum exceeds the wall time per frame on more than one
            // core), against draws x one full-frame pass + one read-back.
            const PassCost pass = measurePassCost(sizes.width, sizes.height);
            std::printf("\n%-11s %10s %10s %10s %10s %8s %9s %10s %13s\n", "composition", "compose_ms", "convert_ms",
                        "readback_ms", "write_ms", "draws", "model_ms", "ratio", "allocs/frame");
            for (const auto& r : runs) {
                const double model = r.file.drawsPerFrame * pass.passMs + pass.readBackMs;
                const double measured = r.file.compositionMs + r.file.readBackMs;
                std::printf("%-11s %10.2f %10.2f %10.2f %10.2f %8.1f %9.2f %9.2fx %13.1f\n", r.name.c_str(),
                            r.file.compositionMs, r.file.conversionMs, r.file.readBackMs, r.file.writingMs,
                            r.file.drawsPerFrame, model, model > 0 ? measured / model : 0.0,
                            r.file.allocationsPerFrame);
            }
            std::printf("(one %dx%d pass %.2f ms, one read-back %.2f ms; allocations counted from frame %d)\n",
                        sizes.width, sizes.height, pass.passMs, pass.readBackMs, runs.front().file.allocationFrom);
        }
        if (auto* r = System::getInstance<Render::RenderService>()) r->stopWorkers();
        services.releaseAll();
    }
    std::filesystem::remove_all(home);
    return failures ? 1 : 0;
}
