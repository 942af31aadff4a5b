// Script drawing and loading against the work they do, issued directly, in
// the same run: 1,000 obj.draw of a 256 x 256 image against the output's
// drawing called 1,000 times (target 1.2x); a 1,000-quad table drawpoly
// against building the same vertex list in C++ and drawing it through the
// output (target 2x); the allocations of the twelve-number drawpoly (target
// 0 per call); obj.load "image" of a cached file against the VRAM cache's
// get (target 1.2x).
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/CountingAllocator.h"
#include "core/FileName.h"
#include "core/IniFile.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectService.h"
#include "effect/ScriptEffect.h"
#include "media/Direct3DService.h"
#include "media/PixelFormat.h"
#include "media/ResourceBuffer.h"
#include "media/resource/RenderBuffer.h"
#include "media/resource/ResourceService.h"
#include "media/resource/VertexList.h"
#include "objects/Outputs.h"
#include "platform/gpu/GpuLock.h"
#include "plugin/InputService.h"
#include "plugin/ScratchBuffers.h"
#include "render/CacheService.h"
#include "render/ObjectContext.h"
#include "render/ResourceCache.h"
#include "script/LuaHost.h"
#include "script/ScriptEffects.h"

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

std::string sourceFile(const char* name)
{
    const char* root = std::getenv("TORIVA_SOURCE_DIR");
    return std::string(root ? root : TORIVA_SOURCE_DIR) + "/defaults/" + name;
}

// The object's first effect: only its place in the list matters here.
class Placeholder : public Effect::EffectBase {
public:
    Placeholder() : EffectBase(L"画像", kindInput, mediaVideo) {}
    std::shared_ptr<EffectBase> create() override { return nullptr; }
};

// A 1920 x 1080 frame, an object of a source, a standard drawing and the
// script filter, the caches with the built-in readers and a BMP file.
struct Services {
    System::IniFile mainSettings, systemConfig, styleConfig;
    std::filesystem::path root;
    std::unique_ptr<Setting::SettingService> settings;
    std::unique_ptr<Effect::EffectService> effects;
    std::unique_ptr<Media::Direct3DService> direct3D;
    std::unique_ptr<Resource::ResourceService> resources;
    Plugin::InputService* input = nullptr;
    std::unique_ptr<Cache::CacheService> caches;
    std::shared_ptr<Plugin::LuaBase> engine;
    std::unique_ptr<Render::ResourceCache> cache;
    std::unique_ptr<Media::RenderBuffer> frame;
    std::shared_ptr<Effect::VideoOutputEffect> output;
    std::shared_ptr<Edit::Object> object;
    Render::ObjectContext ctx;
    std::string imagePath;

