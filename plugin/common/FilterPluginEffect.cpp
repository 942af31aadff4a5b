#include "plugin/common/FilterPluginEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "core/Failure.h"
#include "core/FileName.h"
#include "core/StringConvert.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemNumber.h"
#include "media/AudioBuffer.h"
#include "media/PixelFormat.h"
#include "media/ResourceBuffer.h"
#include "media/resource/FrameDraw.h"
#include "media/resource/RenderBuffer.h"
#include "media/resource/ResourceService.h"
#include "platform/gpu/GpuLock.h"
#include "plugin/GuardedCall.h"
#include "plugin/common/FilterPluginService.h"
#include "render/ObjectContext.h"

namespace Plugin {

namespace {

constexpr const char* constructorPlace = "Plugin::FilterPluginEffect::FilterPluginEffect";
constexpr const char* updatePlace = "Plugin::FilterPluginEffect::updateTableItems";

FilterPluginEffect::ToolTipHook& toolTipHook()
{
    static FilterPluginEffect::ToolTipHook hook;
    return hook;
}

std::wstring wide(const char16_t* text)
{
    return text ? System::String::fromUtf16(text) : std::wstring();
}

// A double-NUL-ended filter list with its inner NULs.
std::wstring filterText(const char16_t* text)
{
    if (!text) return {};
    size_t n = 0;
    while (text[n] || text[n + 1]) ++n;
    return System::String::fromUtf16(std::u16string_view(text, n + 1)) + L'\0';
}

// A track record's numbers as the number item holds them: steps of 1, 0.1,
// 0.01 or 0.001 (a record's other step, zero, negative or not a number would
// make no unit), and a range that is one.
struct TrackNumbers {
    double value, minimum, maximum, step;
};

TrackNumbers trackNumbers(const FILTER_ITEM_TRACK& r)
{
    const auto finite = [](double x) { return std::isfinite(x) ? x : 0.0; };
    double step = 1;
    if (std::isfinite(r.step) && r.step > 0)
        step = r.step >= 0.5 ? 1 : r.step >= 0.05 ? 0.1 : r.step >= 0.005 ? 0.01 : 0.001;
    double minimum = finite(r.s), maximum = finite(r.e);
    if (minimum > maximum) std::swap(minimum, maximum);
    return {std::clamp(finite(r.value), minimum, maximum), minimum, maximum, step};
}

bool typeIs(const char16_t* type, const char16_t* expected)
{
    return type && std::u16string_view(type) == std::u16string_view(expected);
}

// What a processing call exchanges with the plug-in. One per thread: the
// video and the audio worker each have their own, as each kind has one
// process-wide table.
struct VideoExchange {
    FILTER_SCENE_INFO scene{};
    FILTER_OBJECT_INFO object{};
    FILTER_PROC_VIDEO proc{};
    std::unique_ptr<Media::ResourceBuffer> image;
    FilterPlugin* plugin = nullptr;
};

struct AudioExchange {
    FILTER_SCENE_INFO scene{};
    FILTER_OBJECT_INFO object{};
    FILTER_PROC_AUDIO proc{};
    std::unique_ptr<Media::AudioBlockBuffer> block;
    int32_t requested = 0;
};

thread_local VideoExchange video;
thread_local AudioExchange audio;

Media::PixelShader& builtinShader(int entry)
{
    return Resource::ResourceService::Get().shaders.pixelShaders[entry];
}

void getImageData(uint8_t* buffer)
{
    callbackBoundary([&] {
        Media::ResourceBuffer* image = video.image.get();
        if (!image || !buffer || image->width == 0 || image->height == 0) return;
        Platform::Gpu::GpuLock lock;
        Media::RenderBuffer& straight = Resource::ResourceService::Get().convertPool.target(
            Media::PixelFormat::R8G8B8A8_UNORM, image->width, image->height);
        if (!image->shaderResourceView) image->createShaderResourceView();
        Media::FrameDraw::draw(builtinShader(Resource::ShaderList::unpremultiply), straight, image->shaderResourceView,
                               nullptr);
        straight.copyToRGBA(buffer);
    });
}

void setImageData(const uint8_t* buffer, int width, int height)
{
    callbackBoundary([&] {
        if (!buffer || width <= 0 || height <= 0) return;
        const auto w = std::min(static_cast<uint32_t>(width), Media::ResourceBuffer::maxSide);
        const auto h = std::min(static_cast<uint32_t>(height), Media::ResourceBuffer::maxSide);
        Platform::Gpu::GpuLock lock;
        if (!video.image || video.image->width != w || video.image->height != h) {
            video.image = std::make_unique<Media::ResourceBuffer>(w, h);
            video.object.width = static_cast<int32_t>(w);
            video.object.height = static_cast<int32_t>(h);
        }
        auto& staging = video.plugin->staging;
        if (!staging || staging->width != w || staging->height != h)
            staging = Media::ResourceBuffer::create(w, h, Media::PixelFormat::R8G8B8A8_UNORM);
        // Rows of the width the plug-in gave: a clamped side keeps its pitch.
        staging->Direct3D.context->updateSubresource(staging->texture, nullptr, buffer,
                                                     static_cast<uint32_t>(width) * 4);
        builtinShader(Resource::ShaderList::premultiply).draw(*video.image, *staging, nullptr);
    });
}

Media::AudioBlockBuffer& currentBlock()
{
    if (!audio.block) {
        audio.block = std::make_unique<Media::AudioBlockBuffer>();
        audio.block->allocate(std::max(audio.requested, 0), 2);
        audio.block->clear();
    }
    return *audio.block;
}

float* channelOf(Media::AudioBlockBuffer& block, int channel)
{
    return block.getChannel(channel != 0 && block.channels > 1 ? 1 : 0);
}

void getSampleData(float* buffer, int channel)
{
    callbackBoundary([&] {
        if (!buffer) return;
        Media::AudioBlockBuffer& block = currentBlock();
        if (block.samples > 0) std::memcpy(buffer, channelOf(block, channel), sizeof(float) * block.samples);
    });
}

void setSampleData(const float* buffer, int channel)
{
    callbackBoundary([&] {
        if (!buffer) return;
        Media::AudioBlockBuffer& block = currentBlock();
        if (block.samples > 0) std::memcpy(channelOf(block, channel), buffer, sizeof(float) * block.samples);
    });
}

void fillScene(FILTER_SCENE_INFO& info, const Edit::Scene* scene)
{
    info = {};
    if (!scene) return;
    info = {scene->width, scene->height, scene->videoRate, scene->videoScale, scene->audioRate};
}

void fillObject(FILTER_OBJECT_INFO& info, const Render::ObjectContextBase& ctx)
{
    info = {};
    const Edit::Object* object = ctx.object.get();
    const Edit::Scene* scene = ctx.scene;
    if (!object) return;
    const double rate = scene && scene->videoRate > 0 ? scene->videoRate : 30;
    const double scale = scene && scene->videoScale > 0 ? scene->videoScale : 1;
    const int32_t offset = ctx.individualFrameOffset;
    info.id = static_cast<int64_t>(object->serial);
    info.frame = ctx.frame - object->start - offset;
    info.frame_num = object->end - object->start - offset + 1;
    info.time = (ctx.time - object->start - offset) * scale / rate;
    info.time_total = info.frame_num * scale / rate;
}

int64_t roundAway(double x)
{
    return static_cast<int64_t>(std::llround(x));
}

void fillAudioObject(FILTER_OBJECT_INFO& info, const Render::AudioObjectContext& ctx)
{
    fillObject(info, ctx);
    const Edit::Object* object = ctx.object.get();
    const Edit::Scene* scene = ctx.scene;
    if (!object || !scene || scene->videoRate <= 0 || scene->videoScale <= 0) return;
    const double samplesPerFrame = static_cast<double>(scene->audioRate) * scene->videoScale / scene->videoRate;
    info.sample_index = ctx.range.offsetInObject;
    info.sample_num_total =
        roundAway(samplesPerFrame * (int64_t{object->end} + 1)) - roundAway(samplesPerFrame * object->start);
}

}  // namespace

void FilterPluginEffect::setToolTipHook(ToolTipHook hook)
{
    toolTipHook() = std::move(hook);
}

namespace {

// What the constructor reads of one record, read under the guard: a record
// pointer that faults is the plug-in's reported failure, not the editor's.
struct RecordCopy {
    enum Kind { unknown, track, check, color, select, file } kind = unknown;
    std::wstring name;
    FILTER_ITEM_TRACK numbers{};
    bool flag = false;
    int32_t value = 0;
    std::vector<std::pair<int32_t, std::wstring>> choices;
    std::wstring path;
    std::wstring filter;
};

std::vector<RecordCopy> readRecords(const FilterPlugin& plugin)
{
    std::vector<RecordCopy> copies;
    guardedCall(
        [&] {
            // No array means no items.
            for (void** record = plugin.table.items; record && *record; ++record) {
                const void* r = *record;
                RecordCopy& copy = copies.emplace_back();
                const auto* header = static_cast<const FILTER_ITEM_CHECK*>(r);
                copy.name = wide(header->name);
                if (typeIs(header->type, u"track")) {
                    copy.kind = RecordCopy::track;
                    copy.numbers = *static_cast<const FILTER_ITEM_TRACK*>(r);
                } else if (typeIs(header->type, u"check")) {
                    copy.kind = RecordCopy::check;
                    copy.flag = static_cast<const FILTER_ITEM_CHECK*>(r)->value;
                } else if (typeIs(header->type, u"color")) {
                    copy.kind = RecordCopy::color;
                    copy.value = static_cast<const FILTER_ITEM_COLOR*>(r)->value;
                } else if (typeIs(header->type, u"select")) {
                    const auto* select = static_cast<const FILTER_ITEM_SELECT*>(r);
                    copy.kind = RecordCopy::select;
                    copy.value = select->value;
                    for (const FILTER_ITEM_SELECT_ITEM* e = select->list; e && e->name; ++e)
                        copy.choices.emplace_back(e->value, wide(e->name));
                } else if (typeIs(header->type, u"file")) {
                    const auto* file = static_cast<const FILTER_ITEM_FILE*>(r);
                    copy.kind = RecordCopy::file;
                    copy.path = wide(file->value);
                    copy.filter = filterText(file->filter);
                }
            }
        },
        "table.items", constructorPlace, plugin.information);
    return copies;
}

}  // namespace

FilterPluginEffect::FilterPluginEffect(FilterPlugin& plugin)
    : EffectBase(plugin.name.c_str(), plugin.kind, plugin.media), plugin_(&plugin)
{
    for (RecordCopy& r : readRecords(plugin)) {
        switch (r.kind) {
            case RecordCopy::track: {
                const TrackNumbers n = trackNumbers(r.numbers);
                ownedItems_.push_back(
                    std::make_unique<Effect::EffectItemNumber>(*this, r.name, n.value, n.minimum, n.maximum, n.step));
                break;
            }
            case RecordCopy::check:
                ownedItems_.push_back(std::make_unique<Effect::EffectItemCheck>(*this, r.name, r.flag));
                break;
            case RecordCopy::color: {
                const auto v = static_cast<uint32_t>(r.value);
                ownedItems_.push_back(
                    std::make_unique<Effect::EffectItemColor>(*this, r.name, static_cast<uint8_t>(v >> 16),
                                                              static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)));
                break;
            }
            case RecordCopy::select: {
                auto& list = choiceLists_[r.name];
                if (!list) {
                    list = std::make_shared<Effect::EffectItemSelect::SharedList>();
                    for (const auto& [value, label] : r.choices) list->addText(value, label);
                    list->updateIndex();
                }
                ownedItems_.push_back(std::make_unique<Effect::EffectItemSelect>(*this, r.name, r.value, list));
                break;
            }
            case RecordCopy::file: {
                const auto filter = fileFilters_.try_emplace(r.name, std::move(r.filter)).first;
                ownedItems_.push_back(std::make_unique<Effect::EffectItemFile>(
                    *this, r.name, System::FileName::expanded(r.path), &filter->second));
                break;
            }
            default:
                throw System::makeMessageException(constructorPlace, "invalid item type");
        }
    }
    fileTexts_.resize(items.size());
    values_.resize(items.size());
}

