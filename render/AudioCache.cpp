#include "render/AudioCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "edit/Scene.h"
#include "plugin/InputPlugin.h"
#include "plugin/InputService.h"
#include "render/CacheService.h"

namespace Cache {

namespace {

bool isSceneName(const std::wstring& name)
{
    return !name.empty() && name.front() == L'*';
}

// Far more blocks than any read of a sane speed touches; a hostile speed
// must not post millions of loads.
constexpr int64_t maxPreLoadBlocks = 4096;

}  // namespace

// The source's samples as one stream over its blocks: the cache is asked once
// per block, the samples are walked with pointers.
class AudioCache::Source {
public:
    // Walks the blocks of the key's name, moving its index.
    Source(AudioCache& cache, AudioCacheKey& key) : cache_(cache), scene_(isSceneName(key.name)), key_(key) {}

    // False when that block is missing or empty.
    bool open(int64_t block, int64_t sample)
    {
        if (!fetch(block)) return false;
        index = sample;
        return true;
    }

    bool nextBlock()
    {
        if (!fetch(static_cast<int64_t>(key_.index) + 1)) return false;
        index = 0;
        return true;
    }

    const float* c0 = nullptr;
    const float* c1 = nullptr;
    int64_t index = 0;
    int64_t length = 0;

private:
    bool fetch(int64_t block)
    {
        if (block < 0 || block > std::numeric_limits<int32_t>::max()) return false;
        key_.index = static_cast<int32_t>(block);
        // Scene blocks are only waited for when a pre-load asked for them.
        std::shared_ptr<Media::AudioBlockBuffer> next =
            scene_ ? cache_.cache.wait(key_) : cache_.cache.get(key_, cache_.loader_);
        if (!next || next->samples <= 0) return false;
        block_ = std::move(next);
        c0 = block_->getChannel(0);
        c1 = block_->getChannel(1);
        length = block_->samples;
        return true;
    }

