// The layer controls against the same work issued directly, each pair in
// one run: a "クロスフェード" frame of two layers through the workers against
// both frames rendered through the workers and one blend pass (target 1.3);
// a part filter with "ぼかし" through the workers against the frame rendered
// without it, the frame copy, that blur, the mask and one masked pass
// (target 1.2); 10000 particles through the particle output against a plain
// loop of the same arithmetic into a vertex list and one draw (target 1.3);
// a frame-sized picture file blurred by "ぼかし" under an opaque photo file
// that covers the frame against the photo alone (target 1.1).
#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <unistd.h>
#include "core/EventService.h"
#include "core/FileName.h"
#include "core/IniFile.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemMaskSelect.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effect/EffectService.h"
#include "filters/BokashiFilter.h"
#include "filters/BuiltinFilters.h"
#include "filters/FilterCommon.h"
#include "filters/NoiseMixer.h"
#include "media/ConstantBuffer.h"
#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/ResourceBuffer.h"
#include "media/resource/FrameDraw.h"
#include "media/resource/RenderBuffer.h"
#include "media/resource/ResourceService.h"
#include "media/resource/VertexList.h"
#include "objects/ObjectConstructors.h"
#include "objects/Outputs.h"
#include "objects/PartFilter.h"
#include "objects/ParticleOutput.h"
#include "objects/SceneChange.h"
#include "platform/gpu/GpuLock.h"
#include "plugin/InputPlugin.h"
#include "plugin/InputService.h"
#include "plugin/ScratchBuffers.h"
#include "render/CacheService.h"
#include "render/ObjectContext.h"
#include "render/RenderService.h"
#include "shaders/LayerControlShaders.h"
#include "tests/render/TestEffects.h"

namespace {

using namespace std::string_literals;
namespace Gpu = Platform::Gpu;
using Clock = std::chrono::steady_clock;
using Platform::Math::Matrix4;

constexpr uint32_t W = 1280, H = 720;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

using Bench::defaultsFile;

// Opaque frame-sized stills under any name ending in ".still".
class StillFile : public Plugin::InputFile {
public:
    StillFile()
    {
        flags = HasVideo;
        width = W;
        height = H;
        pixelFormat = 87;
        frameCount = 1;
    }
    std::shared_ptr<Media::ImageBuffer> readVideo(int32_t) override
    {
        auto image = Media::ImageBuffer::create(87, width, height);
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* row = image->row(y);
            for (int32_t x = 0; x < width; ++x) {
                row[x * 4] = static_cast<uint8_t>(x);
                row[x * 4 + 1] = static_cast<uint8_t>(y);
                row[x * 4 + 2] = static_cast<uint8_t>(x ^ y);
                row[x * 4 + 3] = 255;
            }
        }
        return image;
    }
};

class StillReader : public Plugin::InputPlugin {
public:
    StillReader() : InputPlugin(L"StillReader", L"Still (*.still)\0*.still\0"s, L"", ReadsVideo) {}
    std::shared_ptr<Plugin::InputFile> open(const std::wstring&, int32_t) override
    {
        return std::make_shared<StillFile>();
    }
};

void setNumber(Effect::EffectBase& effect, const wchar_t* name, double value)
{
    dynamic_cast<Effect::EffectItemNumber&>(*dynamic_cast<Effect::BuiltinEffect&>(effect).findItem(name))
        .setValue(value, 0);
}

struct Environment {
    System::IniFile mainSettings, systemConfig, styleConfig;
    Event::EventService events;
    std::unique_ptr<Undo::UndoService> undo;
    std::unique_ptr<Setting::SettingService> settings;
    std::unique_ptr<Media::Direct2DService> direct2D;
    std::unique_ptr<Effect::EffectService> effects;
    std::unique_ptr<Edit::EditService> edit;
    std::unique_ptr<Media::Direct3DService> direct3D;
    std::unique_ptr<Resource::ResourceService> resources;
    std::unique_ptr<Render::RenderService> render;
    std::unique_ptr<Cache::CacheService> caches;
    std::vector<std::shared_ptr<Effect::EffectBase>> kept;
    std::vector<uint16_t> readBack = std::vector<uint16_t>(size_t{W} * H * 4);
    std::unique_ptr<Bench::SettingsFolder> folder;

