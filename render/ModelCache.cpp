#include "render/ModelCache.h"

#include "core/EventService.h"
#include "core/IniFile.h"
#include "plugin/InputPlugin.h"
#include "plugin/InputService.h"
#include "render/AudioCache.h"

namespace Cache {

ModelCache::ModelCache(System::IniFile& settingsFile)
    : binding_(std::make_unique<System::Config::SectionBinding>(settings, settingsFile)),
      cache(modelCacheSize, taskBound),
      loader_([this](const ModelCacheKey& key) { load(key); })
{
}

ModelCache::~ModelCache()
{
    cache.stop();
}

uint64_t ModelCache::modelSize(const Media::ModelBuffer& model)
{
    uint64_t bytes = 0;
    for (const auto& mesh : model.meshes) bytes += mesh.vertices.size() * sizeof(float) / 32 * 32;
    return bytes;
}

void ModelCache::load(const ModelCacheKey& key)
{
    const bool adjusted = !key.name.empty() && key.name.front() == L'*';
    std::shared_ptr<Media::ModelBuffer> model =
        Media::loadModelFile(adjusted ? key.name.str().substr(1) : key.name.str(), adjusted);
    if (model) cache.store(key, model, modelSize(*model));
}

WaveformCache::WaveformCache(Plugin::InputService* input, AudioCache& audio, System::IniFile& settingsFile)
    : input(input),
      audio(audio),
      binding_(std::make_unique<System::Config::SectionBinding>(settings, settingsFile)),
      cache(waveformCacheSize, taskBound),
      loader_([this](const WaveformCacheKey& key) { compute(key); })
{
}

WaveformCache::~WaveformCache()
{
    abort = true;
    cache.stop();
}

std::shared_ptr<Media::WaveformBuffer> WaveformCache::getWaveform(const std::wstring& name, uint32_t track)
{
    const WaveformCacheKey key{makeMultiTrackFileName(name, track), 0};
    if (auto hit = cache.find(key)) return hit;
    // Requests beyond the two waiting computations are dropped: the
    // timeline asks again after the next notice.
    if (cache.worker().queuedCount() < static_cast<size_t>(taskBound)) cache.preLoad(key, loader_);
    return nullptr;
}

void WaveformCache::clear()
{
    cache.clear();
}

void WaveformCache::flush()
{
    cache.worker().flush();
}

bool WaveformCache::aborted()
{
    return !cache.worker().isRunning() || abort || (exportRunning && exportRunning()) ||
           (scenePlaying && scenePlaying());
}

void WaveformCache::compute(const WaveformCacheKey& key)
{
    if (aborted() || !input) return;
    const std::shared_ptr<Plugin::InputFile> file = input->getInputFile(key.name, Plugin::InputService::Audio);
    if (!file || aborted() || file->samplingRate <= 0 || file->audioSampleCount <= 0) return;
    const int64_t blocks = (file->audioSampleCount + file->samplingRate - 1) / file->samplingRate;
    // 256 bytes a second: even a day of sound stays far below the buffer's limit.
    if (blocks > int64_t{1} << 22) return;
    auto waveform = std::make_shared<Media::WaveformBuffer>(static_cast<int>(blocks));
    for (int32_t i = 0; i < static_cast<int32_t>(blocks); ++i) {
        const std::shared_ptr<Media::AudioBlockBuffer> block = audio.cache.get({key.name, i}, audio.loader());
        waveform->setBlock(block.get(), i);
        if (aborted()) return;
    }
    cache.store(key, waveform, waveform->data.size());
    Event::postEventCommand(Event::EventCommandType::WaveformReady, 0);
}

}  // namespace Cache