    explicit Services(int64_t which)
    {
        setenv("LP_NUM_THREADS", "8", 0);
        if (!std::getenv("MESA_SHADER_CACHE_DIR")) {
            static std::string dir = (std::filesystem::temp_directory_path() / "toriva-bench-mesa").string();
            setenv("MESA_SHADER_CACHE_DIR", dir.c_str(), 1);
        }
        systemConfig.loadFile(System::String::utf8ToWide(sourceFile("system.conf")));
        styleConfig.loadFile(System::String::utf8ToWide(sourceFile("style.conf")));
        root = std::filesystem::temp_directory_path() / ("toriva-script-draw-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(root / "data");
        std::filesystem::create_directories(root / "install");
        std::filesystem::copy_file(sourceFile("style.conf"), root / "install/style.conf",
                                   std::filesystem::copy_options::overwrite_existing);
        Setting::SettingFolders folders;
        folders.data = System::String::utf8ToWide((root / "data").string());
        folders.install = System::String::utf8ToWide((root / "install").string());
        folders.measure = [] { return Platform::Os::SystemMetrics(); };
        settings = std::make_unique<Setting::SettingService>(folders);
        effects = std::make_unique<Effect::EffectService>();
        direct3D = std::make_unique<Media::Direct3DService>(mainSettings, systemConfig);
        resources = std::make_unique<Resource::ResourceService>(styleConfig);
        System::acquireInstance<Plugin::ScratchBuffers>();
        input = &System::acquireInstance<Plugin::InputService>(mainSettings);
        Plugin::registerBuiltinReaders(*input);
        input->updateExtTypeList();
        caches = std::make_unique<Cache::CacheService>(mainSettings, input);
        if (which == 0)
            engine = std::make_shared<Plugin::LuaScript>();
        else
            engine = std::make_shared<Plugin::LuaJitScript>();
        Effect::ScriptEffect::setConstructors(Script::scriptEffectConstructors());
        Effect::ScriptEffect::setEngineFinder([this](const std::wstring&) { return engine; });
        {
            GpuLock lock;
            cache = std::make_unique<Render::ResourceCache>(int64_t{1} << 26);
            frame = std::make_unique<Media::RenderBuffer>(direct3D->pixelFormat);
            frame->createTexture2D(1920, 1080);
            frame->createRenderTargetView();
        }
        output = std::make_shared<Effect::VideoOutputEffect>();
        object = std::make_shared<Edit::Object>(0, 0, 99);
        object->effects = {std::make_shared<Placeholder>(), output};
        ctx.setObject(object);
        ctx.targets = std::make_shared<std::vector<Render::ObjectRef>>(1, object);
        ctx.cache = cache.get();
        ctx.resetView(frame.get());

        // A 256 x 256 still of opaque grey, loaded once into the caches.
        std::string bmp = "BM";
        const uint32_t side = 256, size = 54 + side * side * 4;
        const auto put32 = [&bmp](uint32_t v) {
            for (int i = 0; i < 4; ++i) bmp += static_cast<char>((v >> (8 * i)) & 0xFF);
        };
        put32(size), put32(0), put32(54), put32(40), put32(side), put32(side);
        bmp += '\x01', bmp += '\0', bmp += ' ', bmp += '\0';
        put32(0), put32(side * side * 4), put32(2835), put32(2835), put32(0), put32(0);
        bmp.append(side * side * 4, '\x80');
        imagePath = (root / "still.bmp").string();
        FILE* f = std::fopen(imagePath.c_str(), "wb");
        std::fwrite(bmp.data(), 1, bmp.size(), f);
        std::fclose(f);
    }
    ~Services()
    {
        Effect::ScriptEffect::setEngineFinder({});
        {
            GpuLock lock;
            ctx = Render::ObjectContext{};
            object.reset();
            output.reset();
            frame.reset();
            cache.reset();
            caches.reset();
        }
        System::releaseInstance<Plugin::InputService>();
        System::releaseInstance<Plugin::ScratchBuffers>();
        resources.reset();
        direct3D.reset();
        effects.reset();
        settings.reset();
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }

    std::shared_ptr<Effect::ScriptEffect> effect(const std::string& body)
    {
        auto e = Effect::ScriptEffect::construct(Effect::scriptFilterClass.className, L"Bench");
        e->setScript({L"Bench", body}, L"/scripts", L"", nullptr, nullptr);
        object->effects.resize(2);
        object->effects.push_back(e);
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

// The two sides alternate which goes first: the rasterizer's threads share
// the machine, and neither should always follow the other.
template <class Script, class Direct>
void compare(benchmark::State& state, Script script, Direct direct, double target)
{
    double scriptMs = 0, directMs = 0;
    bool scriptFirst = true;
    const auto viaScript = [&] {
        const auto t = Clock::now();
        script();
        finish();
        scriptMs += msSince(t);
    };
    const auto viaDirect = [&] {
        const auto t = Clock::now();
        direct();
        finish();
        directMs += msSince(t);
    };
    for (auto _ : state) {
        if (scriptFirst) {
            viaScript();
            viaDirect();
        } else {
            viaDirect();
            viaScript();
        }
        scriptFirst = !scriptFirst;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["script_ms"] = scriptMs / n;
    state.counters["direct_ms"] = directMs / n;
    state.counters["ratio"] = scriptMs / directMs;
    state.counters["target"] = target;
}

void drawImage(benchmark::State& state)
{
    Services s(state.range(0));
    const auto draws = s.effect("for i = 1, 1000 do obj.draw() end\n");
    auto image = s.image(256, 256);
    compare(
        state,
        [&] {
            auto out = draws->filterVideo(s.ctx, image->clone());
            GpuLock lock;
            out.reset();
        },
        [&] {
            auto copy = image->clone();
            for (int i = 0; i < 1000; ++i) s.output->outputVideo(s.ctx, *copy);
            GpuLock lock;
            copy.reset();
        },
        1.2);
}

// 1,000 quads of 20 numbers on a 40 x 25 grid over the frame.
std::vector<float> quadNumbers()
{
    std::vector<float> numbers;
    for (int i = 0; i < 1000; ++i) {
        const float x = static_cast<float>(i % 40 * 48 - 960), y = static_cast<float>(i / 40 * 43 - 540);
        const float corners[12] = {x, y, 0, x + 40, y, 0, x + 40, y + 40, 0, x, y + 40, 0};
        const float uv[8] = {0, 0, 256, 0, 256, 256, 0, 256};
        numbers.insert(numbers.end(), corners, corners + 12);
        numbers.insert(numbers.end(), uv, uv + 8);
    }
    return numbers;
}

void drawQuadTable(benchmark::State& state)
{
    Services s(state.range(0));
    const auto draws = s.effect(
        "if not quads then quads = {} for i = 0, 999 do local x, y = i % 40 * 48 - 960, math.floor(i / 40) * 43 - 540 "
        "quads[i + 1] = {x, y, 0, x + 40, y, 0, x + 40, y + 40, 0, x, y + 40, 0, 0, 0, 256, 0, 256, 256, 0, 256} "
        "end end obj.drawpoly(quads)\n");
    auto image = s.image(256, 256);
    const std::vector<float> numbers = quadNumbers();
    // The table is built by the first run, outside the measure.
    {
        auto out = draws->filterVideo(s.ctx, image->clone());
        GpuLock lock;
        out.reset();
    }
    compare(
        state,
        [&] {
            auto out = draws->filterVideo(s.ctx, image->clone());
            GpuLock lock;
            out.reset();
        },
        [&] {
            auto list = std::make_shared<Media::VertexListQuadPosUv>();
            list->vertices.reserve(4000);
            for (size_t q = 0; q < 1000; ++q) {
                const float* e = numbers.data() + q * 20;
                for (int k = 0; k < 4; ++k)
                    list->vertices.push_back(
                        {e[k * 3], e[k * 3 + 1], e[k * 3 + 2], e[12 + k * 2] / 256, e[13 + k * 2] / 256, 1, 0});
            }
            Render::ObjectContext copy = s.ctx;
            copy.customGeometry = list;
            auto picture = image->clone();
            s.output->outputVideo(copy, *picture);
            GpuLock lock;
            picture.reset();
        },
        2.0);
}

void twelveNumberAllocations(benchmark::State& state)
{
    Services s(state.range(0));
    // A run of the same loop without the calls allocates what the run itself does.
    const auto empty = s.effect("for i = 1, 1000 do local a = i end\n");
    const auto draws = s.effect("for i = 1, 1000 do obj.drawpoly(-20,-20,0, 20,-20,0, 20,20,0, -20,20,0) end\n");
    const auto allocationsOf = [&](Effect::ScriptEffect& e) {
        auto image = s.image(64, 64);
        const uint64_t before = Bench::allocationCount();
        auto out = e.filterVideo(s.ctx, std::move(image));
        const uint64_t made = Bench::allocationCount() - before;
        finish();
        GpuLock lock;
        out.reset();
        return made;
    };
    allocationsOf(*draws);
    allocationsOf(*empty);
    int64_t difference = 0;
    for (auto _ : state) {
        difference += static_cast<int64_t>(allocationsOf(*draws));
        difference -= static_cast<int64_t>(allocationsOf(*empty));
    }
    state.counters["allocations_per_call"] =
        static_cast<double>(difference) / (1000.0 * static_cast<double>(state.iterations()));
    state.counters["target"] = 0;
}

void loadImage(benchmark::State& state)
{
    Services s(state.range(0));
    const std::wstring path = System::String::utf8ToWide(s.imagePath);
    const auto loads = s.effect("for i = 1, 100 do obj.load('image', '" + s.imagePath + "') end\n");
    // Both read the cached texture.
    {
        GpuLock lock;
        s.caches->vram.getImageResource(path).reset();
    }
    compare(
        state,
        [&] {
            auto out = loads->filterVideo(s.ctx, nullptr);
            GpuLock lock;
            out.reset();
        },
        [&] {
            for (int i = 0; i < 100; ++i) {
                auto image = s.caches->vram.getImageResource(path);
                GpuLock lock;
                image.reset();
            }
        },
        1.2);
}

}  // namespace

BENCHMARK(drawImage)->Arg(0)->Arg(1)->ArgName("luaJIT")->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(drawQuadTable)->Arg(0)->Arg(1)->ArgName("luaJIT")->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(twelveNumberAllocations)->Arg(0)->Arg(1)->ArgName("luaJIT")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(loadImage)->Arg(0)->Arg(1)->ArgName("luaJIT")->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK_MAIN();