FilterPluginEffect::~FilterPluginEffect() = default;

void FilterPluginEffect::updateTableItems(const Render::ObjectContextBase& ctx)
{
    void** record = plugin_->table.items;
    if (!record) return;
    const Effect::ValueContext context = ctx.valueContext();
    for (size_t i = 0; i < items.size(); ++i) {
        Effect::EffectItem* item = items[i];
        RecordValue& v = values_[i];
        const auto to = [&]<class T>(T*) -> T& {
            auto* typed = dynamic_cast<T*>(item);
            if (!typed) throw System::makeMessageException("Effect::EffectItem::to", "invalid effect item type.");
            return *typed;
        };
        switch (item->type) {
            case Effect::EffectItem::typeNumber:
                v.number = static_cast<float>(to(static_cast<Effect::EffectItemNumber*>(nullptr)).getValue(context));
                break;
            case Effect::EffectItem::typeCheck:
                v.flag = to(static_cast<Effect::EffectItemCheck*>(nullptr)).value;
                break;
            case Effect::EffectItem::typeColor: {
                const auto& c = to(static_cast<Effect::EffectItemColor*>(nullptr));
                v.integer = c.red << 16 | c.green << 8 | c.blue;
                break;
            }
            case Effect::EffectItem::typeSelect:
                v.integer = to(static_cast<Effect::EffectItemSelect*>(nullptr)).value;
                break;
            case Effect::EffectItem::typeFile:
                fileTexts_[i] = System::String::toUtf16(to(static_cast<Effect::EffectItemFile*>(nullptr)).path);
                v.text = fileTexts_[i].c_str();
                break;
            default:
                throw System::makeMessageException(updatePlace, "invalid item type");
        }
    }
    // Records the plug-in made read-only, or freed, fault here: its report.
    guardedCall(
        [&] {
            for (size_t i = 0; i < items.size() && record[i]; ++i) {
                void* r = record[i];
                const RecordValue& v = values_[i];
                switch (items[i]->type) {
                    case Effect::EffectItem::typeNumber:
                        static_cast<FILTER_ITEM_TRACK*>(r)->value = v.number;
                        break;
                    case Effect::EffectItem::typeCheck:
                        static_cast<FILTER_ITEM_CHECK*>(r)->value = v.flag;
                        break;
                    case Effect::EffectItem::typeColor:
                        static_cast<FILTER_ITEM_COLOR*>(r)->value = v.integer;
                        break;
                    case Effect::EffectItem::typeSelect:
                        static_cast<FILTER_ITEM_SELECT*>(r)->value = v.integer;
                        break;
                    default:
                        static_cast<FILTER_ITEM_FILE*>(r)->value = v.text;
                        break;
                }
            }
        },
        "table.items", updatePlace, plugin_->information);
}

