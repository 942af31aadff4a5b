// The render workers against the same GPU work issued directly. C1 (a 1080p
// photo and four half-transparent 480x360 sprites over a solid background,
// read back) through the request and object threads, the walk and the
// object contexts, interleaved with the same copies, draws and read-back on
// the GPU layer from one thread under one lock: target 1.15x. Also the
// textures a warm frame makes (target 0) and the context hand-overs per frame
// (target at most 4). Then 10,000 objects on 100 layers, 100 at the frame,
// drawing nothing: the walk and its tasks against the C1 frame (target 0.1).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/RenderEnvironment.h"
#include "core/EventService.h"
#include "core/IniFile.h"
#include "core/StringConvert.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "media/ConstantBuffer.h"
#include "media/Direct3DService.h"
#include "media/resource/RenderBuffer.h"
#include "media/resource/ResourceService.h"
#include "platform/gpu/GpuLock.h"
#include "render/RenderService.h"
#include "tests/render/TestEffects.h"

namespace {

namespace Gpu = Platform::Gpu;
using Clock = std::chrono::steady_clock;

constexpr uint32_t W = 1920, H = 1080;

struct Sprite {
    uint32_t w, h;
    float x, y;  // from the frame centre
    float alpha;
    float colour[4];
};

// C1 at its middle frame: background, photo, four sprites.
const Sprite c1[] = {
    {W, H, 0, 0, 1, {0.125f, 0.188f, 0.25f, 1}},
    {W, H, 0, 0, 1, {0.6f, 0.5f, 0.4f, 1}},
    {480, 360, -240, -300, 0.5f, {0.5f, 0.1f, 0.1f, 0.8f}},
    {480, 360, 240, 0, 0.5f, {0.1f, 0.5f, 0.1f, 0.8f}},
    {480, 360, -100, 0, 0.5f, {0.1f, 0.1f, 0.5f, 0.8f}},
    {480, 360, 100, 0, 0.5f, {0.4f, 0.4f, 0.1f, 0.8f}},
};

using Bench::defaultsFile;

struct Environment : Bench::RenderEnvironment {
    Environment() : RenderEnvironment(W, H) {}
    void buildC1()
    {
        clearScene();
        scene().width = W;
        scene().height = H;
        for (int32_t l = 0; l < 6; ++l) {
            const Sprite& s = c1[l];
            auto source = std::make_shared<RenderTest::ImageSource>("", nullptr, s.w, s.h, s.colour);
            auto output = std::make_shared<RenderTest::RectOutput>("", nullptr);
            output->x = s.x;
            output->y = s.y;
            output->alpha = s.alpha;
            place(l, 0, 299, {source, output});
        }
        scene().updateLayers();
    }
    // 100 layers of 100 objects each, one per layer at any frame; nothing drawn.
    void buildCrowd(uint32_t w = W, uint32_t h = H)
    {
        clearScene();
        scene().width = static_cast<int32_t>(w);
        scene().height = static_cast<int32_t>(h);
        const float none[4] = {0, 0, 0, 0};
        for (int32_t l = 0; l < 100; ++l)
            for (int32_t i = 0; i < 100; ++i)
                place(l, i * 10, i * 10 + 9,
                      {std::make_shared<RenderTest::ImageSource>("", nullptr, 0, 0, none),
                       std::make_shared<RenderTest::RectOutput>("", nullptr)});
        scene().updateLayers();
    }
};

Environment& environment()
{
    static Environment e;
    return e;
}

// The same work on the GPU layer: per object a copy of its prepared image
// into a pooled texture and one draw of the faded copy over its rectangle,
// then the read-back; one thread, one lock.
struct Direct {
    std::shared_ptr<Gpu::Texture2D> frame;
    std::shared_ptr<Gpu::RenderTargetView> frameView;
    std::vector<std::shared_ptr<Gpu::Texture2D>> prepared, copies;
    std::vector<std::shared_ptr<Gpu::ShaderResourceView>> views;
    std::shared_ptr<Gpu::Buffer> constants;

    explicit Direct(Environment& env)
    {
        Gpu::GpuLock lock;
        auto& device = *env.direct3D->device;
        Gpu::Texture2DDesc desc;
        desc.width = W;
        desc.height = H;
        desc.format = env.direct3D->pixelFormat;
        desc.bindFlags = Gpu::Bind::renderTarget | Gpu::Bind::shaderResource | Gpu::Bind::unorderedAccess;
        device.createTexture2D(desc, nullptr, frame);
        device.createRenderTargetView(frame, frameView);
        for (const Sprite& s : c1) {
            desc.width = s.w;
            desc.height = s.h;
            std::shared_ptr<Gpu::Texture2D> p, c;
            device.createTexture2D(desc, nullptr, p);
            device.createTexture2D(desc, nullptr, c);
            std::shared_ptr<Gpu::RenderTargetView> v;
            device.createRenderTargetView(p, v);
            env.direct3D->context->clearRenderTargetView(v, s.colour);
            std::shared_ptr<Gpu::ShaderResourceView> view;
            device.createShaderResourceView(c, view);
            prepared.push_back(p);
            copies.push_back(c);
            views.push_back(view);
        }
        Media::ConstantBufferCommon::create(constants, nullptr, 16);
    }

