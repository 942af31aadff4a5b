// Format conversion of 1920x1080 pictures: a YUY2 upload into the pixel
// format (also against the packed conversion shader it stands in for), and a
// frame read back as RGBA and as YUY2, as decoding and file output do them
// once per frame.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <benchmark/benchmark.h>

#include <chrono>

#include <cstdlib>
#include <memory>

#include "bench/BenchSupport.h"
#include "core/IniFile.h"
#include "core/StringConvert.h"
#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"
#include "media/PixelFormat.h"
#include "media/ResourceBuffer.h"
#include "media/resource/RenderBuffer.h"
#include "media/resource/ResourceConvert.h"
#include "media/resource/ResourceService.h"
#include "media/resource/YUVformat.h"
#include "platform/gpu/GpuLock.h"

namespace {

constexpr uint32_t width = 1920, height = 1080;

struct Services {
    System::IniFile mainSettings, systemConfig, styleConfig;
    std::unique_ptr<Media::Direct3DService> direct3D;
    std::unique_ptr<Resource::ResourceService> resources;
    Services()
    {
        const char* root = std::getenv("TORIVA_SOURCE_DIR");
        systemConfig.loadFile(
            System::String::utf8ToWide(std::string(root ? root : TORIVA_SOURCE_DIR) + "/defaults/system.conf"));
        styleConfig.loadMemory("[Font]\nControl=13,Noto Sans CJK JP\n");
        direct3D = std::make_unique<Media::Direct3DService>(mainSettings, systemConfig);
        resources = std::make_unique<Resource::ResourceService>(styleConfig);
    }
};

Services& services()
{
    static Services s;
    return s;
}

void BM_UploadYuy2(benchmark::State& state)
{
    services();
    auto image = Media::ImageBuffer::create(Media::PixelFormat::YUY2, width, height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width * 2; ++x) image->row(y)[x] = static_cast<uint8_t>(x * 7 + y);
    Media::ResourceBuffer target(width, height);
    for (auto _ : state) Media::ResourceConvert().convert(*image, target, {});
}
BENCHMARK(BM_UploadYuy2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The conversion on the CPU with its upload against the packed shader's pass
// over the same rows uploaded as they are, each waited for: the same picture,
// bit for bit.
void BM_Yuy2AgainstThePackedShader(benchmark::State& state)
{
    auto& s = services();
    auto image = Media::ImageBuffer::create(Media::PixelFormat::YUY2, width, height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width * 2; ++x) image->row(y)[x] = static_cast<uint8_t>(x * 7 + y);
    const auto& block = Media::YUVformat::yuvToRgb().entries.at(0).limited;
    Media::ResourceBuffer converted(width, height), drawn(width, height);
    using Clock = std::chrono::steady_clock;
    double cpu = 0, shader = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        Media::ResourceConvert().convert(*image, converted, {1, false});
        {
            Platform::Gpu::GpuLock lock;
            glFinish();
        }
        cpu += std::chrono::duration<double, std::milli>(Clock::now() - t).count();
        t = Clock::now();
        {
            Platform::Gpu::GpuLock lock;
            s.resources->shaders.yuy2ToRgb.draw(drawn, s.resources->convertPool.uploadPacked(*image),
                                                s.resources->convertPool.constants(&block, sizeof block), nullptr);
            glFinish();
        }
        shader += std::chrono::duration<double, std::milli>(Clock::now() - t).count();
    }
    Bench::reportRatio(state, "cpu_ms", cpu, "shader_ms", shader, 0.5);
}
BENCHMARK(BM_Yuy2AgainstThePackedShader)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameToImage(benchmark::State& state)
{
    auto& s = services();
    Media::RenderBuffer frame(s.direct3D->pixelFormat);
    frame.createTexture2D(width, height);
    const float grey[4] = {0.5f, 0.25f, 0.75f, 1.0f};
    {
        auto image = Media::ResourceBuffer(width, height);
        image.clear(grey);
        frame.toResourceBuffer(true);
    }
    const auto format = static_cast<int32_t>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(frame.toImageBuffer(format, true));
}
BENCHMARK(BM_FrameToImage)
    ->Arg(Media::PixelFormat::R8G8B8A8_UNORM)
    ->Arg(Media::PixelFormat::YUY2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
