// 1920x1080 still images opened and read through the input service, each
// against a reference doing the same work directly in the same run: PNG and
// JPEG against their library decoding the same bytes into a reused image
// (target: within 1.2x), BMP and TGA against reading the file's bytes into a
// reused buffer (target: within 1.5x); the 24-bit ones also give widen_ms,
// the widening to four bytes a pixel that the reference skips.
#include <benchmark/benchmark.h>
#include <png.h>
#include <turbojpeg.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/WidenCost.h"
#include "core/IniFile.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "media/ImageService.h"
#include "platform/imaging/Imaging.h"
#include "platform/os/Files.h"
#include "plugin/InputService.h"
#include "plugin/ScratchBuffers.h"

namespace {

constexpr uint32_t W = 1920, H = 1080;

void put16(std::string& s, uint32_t v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, uint32_t v)
{
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

void writeFile(const std::string& path, const void* data, size_t size)
{
    Platform::Os::FileHandle f;
    size_t done = 0;
    if (!f.open(path, Platform::Os::OpenMode::WriteExclusive) || !f.write(data, size, done)) std::abort();
}

std::string readFile(const std::string& path)
{
    Platform::Os::FileHandle f;
    if (!f.open(path, Platform::Os::OpenMode::Read)) std::abort();
    std::string bytes(static_cast<size_t>(f.size()), '\0');
    size_t done = 0;
    f.read(bytes.data(), bytes.size(), done);
    return bytes;
}

// A picture with smooth areas and some grain, as a frame of video has.
std::vector<uint8_t> picture()
{
    std::vector<uint8_t> bgra(static_cast<size_t>(W) * H * 4);
    uint32_t seed = 12345;
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int grain = static_cast<int>((seed >> 16) & 7) - 4;
            uint8_t* p = bgra.data() + (static_cast<size_t>(y) * W + x) * 4;
            p[0] = static_cast<uint8_t>(std::clamp(int(x * 255 / W) + grain, 0, 255));
            p[1] = static_cast<uint8_t>(std::clamp(int(y * 255 / H) + grain, 0, 255));
            p[2] = static_cast<uint8_t>(std::clamp(int((x + y) * 255 / (W + H)) + grain, 0, 255));
            p[3] = static_cast<uint8_t>(255 - (x * 64 / W));
        }
    return bgra;
}

struct Files {
    std::string folder;
    std::string png, jpeg, bmp24, bmp32, tga24, tga32;

    Files()
    {
        char name[] = "/tmp/toriva-image-bench-XXXXXX";
        folder = mkdtemp(name);
        const auto bgra = picture();
        std::vector<uint8_t> bytes;
        Platform::Imaging::encodePng(bgra.data(), W * 4, W, H, Platform::Imaging::Layout::Bgra, bytes);
        png = folder + "/frame.png";
        writeFile(png, bytes.data(), bytes.size());
        Platform::Imaging::encodeJpeg(bgra.data(), W * 4, W, H, Platform::Imaging::Layout::Bgrx, 90, bytes);
        jpeg = folder + "/frame.jpg";
        writeFile(jpeg, bytes.data(), bytes.size());
        for (int bits : {24, 32}) {
            const uint32_t bpp = bits / 8;
            std::string rows;
            rows.reserve(static_cast<size_t>(W) * H * bpp);
            for (uint32_t i = 0; i < H; ++i)
                for (uint32_t x = 0; x < W; ++x)
                    rows.append(
                        reinterpret_cast<const char*>(bgra.data() + (static_cast<size_t>(H - 1 - i) * W + x) * 4), bpp);
            std::string bmp = "BM";
            put32(bmp, 54 + static_cast<uint32_t>(rows.size()));
            put32(bmp, 0);
            put32(bmp, 54);
            put32(bmp, 40);
            put32(bmp, W);
            put32(bmp, H);
            put16(bmp, 1);
            put16(bmp, static_cast<uint32_t>(bits));
            bmp.append(24, '\0');
            std::string tga(18, '\0');
            tga[2] = 2;
            tga[12] = static_cast<char>(W & 0xFF);
            tga[13] = static_cast<char>(W >> 8);
            tga[14] = static_cast<char>(H & 0xFF);
            tga[15] = static_cast<char>(H >> 8);
            tga[16] = static_cast<char>(bits);
            const std::string bmpPath = folder + "/frame" + std::to_string(bits) + ".bmp";
            const std::string tgaPath = folder + "/frame" + std::to_string(bits) + ".tga";
            bmp += rows;
            tga += rows;
            writeFile(bmpPath, bmp.data(), bmp.size());
            writeFile(tgaPath, tga.data(), tga.size());
            (bits == 24 ? bmp24 : bmp32) = bmpPath;
            (bits == 24 ? tga24 : tga32) = tgaPath;
        }
    }
    ~Files() { std::filesystem::remove_all(folder); }
};

Files& files()
{
    static Files f;
    return f;
}

Plugin::InputService& service()
{
    static System::IniFile settings;
    static bool made = [] {
        System::acquireInstance<Plugin::ScratchBuffers>();
        System::acquireInstance<Media::ImageService>();
        return true;
    }();
    (void)made;
    static Plugin::InputService input(settings);
    return input;
}

// One read through the input service: open, then the frame.
void readThroughService(const std::wstring& path)
{
    auto opened = service().getInputFile(path, 1);
    if (!opened) std::abort();
    auto image = opened->readVideo(0);
    benchmark::DoNotOptimize(image->data.data());
}

// --- references ---

struct PngBytes {
    const std::string* bytes;
    size_t position;
};

void readPngBytes(png_structp png, png_bytep out, size_t n)
{
    auto* r = static_cast<PngBytes*>(png_get_io_ptr(png));
    std::memcpy(out, r->bytes->data() + r->position, n);
    r->position += n;
}

// libpng with the same transformations into a reused image.
struct PngReference {
    std::string bytes = readFile(files().png);
    std::vector<uint8_t> image = std::vector<uint8_t>(static_cast<size_t>(W) * H * 4);
    std::vector<png_bytep> rows = std::vector<png_bytep>(H);

