// Converting one 1080p frame between the CPU image layouts and DIB rows, each
// against a plain pixel loop doing the same work in the same run. Buffers are
// allocated once and reused, as the decode and export paths reuse theirs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "media/ImageBuffer.h"

namespace {

using Media::ImageBuffer;
namespace PF = Media::PixelFormat;

constexpr uint32_t W = 1920, H = 1080;

struct Frame {
    BITMAPINFOHEADER header{};
    std::vector<uint8_t> dib;
    std::shared_ptr<ImageBuffer> image;

    explicit Frame(int32_t format)
    {
        ImageBuffer::getBitmapInfoHeader(header, format, W, H);
        dib.assign(header.biSizeImage, 0);
        for (size_t i = 0; i < dib.size(); ++i) dib[i] = static_cast<uint8_t>(i * 7 + 3);
        image = ImageBuffer::create(format, W, H);
        image->convertFrom(header, dib.data());
    }
    size_t stride() const { return header.biSizeImage / H; }
};

void setBytes(benchmark::State& state, size_t bytes)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// The image's own conversions, from DIB rows and back to them.
void BM_DibToImage(benchmark::State& state, int32_t format)
{
    Frame f(format);
    for (auto _ : state) {
        f.image->convertFrom(f.header, f.dib.data());
        benchmark::ClobberMemory();
    }
    setBytes(state, f.dib.size());
}

void BM_ImageToDib(benchmark::State& state, int32_t format)
{
    Frame f(format);
    for (auto _ : state) {
        f.image->convertTo(f.header, f.dib.data());
        benchmark::ClobberMemory();
    }
    setBytes(state, f.dib.size());
}

// --- 24-bit DIB rows <-> format 88 ---

void BM_Dib24ToImage88_Scalar(benchmark::State& state)
{
    Frame f(PF::B8G8R8X8_UNORM);
    for (auto _ : state) {
        for (uint32_t y = 0; y < H; ++y) {
            const uint8_t* s = f.dib.data() + (H - 1 - y) * f.stride();
            uint8_t* d = f.image->row(y);
            for (uint32_t x = 0; x < W; ++x) {
                d[x * 4 + 0] = s[x * 3 + 0];
                d[x * 4 + 1] = s[x * 3 + 1];
                d[x * 4 + 2] = s[x * 3 + 2];
                d[x * 4 + 3] = 0;
            }
        }
        benchmark::DoNotOptimize(f.image->data.data());
        benchmark::ClobberMemory();
    }
    setBytes(state, f.dib.size());
}

void BM_Image88ToDib24_Scalar(benchmark::State& state)
{
    Frame f(PF::B8G8R8X8_UNORM);
    for (auto _ : state) {
        for (uint32_t y = 0; y < H; ++y) {
            const uint8_t* s = f.image->row(H - 1 - y);
            uint8_t* d = f.dib.data() + y * f.stride();
            for (uint32_t x = 0; x < W; ++x) {
                d[x * 3 + 0] = s[x * 4 + 0];
                d[x * 3 + 1] = s[x * 4 + 1];
                d[x * 3 + 2] = s[x * 4 + 2];
            }
        }
        benchmark::DoNotOptimize(f.dib.data());
        benchmark::ClobberMemory();
    }
    setBytes(state, f.dib.size());
}

// --- 48-bit YC48 DIB rows <-> format 13 ---

void BM_Dib48ToImage13_Scalar(benchmark::State& state)
{
    Frame f(PF::R16G16B16A16_SNORM);
    for (auto _ : state) {
        for (uint32_t y = 0; y < H; ++y) {
            const auto* s = reinterpret_cast<const int16_t*>(f.dib.data() + y * f.stride());
            auto* d = reinterpret_cast<int16_t*>(f.image->row(y));
            for (uint32_t x = 0; x < W; ++x) {
                d[x * 4 + 0] = s[x * 3 + 0];
                d[x * 4 + 1] = s[x * 3 + 1];
                d[x * 4 + 2] = s[x * 3 + 2];
                d[x * 4 + 3] = 0;
            }
        }
        benchmark::DoNotOptimize(f.image->data.data());
        benchmark::ClobberMemory();
    }
    setBytes(state, f.dib.size());
}

void BM_Image13ToDib48_Scalar(benchmark::State& state)
{
    Frame f(PF::R16G16B16A16_SNORM);
    for (auto _ : state) {
        for (uint32_t y = 0; y < H; ++y) {
            const auto* s = reinterpret_cast<const int16_t*>(f.image->row(y));
            auto* d = reinterpret_cast<int16_t*>(f.dib.data() + y * f.stride());
            for (uint32_t x = 0; x < W; ++x) {
                d[x * 3 + 0] = s[x * 4 + 0];
                d[x * 3 + 1] = s[x * 4 + 1];
                d[x * 3 + 2] = s[x * 4 + 2];
            }
        }
        benchmark::DoNotOptimize(f.dib.data());
        benchmark::ClobberMemory();
    }
    setBytes(state, f.dib.size());
}

// --- YUV444 read-back rows to YUY2 ---

struct Yuv444 {
    std::vector<uint8_t> rows = std::vector<uint8_t>(size_t(W) * H * 4);
    std::shared_ptr<ImageBuffer> image = ImageBuffer::create(PF::YUY2, W, H);
    Yuv444()
    {
        for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i * 5 + 1);
    }
};