    double frameTime(Environment& env)
    {
        const auto start = Clock::now();
        {
            Gpu::GpuLock lock;
            auto& context = *env.direct3D->context;
            auto& shader = env.resources->shaders.pixelShaders[10];
            const auto& blend = env.resources->blendStates.get(0);
            const float clear[4] = {0, 0, 0, 0};
            context.clearRenderTargetView(frameView, clear);
            for (size_t i = 0; i < std::size(c1); ++i) {
                const Sprite& s = c1[i];
                context.copyResource(copies[i], prepared[i]);
                const int32_t left = static_cast<int32_t>(W / 2 + s.x) - static_cast<int32_t>(s.w / 2);
                const int32_t top = static_cast<int32_t>(H / 2 + s.y) - static_cast<int32_t>(s.h / 2);
                struct {
                    float alpha;
                    int32_t offset[2];
                    int32_t pad;
                } c{s.alpha, {-left, -top}, 0};
                context.updateSubresource(constants, &c);
                context.psSetConstantBuffer(0, constants);
                context.psSetShaderResource(0, views[i]);
                context.omSetRenderTargets(1, &frameView);
                context.rsSetViewport({static_cast<float>(left), static_cast<float>(top), static_cast<float>(s.w),
                                       static_cast<float>(s.h), 0, 1});
                shader.drawFunction(&shader, blend, nullptr);
                context.psSetShaderResource(0, nullptr);
                context.omSetRenderTargets(0, nullptr);
            }
            context.flush();
            Media::CpuAccessBuffer::readBack(frame, env.readBack.data(), W * 8);
        }
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
};

void BM_C1ThroughTheWorkers(benchmark::State& state)
{
    Environment& env = environment();
    env.buildC1();
    Direct direct(env);
    for (int i = 0; i < 3; ++i) {
        env.workerFrame(150, true);
        direct.frameTime(env);
    }
    double workers = 0, reference = 0;
    const uint64_t texturesBefore = env.direct3D->device->createdTextures();
    const uint64_t handOversBefore = Gpu::GpuLock::handOverCount();
    int64_t frames = 0;
    for (auto _ : state) {
        workers += env.workerFrame(150, true);
        reference += direct.frameTime(env);
        ++frames;
    }
    const double handOvers = static_cast<double>(Gpu::GpuLock::handOverCount() - handOversBefore);
    state.counters["workers_ms"] = workers / frames;
    state.counters["direct_ms"] = reference / frames;
    state.counters["ratio"] = workers / reference;
    state.counters["target"] = 1.15;
    // Counts rather than ratios, in the table's form: textures made per warm
    // frame (target 0) and context hand-overs per frame (target 4).
    state.counters["textures_ratio"] =
        static_cast<double>(env.direct3D->device->createdTextures() - texturesBefore) / frames;
    state.counters["textures_target"] = 0;
    // The reference's own lock counts here too: one less.
    state.counters["handovers_ratio"] = handOvers / frames - 1.0;
    state.counters["handovers_target"] = 4;
}
BENCHMARK(BM_C1ThroughTheWorkers)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

void BM_WalkOf10000Objects(benchmark::State& state)
{
    Environment& env = environment();
    env.buildC1();
    Direct direct(env);
    env.workerFrame(150, true);
    double c1Frame = 0;
    for (int i = 0; i < 10; ++i) c1Frame += env.workerFrame(150, true);
    c1Frame /= 10;
    env.buildCrowd(state.range(0), state.range(0) * 9 / 16);
    for (int i = 0; i < 3; ++i) env.workerFrame(505, false);
    double walk = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        walk += env.workerFrame(505 + static_cast<int32_t>(frames % 4), false);
        ++frames;
    }
    state.counters["walk_ms"] = walk / frames;
    state.counters["c1_ms"] = c1Frame;
    state.counters["ratio"] = walk / frames / c1Frame;
    state.counters["target"] = 0.1;
}
// The 1080p frame, and a tiny one: the walk and its tasks without the clear of the frame.
BENCHMARK(BM_WalkOf10000Objects)->Arg(1920)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
