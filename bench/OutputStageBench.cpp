// The output stage against the same work issued through the GPU layer. C1
// (a 1080p photo and four half-transparent 480x360 sprites over a solid
// background, read back) with the real outputs through the render workers,
// against each prepared image copied, drawn as a quad with the same object
// program and one read-back from one thread under one lock: target 1.2x,
// also with two sprites on 加算. Allocations
// after the first frame (target 0). And mixAudio against a plain loop of the
// same multiply-adds (target 1). The allocations are counted apart for the
// output stage (the outputs' drawing and placement) and for the rest of the
// request (the render core's walk, tasks and callback).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/CountingAllocator.h"
#include "bench/RenderEnvironment.h"
#include "core/EventService.h"
#include "core/IniFile.h"
#include "core/SettingService.h"
#include "core/StringConvert.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effect/EffectService.h"
#include "media/AudioBuffer.h"
#include "media/ConstantBuffer.h"
#include "media/Direct3DService.h"
#include "media/resource/RenderBuffer.h"
#include "media/resource/ResourceService.h"
#include "media/resource/ShaderList.h"
#include "objects/Outputs.h"
#include "platform/gpu/GpuLock.h"
#include "render/ObjectContext.h"
#include "render/ObjectSampling.h"
#include "render/OutputView.h"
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

void setNumber(Effect::BuiltinEffect& effect, const wchar_t* name, double value)
{
    dynamic_cast<Effect::EffectItemNumber&>(*effect.findItem(name)).setValue(value, 0);
}

// The real output with its calls' allocations counted apart, on whichever
// worker thread makes them.
class CountedOutput : public Effect::EffectBase {
public:
    explicit CountedOutput(std::shared_ptr<Effect::VideoOutputEffect> inner)
        : EffectBase(inner->name, inner->kind, inner->media), inner(std::move(inner))
    {
    }
    void outputVideo(Render::ObjectContext& ctx, Media::ResourceBuffer& image) override
    {
        Counted counted;
        inner->outputVideo(ctx, image);
    }
    void getOutputView(Render::ObjectContext& ctx, Render::OutputView& view) override
    {
        Counted counted;
        inner->getOutputView(ctx, view);
    }
    void collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height) override
    {
        Counted counted;
        inner->collectAnchor(ctx, width, height);
    }
    std::shared_ptr<EffectBase> create() override { return nullptr; }

    static inline std::atomic<uint64_t> allocations{0};
    const std::shared_ptr<Effect::VideoOutputEffect> inner;

private:
    // The outermost call counts: drawing asks for the placement again.
    struct Counted {
        Counted() : start(depth++ == 0 ? Bench::threadAllocationCount() : 0) {}
        ~Counted()
        {
            if (--depth == 0) allocations.fetch_add(Bench::threadAllocationCount() - start, std::memory_order_relaxed);
        }
        static inline thread_local int depth = 0;
        const uint64_t start;
    };
};

using Bench::defaultsFile;

struct Environment : Bench::RenderEnvironment {
    // Settings and effects in a folder of the run's own.
    Environment() : RenderEnvironment(W, H, "toriva-output-stage-bench") {}
    void buildC1(bool added)
    {
        clearScene();
        scene().width = W;
        scene().height = H;
        for (int32_t l = 0; l < 6; ++l) {
            const Sprite& s = c1[l];
            auto source = std::make_shared<RenderTest::ImageSource>("", nullptr, s.w, s.h, s.colour);
            auto output = std::make_shared<Effect::VideoOutputEffect>();
            setNumber(*output, L"X", s.x);
            setNumber(*output, L"Y", s.y);
            setNumber(*output, L"透明度", (1.0 - s.alpha) * 100.0);
            if (added && l >= 4) dynamic_cast<Effect::EffectItemSelect&>(*output->findItem(L"合成モード")).value = 1;
            kept.push_back(output);
            place(l, 0, 299, {source, std::make_shared<CountedOutput>(output)});
        }
        scene().updateLayers();
    }
};

Environment& environment()
{
    static Environment e;
    return e;
}

// The same work on the GPU layer: per object a copy of its prepared image
// and one draw of the object program's variant for its placement and mode
// (加算 by blend state, with no copy of the frame); then the read-back; one
// thread, one lock.
struct Direct {
    std::shared_ptr<Gpu::Texture2D> frame, frameCopy;
    std::shared_ptr<Gpu::RenderTargetView> frameView;
    std::shared_ptr<Gpu::ShaderResourceView> frameCopyView;
    std::vector<std::shared_ptr<Gpu::Texture2D>> prepared, copies;
    std::vector<std::shared_ptr<Gpu::ShaderResourceView>> views;
    Media::RenderBuffer target;

