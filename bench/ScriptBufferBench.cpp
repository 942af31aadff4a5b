// Script pixel and shader functions against the GPU work they issue, done
// directly: reading every pixel of a 64 x 64 object must cost one read-back;
// 1,000 obj.putpixel calls against 1,000 pixel-write dispatches (target
// 1.3x); obj.pixelshader over a 1920 x 1080 cache entry against the same
// shader drawn through Media::PixelShader (target 1.2x).
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/IniFile.h"
#include "core/StringConvert.h"
#include "effect/ScriptEffect.h"
#include "media/Direct3DService.h"
#include "media/PixelFormat.h"
#include "media/ResourceBuffer.h"
#include "media/resource/ResourceService.h"
#include "platform/gpu/GpuLock.h"
#include "render/ObjectContext.h"
#include "render/ResourceCache.h"
#include "script/LuaHost.h"
#include "script/ScriptApi.h"
#include "script/ScriptEffects.h"
#include "script/ScriptShaders.h"

namespace {

using Clock = std::chrono::steady_clock;
using Platform::Gpu::GpuLock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void finish()
{
    GpuLock lock;
    glFinish();
}

const char* const fillBlock =
    "--[[pixelshader@fill:\n"
    "cbuffer values : register(b0) { float4 colour; };\n"
    "float4 fill(float4 pos : SV_Position) : SV_Target { return colour; }\n"
    "]]\n";

struct Services {
    System::IniFile mainSettings, systemConfig, styleConfig;
    std::unique_ptr<Media::Direct3DService> direct3D;
    std::unique_ptr<Resource::ResourceService> resources;
    std::shared_ptr<Plugin::LuaBase> engine;
    std::unique_ptr<Render::ResourceCache> cache;
    Render::ObjectContext ctx;

    explicit Services(int64_t which)
    {
        setenv("LP_NUM_THREADS", "8", 0);
        if (!std::getenv("MESA_SHADER_CACHE_DIR")) {
            static std::string dir = (std::filesystem::temp_directory_path() / "toriva-bench-mesa").string();
            setenv("MESA_SHADER_CACHE_DIR", dir.c_str(), 1);
        }
        const char* root = std::getenv("TORIVA_SOURCE_DIR");
        systemConfig.loadFile(
            System::String::utf8ToWide(std::string(root ? root : TORIVA_SOURCE_DIR) + "/defaults/system.conf"));
        styleConfig.loadMemory("[Font]\nControl=13,Noto Sans CJK JP\n");
        direct3D = std::make_unique<Media::Direct3DService>(mainSettings, systemConfig);
        direct3D->pixelFormat = Media::PixelFormat::R16G16B16A16_FLOAT;
        resources = std::make_unique<Resource::ResourceService>(styleConfig);
        if (which == 0)
            engine = std::make_shared<Plugin::LuaScript>();
        else
            engine = std::make_shared<Plugin::LuaJitScript>();
        Effect::ScriptEffect::setConstructors(Script::scriptEffectConstructors());
        Effect::ScriptEffect::setEngineFinder([this](const std::wstring&) { return engine; });
        cache = std::make_unique<Render::ResourceCache>(int64_t{1} << 26);
        ctx.cache = cache.get();
    }
    ~Services()
    {
        Effect::ScriptEffect::setEngineFinder({});
        GpuLock lock;
        cache.reset();
    }

    std::shared_ptr<Effect::ScriptEffect> effect(const std::string& body)
    {
        auto e = Effect::ScriptEffect::construct(Effect::scriptFilterClass.className, L"Bench");
        e->setScript({L"Bench", std::string(fillBlock) + body}, L"/scripts", L"", nullptr, nullptr);
        return e;
    }
    std::unique_ptr<Media::ResourceBuffer> image(uint32_t w, uint32_t h)
    {
        GpuLock lock;
        auto buffer = std::make_unique<Media::ResourceBuffer>(w, h);
        const float colour[4] = {0.2f, 0.4f, 0.6f, 0.8f};
        buffer->clear(colour);
        return buffer;
    }
};

void pixelReads(benchmark::State& state)
{
    Services s(state.range(0));
    const auto reads = s.effect("for y = 0, 63 do for x = 0, 63 do local c, a = obj.getpixel(x, y) end end\n");
    uint64_t readBacks = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        const uint64_t before = Plugin::Api::pixelReadBacks();
        auto out = reads->filterVideo(s.ctx, s.image(64, 64));
        readBacks += Plugin::Api::pixelReadBacks() - before;
        ++runs;
        GpuLock lock;
        out.reset();
    }
    state.counters["readbacks_ratio"] = static_cast<double>(readBacks) / static_cast<double>(runs);
    state.counters["readbacks_target"] = 1.0;
}

