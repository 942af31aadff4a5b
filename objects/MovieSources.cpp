#include "objects/MovieSources.h"

#include <cmath>

#include "core/Failure.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "core/TranslateService.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectHooks.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemYUV.h"
#include "media/AudioBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/resource/ResourceConvert.h"
#include "plugin/InputPlugin.h"
#include "plugin/InputService.h"
#include "render/CacheService.h"
#include "render/ObjectContext.h"

namespace Effect {

namespace {

template <class Item>
Item* itemOf(const BuiltinEffect& effect, const wchar_t* name)
{
    auto* item = dynamic_cast<Item*>(effect.findItem(name));
    if (!item) throw System::makeNoteException("Effect::MovieSources", "item not found.", System::String::toAnsi(name));
    return item;
}

InputMovieEffect::Items fileItems(const BuiltinEffect& effect)
{
    InputMovieEffect::Items items;
    items.position = itemOf<EffectItemNumber>(effect, L"再生位置");
    items.speed = itemOf<EffectItemNumber>(effect, L"再生速度");
    items.file = itemOf<EffectItemFile>(effect, L"ファイル");
    items.loop = itemOf<EffectItemCheck>(effect, L"ループ再生");
    return items;
}

std::wstring displayName(EffectBase& self, const EffectItemFile* file)
{
    if (!file || file->path.empty()) return Hooks::translateEffect(self.name);
    return MediaFiles::fileNameOf(file->path);
}

// The file's waveform from the waveform cache once it has been computed;
// none while it is, or when the file has no usable sound.
EffectBase::Waveform waveformOf(InputMovieEffect& source)
{
    const InputMovieEffect::MediaInfo info = source.updateMediaInfo();
    Cache::CacheService* caches = Cache::CacheService::find();
    if (!info.usable || !info.hasAudio || !caches) return {};
    const std::shared_ptr<Media::WaveformBuffer> waveform =
        caches->waveform.getWaveform(source.mediaName(), static_cast<uint32_t>(source.getTrack(info)));
    if (!waveform) return {};
    return EffectBase::Waveform(waveform, &waveform->data);
}

double waveformPosition(InputMovieEffect& source, Render::ObjectContextBase& ctx)
{
    const InputMovieEffect::MediaInfo info = source.updateMediaInfo();
    return static_cast<float>(source.getAudioTime(ctx, info) * 128.0);
}

std::wstring menuText(const std::wstring& text)
{
    auto* translate = System::getInstance<Translate::TranslateService>();
    return translate ? translate->translateMenu(text) : text;
}

}  // namespace

std::unique_ptr<Media::AudioBlockBuffer> readSourceAudio(InputMovieEffect& source, Render::AudioObjectContext& ctx)
{
    Cache::CacheService* caches = Cache::CacheService::find();
    if (!caches) return nullptr;
    const InputMovieEffect::MediaInfo info = source.updateMediaInfo();
    InputMovieEffect::AudioRead read;
    if (!source.getAudioRead(ctx, info, read)) return nullptr;
    return caches->audio.readAudio(source.mediaName(), source.getTrack(info), read.start, read.count, read.base,
                                   read.rate);
}

void preLoadSourceAudio(InputMovieEffect& source, Render::AudioObjectContext& ctx)
{
    Cache::CacheService* caches = Cache::CacheService::find();
    if (!caches) return;
    const InputMovieEffect::MediaInfo info = source.updateMediaInfo();
    InputMovieEffect::AudioRead read;
    if (!source.getAudioRead(ctx, info, read)) return;
    caches->audio.preLoadAudio(source.mediaName(), source.getTrack(info), read.start, read.count, read.base, read.rate);
}

// ---------------------------------------------------------------------------

MovieLoadEffect::MovieLoadEffect()
    : InputMultiTrackMovieEffect(*this, fileItems(*this), itemOf<EffectItemInteger>(*this, L"トラック"), 1),
      withAudio_(itemOf<EffectItemInteger>(*this, L"音声付き")),
      yuv_(itemOf<EffectItemYUV>(*this, L"YUV"))
{
}

std::unique_ptr<Media::ResourceBuffer> MovieLoadEffect::inputVideo(Render::ObjectContext& ctx)
{
    Cache::CacheService* caches = Cache::CacheService::find();
    if (!caches) return nullptr;
    const MediaInfo info = updateMediaInfo();
    if (!info.usable) return nullptr;
    std::shared_ptr<Media::ImageBuffer> frame =
        caches->image.getVideoFrame(mediaName(), getTrack(info), getVideoTime(ctx, info));
    if (!frame) return nullptr;
    return Media::ResourceConvert::createFromImage(frame, Media::ConvertOptions{yuv_->setting, yuv_->number != 0});
}

void MovieLoadEffect::preLoadVideo(Render::ObjectContext& ctx)
{
    Cache::CacheService* caches = Cache::CacheService::find();
    if (!caches) return;
    const MediaInfo info = updateMediaInfo();
    if (!info.usable) return;
    caches->image.preLoadVideoFrame(mediaName(), getTrack(info), getVideoTime(ctx, info));
}

std::unique_ptr<Media::AudioBlockBuffer> MovieLoadEffect::inputAudio(Render::AudioObjectContext& ctx)
{
    return readSourceAudio(*this, ctx);
}

void MovieLoadEffect::preLoadAudio(Render::AudioObjectContext& ctx)
{
    preLoadSourceAudio(*this, ctx);
}

std::wstring MovieLoadEffect::getDisplayName()
{
    return displayName(*this, items_.file);
}

int32_t MovieLoadEffect::hasAudio(int32_t selector)
{
    if (selector == 0) return items_.file->path.empty() ? 0 : withAudio_->value;
    if (selector != 1 || items_.file->path.empty()) return 0;
    Plugin::InputService* input = System::getInstance<Plugin::InputService>();
    std::shared_ptr<Plugin::InputFile> file =
        input ? input->getInputFile(items_.file->path, Plugin::InputService::Audio) : nullptr;
    if (!file) return 0;
    return (file->flags & Plugin::InputFile::MultiTrack) ? file->audioTrackCount : 1;
}

EffectBase::Waveform MovieLoadEffect::getWaveform()
{
    return waveformOf(*this);
}

double MovieLoadEffect::getWaveformPosition(Render::ObjectContextBase& ctx)
{
    return waveformPosition(*this, ctx);
}

bool MovieLoadEffect::command(NotifyParam& param)
{
    if (param.code == EffectBase::notifyTrackChanged) {
        updateMediaInfo();
        track_->value = param.track;
        return false;
    }
    CommandOptions options;
    options.rebuildPanelOnFile = true;
    options.withAudio = withAudio_;
    return fileCommand(param, options);
}

bool MovieLoadEffect::isDropFileSupported(const std::wstring& path)
{
    return MediaFiles::filterAccepts(items_.file->filter, path);
}

void MovieLoadEffect::updateItemState()
{
    updateTrackItem();
}

std::shared_ptr<EffectBase> MovieLoadEffect::create()
{
    return std::make_shared<MovieLoadEffect>();
}

bool MovieLoadEffect::offersYuvButton(const Edit::Object* focused)
{
    const MediaInfo info = updateMediaInfo();
    if (!info.usable || !info.hasVideo || !(info.yuy2 || info.yc48) || !focused || focused->effects.empty())
        return false;
    const EffectBase& first = *focused->effects.front();
    if (first.kind != kindInput) return false;
    if (first.media == mediaVideo) return true;
    if (first.media != (mediaVideo | mediaAudio) || focused->effects.size() < 2) return false;
    const uint8_t second = focused->effects[1]->media;
    return second == mediaVideo || second == (mediaVideo | mediaAudio);
}

MovieLoadEffect::YuvMenu MovieLoadEffect::getYuvMenu()
{
    YuvMenu menu;
    menu.colorSpaces.push_back({L"自動", 0, yuv_->setting == 0, false});
    const auto& names = Hooks::yuvSettingNames();
    for (size_t i = 0; i < names.size(); ++i) {
        const auto value = static_cast<int32_t>(i) + 1;
        menu.colorSpaces.push_back({names[i], value, yuv_->setting == value, false});
    }
    const bool yc48 = updateMediaInfo().yc48;
    menu.ranges.push_back({menuText(L"Limited"), 0, yuv_->number == 0, yc48});
    menu.ranges.push_back({menuText(L"Full"), 1, yuv_->number == 1, yc48});
    return menu;
}

bool MovieLoadEffect::chooseYuvColorSpace(int32_t value)
{
    return chooseYuv(true, value);
}

bool MovieLoadEffect::chooseYuvRange(int32_t value)
{
    return chooseYuv(false, value);
}

bool MovieLoadEffect::chooseYuv(bool colorSpace, int32_t value)
{
    // The range menu is greyed for YC48, which has no range to choose.
    if (!colorSpace && updateMediaInfo().yc48) return false;
    return MediaFiles::changeInFocusedObject(*this, [&](Edit::UpdateSection&) {
        if (colorSpace)
            yuv_->setting = value;
        else
            yuv_->number = value;
    });
}

// ---------------------------------------------------------------------------

AudioLoadEffect::AudioLoadEffect()
    : InputMultiTrackMovieEffect(*this, fileItems(*this), itemOf<EffectItemInteger>(*this, L"トラック"), 2)
{
}

std::unique_ptr<Media::AudioBlockBuffer> AudioLoadEffect::inputAudio(Render::AudioObjectContext& ctx)
{
    return readSourceAudio(*this, ctx);
}

void AudioLoadEffect::preLoadAudio(Render::AudioObjectContext& ctx)
{
    preLoadSourceAudio(*this, ctx);
}

std::wstring AudioLoadEffect::getDisplayName()
{
    return displayName(*this, items_.file);
}

EffectBase::Waveform AudioLoadEffect::getWaveform()
{
    return waveformOf(*this);
}

double AudioLoadEffect::getWaveformPosition(Render::ObjectContextBase& ctx)
{
    return waveformPosition(*this, ctx);
}

bool AudioLoadEffect::command(NotifyParam& param)
{
    if (param.code == EffectBase::notifyTrackChanged) return false;
    return fileCommand(param, CommandOptions{});
}

bool AudioLoadEffect::isDropFileSupported(const std::wstring& path)
{
    return MediaFiles::filterAccepts(items_.file->filter, path);
}

void AudioLoadEffect::updateItemState()
{
    updateTrackItem();
}

std::shared_ptr<EffectBase> AudioLoadEffect::create()
{
    return std::make_shared<AudioLoadEffect>();
}

}  // namespace Effect
