// Window bitmaps: a push and a pop of a 3 x 1080 strip on a 1920 x 1080
// window image against copying the same rows out and back with memcpy, the
// allocations of repeated pushes of one size, and a 1080p CPU image made a
// bitmap against a plain RGBA-to-BGRA loop into a reused buffer. Ours and the
// reference alternate in one loop; the counters give the means and ratios.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench/CountingAllocator.h"
#include "media/Direct2DService.h"
#include "media/ImageBuffer.h"
#include "media/PixelFormat.h"
#include "media/resource/WindowTemporaryImage.h"

namespace {

constexpr uint32_t width = 1920, height = 1080;

struct Window {
    Media::Direct2DService direct2D;
    std::shared_ptr<Platform::Draw::DeviceContext> context;
    std::shared_ptr<Platform::Draw::Bitmap> image;
    int32_t counter = 0;
    std::unique_ptr<Media::RenderTarget> target;
    Window()
    {
        std::shared_ptr<Platform::Draw::Device> device;
        direct2D.factory->createDevice(nullptr, device);
        device->createDeviceContext(context);
        context->createWindowBitmap({width, height}, image);
        context->setTarget(image);
        target = std::make_unique<Media::RenderTarget>(context, &counter);
    }
};

Window& window()
{
    static Window w;
    return w;
}

template <class Ours, class Reference>
void ratio(benchmark::State& state, double target, Ours&& ours, Reference&& reference)
{
    double oursTime = 0, referenceTime = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        ours();
        const auto t1 = std::chrono::steady_clock::now();
        reference();
        const auto t2 = std::chrono::steady_clock::now();
        oursTime += std::chrono::duration<double, std::micro>(t1 - t0).count();
        referenceTime += std::chrono::duration<double, std::micro>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_us"] = oursTime / n;
    state.counters["reference_us"] = referenceTime / n;
    state.counters["ratio"] = oursTime / referenceTime;
    state.counters["target"] = target;
}

void BM_StripPushPopRatio(benchmark::State& state)
{
    Window& w = window();
    Media::WindowTemporaryImage strip;
    strip.pushImage(*w.target, 960, 3, height);
    std::vector<uint8_t> saved(3 * 4 * height);
    uint8_t* pixels = const_cast<uint8_t*>(w.image->data());
    const size_t pitch = w.image->pitch();
    ratio(
        state, 3.0,
        [&] {
            strip.pushImage(*w.target, 960, 3, height);
            strip.popImage();
        },
        [&] {
            for (uint32_t y = 0; y < height; ++y) std::memcpy(&saved[y * 12], pixels + y * pitch + 960 * 4, 12);
            for (uint32_t y = 0; y < height; ++y) std::memcpy(pixels + y * pitch + 960 * 4, &saved[y * 12], 12);
            benchmark::ClobberMemory();
        });
}
BENCHMARK(BM_StripPushPopRatio)->UseRealTime();

void BM_RepeatedPushAllocations(benchmark::State& state)
{
    Window& w = window();
    Media::WindowTemporaryImage strip;
    strip.pushImage(*w.target, 100, 3, height);
    strip.popImage();
    const uint64_t before = Bench::allocationCount();
    for (auto _ : state) {
        strip.pushImage(*w.target, 100 + static_cast<int32_t>(state.iterations() % 7), 3, height);
        strip.popImage();
    }
    // As a "ratio" with target 0, so the table shows whether any allocation happened.
    state.counters["allocations_ratio"] =
        static_cast<double>(Bench::allocationCount() - before) / static_cast<double>(state.iterations());
    state.counters["allocations_target"] = 0;
}
BENCHMARK(BM_RepeatedPushAllocations)->UseRealTime();

void BM_CreateRenderTargetBitmapRatio(benchmark::State& state)
{
    Window& w = window();
    Media::ImageBuffer image(Media::PixelFormat::R8G8B8A8_UNORM);
    image.allocate(width, height, 0);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width * 4; ++x) image.row(y)[x] = static_cast<uint8_t>(x * 3 + y);
    std::vector<uint8_t> reused(static_cast<size_t>(width) * height * 4);
    ratio(
        state, 1.3,
        [&] {
            auto bitmap = image.createRenderTargetBitmap(*w.context, Platform::Draw::AlphaMode::ignore);
            benchmark::DoNotOptimize(bitmap.get());
        },
        [&] {
            for (uint32_t y = 0; y < height; ++y) {
                const uint8_t* in = image.row(y);
                uint8_t* out = reused.data() + static_cast<size_t>(y) * width * 4;
                for (uint32_t x = 0; x < width; ++x, in += 4, out += 4) {
                    out[0] = in[2];
                    out[1] = in[1];
                    out[2] = in[0];
                    out[3] = in[3];
                }
            }
            benchmark::ClobberMemory();
        });
}
BENCHMARK(BM_CreateRenderTargetBitmapRatio)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