std::unique_ptr<Media::ResourceBuffer> FilterPluginEffect::inputVideo(Render::ObjectContext& ctx)
{
    return filterVideo(ctx, nullptr);
}

std::unique_ptr<Media::ResourceBuffer> FilterPluginEffect::filterVideo(Render::ObjectContext& ctx,
                                                                       std::unique_ptr<Media::ResourceBuffer> input)
{
    const FILTER_PLUGIN_TABLE& table = plugin_->table;
    const bool source = kind == kindInput;
    struct Drop {
        ~Drop() { video.image.reset(); }
    } drop;
    std::lock_guard lock(plugin_->callLock);
    updateTableItems(ctx);
    fillScene(video.scene, ctx.scene);
    fillObject(video.object, ctx);
    if (!source && input) {
        video.object.width = static_cast<int32_t>(input->width);
        video.object.height = static_cast<int32_t>(input->height);
    }
    video.image = source ? nullptr : std::move(input);
    video.plugin = plugin_;
    video.proc = {&video.scene, &video.object, getImageData, setImageData};
    if (!table.func_proc_video) return nullptr;
    const char* place = source ? "Plugin::FilterPluginEffect::inputVideo" : "Plugin::FilterPluginEffect::filterVideo";
    // One GPU lock for the call: the read-back and the upload it makes are
    // not handed over (and flushed) between them.
    Platform::Gpu::GpuLock gpu;
    const bool done = guardedCall([&] { return (table.func_proc_video(&video.proc) & 1) != 0; },
                                  "table.func_proc_video", place, plugin_->information);
    if (!done) return nullptr;
    return std::move(video.image);
}

