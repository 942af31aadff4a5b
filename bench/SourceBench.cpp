// The time-based sources against the bare work they wrap, each pair timed
// alternately in one run: a cached 1080p movie frame through "動画ファイル"
// against the cache's get and the upload (target 1.1x); a frame of sound
// through "音声ファイル" and "音声再生" against readAudio and a plain gain
// loop (target 1.2x); an 800x400 waveform of "音声波形表示" against its
// value upload and shader pass (target 1.2x). GPU work is waited for on
// both sides.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/EventService.h"
#include "core/IniFile.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectService.h"
#include "filters/FilterCommon.h"
#include "media/AudioBuffer.h"
#include "media/ConstantBuffer.h"
#include "media/Direct3DService.h"
#include "media/PixelFormat.h"
#include "media/ResourceBuffer.h"
#include "media/Shader.h"
#include "media/resource/ResourceConvert.h"
#include "media/resource/ResourceService.h"
#include "objects/MovieSources.h"
#include "objects/Outputs.h"
#include "objects/WaveImageInput.h"
#include "platform/gpu/GpuLock.h"
#include "plugin/InputService.h"
#include "plugin/ScratchBuffers.h"
#include "render/CacheService.h"
#include "render/ObjectContext.h"
#include "shaders/SourceShaders.h"

using namespace std::string_literals;

namespace {

namespace Gpu = Platform::Gpu;
using Clock = std::chrono::steady_clock;

double ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

void finish()
{
    Gpu::GpuLock lock;
    glFinish();
}

// 10 s of 1080p30 BGRA frames and 48 kHz stereo sound.
class BenchFile : public Plugin::InputFile {
public:
    BenchFile()
    {
        flags = HasVideo | HasAudio;
        width = 1920;
        height = 1080;
        pixelFormat = 87;
        rate = 30;
        scale = 1;
        frameCount = 300;
        samplingRate = 48000;
        audioSampleCount = 480000;
        sampleFormat = 1;
        bitsPerSample = 16;
        channels = 2;
    }
    std::shared_ptr<Media::ImageBuffer> readVideo(int32_t frame) override
    {
        auto image = Media::ImageBuffer::create(87, width, height);
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* row = image->row(y);
            for (int32_t x = 0; x < width; ++x) {
                row[x * 4] = static_cast<uint8_t>(x + frame);
                row[x * 4 + 1] = static_cast<uint8_t>(y);
                row[x * 4 + 2] = static_cast<uint8_t>(x ^ y);
                row[x * 4 + 3] = 255;
            }
        }
        return image;
    }
    std::shared_ptr<Media::AudioBlockBuffer> readAudio(int32_t block) override
    {
        auto out = std::make_shared<Media::AudioBlockBuffer>();
        out->allocate(samplingRate, 2);
        for (int i = 0; i < samplingRate; ++i) {
            const float v = static_cast<float>((block * samplingRate + i) % 997) / 997.0f - 0.5f;
            out->getChannel(0)[i] = v;
            out->getChannel(1)[i] = -v;
        }
        return out;
    }
};

class BenchReader : public Plugin::InputPlugin {
public:
    BenchReader() : InputPlugin(L"BenchReader", L"Bench (*.bench)\0*.bench\0"s, L"", ReadsVideo | ReadsAudio) {}
    std::shared_ptr<Plugin::InputFile> open(const std::wstring&, int32_t) override
    {
        return std::make_shared<BenchFile>();
    }
};

using Bench::defaultsFile;

struct Environment {
    System::IniFile mainSettings, systemConfig, styleConfig;
    Event::EventService events;
    std::unique_ptr<Setting::SettingService> settings;
    std::unique_ptr<Effect::EffectService> effects;
    std::unique_ptr<Undo::UndoService> undo;
    std::unique_ptr<Edit::EditService> edit;
    std::unique_ptr<Media::Direct3DService> direct3D;
    std::unique_ptr<Resource::ResourceService> resources;
    Plugin::InputService* input = nullptr;
    std::unique_ptr<Cache::CacheService> caches;
    std::shared_ptr<Edit::Object> object = std::make_shared<Edit::Object>(0, 0, 299);

