// The media caches against the bare work they wrap, each pair timed
// alternately in one run: a hit against a hash lookup under a mutex, one
// second of audio read through the cache at three speeds against the same
// resampling loop over one flat array, and a cached 1080p texture handed out
// against one texture copy (both from the warm pool, both waited for).
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/IniFile.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "media/Direct3DService.h"
#include "media/ResourceBuffer.h"
#include "platform/gpu/GpuLock.h"
#include "plugin/InputService.h"
#include "plugin/ScratchBuffers.h"
#include "render/AudioCache.h"
#include "render/ImageCache.h"
#include "render/PreLoadCache.h"

using namespace std::string_literals;

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

void report(benchmark::State& state, double cached, double reference, const char* names, double target)
{
    const double n = static_cast<double>(state.iterations());
    state.counters[std::string(names) + "_cache_ms"] = cached / n;
    state.counters[std::string(names) + "_reference_ms"] = reference / n;
    state.counters["ratio"] = cached / reference;
    state.counters["target"] = target;
}

// ---------------------------------------------------------------------------
// A hit

struct Blob {
    int value = 0;
};

void BM_GetHitAgainstAHashLookupUnderAMutex(benchmark::State& state)
{
    using Key = Cache::ImageCacheKey;
    System::PreLoadCache<Key, Blob> cache(64, 16);
    std::unordered_map<Key, std::shared_ptr<Blob>> map;
    std::mutex mutex;
    std::vector<Key> keys;
    for (int i = 0; i < 1000; ++i) {
        Key key{L"C:\\footage\\clip" + std::to_wstring(i) + L".png", 0};
        auto value = std::make_shared<Blob>(Blob{i});
        cache.store(key, value, 1024);
        map.emplace(key, value);
        keys.push_back(key);
    }
    const System::PreLoadCache<Key, Blob>::Loader loader = [](const Key&) {};
    constexpr int batch = 1000;
    double cached = 0, reference = 0;
    size_t at = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < batch; ++i) benchmark::DoNotOptimize(cache.get(keys[(at + i * 7) % keys.size()], loader));
        const auto t1 = Clock::now();
        for (int i = 0; i < batch; ++i) {
            std::shared_ptr<Blob> found;
            {
                std::lock_guard lock(mutex);
                auto it = map.find(keys[(at + i * 7) % keys.size()]);
                if (it != map.end()) found = it->second;
            }
            benchmark::DoNotOptimize(found);
        }
        const auto t2 = Clock::now();
        at += 13;
        cached += ms(t0, t1);
        reference += ms(t1, t2);
    }
    report(state, cached, reference, "batch", 3.0);
}

// ---------------------------------------------------------------------------
// Audio

constexpr int32_t soundRate = 48000;

// Three seconds of a ramp in two channels.
class BenchSoundFile : public Plugin::InputFile {
public:
    BenchSoundFile()
    {
        flags = HasAudio;
        samplingRate = soundRate;
        channels = 2;
    }
    std::shared_ptr<Media::AudioBlockBuffer> readAudio(int32_t block) override
    {
        auto out = std::make_shared<Media::AudioBlockBuffer>();
        out->allocate(soundRate, 2);
        for (int i = 0; i < soundRate; ++i) {
            const float v = static_cast<float>((block * soundRate + i) % 977) / 977.0f;
            out->getChannel(0)[i] = v;
            out->getChannel(1)[i] = -v;
        }
        return out;
    }
};

class BenchSoundReader : public Plugin::InputPlugin {
public:
    BenchSoundReader() : InputPlugin(L"BenchSound", L"BenchSound (*.bsnd)\0*.bsnd\0"s, L"", ReadsAudio) {}
    std::shared_ptr<Plugin::InputFile> open(const std::wstring&, int32_t) override
    {
        return std::make_shared<BenchSoundFile>();
    }
};

struct AudioEnvironment {
    System::IniFile settings;
    std::unique_ptr<Plugin::InputService> input;
    std::unique_ptr<Cache::AudioCache> audio;
    std::vector<float> flat0, flat1;
    AudioEnvironment()
    {
        System::acquireInstance<Plugin::ScratchBuffers>();
        input = std::make_unique<Plugin::InputService>(settings);
        input->registerReader("class Bench::BenchSoundReader", [] { return std::make_shared<BenchSoundReader>(); });
        input->updateExtTypeList();
        audio = std::make_unique<Cache::AudioCache>(input.get(), settings);
        BenchSoundFile file;
        for (int32_t b = 0; b < 4; ++b) {
            auto block = file.readAudio(b);
            flat0.insert(flat0.end(), block->getChannel(0), block->getChannel(0) + soundRate);
            flat1.insert(flat1.end(), block->getChannel(1), block->getChannel(1) + soundRate);
        }
    }
};

AudioEnvironment& audioEnvironment()
{
    static AudioEnvironment e;
    return e;
}