void pixelWrites(benchmark::State& state)
{
    Services s(state.range(0));
    constexpr int calls = 1000;
    const auto writes = s.effect("for i = 0, 999 do obj.putpixel(i % 64, math.floor(i / 64), 0xFF8000, 0.5) end\n");
    auto target = s.image(64, 64);
    struct Constants {
        float color[4];
        int32_t position[2];
        int32_t blend;
        int32_t padding;
    };
    double scriptMs = 0, directMs = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        target = writes->filterVideo(s.ctx, std::move(target));
        finish();
        scriptMs += msSince(t);

        t = Clock::now();
        {
            GpuLock lock;
            auto& d3d = *s.direct3D;
            Resource::ResourceService& r = *s.resources;
            if (!target->unorderedAccessView) target->createUnorderedAccessView();
            for (int i = 0; i < calls; ++i) {
                const Constants c{{0.5f, 0.25f, 0, 0.5f}, {i % 64, i / 64}, -1, 0};
                d3d.context->csSetConstantBuffer(0, r.convertPool.constants(&c, sizeof c));
                d3d.context->csSetUnorderedAccessView(0, target->unorderedAccessView);
                r.shaders.computeShaders[0].dispatch(1, 1, 1);
            }
            d3d.context->csSetUnorderedAccessView(0, nullptr);
        }
        finish();
        directMs += msSince(t);
    }
    state.counters["ratio"] = scriptMs / directMs;
    state.counters["target"] = 1.3;
    GpuLock lock;
    target.reset();
}

void shaderPass(benchmark::State& state)
{
    Services s(state.range(0));
    constexpr int passes = 10;
    const auto script =
        s.effect("for i = 1, 10 do obj.pixelshader('fill', 'tempbuffer', nil, {0.1, 0.2, 0.3, 0.4}) end\n");
    const std::shared_ptr<Media::ResourceBuffer> temp = s.cache->getOrCreate("tempbuffer", 1920, 1080);
    Media::PixelShader* shader = Script::findPixelShader(*script, "fill");
    if (!shader) {
        state.SkipWithError("the block did not compile");
        return;
    }
    const float values[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    // The two alternate which goes first: the rasterizer's threads share
    // the machine with other work, and neither should always follow the other.
    double scriptMs = 0, directMs = 0;
    bool scriptFirst = true;
    const auto viaScript = [&] {
        const auto t = Clock::now();
        auto out = script->filterVideo(s.ctx, nullptr);
        finish();
        scriptMs += msSince(t);
    };
    const auto direct = [&] {
        const auto t = Clock::now();
        {
            GpuLock lock;
            for (int i = 0; i < passes; ++i)
                shader->draw(*temp, s.resources->convertPool.constants(values, sizeof values), nullptr);
        }
        finish();
        directMs += msSince(t);
    };
    for (auto _ : state) {
        if (scriptFirst) {
            viaScript();
            direct();
        } else {
            direct();
            viaScript();
        }
        scriptFirst = !scriptFirst;
    }
    state.counters["ratio"] = scriptMs / directMs;
    state.counters["target"] = 1.2;
}

}  // namespace

BENCHMARK(pixelReads)->Arg(0)->Arg(1)->ArgName("luaJIT")->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(pixelWrites)->Arg(0)->Arg(1)->ArgName("luaJIT")->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(shaderPass)->Arg(0)->Arg(1)->ArgName("luaJIT")->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK_MAIN();