std::unique_ptr<Media::AudioBlockBuffer> FilterPluginEffect::inputAudio(Render::AudioObjectContext& ctx)
{
    return filterAudio(ctx, nullptr);
}

std::unique_ptr<Media::AudioBlockBuffer> FilterPluginEffect::filterAudio(Render::AudioObjectContext& ctx,
                                                                         std::unique_ptr<Media::AudioBlockBuffer> input)
{
    const FILTER_PLUGIN_TABLE& table = plugin_->table;
    const bool source = kind == kindInput;
    struct Drop {
        ~Drop() { audio.block.reset(); }
    } drop;
    std::lock_guard lock(plugin_->callLock);
    audio.requested = ctx.range.sampleCount;
    updateTableItems(ctx);
    fillScene(audio.scene, ctx.scene);
    fillAudioObject(audio.object, ctx);
    if (!source && input) {
        audio.object.sample_num = input->samples;
        audio.object.channel_num = input->channels;
    } else {
        audio.object.sample_num = ctx.range.sampleCount;
        audio.object.channel_num = 2;
    }
    audio.block = source ? nullptr : std::move(input);
    audio.proc = {&audio.scene, &audio.object, getSampleData, setSampleData};
    if (!table.func_proc_audio) return nullptr;
    const char* place = source ? "Plugin::FilterPluginEffect::inputAudio" : "Plugin::FilterPluginEffect::filterAudio";
    const bool done = guardedCall([&] { return (table.func_proc_audio(&audio.proc) & 1) != 0; },
                                  "table.func_proc_audio", place, plugin_->information);
    if (!done) return nullptr;
    return std::move(audio.block);
}

