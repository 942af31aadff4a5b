#include "dialogs/CacheSizeDialog.h"

#include "core/SettingService.h"
#include "core/Singleton.h"
#include "plugin/InputService.h"
#include "render/CacheService.h"
#include "render/RenderService.h"

namespace Dialog {

bool CacheSizeDialog::show()
{
    auto* caches = Cache::CacheService::find();
    auto* input = System::getInstance<Plugin::InputService>();
    auto* render = System::getInstance<Render::RenderService>();
    auto* settings = System::getInstance<Setting::SettingService>();
    if (!caches || !input || !render || !settings) return false;
    return show(*caches, *input, render->player.bufferTime, settings->physicalMemory);
}

bool CacheSizeDialog::show(Cache::CacheService& caches, Plugin::InputService& input, int32_t& bufferTime,
                           int32_t physicalMemory)
{
    items.clear();
    auto* image = addItemInteger(L"画像キャッシュサイズ [MB]", caches.image.imageCacheSize, 100, physicalMemory);
    auto* audio = addItemInteger(L"音声キャッシュサイズ [MB]", caches.audio.audioCacheSize, 10, physicalMemory);
    auto* waveform =
        addItemInteger(L"音声波形キャッシュサイズ [MB]", caches.waveform.waveformCacheSize, 10, physicalMemory);
    auto* model = addItemInteger(L"モデルデータキャッシュサイズ [MB]", caches.model.modelCacheSize, 10, physicalMemory);
    auto* vram = addItemInteger(L"VRAMデータキャッシュサイズ [MB]", caches.vram.vramCacheSize, 0, 65536);
    auto* files = addItemInteger(L"ファイルハンドルキャッシュ数", input.fileHandleMax(), 5, 200);
    auto* buffer = addItemInteger(L"プレビュー再生のバッファリング時間 [ms]", bufferTime, 100, 30000);
    if (!create(0, 0)) return false;
    caches.image.setCacheSize(image->value);
    caches.audio.setCacheSize(audio->value);
    caches.waveform.setCacheSize(waveform->value);
    caches.model.setCacheSize(model->value);
    caches.vram.setCacheSize(vram->value);
    input.setFileHandleMax(files->value);
    bufferTime = buffer->value;
    return true;
}

}  // namespace Dialog
