#include "objects/WaveImageInput.h"

#include <algorithm>
#include <cmath>

#include "core/Failure.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/EffectHooks.h"
#include "effect/EffectItemButton.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "filters/ColorFilters.h"
#include "filters/FilterCommon.h"
#include "media/ConstantBuffer.h"
#include "media/Direct3DService.h"
#include "media/PixelFormat.h"
#include "media/ResourceBuffer.h"
#include "platform/gpu/GpuLock.h"
#include "plugin/InputService.h"
#include "render/CacheService.h"
#include "render/ObjectContext.h"
#include "render/RenderService.h"
#include "shaders/SourceShaders.h"

namespace Effect {

namespace {

template <class Item>
Item* itemOf(const BuiltinEffect& effect, const wchar_t* name)
{
    auto* item = dynamic_cast<Item*>(effect.findItem(name));
    if (!item)
        throw System::makeNoteException("Effect::WaveImageInput", "item not found.", System::String::toAnsi(name));
    return item;
}

InputMovieEffect::Items waveItems(const BuiltinEffect& effect)
{
    InputMovieEffect::Items items;
    items.position = itemOf<EffectItemNumber>(effect, L"再生位置");
    items.speed = itemOf<EffectItemNumber>(effect, L"再生速度");
    items.file = itemOf<EffectItemFile>(effect, L"ファイル");
    return items;
}

WaveImageInputEffect::MenuHook& menuHook()
{
    static WaveImageInputEffect::MenuHook hook;
    return hook;
}

int32_t pixels(const EffectItemNumber& item, const Render::ObjectContext& ctx)
{
    return static_cast<int32_t>(std::clamp<long>(std::lround(item.getValue(ctx.valueContext())), 0, 16384));
}

// Reused per thread: a frame's mono samples are converted without allocating.
Media::RawAudioBuffer& monoScratch()
{
    thread_local Media::RawAudioBuffer mono = [] {
        Media::RawAudioBuffer m;
        m.format = 3;
        m.bitsPerSample = 32;
        m.channels = 1;
        m.blockAlign = 4;
        return m;
    }();
    return mono;
}

// The values as a one-row texture of 32-bit floats.
std::unique_ptr<Media::ResourceBuffer> valueTexture(const float* values, int32_t n)
{
    auto texture = Media::ResourceBuffer::create(static_cast<uint32_t>(n), 1, Media::PixelFormat::R32_FLOAT);
    const Platform::Gpu::SubresourceData rows{values, static_cast<uint32_t>(n) * 4u, static_cast<uint32_t>(n) * 4u};
    texture->createTexture2D(&rows, false);
    texture->createShaderResourceView();
    return texture;
}

}  // namespace

const std::array<WaveImageInputEffect::Preset, 5>& WaveImageInputEffect::presets()
{
    static const std::array<Preset, 5> list = {{
        {L"Type1", 0, 0, 0, 0, false, false},
        {L"Type2", 200, 100, 50, 50, false, false},
        {L"Type3", 32, 40, 25, 25, true, false},
        {L"Type4", 0, 0, 0, 0, true, false},
        {L"Type5", 40, 40, 80, 0, true, true},
    }};
    return list;
}

void WaveImageInputEffect::setPresetMenuHook(MenuHook hook)
{
    menuHook() = std::move(hook);
}

WaveImageInputResource::WaveImageInputResource()
{
    Platform::Gpu::GpuLock lock;
    waveform.loadFromMemory(Shaders::Embedded::WaveImageWaveform.data, Shaders::Embedded::WaveImageWaveform.size);
    spectrum.loadFromMemory(Shaders::Embedded::WaveImageSpectrum.data, Shaders::Embedded::WaveImageSpectrum.size);
    mirror.loadFromMemory(Shaders::Embedded::WaveImageSpectrumMirror.data,
                          Shaders::Embedded::WaveImageSpectrumMirror.size);
    Filters::createConstantBuffer(constant0, sizeof(Constants));
}

WaveImageInputEffect::WaveImageInputEffect()
    : InputMovieEffect(*this, waveItems(*this), 2),
      width_(itemOf<EffectItemNumber>(*this, L"横幅")),
      height_(itemOf<EffectItemNumber>(*this, L"高さ")),
      volume_(itemOf<EffectItemNumber>(*this, L"音量")),
      colour_(itemOf<EffectItemColor>(*this, L"波形の色")),
      preset_(itemOf<EffectItemButton>(*this, L"波形のプリセット")),
      spectrum_(itemOf<EffectItemCheck>(*this, L"スペクトラム表示")),
      mirror_(itemOf<EffectItemCheck>(*this, L"ミラー表示")),
      columns_(itemOf<EffectItemInteger>(*this, L"横解像度")),
      rows_(itemOf<EffectItemInteger>(*this, L"縦解像度")),
      columnGap_(itemOf<EffectItemInteger>(*this, L"横スペース")),
      rowGap_(itemOf<EffectItemInteger>(*this, L"縦スペース"))
{
    preset_->callback = [this] {
        if (!menuHook()) return;
        std::vector<std::wstring> labels;
        for (const Preset& p : presets()) labels.push_back(p.label);
        const int32_t chosen = menuHook()(labels);
        if (chosen >= 0) choosePreset(chosen);
    };
}

std::unique_ptr<Media::AudioBlockBuffer> WaveImageInputEffect::readBlock(Render::ObjectContext& ctx)
{
    Cache::CacheService* caches = Cache::CacheService::find();
    if (!caches) return nullptr;
    const MediaInfo info = updateMediaInfo();
    AudioRead read;
    if (!getAudioRead(ctx, info, read)) return nullptr;
    return caches->audio.readAudio(items_.file->path, 0, read.start, read.count, read.base, read.rate);
}

std::unique_ptr<Media::ResourceBuffer> WaveImageInputEffect::inputVideo(Render::ObjectContext& ctx)
{
    std::unique_ptr<Media::AudioBlockBuffer> read;
    const Media::AudioBlockBuffer* block = nullptr;
    const std::shared_ptr<Render::PreInputBuffer> pending = ctx.preInput;
    if (!items_.file->path.empty()) {
        read = readBlock(ctx);
        block = read.get();
    } else {
        auto* scene = dynamic_cast<Render::RenderAudioWorker::RenderingBuffer*>(pending.get());
        if (!scene) return nullptr;
        {
            // The audio worker may need the GPU's holder to get on; its event
            // is set however the request ends.
            Platform::Gpu::GpuLockSuspend suspend;
            scene->event.wait();
        }
        block = &scene->buffer;
    }
    if (!block || block->samples <= 0) return nullptr;
    Platform::Gpu::GpuLock lock;
    return drawBlock(ctx, *block);
}

void WaveImageInputEffect::preLoadVideo(Render::ObjectContext& ctx)
{
    if (items_.file->path.empty()) {
        Render::RenderService* render = Render::RenderService::find();
        if (render && ctx.scene) ctx.preInput = render->audio.requestSceneAudio(*ctx.scene, ctx.frame);
        return;
    }
    Cache::CacheService* caches = Cache::CacheService::find();
    if (!caches) return;
    const MediaInfo info = updateMediaInfo();
    AudioRead read;
    if (!getAudioRead(ctx, info, read)) return;
    caches->audio.preLoadAudio(items_.file->path, 0, read.start, read.count, read.base, read.rate);
}

std::unique_ptr<Media::ResourceBuffer> WaveImageInputEffect::drawBlock(Render::ObjectContext& ctx,
                                                                       const Media::AudioBlockBuffer& block)
{
    const int32_t W = pixels(*width_, ctx), H = pixels(*height_, ctx);
    if (W < 1 || H < 1) return nullptr;
    CommonResource& r = commonResource();
    Constants& c = r.constants;
    const bool spectrum = spectrum_->value;

    std::unique_ptr<Media::ResourceBuffer> values;
    int32_t n = 0;
    if (spectrum) {
        const int32_t bands = columns_->value < 1 || columns_->value > W ? W : columns_->value;
        const std::vector<float> levels = block.getSpectrum(bands);
        n = static_cast<int32_t>(std::min<size_t>(levels.size(), maxValues));
        if (n < 1) return nullptr;
        values = valueTexture(levels.data(), n);
        c.res[0] = n;
        c.vol = static_cast<float>(volume_->getValue(ctx.valueContext()) * 0.01 / 8192.0);
    } else {
        Media::RawAudioBuffer& mono = monoScratch();
        block.convertTo(mono);
        n = std::min(mono.samples, maxValues);
        if (n < 1) return nullptr;
        values = valueTexture(reinterpret_cast<const float*>(mono.data.data()), n);
        c.res[0] = columns_->value == 0 ? W : std::min(columns_->value, n);
        c.vol = static_cast<float>(volume_->getValue(ctx.valueContext()) * 0.01 * 0.25);
    }
    c.res[1] = rows_->value < 1 || rows_->value > H ? H : rows_->value;
    c.size[0] = W;
    c.size[1] = H;
    c.pad[0] = static_cast<float>((100 - columnGap_->value) * 0.005);
    c.pad[1] = static_cast<float>((100 - rowGap_->value) * 0.005);
    const std::array<float, 4> colour = Filters::getColorF(*colour_, ctx);
    std::copy(colour.begin(), colour.end(), c.color);

    auto target = Filters::newImage(static_cast<uint32_t>(W), static_cast<uint32_t>(H));
    Media::Direct3DService& d3d = Media::Direct3DService::Get();
    d3d.context->updateSubresource(r.constant0, &c);
    Media::PixelShader& shader = !spectrum ? r.waveform : mirror_->value ? r.mirror : r.spectrum;
    shader.draw(*target, *values, r.constant0, nullptr);
    return target;
}

std::wstring WaveImageInputEffect::getDisplayName()
{
    if (items_.file->path.empty()) return Hooks::translateEffect(name);
    return MediaFiles::fileNameOf(items_.file->path);
}

bool WaveImageInputEffect::command(NotifyParam& param)
{
    if (param.code == EffectBase::notifyTrackChanged) return false;
    return fileCommand(param, CommandOptions{});
}

bool WaveImageInputEffect::isDropFileSupported(const std::wstring& path)
{
    Plugin::InputService* input = System::getInstance<Plugin::InputService>();
    return input && input->getInputFile(path, Plugin::InputService::Audio) != nullptr;
}

std::shared_ptr<EffectBase> WaveImageInputEffect::create()
{
    return std::make_shared<WaveImageInputEffect>();
}

bool WaveImageInputEffect::choosePreset(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(presets().size())) return false;
    const Preset& p = presets()[static_cast<size_t>(index)];
    return MediaFiles::changeInFocusedObject(*this, [&](Edit::UpdateSection& section) {
        columns_->value = p.columns;
        rows_->value = p.rows;
        columnGap_->value = p.columnGap;
        rowGap_->value = p.rowGap;
        spectrum_->value = p.spectrum;
        mirror_->value = p.mirror;
        section.refreshSettingPanel = true;
        section.refreshColorSetting = true;
    });
}

}  // namespace Effect