    Environment()
    {
        Bench::prepareDriver(false);
        systemConfig.loadFile(defaultsFile("system.conf"));
        styleConfig.loadFile(defaultsFile("style.conf"));
        std::optional<Bench::SettingsFolder> folder(std::in_place, "toriva-source-bench");
        settings = std::make_unique<Setting::SettingService>(folder->folders());
        Edit::Scene::useSettings(settings.get());
        effects = std::make_unique<Effect::EffectService>();
        undo = std::make_unique<Undo::UndoService>();
        edit = std::make_unique<Edit::EditService>(&events, undo.get());
        direct3D = std::make_unique<Media::Direct3DService>(mainSettings, systemConfig);
        resources = std::make_unique<Resource::ResourceService>(styleConfig);
        System::acquireInstance<Plugin::ScratchBuffers>();
        input = &System::acquireInstance<Plugin::InputService>(mainSettings);
        input->registerReader<BenchReader>("class Bench::BenchReader");
        input->updateExtTypeList();
        caches = std::make_unique<Cache::CacheService>(mainSettings, input);
        folder.reset();
        Edit::Scene& s = scene();
        s.width = 1920;
        s.height = 1080;
        s.audioRate = 48000;
    }
    Edit::Scene& scene() { return *edit->getCurrentScene(); }
    template <class Context>
    void at(Context& ctx, int32_t frame)
    {
        ctx.scene = &scene();
        ctx.frame = frame;
        ctx.time = frame;
        ctx.setObject(object);
    }
};

Environment& environment()
{
    static Environment e;
    return e;
}

void report(benchmark::State& state, double source, double reference, double target)
{
    const double n = static_cast<double>(state.iterations());
    state.counters["source_ms"] = source / n;
    state.counters["reference_ms"] = reference / n;
    state.counters["ratio"] = source / reference;
    state.counters["target"] = target;
}

// ---------------------------------------------------------------------------

void BM_MovieFrameCacheHit(benchmark::State& state)
{
    Environment& env = environment();
    auto movie = std::make_shared<Effect::MovieLoadEffect>();
    dynamic_cast<Effect::EffectItemFile&>(*movie->findItem(L"ファイル")).path = L"movie.bench";
    Render::ObjectContext ctx;
    env.at(ctx, 45);
    const double time = 1.5;
    {
        Gpu::GpuLock lock;
        movie->inputVideo(ctx).reset();  // decoded once, into the cache
        Media::ResourceConvert::createFromImage(env.caches->image.getVideoFrame(L"movie.bench", 0, time), {}).reset();
    }
    finish();
    double source = 0, reference = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            Gpu::GpuLock lock;
            auto image = movie->inputVideo(ctx);
            benchmark::DoNotOptimize(image.get());
            glFinish();
        }
        const auto t1 = Clock::now();
        {
            Gpu::GpuLock lock;
            auto frame = env.caches->image.getVideoFrame(L"movie.bench", 0, time);
            auto image = Media::ResourceConvert::createFromImage(frame, {});
            benchmark::DoNotOptimize(image.get());
            glFinish();
        }
        const auto t2 = Clock::now();
        source += ms(t0, t1);
        reference += ms(t1, t2);
    }
    report(state, source, reference, 1.1);
}