int32_t FilterPluginEffect::hasAudio(int32_t selector)
{
    if (selector == 0) return media == (mediaVideo | mediaAudio) ? 1 : 0;
    return EffectBase::hasAudio(selector);
}

Effect::EffectItem* FilterPluginEffect::firstFileItem() const
{
    for (Effect::EffectItem* item : items)
        if (item->type == Effect::EffectItem::typeFile) return item;
    return nullptr;
}

bool FilterPluginEffect::command(NotifyParam& param)
{
    Effect::EffectItem* file = firstFileItem();
    if (!file) return false;
    switch (param.code) {
        case 2:
            file->setFilePath(System::FileName::expanded(param.path));
            return true;
        case 100:
            if (toolTipHook() && file->getFilePath()) toolTipHook()(*file->getFilePath());
            return true;
        default:
            return false;
    }
}

bool FilterPluginEffect::isDropFileSupported(const std::wstring& path)
{
    const auto* file = dynamic_cast<const Effect::EffectItemFile*>(firstFileItem());
    return file && file->filter && System::FileName::findFilterIndex(*file->filter, path) != 0;
}

std::shared_ptr<Effect::EffectBase> FilterPluginEffect::create()
{
    return std::make_shared<FilterPluginEffect>(*plugin_);
}

}  // namespace Plugin