    AudioCache& cache_;
    bool scene_;
    AudioCacheKey& key_;
    std::shared_ptr<Media::AudioBlockBuffer> block_;
};

AudioCache::AudioCache(Plugin::InputService* input, System::IniFile& settingsFile)
    : input(input),
      binding_(std::make_unique<System::Config::SectionBinding>(settings, settingsFile)),
      cache(audioCacheSize, taskBound),
      loader_([this](const AudioCacheKey& key) { load(key); })
{
}

AudioCache::~AudioCache()
{
    cache.stop();
}

void AudioCache::load(const AudioCacheKey& key)
{
    if (!input) return;
    std::shared_ptr<Plugin::InputFile> file = input->getInputFile(key.name, Plugin::InputService::Audio);
    if (!file) return;
    std::shared_ptr<Media::AudioBlockBuffer> block = file->readAudio(key.index);
    if (block) cache.store(key, block, uint64_t(block->channels) * block->channel0.size());
}

uint32_t AudioCache::getSourceRate(const std::wstring& trackName)
{
    if (isSceneName(trackName)) {
        std::shared_ptr<Edit::Scene> scene = findSceneByFileName(trackName);
        return scene && scene->audioRate > 0 ? static_cast<uint32_t>(scene->audioRate) : 0;
    }
    if (!input) return 0;
    std::shared_ptr<Plugin::InputFile> file = input->getInputFile(trackName, Plugin::InputService::Audio);
    return file && file->samplingRate > 0 ? static_cast<uint32_t>(file->samplingRate) : 0;
}

AudioCache::Position AudioCache::computePosition(uint32_t sourceRate, Start start, double offset, double speed)
{
    Position position;
    const int64_t rate = start.rate;
    if (speed == 1.0) {
        position.effectiveRate = sourceRate;
    } else {
        // Beyond 2^32 samples a second every speed is noise; NaN reads nothing.
        const double scaled = std::fabs(static_cast<double>(sourceRate) * speed);
        position.effectiveRate =
            scaled < 4294967296.0 ? std::llround(scaled) : (scaled >= 4294967296.0 ? 1ll << 32 : 0);
    }
    if (rate == 0 || sourceRate == 0) return position;
    __int128 a = static_cast<__int128>(position.effectiveRate) * start.sample;
    if (offset != 0.0) {
        const double term = static_cast<double>(static_cast<uint64_t>(start.rate) * sourceRate) * offset;
        if (std::isfinite(term))
            a += std::fabs(term) < 9.0e18 ? std::llround(term) : (term < 0 ? -(1ll << 62) : (1ll << 62));
    }
    // Before the source's first sample (also without an offset) reads from it.
    if (a < 1) a = 0;
    if (a > std::numeric_limits<int64_t>::max()) a = std::numeric_limits<int64_t>::max();
    const int64_t at = static_cast<int64_t>(a);
    position.block = (at / rate) / sourceRate;
    position.sample = (at / rate) % sourceRate;
    position.fraction = at % rate;
    return position;
}

std::unique_ptr<Media::AudioBlockBuffer> AudioCache::readAudio(const std::wstring& name, uint32_t track, Start start,
                                                               uint32_t count, double offset, double speed)
{
    auto out = std::make_unique<Media::AudioBlockBuffer>();
    if (!readAudio(*out, name, track, start, count, offset, speed)) return nullptr;
    return out;
}

bool AudioCache::readAudio(Media::AudioBlockBuffer& out, const std::wstring& name, uint32_t track, Start start,
                           uint32_t count, double offset, double speed)
{
    // One per thread, its name's buffer reused: a read allocates no name.
    thread_local AudioCacheKey key;
    Cache::makeMultiTrackFileName(key.name, name, track);
    key.index = 0;
    const std::wstring& trackName = key.name;
    const uint32_t sourceRate = getSourceRate(trackName);
    if (sourceRate == 0) return false;
    out.allocate(static_cast<int>(std::min<uint32_t>(count, std::numeric_limits<int>::max() / 4 - 32)), 2);
    const int64_t n = out.samples;
    float* o0 = out.getChannel(0);
    float* o1 = out.getChannel(1);
    const Position position = computePosition(sourceRate, start, offset, speed);
    const int64_t R = start.rate;
    const int64_t E = position.effectiveRate;
    int64_t produced = 0;

    Source source(*this, key);
    if (n > 0 && R > 0 && E > 0 && source.open(position.block, position.sample)) {
        if (E == R) {
            // Copy: the samples from the position on; the fraction is dropped.
            while (produced < n) {
                if (source.index >= source.length && !source.nextBlock()) break;
                const int64_t run = std::min(n - produced, source.length - source.index);
                std::memcpy(o0 + produced, source.c0 + source.index, static_cast<size_t>(run) * sizeof(float));
                std::memcpy(o1 + produced, source.c1 + source.index, static_cast<size_t>(run) * sizeof(float));
                produced += run;
                source.index += run;
            }
        } else if (E < R) {
            // Linear interpolation between the current sample and the next.
            // The walk keeps the block's pointers in locals and asks the
            // cache only when it runs off the block.
            const float* c0 = source.c0;
            const float* c1 = source.c1;
            int64_t index = source.index, length = source.length;
            auto following = [&](float& left, float& right) {
                if (index >= length) {
                    if (!source.nextBlock()) return false;
                    c0 = source.c0;
                    c1 = source.c1;
                    index = 0;
                    length = source.length;
                }
                left = c0[index];
                right = c1[index];
                ++index;
                return true;
            };
            float cur0, cur1, next0, next1;
            if (following(cur0, cur1) && following(next0, next1)) {
                const float fR = static_cast<float>(R);
                int64_t phase = R - position.fraction;
                int64_t j = 0;
                while (j < n) {
                    // An output moves on by one sample at most: this many
                    // stay inside the block without a check.
                    const int64_t safe = std::min(n - j, length - index);
                    for (const int64_t stop = j + safe; j < stop; ++j) {
                        const float w = static_cast<float>(phase) / fR;
                        o0[j] = next0 + (cur0 - next0) * w;
                        o1[j] = next1 + (cur1 - next1) * w;
                        phase -= E;
                        if (phase <= 0) {
                            phase += R;
                            cur0 = next0;
                            cur1 = next1;
                            next0 = c0[index];
                            next1 = c1[index];
                            ++index;
                        }
                    }
                    produced = j;
                    if (j >= n) break;
                    const float w = static_cast<float>(phase) / fR;
                    o0[j] = next0 + (cur0 - next0) * w;
                    o1[j] = next1 + (cur1 - next1) * w;
                    produced = ++j;
                    phase -= E;
                    if (phase <= 0) {
                        phase += R;
                        cur0 = next0;
                        cur1 = next1;
                        if (!following(next0, next1)) break;
                    }
                }
            }
        } else {
            // Box average over the E / R source samples each output spans
            // (a part of the whole span weighs E / E = 1, the sample as it is).
            const float* c0 = source.c0;
            const float* c1 = source.c1;
            int64_t index = source.index, length = source.length;
            const float fE = static_cast<float>(E);
            int64_t phase = R - position.fraction;
            // How far past its first sample one output may read, and how far
            // it may move on.
            const int64_t reach = (E - 1) / R + 1, step = E / R + 1;
            int64_t j = 0;
            while (j < n) {
                const int64_t room = length - 1 - index - reach;
                const int64_t safe = room >= 0 ? std::min(n - j, room / step + 1) : 0;
                for (const int64_t stop = j + safe; j < stop; ++j) {
                    float sum0 = 0.0f, sum1 = 0.0f;
                    int64_t need = E;
                    while (need > 0) {
                        const int64_t part = std::min(need, phase);
                        const float w = static_cast<float>(part) / fE;
                        sum0 += c0[index] * w;
                        sum1 += c1[index] * w;
                        need -= part;
                        phase -= part;
                        if (phase == 0) {
                            phase = R;
                            ++index;
                        }
                    }
                    o0[j] = sum0;
                    o1[j] = sum1;
                }
                produced = j;
                if (j >= n) break;
                // Near the block's end: one output, moving into the next
                // block only when a part needs it, so a missing block
                // silences only the samples that need it.
                float sum0 = 0.0f, sum1 = 0.0f;
                int64_t need = E;
                bool ended = false;
                while (need > 0) {
                    if (index >= length) {
                        if (!source.nextBlock()) {
                            ended = true;
                            break;
                        }
                        c0 = source.c0;
                        c1 = source.c1;
                        index = 0;
                        length = source.length;
                    }
                    const int64_t part = std::min(need, phase);
                    const float w = static_cast<float>(part) / fE;
                    sum0 += c0[index] * w;
                    sum1 += c1[index] * w;
                    need -= part;
                    phase -= part;
                    if (phase == 0) {
                        phase = R;
                        ++index;
                    }
                }
                if (ended) break;
                o0[j] = sum0;
                o1[j] = sum1;
                produced = ++j;
            }
        }
    }
    if (produced < n) {
        std::fill(o0 + produced, o0 + n, 0.0f);
        std::fill(o1 + produced, o1 + n, 0.0f);
    }
    if (speed < 0.0) {
        std::reverse(o0, o0 + produced);
        std::reverse(o1, o1 + produced);
    }
    return true;
}

void AudioCache::preLoadAudio(const std::wstring& name, uint32_t track, Start start, uint32_t count, double offset,
                              double speed)
{
    thread_local AudioCacheKey fileKey;
    Cache::makeMultiTrackFileName(fileKey.name, name, track);
    const std::wstring& trackName = fileKey.name;
    const uint32_t sourceRate = getSourceRate(trackName);
    if (sourceRate == 0) return;
    const Position first = computePosition(sourceRate, start, offset, speed);
    const Position last = computePosition(sourceRate, {start.sample + count, start.rate}, offset, speed);
    const int64_t end =
        std::min<int64_t>({last.block, first.block + maxPreLoadBlocks - 1, std::numeric_limits<int32_t>::max()});
    const bool scene = isSceneName(trackName);
    const int32_t sceneId = scene ? getSceneIdFromFileName(trackName) : 0;
    // A file's blocks are keyed in the reused key; a scene's take a copy, as
    // its render may come back here.
    AudioCacheKey sceneKey;
    if (scene) sceneKey.name = trackName;
    AudioCacheKey& key = scene ? sceneKey : fileKey;
    for (int64_t block = first.block; block <= end; ++block) {
        key.index = static_cast<int32_t>(block);
        if (!scene) {
            cache.preLoad(key, loader_);
            continue;
        }
        // Reserved here and stored by the render's callback, which wakes the
        // readers waiting for it.
        if (!cache.reserve(key)) continue;
        if (!createSceneAudioBlock) {
            cache.release(key);
            continue;
        }
        try {
            createSceneAudioBlock(sceneId, key.index, [this, key](std::shared_ptr<Media::AudioBlockBuffer> block) {
                if (block)
                    cache.store(key, block, uint64_t(block->channels) * block->channel0.size());
                else
                    cache.release(key);
            });
        } catch (...) {
            cache.release(key);
            throw;
        }
    }
}

void AudioCache::setCacheSize(int32_t megabytes)
{
    audioCacheSize = megabytes;
    cache.setCacheSize(megabytes);
}

void AudioCache::removeSceneEntries()
{
    cache.removeIf([](const AudioCacheKey& key) { return isSceneName(key.name); });
}

}  // namespace Cache