void BM_AudioFileFrame(benchmark::State& state)
{
    Environment& env = environment();
    auto audio = std::make_shared<Effect::AudioLoadEffect>();
    dynamic_cast<Effect::EffectItemFile&>(*audio->findItem(L"ファイル")).path = L"sound.bench";
    auto output = std::make_shared<Effect::AudioOutputEffect>();
    Media::AudioBuffer mix, plain;
    mix.allocate(1600, 2);
    plain.allocate(1600, 2);
    constexpr int frames = 60;
    // Every block of the two seconds read is cached first.
    for (int f = 0; f < frames; ++f) {
        Render::AudioObjectContext ctx;
        env.at(ctx, f);
        ctx.setRange();
        audio->inputAudio(ctx).reset();
    }
    double source = 0, reference = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int f = 0; f < frames; ++f) {
            Render::AudioObjectContext ctx;
            env.at(ctx, f);
            ctx.setRange();
            ctx.output = &mix;
            auto block = audio->inputAudio(ctx);
            if (!block) {
                state.SkipWithError("no sound from the source");
                return;
            }
            output->outputAudio(ctx, *block);
        }
        const auto t1 = Clock::now();
        for (int f = 0; f < frames; ++f) {
            const Render::SampleRange r = Render::ObjectContextBase::frameSampleRange(env.scene(), f, 0);
            auto block = env.caches->audio.readAudio(L"sound.bench", 0, {r.offsetInObject, 48000},
                                                     static_cast<uint32_t>(r.sampleCount), 0.0, 1.0);
            for (int c = 0; c < 2; ++c) {
                float* o = plain.getChannel(c);
                const float* s = block->getChannel(c);
                for (int i = 0; i < block->samples && i < plain.samples; ++i) o[i] += 1.0f * s[i];
            }
        }
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(mix.getChannel(0));
        benchmark::DoNotOptimize(plain.getChannel(0));
        source += ms(t0, t1);
        reference += ms(t1, t2);
    }
    report(state, source, reference, 1.2);
}

void BM_Waveform800x400(benchmark::State& state)
{
    Environment& env = environment();
    auto wave = std::make_shared<Effect::WaveImageInputEffect>();
    Render::ObjectContext ctx;
    env.at(ctx, 45);
    Media::AudioBlockBuffer block;
    block.allocate(1600, 2);
    for (int i = 0; i < 1600; ++i) block.getChannel(0)[i] = block.getChannel(1)[i] = (i % 200) / 400.0f - 0.25f;

    Media::PixelShader shader;
    std::shared_ptr<Gpu::Buffer> constants;
    Effect::WaveImageInputEffect::Constants c{{1, 1, 1, 1}, {800, 400}, {800, 400}, {0.5f, 0.5f}, 0.25f, 0};
    Media::RawAudioBuffer mono;
    mono.format = 3;
    mono.bitsPerSample = 32;
    mono.channels = 1;
    mono.blockAlign = 4;
    {
        Gpu::GpuLock lock;
        shader.loadFromMemory(Shaders::Embedded::WaveImageWaveform.data, Shaders::Embedded::WaveImageWaveform.size);
        Filters::createConstantBuffer(constants, sizeof(c));
        wave->drawBlock(ctx, block).reset();
    }
    finish();
    double source = 0, reference = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            Gpu::GpuLock lock;
            auto image = wave->drawBlock(ctx, block);
            benchmark::DoNotOptimize(image.get());
            glFinish();
        }
        const auto t1 = Clock::now();
        {
            Gpu::GpuLock lock;
            block.convertTo(mono);
            auto values = Media::ResourceBuffer::create(1600, 1, Media::PixelFormat::R32_FLOAT);
            const Gpu::SubresourceData rows{mono.data.data(), 1600 * 4, 1600 * 4};
            values->createTexture2D(&rows, false);
            auto image = Filters::newImage(800, 400);
            env.direct3D->context->updateSubresource(constants, &c);
            shader.draw(*image, *values, constants, nullptr);
            benchmark::DoNotOptimize(image.get());
            glFinish();
        }
        const auto t2 = Clock::now();
        source += ms(t0, t1);
        reference += ms(t1, t2);
    }
    {
        Gpu::GpuLock lock;
        constants.reset();
    }
    report(state, source, reference, 1.2);
}

}  // namespace

BENCHMARK(BM_MovieFrameCacheHit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AudioFileFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Waveform800x400)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
