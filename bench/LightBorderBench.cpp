// "発光" at its defaults, "グロー" "クロス(12本)" and "縁取り" at "サイズ" 40
// (every pixel of an 81 x 81 window) and 41 (a window of 43 x 43 over a
// copy reduced 2 x 2) on a 1920 x 1080 picture, each against the same passes
// issued directly through Media::PixelShader (and the blur's compute shaders)
// on images made beforehand, interleaved in one run; "ratio" is filter over
// direct passes. BM_BorderReduction compares the two border paths, and each
// run counts the textures a warm frame creates.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effect/EffectService.h"
#include "filters/BokashiFilter.h"
#include "filters/BuiltinFilters.h"
#include "filters/DecorationFilters.h"
#include "filters/FilterCommon.h"
#include "filters/LightFilters.h"
#include "media/ImageBuffer.h"
#include "media/PixelFormat.h"
#include "media/ResourceBuffer.h"
#include "media/resource/ResourceConvert.h"
#include "media/resource/ResourceService.h"
#include "platform/gpu/GpuLock.h"
#include "render/ObjectContext.h"

namespace {

namespace Gpu = Platform::Gpu;
namespace Format = Media::PixelFormat;
using Clock = std::chrono::steady_clock;
using Effect::BokashiFilter;
using Media::ResourceBuffer;

constexpr uint32_t width = 1920, height = 1080;
// Entries of the shared shader and blend lists.
constexpr int copyProgram = 2, copyOffset = 5, brightPass = 20;
constexpr int over = 0, addOver = 12, addUnder = 13;

using Bench::ms;

struct Services : Bench::GpuServices {
    std::unique_ptr<Effect::EffectService> effects;
    Services() : GpuServices({.pixelFormat = Format::R16G16B16A16_FLOAT, .settingsName = "toriva-light-border-bench"})
    {
        Effect::setBuiltinConstructors(Filters::builtinConstructors());
        effects = std::make_unique<Effect::EffectService>();
        Filters::installHooks();
    }
    template <class T>
    std::shared_ptr<T> make(const wchar_t* name)
    {
        return std::dynamic_pointer_cast<T>(effects->createEffect(name));
    }
    Media::PixelShader& shared(int entry) { return resources->shaders.pixelShaders[entry]; }
    const Media::PixelShader::BlendState& blend(int entry) { return resources->blendStates.get(entry); }
    std::unique_ptr<ResourceBuffer> image(uint32_t w, uint32_t h)
    {
        return ResourceBuffer::create(w, h, direct3D->pixelFormat);
    }
};

// Each benchmark starts from an empty texture pool, as a render of its own would.
Services& services()
{
    static Services s;
    return s;
}

void emptyPool()
{
    Gpu::GpuLock lock;
    services().direct3D->texturePool.clear();
}

// A photo-like picture with bright highlights and a transparent margin.
std::unique_ptr<ResourceBuffer> photo()
{
    const auto image = Bench::rgba8(width, height, [](uint32_t x, uint32_t y, uint8_t* p) {
        const bool inside = x > 100 && x < 1820 && y > 80 && y < 1000;
        const bool bright = (x / 160 + y / 120) % 5 == 0;
        p[0] = static_cast<uint8_t>(bright ? 250 : x % 200);
        p[1] = static_cast<uint8_t>(bright ? 245 : y % 180);
        p[2] = static_cast<uint8_t>(bright ? 240 : 90);
        p[3] = static_cast<uint8_t>(inside ? 255 : 0);
    });
    Gpu::GpuLock lock;
    return Media::ResourceConvert::createFromImage(image, {});
}

void number(Effect::BuiltinEffect& e, const wchar_t* name, double value)
{
    dynamic_cast<Effect::EffectItemNumber*>(e.findItem(name))->setValue(value, 0);
}

void report(benchmark::State& state, double filter, double direct, double target)
{
    Bench::reportRatio(state, "filter_ms", filter, "direct_ms", direct, target);
}

// Textures a further warm frame of the filter creates.
double texturesPerFrame(Effect::EffectBase& filter, const ResourceBuffer& source)
{
    Services& s = services();
    Render::ObjectContext ctx;
    Gpu::GpuLock lock;
    auto in = source.clone();
    const uint64_t before = s.direct3D->device->createdTextures();
    auto out = filter.filterVideo(ctx, std::move(in));
    out.reset();
    glFinish();
    return static_cast<double>(s.direct3D->device->createdTextures() - before);
}

// The box passes of one blur into images made beforehand, as the blur
// issues them.
class DirectBlur {
public:
    DirectBlur(uint32_t w, uint32_t h, int32_t radius, int32_t mode, bool single = false) : mode_(mode)
    {
        compute_ = single ? radius >= 200 : 2 * radius >= 200;
        const int32_t halves[4] = {radius - radius / 2, radius - radius / 2, radius / 2, radius / 2};
        for (int i = 0; i < (single ? 2 : 4); ++i) {
            const int32_t r = single ? radius : halves[i];
            const bool vertical = i % 2 == 0;
            if (r == 0) continue;
            const uint32_t grow = mode == BokashiFilter::modeGrow ? 2u * static_cast<uint32_t>(r) : 0u;
            w += vertical ? 0 : grow;
            h += vertical ? grow : 0;
            passes_.push_back({r, vertical, services().image(w, h)});
        }
    }
    ResourceBuffer& run(ResourceBuffer& source)
    {
        Services& s = services();
        auto& blur = *s.effects->getDefaultEffect<BokashiFilter>();
        auto& r = *blur.getCommonResource();
        if (compute_)
            s.direct3D->context->csSetConstantBuffer(0, r.constantBuffer);
        else
            s.direct3D->context->psSetConstantBuffer(0, r.constantBuffer);
        ResourceBuffer* from = &source;
        for (Pass& p : passes_) {
            ResourceBuffer& to = *p.target;
            r.constants = {static_cast<int32_t>(to.width), static_cast<int32_t>(to.height), p.range,
                           1.0f / static_cast<float>(2 * p.range + 1)};
            s.direct3D->context->updateSubresource(r.constantBuffer, &r.constants);
            const int index = mode_ * 2 + (p.vertical ? 1 : 0);
            if (!compute_) {
                r.pixelShaders[index].draw(to, *from, nullptr);
            } else {
                if (!from->shaderResourceView) from->createShaderResourceView();
                s.direct3D->context->csSetShaderResource(0, from->shaderResourceView);
                s.direct3D->setComputeUnorderedAccessView(0, to);
                r.computeShaders[index].dispatch(p.vertical ? (to.width + 63) / 64 : 1,
                                                 p.vertical ? 1 : (to.height + 63) / 64, 1);
                s.direct3D->context->csSetShaderResource(0, nullptr);
                s.direct3D->context->csSetUnorderedAccessView(0, nullptr);
            }
            from = &to;
        }
        return *from;
    }

private:
    struct Pass {
        int32_t range;
        bool vertical;
        std::unique_ptr<ResourceBuffer> target;
    };
    int32_t mode_;
    bool compute_ = false;
    std::vector<Pass> passes_;
};

void drawCentred(ResourceBuffer& canvas, ResourceBuffer& layer, int blendEntry)
{
    Services& s = services();
    if (layer.width == canvas.width && layer.height == canvas.height) {
        s.shared(copyProgram).draw(canvas, layer, s.blend(blendEntry));
        return;
    }
    const int32_t offset[2] = {(static_cast<int32_t>(layer.width) - static_cast<int32_t>(canvas.width)) / 2,
                               (static_cast<int32_t>(layer.height) - static_cast<int32_t>(canvas.height)) / 2};
    s.shared(copyOffset).draw(canvas, layer, Filters::sharedConstants(offset, sizeof(offset)), s.blend(blendEntry));
}

void BM_Bloom(benchmark::State& state)
{
    Services& s = services();
    emptyPool();
    auto bloom = s.make<Effect::BloomFilter>(L"発光");
    auto source = photo();
    // The defaults: 強さ 100 (f = 1.25), しきい値 80, 拡散 250, 拡散速度 0. The
    // layers blur the light padded to the canvas, keeping its size.
    const int32_t radii[4] = {250, 125, 62, 31};
    const uint32_t cw = width + 500, ch = height + 500;
    auto light = s.image(width, height);
    auto padded = s.image(cw, ch);
    auto canvas = s.image(cw, ch);
    std::unique_ptr<ResourceBuffer> layerInputs[4];
    std::vector<std::unique_ptr<DirectBlur>> blurs;
    for (int i = 0; i < 4; ++i) {
        layerInputs[i] = s.image(cw, ch);
        blurs.push_back(std::make_unique<DirectBlur>(cw, ch, radii[i], BokashiFilter::modeKeep));
    }
    Render::ObjectContext ctx;
    double filter = 0, direct = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        {
            Gpu::GpuLock lock;
            auto out = bloom->filterVideo(ctx, source->clone());
            glFinish();
        }
        auto t1 = Clock::now();
        {
            Gpu::GpuLock lock;
            auto in = source->clone();
            const float c[3] = {0.8f, 1.25f, 1.25f};
            s.shared(brightPass).draw(*light, *in, Filters::sharedConstants(c, sizeof(c)), nullptr);
            const float none[4] = {0, 0, 0, 0};
            canvas->clear(none);
            const Gpu::Box box{0, 0, 0, width, height, 1};
            s.direct3D->context->copySubresourceRegion(canvas->texture, 250, 250, in->texture, &box);
            padded->clear(none);
            s.direct3D->context->copySubresourceRegion(padded->texture, 250, 250, light->texture, &box);
            for (int i = 0; i < 4; ++i) {
                s.direct3D->context->copyResource(layerInputs[i]->texture, padded->texture);
                drawCentred(*canvas, blurs[i]->run(*layerInputs[i]), addOver);
            }
            glFinish();
        }
        auto t2 = Clock::now();
        filter += ms(t0, t1);
        direct += ms(t1, t2);
    }
    report(state, filter, direct, 1.15);
    state.counters["textures_per_frame"] = texturesPerFrame(*bloom, *source);
}
BENCHMARK(BM_Bloom)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_GlowCross12(benchmark::State& state)
{
    Services& s = services();
    emptyPool();
    auto glow = s.make<Effect::GlowFilter>(L"グロー");
    dynamic_cast<Effect::EffectItemSelect*>(glow->findItem(L"形状"))->value = 5;
    auto source = photo();
    // The defaults: 強さ 40 (g = 12.8), 拡散 50, 角度 25, しきい値 80, 比率 100, ぼかし 1.
    auto& common = *glow->getCommonResource();
    auto light = s.image(width, height);
    auto canvas = s.image(width + 100, height + 100);
    DirectBlur blurred(width + 100, height + 100, 1, BokashiFilter::modeGrow, true);
    Render::ObjectContext ctx;
    double filter = 0, direct = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        {
            Gpu::GpuLock lock;
            auto out = glow->filterVideo(ctx, source->clone());
            glFinish();
        }
        auto t1 = Clock::now();
        {
            Gpu::GpuLock lock;
            auto in = source->clone();
            const float c[3] = {0.8f, 12.8f, 12.8f};
            s.shared(brightPass).draw(*light, *in, Filters::sharedConstants(c, sizeof(c)), nullptr);
            const float none[4] = {0, 0, 0, 0};
            canvas->clear(none);
            auto& k = common.constants;
            for (int i = 0; i < 6; ++i) {
                const float length = 50, a = (25.0f + 30.0f * static_cast<float>(i)) * 0.017453292f;
                k.sampleNum = 50;
                k.step[0] = -std::sin(a) * length / 50;
                k.step[1] = std::cos(a) * length / 50;
                k.stepRatio = 1;
                k.offset[0] = k.offset[1] = -50;
                s.direct3D->context->updateSubresource(common.constantBuffer, &k);
                common.streak.draw(*canvas, *light, common.constantBuffer, s.blend(addOver));
            }
            ResourceBuffer& out = blurred.run(*canvas);
            const int32_t offset[2] = {-51, -51};
            s.shared(copyOffset).draw(out, *in, Filters::sharedConstants(offset, sizeof(offset)), s.blend(addUnder));
            glFinish();
        }
        auto t2 = Clock::now();
        filter += ms(t0, t1);
        direct += ms(t1, t2);
    }
    report(state, filter, direct, 1.15);
    state.counters["textures_per_frame"] = texturesPerFrame(*glow, *source);
}
BENCHMARK(BM_GlowCross12)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The border's direct passes, or its reduced ones from 41 on.
struct DirectBorder {
    explicit DirectBorder(int32_t size) : a(size)
    {
        Services& s = services();
        border = s.image(width + 2 * a, height + 2 * a);
        if (a > Effect::BorderFilter::directLimit) {
            m = a / Effect::BorderFilter::directLimit + 1;
            rows = s.image(width, (height + m - 1) / m);
            reduced = s.image((width + m - 1) / m, rows->height);
        }
    }
    void run(Effect::BorderFilter& filter, ResourceBuffer& in)
    {
        Services& s = services();
        auto& r = *filter.getCommonResource();
        auto& c = r.constants;
        c.color[0] = c.color[1] = c.color[2] = c.color[3] = 1;
        const int32_t b = 5;
        if (!rows) {
            c.offset[0] = c.offset[1] = static_cast<float>(-a);
            c.range = a;
            c.inverseRange = 1.0f / static_cast<float>(a);
            const float limit = static_cast<float>(a * b) / 100 + 1;
            c.limit = limit * limit;
            s.direct3D->context->updateSubresource(r.constantBuffer, &c);
            r.direct.draw(*border, in, r.constantBuffer, nullptr);
        } else {
            const int32_t pass[2] = {m, 0};
            s.resources->shaders.pixelShaders[Resource::ShaderList::shrinkVertical].draw(
                *rows, in, Filters::sharedConstants(pass, sizeof(pass)), nullptr);
            s.resources->shaders.pixelShaders[Resource::ShaderList::shrinkHorizontal].draw(
                *reduced, *rows, Filters::sharedConstants(pass, sizeof(pass)), nullptr);
            const int32_t range = (a + m) / m;
            const float fw = width, fh = height, fr = static_cast<float>(range);
            const auto span = static_cast<float>(2 * (m - 1) + a);
            c.ratio[0] = 1 / fw;
            c.ratio[1] = 1 / fh;
            c.step[0] = span / fw / fr;
            c.step[1] = span / fh / fr;
            c.offset[0] = -static_cast<float>(a) / fw - c.step[0] * fr;
            c.offset[1] = -static_cast<float>(a) / fh - c.step[1] * fr;
            c.range = range;
            c.inverseRange = 1 / fr;
            const float limit = static_cast<float>(range * b) / 100 + 1;
            c.limit = limit * limit;
            s.direct3D->context->updateSubresource(r.constantBuffer, &c);
            s.direct3D->setSamplerState(s.resources->samplerStates.get(0));
            r.sampled.draw(*border, *reduced, r.constantBuffer, nullptr);
        }
        const int32_t offset[2] = {-a, -a};
        s.shared(copyOffset).draw(*border, in, Filters::sharedConstants(offset, sizeof(offset)), s.blend(over));
    }
    int32_t a, m = 1;
    std::unique_ptr<ResourceBuffer> border, rows, reduced;
};