// The same resampling over one array: copy, interpolation or box average.
void flatResample(const float* s0, const float* s1, int64_t at, int64_t fraction, int64_t E, int64_t R, float* o0,
                  float* o1, int64_t n)
{
    if (E == R) {
        std::memcpy(o0, s0 + at, n * sizeof(float));
        std::memcpy(o1, s1 + at, n * sizeof(float));
        return;
    }
    if (E < R) {
        float cur0 = s0[at], cur1 = s1[at], next0 = s0[at + 1], next1 = s1[at + 1];
        int64_t i = at + 2, phase = R - fraction;
        const float fR = static_cast<float>(R);
        for (int64_t j = 0; j < n; ++j) {
            const float w = static_cast<float>(phase) / fR;
            o0[j] = next0 + (cur0 - next0) * w;
            o1[j] = next1 + (cur1 - next1) * w;
            phase -= E;
            if (phase <= 0) {
                phase += R;
                cur0 = next0;
                cur1 = next1;
                next0 = s0[i];
                next1 = s1[i];
                ++i;
            }
        }
        return;
    }
    int64_t i = at, phase = R - fraction;
    const float fE = static_cast<float>(E);
    for (int64_t j = 0; j < n; ++j) {
        float sum0 = 0, sum1 = 0;
        int64_t need = E;
        while (need > 0) {
            const int64_t part = std::min(need, phase);
            const float w = static_cast<float>(part) / fE;
            sum0 += s0[i] * w;
            sum1 += s1[i] * w;
            need -= part;
            phase -= part;
            if (phase == 0) {
                phase = R;
                ++i;
            }
        }
        o0[j] = sum0;
        o1[j] = sum1;
    }
}

void readAudioRatio(benchmark::State& state, double speed)
{
    AudioEnvironment& env = audioEnvironment();
    const Cache::AudioCache::Start start{soundRate / 2 + 17, soundRate};
    Media::AudioBlockBuffer out, flat;
    out.allocate(soundRate, 2);
    flat.allocate(soundRate, 2);
    // Warm: the blocks are cached before timing.
    env.audio->readAudio(out, L"one.bsnd", 0, start, soundRate, 0.0, speed);
    const auto position = Cache::AudioCache::computePosition(soundRate, start, 0.0, speed);
    const int64_t at = position.block * soundRate + position.sample;
    double cached = 0, reference = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        env.audio->readAudio(out, L"one.bsnd", 0, start, soundRate, 0.0, speed);
        benchmark::DoNotOptimize(out.getChannel(0));
        const auto t1 = Clock::now();
        flatResample(env.flat0.data(), env.flat1.data(), at, position.fraction, position.effectiveRate, soundRate,
                     flat.getChannel(0), flat.getChannel(1), soundRate);
        benchmark::DoNotOptimize(flat.getChannel(0));
        const auto t2 = Clock::now();
        cached += ms(t0, t1);
        reference += ms(t1, t2);
    }
    report(state, cached, reference, "second", 1.3);
}

void BM_ReadAudioOneSecondSpeed1(benchmark::State& s)
{
    readAudioRatio(s, 1.0);
}
void BM_ReadAudioOneSecondSpeed05(benchmark::State& s)
{
    readAudioRatio(s, 0.5);
}
void BM_ReadAudioOneSecondSpeed2(benchmark::State& s)
{
    readAudioRatio(s, 2.0);
}

// ---------------------------------------------------------------------------
// VRAM

struct GpuEnvironment {
    System::IniFile mainSettings, systemConfig;
    std::unique_ptr<Media::Direct3DService> service;
    GpuEnvironment()
    {
        if (!std::getenv("MESA_SHADER_CACHE_DIR")) {
            static std::string dir = (std::filesystem::temp_directory_path() / "toriva-bench-mesa").string();
            setenv("MESA_SHADER_CACHE_DIR", dir.c_str(), 1);
        }
        const char* root = std::getenv("TORIVA_SOURCE_DIR");
        std::string path = std::string(root ? root : TORIVA_SOURCE_DIR) + "/defaults/system.conf";
        systemConfig.loadFile(System::String::utf8ToWide(path));
        service = std::make_unique<Media::Direct3DService>(mainSettings, systemConfig);
    }
};

void finish()
{
    Platform::Gpu::GpuLock lock;
    glFinish();
}

void BM_CachedTextureAgainstOneTextureCopy(benchmark::State& state)
{
    static GpuEnvironment env;
    System::IniFile settings;
    Cache::ImageCache images(nullptr, settings);
    Cache::VramCache vram(images, settings);
    std::shared_ptr<Media::ResourceBuffer> source = Media::ResourceBuffer::create(1920, 1080, env.service->pixelFormat);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    source->clear(grey);
    vram.cache.store({L"C:\\stills\\frame.png", 0}, source, 1920ull * 1080 * 8);
    const std::wstring path = L"C:\\stills\\frame.png";
    // Warm the texture pool for both sides.
    vram.getImageResource(path).reset();
    source->clone().reset();
    finish();
    double cached = 0, reference = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            auto copy = vram.getImageResource(path);
            benchmark::DoNotOptimize(copy.get());
            finish();
        }
        const auto t1 = Clock::now();
        {
            auto copy = source->clone();
            benchmark::DoNotOptimize(copy.get());
            finish();
        }
        const auto t2 = Clock::now();
        vram.rollFrameUsage();
        cached += ms(t0, t1);
        reference += ms(t1, t2);
    }
    report(state, cached, reference, "copy", 1.2);
}

}  // namespace

BENCHMARK(BM_GetHitAgainstAHashLookupUnderAMutex)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadAudioOneSecondSpeed1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAudioOneSecondSpeed05)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAudioOneSecondSpeed2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedTextureAgainstOneTextureCopy)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