void BM_Yuv444ToYuy2_Scalar(benchmark::State& state)
{
    Yuv444 f;
    for (auto _ : state) {
        for (uint32_t y = 0; y < H; ++y) {
            const uint8_t* s = f.rows.data() + size_t(y) * W * 4;
            uint8_t* d = f.image->row(y);
            for (uint32_t x = 0; x < W; x += 2) {
                d[x * 2 + 0] = s[x * 4 + 0];
                d[x * 2 + 1] = s[x * 4 + 1];
                d[x * 2 + 2] = s[x * 4 + 4];
                d[x * 2 + 3] = s[x * 4 + 2];
            }
        }
        benchmark::DoNotOptimize(f.image->data.data());
        benchmark::ClobberMemory();
    }
    setBytes(state, f.rows.size());
}

void BM_Yuv444ToYuy2(benchmark::State& state)
{
    Yuv444 f;
    for (auto _ : state) {
        f.image->convertFromYUV444(f.rows.data(), W, H, W * 4);
        benchmark::ClobberMemory();
    }
    setBytes(state, f.rows.size());
}

// Reallocating a frame-sized image of the same size reuses its storage.
void BM_ImageReallocate(benchmark::State& state)
{
    auto image = ImageBuffer::create(PF::R8G8B8A8_UNORM, W, H);
    for (auto _ : state) {
        image->allocate(W, H, 0);
        benchmark::DoNotOptimize(image->data.data());
    }
}

// A new frame per decoded picture, written once: the pooled storage against a
// fresh allocation of the same size each time.
void BM_NewFrameWritten_FreshAllocation(benchmark::State& state)
{
    const size_t bytes = size_t(W) * 4 * H;
    for (auto _ : state) {
        void* p = std::aligned_alloc(32, bytes);
        std::memset(p, 1, bytes);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}

void BM_NewFrameWritten(benchmark::State& state)
{
    for (auto _ : state) {
        auto image = ImageBuffer::create(PF::R8G8B8A8_UNORM, W, H);
        std::memset(image->data.data(), 1, image->data.size());
        benchmark::DoNotOptimize(image->data.data());
    }
}

}  // namespace

BENCHMARK(BM_Dib24ToImage88_Scalar)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DibToImage, Dib24ToImage88, PF::B8G8R8X8_UNORM)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Image88ToDib24_Scalar)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ImageToDib, Image88ToDib24, PF::B8G8R8X8_UNORM)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Dib48ToImage13_Scalar)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DibToImage, Dib48ToImage13, PF::R16G16B16A16_SNORM)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Image13ToDib48_Scalar)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ImageToDib, Image13ToDib48, PF::R16G16B16A16_SNORM)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Yuv444ToYuy2_Scalar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Yuv444ToYuy2)->Unit(benchmark::kMicrosecond);
// Same-size rows: flip copies (32-bit) and block copies (64-bit, YUY2).
BENCHMARK_CAPTURE(BM_DibToImage, Dib32ToImage87, PF::B8G8R8A8_UNORM)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DibToImage, Dib64ToImage10, PF::R16G16B16A16_FLOAT)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DibToImage, Dib16ToImage107, PF::YUY2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ImageReallocate);
BENCHMARK(BM_NewFrameWritten_FreshAllocation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewFrameWritten)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