    PngReference()
    {
        for (uint32_t y = 0; y < H; ++y) rows[y] = image.data() + static_cast<size_t>(y) * W * 4;
    }
    void operator()()
    {
        PngBytes reader{&bytes, 0};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png))) std::abort();
        png_set_read_fn(png, &reader, readPngBytes);
        png_read_info(png, info);
        png_set_expand(png);
        png_set_scale_16(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(image.data());
    }
};

// TurboJPEG with a kept handle into a reused image.
struct JpegReference {
    std::string bytes = readFile(files().jpeg);
    std::vector<uint8_t> image = std::vector<uint8_t>(static_cast<size_t>(W) * H * 4);
    tjhandle tj = tjInitDecompress();

    ~JpegReference() { tjDestroy(tj); }
    void operator()()
    {
        if (tjDecompress2(tj, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), image.data(), W,
                          W * 4, H, TJPF_RGBA, 0) != 0)
            std::abort();
        benchmark::DoNotOptimize(image.data());
    }
};

// The file's bytes into a reused buffer.
struct FileBytesReference {
    std::string path;
    std::vector<uint8_t> buffer;

    void operator()()
    {
        Platform::Os::FileHandle f;
        if (!f.open(path, Platform::Os::OpenMode::Read)) std::abort();
        buffer.resize(static_cast<size_t>(f.size()));
        size_t done = 0;
        f.read(buffer.data(), buffer.size(), done);
        benchmark::DoNotOptimize(buffer.data());
    }
};

// Each iteration runs the reference and then the input service on the same
// file, so both see the same machine; reports the ratio of their times.
template <class Reference>
void measure(benchmark::State& state, const std::string& file, Reference& reference, double target)
{
    const std::wstring path = System::String::utf8ToWide(file);
    readThroughService(path);  // warm both
    reference();
    double referenceTime = 0, serviceTime = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        reference();
        const auto t1 = std::chrono::steady_clock::now();
        readThroughService(path);
        const auto t2 = std::chrono::steady_clock::now();
        referenceTime += std::chrono::duration<double, std::milli>(t1 - t0).count();
        serviceTime += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["reference_ms"] = referenceTime / n;
    state.counters["service_ms"] = serviceTime / n;
    state.counters["ratio"] = referenceTime > 0 ? serviceTime / referenceTime : 0;
    state.counters["target"] = target;
}

void BM_Png(benchmark::State& state)
{
    PngReference reference;
    measure(state, files().png, reference, 1.2);
}

void BM_Jpeg(benchmark::State& state)
{
    JpegReference reference;
    measure(state, files().jpeg, reference, 1.2);
}

void BM_Uncompressed(benchmark::State& state, std::string Files::*file)
{
    FileBytesReference reference{files().*file, {}};
    measure(state, files().*file, reference, 1.5);
    if (file == &Files::bmp24 || file == &Files::tga24) state.counters["widen_ms"] = Bench::widenMilliseconds(W, H);
}

}  // namespace

BENCHMARK(BM_Png)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jpeg)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Uncompressed, Bmp24, &Files::bmp24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Uncompressed, Bmp32, &Files::bmp32)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Uncompressed, Tga24, &Files::tga24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Uncompressed, Tga32, &Files::tga32)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