    Environment()
    {
        Bench::prepareDriver(false);
        systemConfig.loadFile(defaultsFile("system.conf"));
        styleConfig.loadFile(defaultsFile("style.conf"));
        folder = std::make_unique<Bench::SettingsFolder>("toriva-layer-control-bench");
        settings = std::make_unique<Setting::SettingService>(folder->folders());
        Edit::Scene::useSettings(settings.get());
        direct2D = std::make_unique<Media::Direct2DService>();
        undo = std::make_unique<Undo::UndoService>();
        edit = std::make_unique<Edit::EditService>(&events, undo.get());
        undo->setEditService(edit.get());
        direct3D = std::make_unique<Media::Direct3DService>(mainSettings, systemConfig);
        resources = std::make_unique<Resource::ResourceService>(styleConfig);
        Effect::BuiltinConstructorTable table = Objects::constructors();
        table.merge(Filters::builtinConstructors());
        Effect::setBuiltinConstructors(std::move(table));
        effects = std::make_unique<Effect::EffectService>();
        Filters::installHooks();
        render = std::make_unique<Render::RenderService>(*direct3D, *edit, mainSettings, systemConfig, styleConfig);
        System::acquireInstance<Plugin::ScratchBuffers>();
        Plugin::InputService& input = System::acquireInstance<Plugin::InputService>(mainSettings);
        input.registerReader<StillReader>("class Bench::StillReader");
        input.updateExtTypeList();
        caches = std::make_unique<Cache::CacheService>(mainSettings, &input);
        scene().width = W;
        scene().height = H;
        scene().videoRate = 30;
        scene().videoScale = 1;
    }
    ~Environment()
    {
        caches.reset();
        System::releaseInstance<Plugin::InputService>();
        System::releaseInstance<Plugin::ScratchBuffers>();
        render.reset();
        {
            Gpu::GpuLock lock;
            for (const auto& entry : scene().layers)
                for (const auto& o : entry->objects) o->effects.clear();
            kept.clear();
            Filters::withdrawHooks();
            effects.reset();
        }
        Effect::setBuiltinConstructors({});
        resources.reset();
        direct3D.reset();
        edit.reset();
        Edit::Scene::useSettings(nullptr);
        settings.reset();
        folder.reset();
    }
    Edit::Scene& scene() { return *edit->getCurrentScene(); }
    std::shared_ptr<Edit::Object> place(int32_t layer, int32_t start, int32_t end,
                                        std::vector<std::shared_ptr<Effect::EffectBase>> stack)
    {
        auto& object = scene().createObject(layer, start, end);
        object->effects = std::move(stack);
        for (auto& e : object->effects) kept.push_back(e);
        scene().updateLayers();
        return object;
    }
    // A full-frame picture of one colour through "標準描画".
    void picture(int32_t layer, int32_t start, int32_t end, const float (&colour)[4])
    {
        place(layer, start, end,
              {std::make_shared<RenderTest::ImageSource>("", nullptr, W, H, colour),
               std::make_shared<Effect::VideoOutputEffect>()});
    }
    // One frame through the workers, read back in the callback; with a
    // hook, the hook's work runs on the frame before it is read.
    double workerFrame(int32_t frame, const std::function<void(Media::RenderBuffer&)>& hook = {})
    {
        Sync::Event done;
        const auto start = Clock::now();
        render->video.requestRenderingFrame(
            Render::RenderTaskType::Other, frame, [&](int32_t, Media::RenderBuffer& target, Anchor::AnchorList&) {
                if (target.texture) {
                    Gpu::GpuLock lock;
                    if (hook) hook(target);
                    Media::CpuAccessBuffer::readBack(target.texture, readBack.data(), W * 8);
                }
                done.set();
            });
        done.wait();
        return msSince(start);
    }
};

Environment& environment()
{
    static Environment e;
    return e;
}

const float red[4] = {0.8f, 0.2f, 0.1f, 1}, blue[4] = {0.1f, 0.3f, 0.9f, 1};