    explicit Direct(Environment& env) : target(env.direct3D->pixelFormat)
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
        device.createTexture2D(desc, nullptr, frameCopy);
        device.createShaderResourceView(frameCopy, frameCopyView);
        target.width = W;
        target.height = H;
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
    }

    double frameTime(Environment& env, bool added)
    {
        const auto start = Clock::now();
        {
            Gpu::GpuLock lock;
            auto& d3d = *env.direct3D;
            auto& context = *d3d.context;
            auto& list = env.resources->shaders;
            const float clear[4] = {0, 0, 0, 0};
            context.clearRenderTargetView(frameView, clear);
            d3d.setSamplerState(env.resources->samplerStates.get(0));
            d3d.setRasterizerState(env.resources->rasterizerStates.get(0));
            d3d.setVertexShader(list.objectVertex);
            context.iaSetPrimitiveTopology(Gpu::Topology::triangleStrip);
            context.iaSetVertexBuffer(0, list.objectQuad, 20, 0);
            for (size_t i = 0; i < std::size(c1); ++i) {
                const Sprite& s = c1[i];
                const int32_t blend = added && i >= 4 ? 1 : 0;
                const bool readsFrame = Resource::ShaderList::objectReadsFrame(blend);
                context.copyResource(copies[i], prepared[i]);
                if (readsFrame) context.copyResource(frameCopy, frame);
                Render::OutputView view;
                view.x = s.x;
                view.y = s.y;
                view.target = &target;
                const auto m = view.getWorldMatrix() * view.getViewMatrix();
                Resource::ObjectConstants c;
                std::memcpy(c.rows, m.m, sizeof(c.rows));
                c.width = static_cast<float>(s.w);
                c.height = static_cast<float>(s.h);
                c.alpha = s.alpha;
                c.blend = blend;
                d3d.setBlendState(env.resources->blendStates.get(Resource::ShaderList::objectBlendState(blend)));
                d3d.setPixelShader(list.objectPixelFor(Effect::objectSampling(m, s.w, s.h, W, H), blend));
                context.updateSubresource(list.objectConstants, &c);
                context.vsSetConstantBuffer(0, list.objectConstants);
                context.psSetConstantBuffer(0, list.objectConstants);
                context.psSetShaderResource(0, views[i]);
                if (readsFrame) context.psSetShaderResource(1, frameCopyView);
                context.omSetRenderTargets(1, &frameView);
                context.rsSetViewport({0, 0, static_cast<float>(W), static_cast<float>(H), 0, 1});
                context.draw(4, 0);
                context.psSetShaderResource(0, nullptr);
                context.psSetShaderResource(1, nullptr);
                context.omSetRenderTargets(0, nullptr);
            }
            context.flush();
            Media::CpuAccessBuffer::readBack(frame, env.readBack.data(), W * 8);
        }
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
};

void BM_C1ThroughTheOutputStage(benchmark::State& state)
{
    const bool added = state.range(0) != 0;
    Environment& env = environment();
    env.buildC1(added);
    Direct direct(env);
    env.workerFrame(150, true);
    direct.frameTime(env, added);
    double workers = 0, reference = 0, frames = 0;
    uint64_t allocated = 0, output = 0;
    for (auto _ : state) {
        const uint64_t before = Bench::allocationCount();
        const uint64_t outputBefore = CountedOutput::allocations.load();
        workers += env.workerFrame(150, true);
        allocated += Bench::allocationCount() - before;
        output += CountedOutput::allocations.load() - outputBefore;
        reference += direct.frameTime(env, added);
        ++frames;
    }
    state.counters["workers_ms"] = workers / frames;
    state.counters["direct_ms"] = reference / frames;
    state.counters["ratio"] = workers / reference;
    state.counters["target"] = 1.2;
    state.counters["allocations_per_frame"] = static_cast<double>(allocated) / frames;
    state.counters["output_stage_allocations_per_frame"] = static_cast<double>(output) / frames;
    state.counters["output_stage_target"] = 0;
    state.counters["request_path_allocations_per_frame"] = static_cast<double>(allocated - output) / frames;
}
BENCHMARK(BM_C1ThroughTheOutputStage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_MixAudio(benchmark::State& state)
{
    const int n = 1600;
    Media::AudioBuffer out, in;
    out.allocate(n, 2);
    in.allocate(n, 2);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i) {
            out.getChannel(c)[i] = 0.0f;
            in.getChannel(c)[i] = static_cast<float>(i % 97) * 0.001f;
        }
    Render::AudioObjectContext ctx;
    ctx.gainLeft = 0.7f;
    ctx.gainRight = 0.3f;
    double mix = 0, plain = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        for (int r = 0; r < 1000; ++r) Effect::OutputAudioEffect::mixAudio(ctx, out, in);
        mix += std::chrono::duration<double, std::micro>(Clock::now() - t).count();
        t = Clock::now();
        for (int r = 0; r < 1000; ++r) {
            float* l = out.getChannel(0);
            float* rr = out.getChannel(1);
            const float* a = in.getChannel(0);
            const float* b = in.getChannel(1);
            for (int i = 0; i < n; ++i) l[i] += 0.7f * a[i];
            for (int i = 0; i < n; ++i) rr[i] += 0.3f * b[i];
            benchmark::ClobberMemory();
        }
        plain += std::chrono::duration<double, std::micro>(Clock::now() - t).count();
    }
    state.counters["mix_us_per_1000"] = mix / state.iterations();
    state.counters["plain_us_per_1000"] = plain / state.iterations();
    state.counters["ratio"] = mix / plain;
    state.counters["target"] = 1.0;
}
BENCHMARK(BM_MixAudio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
