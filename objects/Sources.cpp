#include "objects/Sources.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <system_error>

#include "core/FileName.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "edit/EditBox.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemComboFile.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemNumber.h"
#include "effect/MovementDirectory.h"
#include "filters/ColorFilters.h"
#include "media/ResourceBuffer.h"
#include "media/resource/FigureList.h"
#include "media/resource/SvgDocument.h"
#include "platform/gpu/GpuLock.h"
#include "plugin/InputPlugin.h"
#include "plugin/InputService.h"
#include "render/CacheService.h"
#include "render/ObjectContext.h"

namespace Effect {

namespace {

constexpr const wchar_t* unsupportedFile = L"このファイルには対応していません";

template <class Item>
Item* itemOf(const BuiltinEffect& effect, const wchar_t* name)
{
    auto* item = dynamic_cast<Item*>(effect.findItem(name));
    if (!item) throw System::makeNoteException("Effect::Sources", "item not found.", System::String::toAnsi(name));
    return item;
}

// The file name after the last separator.
std::wstring fileNameOf(const std::wstring& path)
{
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

const std::wregex& numberedName()
{
    static const std::wregex expression(L"^(.+?)([0-9]+)(\\.[^.]+)$");
    return expression;
}

ImageLoadEffect::ToolTipHook& toolTipHook()
{
    static ImageLoadEffect::ToolTipHook hook;
    return hook;
}

}  // namespace

// ---------------------------------------------------------------------------

ImageLoadEffect::ImageLoadEffect()
    : file_(itemOf<EffectItemFile>(*this, L"ファイル")),
      number_(itemOf<EffectItemNumber>(*this, L"表示番号")),
      numbered_(itemOf<EffectItemCheck>(*this, L"連番ファイル"))
{
    updateItemState();
}

void ImageLoadEffect::setToolTipHook(ToolTipHook hook)
{
    toolTipHook() = std::move(hook);
}

void ImageLoadEffect::updateItemState()
{
    number_->shown = numbered_->value;
}

std::wstring ImageLoadEffect::getMediaInfoText()
{
    if (file_->path.empty()) return {};
    auto* input = System::getInstance<Plugin::InputService>();
    const std::shared_ptr<Plugin::InputFile> file = input ? input->getInputFile(file_->path, 1) : nullptr;
    if (!file) return file_->path;
    return file_->path + L"\nImage: " + std::to_wstring(file->width) + L" x " + std::to_wstring(file->height) +
           L" \nPlugin: " + (file->owner ? file->owner->name : std::wstring());
}

void ImageLoadEffect::scanSequence()
{
    std::lock_guard lock(scanMutex_);
    if (scanned_.load(std::memory_order_acquire)) return;
    first_ = last_ = 0;
    digits_.clear();
    prefix_.clear();
    suffix_.clear();
    if (numbered_->value) {
        try {
            const std::wstring path = System::FileName::expanded(file_->path);
            std::wsmatch match;
            if (std::regex_match(path, match, numberedName())) {
                prefix_ = match[1].str();
                suffix_ = match[3].str();
                first_ = last_ = std::stoi(match[2].str());
                const std::wstring folder = System::FileName::getFolder(path);
                std::error_code error;
                for (const auto& entry :
                     std::filesystem::directory_iterator(System::FileName::toNative(folder), error)) {
                    const std::wstring name = System::String::utf8ToWide(entry.path().filename().string());
                    const std::wstring full = folder + L"/" + name;
                    std::wsmatch m;
                    // Only names of this very prefix and suffix belong to the sequence.
                    if (!std::regex_match(full, m, numberedName()) || m[1].str() != prefix_ || m[3].str() != suffix_)
                        continue;
                    const int32_t n = std::stoi(m[2].str());
                    if (n < first_) continue;
                    digits_.emplace(n, m[2].str());
                    if (n > last_) last_ = n;
                }
            }
        } catch (const std::exception& e) {
            System::Log::warn("Effect::ImageLoad::scanSequence", "numbered files not listed: %s", e.what());
            first_ = last_ = 0;
            digits_.clear();
        }
    }
    scanned_.store(true, std::memory_order_release);
}

const std::wstring& ImageLoadEffect::fileFor(const Render::ObjectContextBase& ctx)
{
    // Reused by every call on the thread: a frame builds its name without allocating.
    thread_local std::wstring numbered;
    if (file_->path.empty() || !numbered_->value) return file_->path;
    if (!scanned_.load(std::memory_order_acquire)) scanSequence();
    if (digits_.empty()) return file_->path;
    int64_t n;
    if (number_->movement == MovementDirectory::noMovePointer() && number_->valueAt(0) == 0)
        n = ctx.frame - (ctx.object ? ctx.object->start : 0);
    else
        n = std::llround(number_->getValue(ctx.valueContext()));
    n = std::clamp<int64_t>(n, first_, last_);
    for (int64_t k = n; k >= first_; --k) {
        const auto it = digits_.find(static_cast<int32_t>(k));
        if (it != digits_.end()) {
            numbered.assign(prefix_).append(it->second).append(suffix_);
            return numbered;
        }
    }
    return file_->path;
}

std::unique_ptr<Media::ResourceBuffer> ImageLoadEffect::inputVideo(Render::ObjectContext& ctx)
{
    if (file_->path.empty()) return nullptr;
    auto* caches = Cache::CacheService::find();
    if (!caches) return nullptr;
    return caches->vram.getImageResource(fileFor(ctx));
}

void ImageLoadEffect::preLoadVideo(Render::ObjectContext& ctx)
{
    if (file_->path.empty()) return;
    if (auto* caches = Cache::CacheService::find()) caches->vram.preLoadImageResource(fileFor(ctx));
}

bool ImageLoadEffect::peekOpaqueVideo(Render::ObjectContext& ctx, uint32_t& width, uint32_t& height)
{
    if (file_->path.empty()) return false;
    auto* caches = Cache::CacheService::find();
    return caches && caches->vram.peekOpaqueImage(fileFor(ctx), width, height);
}

std::wstring ImageLoadEffect::getDisplayName()
{
    if (file_->path.empty()) return EffectBase::getDisplayName();
    return fileNameOf(file_->path);
}

void ImageLoadEffect::writeDisplayName(std::wstring& out)
{
    const std::wstring& path = file_->path;
    if (path.empty()) {
        out = EffectBase::getDisplayName();
        return;
    }
    const auto slash = path.find_last_of(L"\\/");
    out.assign(path, slash == std::wstring::npos ? 0 : slash + 1);
}

bool ImageLoadEffect::command(NotifyParam& param)
{
    if (param.code == EffectBase::notifyMediaInfo) {
        const std::wstring text = getMediaInfoText();
        if (text.empty()) return false;
        if (toolTipHook()) toolTipHook()(text);
        return true;
    }
    if (param.code == EffectBase::notifyItemChanged || param.code == EffectBase::notifyFileDropped)
        scanned_.store(false, std::memory_order_release);
    if (param.code == EffectBase::notifyFileDropped) {
        file_->path = System::FileName::expanded(param.path);
        return true;
    }
    if (param.code != EffectBase::notifyItemChanged) return false;
    if (param.item == numbered_) {
        if (param.scope) param.scope->refreshEffectPanels();
        return true;
    }
    if (param.item == file_) {
        if (file_->path.empty()) return false;
        auto* input = System::getInstance<Plugin::InputService>();
        if (!input || !input->getInputFile(file_->path, 1)) {
            file_->path.clear();
            Edit::postErrorBox(unsupportedFile);
            return false;
        }
        return true;
    }
    return false;
}

bool ImageLoadEffect::isDropFileSupported(const std::wstring& path)
{
    if (!file_->filter) return false;
    const std::wstring extension = System::FileName::getExtension(path);
    if (extension.empty()) return false;
    for (const std::wstring& e : System::FileName::getFilterExtensions(*file_->filter))
        if (System::FileName::toLowerAscii(e) == extension) return true;
    return false;
}

std::shared_ptr<EffectBase> ImageLoadEffect::create()
{
    return std::make_shared<ImageLoadEffect>();
}

// ---------------------------------------------------------------------------

FigureLoadEffect::FigureLoadEffect()
    : figure_(itemOf<EffectItemComboFile>(*this, L"図形の種類")),
      size_(itemOf<EffectItemNumber>(*this, L"サイズ")),
      aspect_(itemOf<EffectItemNumber>(*this, L"縦横比")),
      lineWidth_(itemOf<EffectItemNumber>(*this, L"ライン幅")),
      colour_(itemOf<EffectItemColor>(*this, L"色")),
      round_(itemOf<EffectItemCheck>(*this, L"角を丸くする"))
{
}

std::unique_ptr<Media::ResourceBuffer> FigureLoadEffect::inputVideo(Render::ObjectContext& ctx)
{
    const Effect::ValueContext values = ctx.valueContext();
    const auto s = static_cast<float>(size_->getValue(values));
    const auto a = static_cast<float>(aspect_->getValue(values));
    float w = s, h = s;
    if (a > 0) w = s * (100.0f - a) * 0.01f;
    if (a < 0) h = s * (a + 100.0f) * 0.01f;
    if (!(w >= 1.0f) || !(h >= 1.0f)) return nullptr;
    const auto W = static_cast<uint32_t>(std::ceil(w)), H = static_cast<uint32_t>(std::ceil(h));
    const std::array<float, 4> colour = Filters::getColorF(*colour_, ctx);
    Platform::Gpu::GpuLock lock;
    if (figure_->index == -1) return Media::SvgDocument::createImage(figure_->path, W, H, colour.data(), 0);
    if (!figureList || figure_->index < 0 || figure_->index >= figureList->count()) return nullptr;
    Resource::FigureList::SceneSize scene;
    if (ctx.scene) scene = {ctx.scene->width, ctx.scene->height};
    PictureKey key{figureList, figure_->index, scene.width, scene.height, W, H, {},
                   static_cast<float>(lineWidth_->getValue(values)), round_->value != 0};
    std::copy(colour.begin(), colour.end(), key.colour);
    // A figure that did not change is not drawn again: the background under
    // every frame would otherwise be a frame-sized clear each time.
    std::lock_guard hold(pictureLock_);
    if (!picture_ || !(key == pictureKey_)) {
        std::unique_ptr<Media::ResourceBuffer> image =
            figureList->createImage(figure_->index, scene, W, H, colour.data(), key.lineWidth, round_->value);
        if (!image) return nullptr;
        picture_ = std::move(image);
        pictureKey_ = key;
    }
    return Media::ResourceBuffer::sharing(*picture_);
}

std::wstring FigureLoadEffect::getDisplayName()
{
    return figure_->getDisplayName();
}

bool FigureLoadEffect::command(NotifyParam& param)
{
    if (param.code == EffectBase::notifyFileDropped) {
        if (param.path.empty()) return false;
        figure_->path = System::FileName::expanded(param.path);
        figure_->index = -1;
        return true;
    }
    if (param.code != EffectBase::notifyItemChanged || param.item != figure_) return false;
    if (figure_->index == -1 && !Media::SvgDocument::isValidFile(figure_->path)) {
        figure_->path.clear();
        figure_->index = figure_->list && !figure_->list->hasValue(1) && !figure_->list->entries.empty()
                             ? figure_->list->entries.begin()->first
                             : 1;
        Edit::postErrorBox(unsupportedFile);
        return false;
    }
    return true;
}

bool FigureLoadEffect::isDropFileSupported(const std::wstring& path)
{
    return System::FileName::getExtension(path) == L"svg";
}

std::shared_ptr<EffectBase> FigureLoadEffect::create()
{
    return std::make_shared<FigureLoadEffect>();
}

}  // namespace Effect