// Frames 0-99: the before picture (layer 0, to frame 9), the after picture
// (layer 1, from 10) and a crossfade over frames 10-19 on layer 2. Frames
// 100-199: the same two pictures alone.
void BM_CrossFadeFrame(benchmark::State& state)
{
    Environment& env = environment();
    env.picture(0, 0, 9, red);
    env.picture(1, 10, 99, blue);
    env.place(2, 10, 19, {std::make_shared<Effect::SceneChangeEffect>()});
    env.picture(0, 100, 109, red);
    env.picture(1, 110, 199, blue);

    // The reference keeps the before frame and blends it as the transition does.
    std::unique_ptr<Media::ResourceBuffer> before;
    const auto reference = [&] {
        double ms = env.workerFrame(109, [&](Media::RenderBuffer& target) { before = target.toResourceBuffer(true); });
        ms += env.workerFrame(115, [&](Media::RenderBuffer& target) {
            const float factor[4] = {0.6f, 0.6f, 0.6f, 0.6f};
            Media::FrameDraw::draw(env.resources->shaders.pixelShaders[Resource::ShaderList::copy], target, *before,
                                   env.resources->blendStates.get(21), factor);
        });
        return ms;
    };
    env.workerFrame(15);
    reference();
    double ours = 0, direct = 0;
    for (auto _ : state) {
        ours += env.workerFrame(15);
        direct += reference();
    }
    state.counters["crossfade_ms"] = ours / state.iterations();
    state.counters["reference_ms"] = direct / state.iterations();
    state.counters["ratio"] = ours / direct;
    state.counters["target"] = 1.3;
    {
        Gpu::GpuLock lock;
        before.reset();
    }
}
BENCHMARK(BM_CrossFadeFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// Frames 200-299: a picture and a part filter with a circle of 400 pixels
// and "ぼかし" (範囲 10, growing the canvas); frames 300-399 the picture alone.
void BM_PartFilterWithBlur(benchmark::State& state)
{
    Environment& env = environment();
    env.picture(0, 200, 299, red);
    auto part = std::make_shared<Effect::PartFilterEffect>();
    setNumber(*part, L"サイズ", 400);
    auto blur = env.effects->createEffect(L"ぼかし");
    setNumber(*blur, L"範囲", 10);
    env.place(1, 200, 299, {part, blur});
    env.picture(0, 300, 399, red);

    Media::PixelShader masked;
    std::shared_ptr<Gpu::Buffer> constants;
    {
        Gpu::GpuLock lock;
        masked.loadFromMemory(Shaders::Embedded::PartFilterMask.data, Shaders::Embedded::PartFilterMask.size);
        Filters::createConstantBuffer(constants, sizeof(Effect::PartFilterEffect::Constants));
    }
    auto& bokashi = *env.effects->getDefaultEffect<Effect::BokashiFilter>();
    const auto reference = [&] {
        return env.workerFrame(350, [&](Media::RenderBuffer& target) {
            auto copy = target.toResourceBuffer(true);
            copy = bokashi.blur(std::move(copy), 10, 0.0f, Effect::BokashiFilter::modeGrow);
            static constexpr float white[4] = {1, 1, 1, 1};
            auto mask = env.resources->figureList.createImage(1, {static_cast<int32_t>(W), static_cast<int32_t>(H)},
                                                              400, 400, white, 65536.0f, false);
            Effect::PartFilterEffect::Constants c{{10, 10}, {-640, -360}, {1.0f / 400, 1.0f / 400}, 0, 1};
            target.Direct3D.context->updateSubresource(constants, &c);
            target.Direct3D.setSamplerState(env.resources->samplerStates.get(0));
            if (!copy->shaderResourceView) copy->createShaderResourceView();
            if (!mask->shaderResourceView) mask->createShaderResourceView();
            Media::FrameDraw::draw(masked, target, copy->shaderResourceView, mask->shaderResourceView, &constants,
                                   env.resources->blendStates.get(6));
        });
    };
    env.workerFrame(250);
    reference();
    double ours = 0, direct = 0;
    for (auto _ : state) {
        ours += env.workerFrame(250);
        direct += reference();
    }
    state.counters["part_filter_ms"] = ours / state.iterations();
    state.counters["reference_ms"] = direct / state.iterations();
    state.counters["ratio"] = ours / direct;
    state.counters["target"] = 1.2;
    Gpu::GpuLock lock;
    constants.reset();
}
BENCHMARK(BM_PartFilterWithBlur)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// 10000 particles (500 a second, 21 seconds in) with the default items and a
// spread of 360 degrees, drawn into a 1280 x 720 frame.
void BM_TenThousandParticles(benchmark::State& state)
{
    Environment& env = environment();
    auto particles = std::make_shared<Effect::ParticleOutputEffect>();
    setNumber(*particles, L"出力頻度", 500);
    setNumber(*particles, L"拡散角度", 360);
    setNumber(*particles, L"出力速度", 20);
    auto object =
        env.place(5, 1000, 2000, {std::make_shared<RenderTest::ImageSource>("", nullptr, 4, 4, red), particles});
    Media::RenderBuffer frame(env.direct3D->pixelFormat);
    std::unique_ptr<Media::ResourceBuffer> image;
    {
        Gpu::GpuLock lock;
        frame.createTexture2D(W, H);
        image = Media::ResourceBuffer::create(4, 4, env.direct3D->pixelFormat);
        image->clear(red);
    }
    const int32_t at = 1000 + 21 * 30;
    const auto prepare = [&](Render::ObjectContext& ctx) {
        ctx.scene = &env.scene();
        ctx.layer = object->layer;
        ctx.frame = at;
        ctx.time = at;
        ctx.resetView(&frame);
        ctx.setObject(object);
    };
    size_t drawn = 0;
    const auto ours = [&] {
        Render::ObjectContext ctx;
        prepare(ctx);
        const auto start = Clock::now();
        Gpu::GpuLock lock;
        particles->outputVideo(ctx, *image);
        env.direct3D->context->flush();
        Media::CpuAccessBuffer::readBack(frame.texture, env.readBack.data(), W * 8);
        drawn = ctx.customGeometry->isEmpty()
                    ? 0
                    : dynamic_cast<Media::VertexListQuadPosUv&>(*ctx.customGeometry).vertices.size() / 4;
        return msSince(start);
    };
    // The same particles by a plain loop: the generator, the angles, the
    // matrix of each, its four corners, then one draw of the list.
    Effect::OutputShaderEffect drawer;
    auto list = std::make_shared<Media::VertexListQuadPosUv>();
    const auto plain = [&] {
        Render::ObjectContext ctx;
        prepare(ctx);
        const auto start = Clock::now();
        list->vertices.clear();
        const double f = 500, p = 1 / f, t = (at - 1000) / 30.0, n = t * f;
        const auto k = static_cast<int64_t>(std::floor(n));
        const double e = (n - std::floor(n)) * p;
        const float hw = 2;
        for (int64_t j = 0; j < 10000 && k - j >= 0; ++j) {
            const int64_t i = k - j;
            const double a = j * p + e;
            const uint64_t u = Filters::NoiseMixer::seed(static_cast<int64_t>(5 * 65536) ^ 1000, i);
            const uint64_t u1 = Filters::NoiseMixer::next(u);
            const double phi = (360 * (Filters::NoiseMixer::unit(u1) - 0.5)) * 0.017453292519943295;
            const double d = 20 * a;
            const Matrix4 m =
                Matrix4::scaling(1, 1, 1) * Matrix4::rotationZ(0) *
                Matrix4::translation(static_cast<float>(-std::sin(phi) * d), static_cast<float>(std::cos(phi) * d), 0);
            const float corners[4][4] = {{-hw, -hw, 0, 0}, {hw, -hw, 1, 0}, {hw, hw, 1, 1}, {-hw, hw, 0, 1}};
            for (const auto& c : corners) {
                const auto q = Platform::Math::project(c[0], c[1], 0, m);
                list->vertices.push_back({q.x, q.y, q.z, c[2], c[3], 1, 0});
            }
        }
        ctx.customGeometry = list;
        Gpu::GpuLock lock;
        drawer.drawObject(ctx, frame, *image);
        env.direct3D->context->flush();
        Media::CpuAccessBuffer::readBack(frame.texture, env.readBack.data(), W * 8);
        return msSince(start);
    };
    ours();
    plain();
    double a = 0, b = 0;
    for (auto _ : state) {
        a += ours();
        b += plain();
    }
    state.counters["particles"] = static_cast<double>(drawn);
    state.counters["particle_output_ms"] = a / state.iterations();
    state.counters["plain_loop_ms"] = b / state.iterations();
    state.counters["ratio"] = a / b;
    state.counters["target"] = 1.3;
    Gpu::GpuLock lock;
    image.reset();
    frame.release();
}
BENCHMARK(BM_TenThousandParticles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// Frames 3000-3099: a still blurred by "ぼかし" (範囲 20) under an opaque
// still, both frame-sized through "標準描画"; frames 3100-3199 the upper
// still alone. The layer under it costs nothing once the photo is cached.
void BM_BlurUnderAnOpaquePhoto(benchmark::State& state)
{
    Environment& env = environment();
    const auto still = [&](int32_t layer, int32_t start, const wchar_t* name, bool blurred) {
        auto source = env.effects->createEffect(L"画像ファイル");
        dynamic_cast<Effect::EffectItemFile&>(*dynamic_cast<Effect::BuiltinEffect&>(*source).findItem(L"ファイル"))
            .path = name;
        std::vector<std::shared_ptr<Effect::EffectBase>> stack{source, env.effects->createEffect(L"標準描画")};
        if (blurred) {
            stack.push_back(env.effects->createEffect(L"ぼかし"));
            setNumber(*stack.back(), L"範囲", 20);
        }
        env.place(layer, start, start + 99, std::move(stack));
    };
    still(0, 3000, L"under.still", true);
    still(1, 3000, L"photo.still", false);
    still(1, 3100, L"photo.still", false);
    env.workerFrame(3050);
    env.workerFrame(3150);
    double covered = 0, alone = 0;
    for (auto _ : state) {
        covered += env.workerFrame(3050);
        alone += env.workerFrame(3150);
    }
    state.counters["covered_ms"] = covered / state.iterations();
    state.counters["photo_alone_ms"] = alone / state.iterations();
    state.counters["ratio"] = covered / alone;
    state.counters["target"] = 1.1;
}
BENCHMARK(BM_BlurUnderAnOpaquePhoto)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
