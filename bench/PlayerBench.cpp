// The preview player's per-frame work against plain references in the same
// run. The meter update of one frame's samples (1600 a channel, 48 kHz at 30
// fps) against a plain peak and sum-of-squares loop over them: target 1.2x.
// Handing a rendered 1080p frame to the player's queue (and showing it)
// against the same copy pass and read-back issued directly on the GPU
// layer: target 1.2x, with no allocation once warm (target 0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/CountingAllocator.h"
#include "core/EventService.h"
#include "core/IniFile.h"
#include "core/StringConvert.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "media/AudioBuffer.h"
#include "media/Direct3DService.h"
#include "media/PixelFormat.h"
#include "media/resource/FrameDraw.h"
#include "media/resource/RenderBuffer.h"
#include "media/resource/ResourceService.h"
#include "platform/gpu/GpuLock.h"
#include "render/LevelMeter.h"
#include "render/RenderService.h"

namespace {

namespace Gpu = Platform::Gpu;
using Clock = std::chrono::steady_clock;

constexpr uint32_t W = 1920, H = 1080;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// --- the meter ---

void BM_MeterUpdate(benchmark::State& state)
{
    Media::AudioBuffer samples;
    samples.allocate(1600, 2);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1600; ++i) samples.getChannel(c)[i] = std::sin(i * 0.01f + c) * 0.7f;
    Render::LevelMeter meter;
    meter.prepare(30, 1, 64);
    constexpr int rounds = 2000;
    int32_t frame = 0;
    double meterMs = 0, referenceMs = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (int r = 0; r < rounds; ++r) {
            float result[4];
            for (int c = 0; c < 2; ++c) {
                const float* s = samples.getChannel(c);
                float peak = 0, sum = 0;
                for (int i = 0; i < samples.samples; ++i) {
                    if (s[i] > peak) peak = s[i];
                    sum += s[i] * s[i];
                }
                result[2 * c] = peak;
                result[2 * c + 1] = sum;
            }
            benchmark::DoNotOptimize(result);
        }
        referenceMs += msSince(start);
        start = Clock::now();
        for (int r = 0; r < rounds; ++r) meter.update(frame++, samples);
        meterMs += msSince(start);
    }
    state.counters["ratio"] = meterMs / referenceMs;
    state.counters["target"] = 1.2;
}
BENCHMARK(BM_MeterUpdate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// --- the frame hand-off ---

using Bench::defaultsFile;

struct Environment {
    System::IniFile mainSettings, systemConfig, styleConfig;
    Event::EventService events;
    std::unique_ptr<Undo::UndoService> undo;
    std::unique_ptr<Edit::EditService> edit;
    std::unique_ptr<Media::Direct3DService> direct3D;
    std::unique_ptr<Resource::ResourceService> resources;
    std::unique_ptr<Render::RenderService> render;

    Environment()
    {
        Bench::prepareDriver(false);
        systemConfig.loadFile(defaultsFile("system.conf"));
        styleConfig.loadFile(defaultsFile("style.conf"));
        undo = std::make_unique<Undo::UndoService>();
        edit = std::make_unique<Edit::EditService>(&events, undo.get());
        undo->setEditService(edit.get());
        direct3D = std::make_unique<Media::Direct3DService>(mainSettings, systemConfig);
        resources = std::make_unique<Resource::ResourceService>(styleConfig);
        render = std::make_unique<Render::RenderService>(*direct3D, *edit, mainSettings, systemConfig, styleConfig);
    }
    ~Environment()
    {
        render.reset();
        resources.reset();
        direct3D.reset();
    }
};

void BM_FrameHandOff(benchmark::State& state)
{
    Environment env;
    Edit::Scene& scene = *env.edit->getCurrentScene();
    scene.width = W;
    scene.height = H;
    // An empty scene played from past its end: the player requests nothing,
    // and every frame handed over is due at once on the frozen clock.
    scene.cursorFrame = 1;
    Render::MoviePlayerService& player = env.render->player;
    std::atomic<int64_t> counter{1000000};
    player.setClockSource([&] { return counter.load(); }, 1000000);
    player.play(false);
    // A hair past the frame time: a frozen clock never reaches a frame due later.
    player.setClock(1.0 / 30.0 + 0.001);
    uint64_t shown = 0;
    env.events.videoRendered.add(&shown, [&](Render::RenderTaskType&, int32_t&) { ++shown; });

    auto& shaders = env.resources->shaders;
    auto& copy = shaders.pixelShaders[Resource::ShaderList::copy];
    Media::RenderBuffer frame(env.direct3D->pixelFormat);
    Media::RenderBuffer target(Media::PixelFormat::R8G8B8A8_UNORM);
    std::vector<uint8_t> rows(size_t{W} * H * 4);
    {
        Gpu::GpuLock lock;
        frame.createTexture2D(W, H);
        frame.createRenderTargetView();
        const float colour[4] = {0.2f, 0.4f, 0.6f, 1.0f};
        env.direct3D->context->clearRenderTargetView(frame.renderTargetView, colour);
        target.createTexture2D(W, H);
    }
    auto direct = [&] {
        Gpu::GpuLock lock;
        Media::FrameDraw::draw(copy, target, frame.createShaderResourceView(), nullptr);
        Gpu::PendingRead read;
        env.direct3D->context->beginRead(target.texture, read);
        read.finish(rows.data(), W * 4);
    };
    auto throughPlayer = [&] {
        player.videoFrameCallback(1, frame);
        player.tick();
    };
    // Warm both: the pooled images' textures and rows, the read buffers.
    for (int i = 0; i < 3; ++i) {
        direct();
        throughPlayer();
    }
    constexpr int rounds = 10;
    double playerMs = 0, directMs = 0;
    uint64_t allocations = 0, handOffs = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (int r = 0; r < rounds; ++r) direct();
        directMs += msSince(start);
        const uint64_t before = Bench::allocationCount();
        start = Clock::now();
        for (int r = 0; r < rounds; ++r) throughPlayer();
        playerMs += msSince(start);
        allocations += Bench::allocationCount() - before;
        handOffs += rounds;
    }
    if (shown < handOffs) state.SkipWithError("frames were not shown");
    state.counters["ratio"] = playerMs / directMs;
    state.counters["target"] = 1.2;
    state.counters["allocations_ratio"] = static_cast<double>(allocations) / static_cast<double>(handOffs);
    state.counters["allocations_target"] = 0;
    player.stop(false);
    env.events.removeEventInstance(&shown);
}
BENCHMARK(BM_FrameHandOff)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
