#pragma once
// Decoded sound as one-second blocks (block n of a source is its second n at
// the source's own rate), and the stretch of samples an audio object needs at
// the scene's output rate from them: at any start, with a time offset, at any
// speed and backwards. Blocks of scenes used as objects are rendered for the
// cache and parked under the scene's name.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/Config.h"
#include "media/AudioBuffer.h"
#include "media/CacheKey.h"
#include "render/PreLoadCache.h"

namespace System {
class IniFile;
}
namespace Plugin {
class InputService;
}

namespace Cache {

class AudioCache {
public:
    using Store = System::PreLoadCache<AudioCacheKey, Media::AudioBlockBuffer>;
    using SceneAudioDone = std::function<void(std::shared_ptr<Media::AudioBlockBuffer> block)>;
    // Renders one second of a scene (two channels at its audio rate) for the
    // cache; done runs exactly once, on any thread, with the block or none.
    using SceneAudioRequest = std::function<void(int32_t sceneId, int32_t block, SceneAudioDone done)>;

    static constexpr int32_t taskBound = 16;

    // The first sample wanted, at the output rate.
    struct Start {
        int64_t sample = 0;
        uint32_t rate = 0;
    };

    // Where a request starts in the source, in units of 1/R of a source sample.
    struct Position {
        int64_t effectiveRate = 0;  // E: the source rate scaled by the speed
        int64_t block = 0;
        int64_t sample = 0;    // in the block
        int64_t fraction = 0;  // 0 .. R - 1
    };
    static Position computePosition(uint32_t sourceRate, Start start, double offset, double speed);

    AudioCache(Plugin::InputService* input, System::IniFile& settingsFile);
    ~AudioCache();
    AudioCache(const AudioCache&) = delete;
    AudioCache& operator=(const AudioCache&) = delete;

    // Two channels of count samples, or none when the source has no sound
    // (no file, no audio, no such scene). Tracks above 50 throw "invalid
    // track index". Missing blocks silence the rest.
    std::unique_ptr<Media::AudioBlockBuffer> readAudio(const std::wstring& name, uint32_t track, Start start,
                                                       uint32_t count, double offset, double speed);
    // The same into the caller's block, whose storage is kept when large
    // enough; false (the block untouched) when the source has no sound.
    bool readAudio(Media::AudioBlockBuffer& out, const std::wstring& name, uint32_t track, Start start, uint32_t count,
                   double offset, double speed);
    // Makes sure every block the same read touches is cached or coming.
    void preLoadAudio(const std::wstring& name, uint32_t track, Start start, uint32_t count, double offset,
                      double speed);

    // The file's or scene's sampling rate, 0 when it has no sound.
    uint32_t getSourceRate(const std::wstring& trackName);
    void setCacheSize(int32_t megabytes);
    // Runs the queued loads, then empties the cache and its pending loads.
    void clear() { cache.clear(); }
    // Drops the rendered scene blocks (names beginning with "*").
    void removeSceneEntries();
    // What get and preLoad of the cache take to read a block (the waveform
    // cache reads blocks through it).
    const Store::Loader& loader() const { return loader_; }

    Plugin::InputService* input;
    System::Config::Section settings{"Cache"};
    int32_t audioCacheSize = 64;
    System::Config::Int audioCacheSizeParam{settings, "AudioCacheSize", &audioCacheSize, 64};

private:
    std::unique_ptr<System::Config::SectionBinding> binding_;

public:
    Store cache;
    // From the scene renders; until they install it scene blocks are never
    // rendered, and a pre-load releases the key it reserved.
    SceneAudioRequest createSceneAudioBlock;

private:
    class Source;
    void load(const AudioCacheKey& key);
    Store::Loader loader_;
};

}  // namespace Cache
