#pragma once
// The model cache keeps loaded 3D models for the model objects; the waveform
// cache keeps the per-second minimum and maximum waveforms the timeline draws
// inside audio objects, computes them in the background from the audio
// cache, never makes its caller wait, and posts a notice when one is ready.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/Config.h"
#include "media/CacheKey.h"
#include "media/ModelLoader.h"
#include "media/Spectrum.h"
#include "render/PreLoadCache.h"

namespace System {
class IniFile;
}
namespace Plugin {
class InputService;
}

namespace Cache {

class AudioCache;

class ModelCache {
public:
    using Store = System::PreLoadCache<ModelCacheKey, Media::ModelBuffer>;
    static constexpr int32_t taskBound = 16;

    explicit ModelCache(System::IniFile& settingsFile);
    ~ModelCache();
    ModelCache(const ModelCache&) = delete;
    ModelCache& operator=(const ModelCache&) = delete;

    // The bytes a model counts for: each mesh's vertex array, rounded down
    // to a multiple of 32.
    static uint64_t modelSize(const Media::ModelBuffer& model);
    // The loader model objects pass to get and preLoad with the key (name,
    // 0): a name beginning with "*" loads the file named without it with the
    // coordinate-system adjustment.
    const Store::Loader& loader() const { return loader_; }
    // Evicts the least recently used models beyond the new budget.
    void setCacheSize(int32_t megabytes)
    {
        modelCacheSize = megabytes;
        cache.setCacheSize(megabytes);
    }

    System::Config::Section settings{"Cache"};
    int32_t modelCacheSize = 64;
    System::Config::Int modelCacheSizeParam{settings, "ModelCacheSize", &modelCacheSize, 64};

private:
    std::unique_ptr<System::Config::SectionBinding> binding_;

public:
    Store cache;

private:
    void load(const ModelCacheKey& key);
    Store::Loader loader_;
};

class WaveformCache {
public:
    using Store = System::PreLoadCache<WaveformCacheKey, Media::WaveformBuffer>;
    static constexpr int32_t taskBound = 2;

    WaveformCache(Plugin::InputService* input, AudioCache& audio, System::IniFile& settingsFile);
    ~WaveformCache();
    WaveformCache(const WaveformCache&) = delete;
    WaveformCache& operator=(const WaveformCache&) = delete;

    // The waveform of a file's track, or none. Never waits: a miss queues
    // its computation while fewer than two wait, and the caller asks again
    // when the ready notice comes.
    std::shared_ptr<Media::WaveformBuffer> getWaveform(const std::wstring& name, uint32_t track);
    // Runs the queued computations (each stops at its next abort test while
    // the flag is set) and empties the cache.
    void clear();
    // Waits until every computation queued so far has run.
    void flush();
    void setCacheSize(int32_t megabytes)
    {
        waveformCacheSize = megabytes;
        cache.setCacheSize(megabytes);
    }
    // True when the worker no longer runs, the flag is set, a file export
    // runs or the current scene plays: a computation then stops and stores
    // nothing.
    bool aborted();

    Plugin::InputService* input;
    AudioCache& audio;
    System::Config::Section settings{"Cache"};
    int32_t waveformCacheSize = 64;
    System::Config::Int waveformCacheSizeParam{settings, "WaveformCacheSize", &waveformCacheSize, 64};

private:
    std::unique_ptr<System::Config::SectionBinding> binding_;

public:
    Store cache;
    std::atomic<bool> abort{false};
    // Installed by those who know: whether a file export runs, whether the
    // current scene plays. Read without locks (they only shorten the work).
    std::function<bool()> exportRunning;
    std::function<bool()> scenePlaying;

private:
    void compute(const WaveformCacheKey& key);
    Store::Loader loader_;
};

}  // namespace Cache