void BM_Border(benchmark::State& state)
{
    Services& s = services();
    emptyPool();
    const auto size = static_cast<int32_t>(state.range(0));
    auto border = s.make<Effect::BorderFilter>(L"縁取り");
    number(*border, L"サイズ", size);
    auto source = photo();
    DirectBorder reference(size);
    Render::ObjectContext ctx;
    double filter = 0, direct = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        {
            Gpu::GpuLock lock;
            auto out = border->filterVideo(ctx, source->clone());
            glFinish();
        }
        auto t1 = Clock::now();
        {
            Gpu::GpuLock lock;
            auto in = source->clone();
            reference.run(*border, *in);
            glFinish();
        }
        auto t2 = Clock::now();
        filter += ms(t0, t1);
        direct += ms(t1, t2);
    }
    report(state, filter, direct, 1.15);
    state.counters["textures_per_frame"] = texturesPerFrame(*border, *source);
}
BENCHMARK(BM_Border)->Arg(40)->Arg(41)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The reduced border at 41 against the direct one at 40: "ratio" below 1.
void BM_BorderReduction(benchmark::State& state)
{
    Services& s = services();
    emptyPool();
    auto direct = s.make<Effect::BorderFilter>(L"縁取り");
    auto reduced = s.make<Effect::BorderFilter>(L"縁取り");
    number(*direct, L"サイズ", 40);
    number(*reduced, L"サイズ", 41);
    auto source = photo();
    Render::ObjectContext ctx;
    double forty = 0, fortyOne = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        {
            Gpu::GpuLock lock;
            auto out = direct->filterVideo(ctx, source->clone());
            glFinish();
        }
        auto t1 = Clock::now();
        {
            Gpu::GpuLock lock;
            auto out = reduced->filterVideo(ctx, source->clone());
            glFinish();
        }
        auto t2 = Clock::now();
        forty += ms(t0, t1);
        fortyOne += ms(t1, t2);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["size40_ms"] = forty / n;
    state.counters["size41_ms"] = fortyOne / n;
    state.counters["ratio"] = fortyOne / forty;
    state.counters["target"] = 1;
}
BENCHMARK(BM_BorderReduction)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
