// "クロマキー" with "境界補正" 8 (the eroding pass reads 289 map texels a
// pixel) and "マスク" with "ぼかし" 20 on a 1920 x 1080 picture, each against
// the same passes issued directly through Media::PixelShader on images made
// beforehand, interleaved in one run; "ratio" is filter over direct passes.
// Also the allocations of Filters::getColorF through the extended colours.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "bench/CountingAllocator.h"
#include "edit/Object.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemMaskSelect.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectService.h"
#include "effect/MovementDirectory.h"
#include "effect/Movements.h"
#include "filters/BokashiFilter.h"
#include "filters/BuiltinFilters.h"
#include "filters/ClipFilters.h"
#include "filters/ColorFilters.h"
#include "filters/KeyFilters.h"
#include "media/ImageBuffer.h"
#include "media/PixelFormat.h"
#include "media/ResourceBuffer.h"
#include "media/resource/ResourceConvert.h"
#include "media/resource/ResourceService.h"
#include "platform/gpu/GpuLock.h"
#include "render/CacheService.h"
#include "render/ObjectContext.h"

namespace {

namespace Gpu = Platform::Gpu;
namespace Format = Media::PixelFormat;
using Clock = std::chrono::steady_clock;
using Media::ResourceBuffer;

constexpr uint32_t width = 1920, height = 1080;

using Bench::ms;

struct Services : Bench::GpuServices {
    std::unique_ptr<Effect::EffectService> effects;
    std::unique_ptr<Cache::CacheService> caches;
    Services() : GpuServices({.pixelFormat = Format::R16G16B16A16_FLOAT, .settingsName = "toriva-key-mask-bench"})
    {
        Effect::setBuiltinConstructors(Filters::builtinConstructors());
        effects = std::make_unique<Effect::EffectService>();
        Filters::installHooks();
        // The figure masks come through the caches.
        caches = std::make_unique<Cache::CacheService>(mainSettings, nullptr);
    }
    template <class T>
    std::shared_ptr<T> make(const wchar_t* name)
    {
        return std::dynamic_pointer_cast<T>(effects->createEffect(name));
    }
};

Services& services()
{
    static Services s;
    return s;
}

std::unique_ptr<ResourceBuffer> photo()
{
    // A green screen with a figure of other colours in the middle.
    const auto image = Bench::rgba8(width, height, [](uint32_t x, uint32_t y, uint8_t* p) {
        const bool figure = (x - 960) * (x - 960) + (y - 540) * (y - 540) < 300 * 300;
        p[0] = static_cast<uint8_t>(figure ? x % 256 : 20);
        p[1] = static_cast<uint8_t>(figure ? y % 256 : 200 + (x + y) % 30);
        p[2] = static_cast<uint8_t>(figure ? 128 : 30);
        p[3] = 255;
    });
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

void BM_ChromaKeyEroded(benchmark::State& state)
{
    Services& s = services();
    auto chroma = s.make<Effect::ChromaKeyFilter>(L"クロマキー");
    number(*chroma, L"境界補正", 8);
    auto& key = *dynamic_cast<Effect::EffectItemColor*>(chroma->findItem(L"基準色"));
    key.red = 20;
    key.green = 210;
    key.blue = 30;
    key.unset = false;
    auto source = photo();
    Render::ObjectContext ctx;
    // The direct passes: the same two shaders into images made once.
    auto& common = *chroma->getCommonResource();
    std::unique_ptr<ResourceBuffer> map;
    {
        Gpu::GpuLock lock;
        chroma->makeDifferenceMap(map, *source, key.getColorF(), 16, 96, 8, false, false);
    }
    auto keyed = ResourceBuffer::create(width, height, s.direct3D->pixelFormat);
    double filter = 0, direct = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        {
            Gpu::GpuLock lock;
            auto out = chroma->filterVideo(ctx, source->clone());
            glFinish();
        }
        auto t1 = Clock::now();
        {
            Gpu::GpuLock lock;
            auto in = source->clone();
            common.differenceMap.draw(*map, *in, common.constantBuffer, nullptr);
            common.keyEroded.draw(*keyed, *in, *map, nullptr);
            glFinish();
        }
        auto t2 = Clock::now();
        filter += ms(t0, t1);
        direct += ms(t1, t2);
    }
    report(state, filter, direct, 1.15);
}
BENCHMARK(BM_ChromaKeyEroded)->Unit(benchmark::kMillisecond)->UseRealTime();

// The mask: a circle of 300 pixels, blurred by 20, over the picture. The
// direct side draws the figure once beforehand; the filter draws it every
// frame, as it must (the item may change between frames).
void BM_MaskBlurred(benchmark::State& state)
{
    Services& s = services();
    auto mask = s.make<Effect::MaskFilter>(L"マスク");
    number(*mask, L"サイズ", 300);
    number(*mask, L"ぼかし", 20);
    auto source = photo();
    Render::ObjectContext ctx;
    auto& blur = *s.effects->getDefaultEffect<Effect::BokashiFilter>();
    auto& blurCommon = *blur.getCommonResource();
    auto& maskCommon = *mask->getCommonResource();
    auto& resources = *s.resources;
    std::unique_ptr<ResourceBuffer> figure;
    dynamic_cast<Effect::EffectItemMaskSelect*>(mask->findItem(L"マスクの種類"))->getMaskImage(ctx, 300, 300, figure);
    // Vertical, horizontal, vertical, horizontal: 10 each, growing by 20.
    struct Pass {
        uint32_t w, h;
        bool vertical;
    } passes[4] = {{300, 320, true}, {320, 320, false}, {320, 340, true}, {340, 340, false}};
    std::unique_ptr<ResourceBuffer> targets[4];
    for (int i = 0; i < 4; ++i) targets[i] = ResourceBuffer::create(passes[i].w, passes[i].h, s.direct3D->pixelFormat);
    double filter = 0, direct = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        {
            Gpu::GpuLock lock;
            auto out = mask->filterVideo(ctx, source->clone());
            glFinish();
        }
        auto t1 = Clock::now();
        {
            Gpu::GpuLock lock;
            auto in = source->clone();
            ResourceBuffer* from = figure.get();
            for (int i = 0; i < 4; ++i) {
                blurCommon.constants = {static_cast<int32_t>(passes[i].w), static_cast<int32_t>(passes[i].h), 10,
                                        1.0f / 21.0f};
                s.direct3D->context->updateSubresource(blurCommon.constantBuffer, &blurCommon.constants);
                blurCommon.pixelShaders[passes[i].vertical ? 1 : 0].draw(*targets[i], *from, blurCommon.constantBuffer,
                                                                         nullptr);
                from = targets[i].get();
            }
            maskCommon.constants = {{-960, -540}, {1 / 340.0f, 1 / 340.0f}, 0, 1, {0, 0}};
            s.direct3D->context->updateSubresource(maskCommon.constantBuffer, &maskCommon.constants);
            s.direct3D->setSamplerState(resources.samplerStates.get(0));
            maskCommon.mask.draw(*in, *from, maskCommon.constantBuffer, resources.blendStates.get(8));
            glFinish();
        }
        auto t2 = Clock::now();
        filter += ms(t0, t1);
        direct += ms(t1, t2);
    }
    report(state, filter, direct, 1.15);
}
BENCHMARK(BM_MaskBlurred)->Unit(benchmark::kMillisecond)->UseRealTime();

// The colour of a text's first item through two extended colours: no
// allocation per call.
void BM_ExtendedItemColour(benchmark::State& state)
{
    Services& s = services();
    auto text = s.effects->createEffect(L"テキスト");
    auto object = std::make_shared<Edit::Object>(0, 0, 100);
    object->effects = {text, s.effects->createEffect(L"標準描画"), s.effects->createEffect(L"拡張色設定"),
                       s.effects->createEffect(L"拡張色設定")};
    Render::ObjectContext ctx;
    ctx.object = object;
    ctx.extendedColour = true;
    const auto& item =
        *dynamic_cast<Effect::EffectItemColor*>(dynamic_cast<Effect::BuiltinEffect&>(*text).findItem(L"影・縁色"));
    float sum = 0;
    const uint64_t before = Bench::allocationCount();
    for (auto _ : state) {
        const auto c = Filters::getColorF(item, ctx);
        sum += c[0];
        benchmark::DoNotOptimize(sum);
    }
    state.counters["allocations_per_call"] =
        static_cast<double>(Bench::allocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ExtendedItemColour);

}  // namespace

BENCHMARK_MAIN();
