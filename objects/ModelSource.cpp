#include "objects/ModelSource.h"

#include "core/Failure.h"
#include "core/FileName.h"
#include "core/StringConvert.h"
#include "edit/Object.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemFile.h"
#include "media/ModelLoader.h"
#include "media/ResourceBuffer.h"
#include "platform/gpu/GpuLock.h"
#include "render/CacheService.h"
#include "render/ObjectContext.h"

namespace Effect {

namespace {

template <class Item>
Item* itemOf(const BuiltinEffect& effect, const wchar_t* name)
{
    auto* item = dynamic_cast<Item*>(effect.findItem(name));
    if (!item) throw System::makeNoteException("Effect::ModelLoad", "item not found.", System::String::toAnsi(name));
    return item;
}

// Some target object carries a video filter that may move, turn or fade the model.
bool hasFilters(const Render::ObjectContext& ctx)
{
    if (!ctx.targets) return false;
    for (const auto& t : *ctx.targets)
        for (const auto& e : t->effects)
            if (Render::EffectTest::isVideoFilter(*e)) return true;
    return false;
}

std::function<void(const std::wstring&)>& toolTipHook()
{
    static std::function<void(const std::wstring&)> hook;
    return hook;
}

}  // namespace

void ModelLoadEffect::setToolTipHook(std::function<void(const std::wstring& text)> hook)
{
    toolTipHook() = std::move(hook);
}

ModelLoadEffect::ModelLoadEffect()
    : file_(itemOf<EffectItemFile>(*this, L"ファイル")), adjust_(itemOf<EffectItemCheck>(*this, L"座標系を調整"))
{
}

std::shared_ptr<EffectBase> ModelLoadEffect::create()
{
    return std::make_shared<ModelLoadEffect>();
}

std::wstring ModelLoadEffect::keyName() const
{
    return (adjust_->value ? L"*" : L"") + file_->path;
}

std::unique_ptr<Media::ResourceBuffer> ModelLoadEffect::inputVideo(Render::ObjectContext& ctx)
{
    if (file_->path.empty()) return nullptr;
    Cache::CacheService* caches = Cache::CacheService::find();
    if (!caches) return nullptr;
    const std::shared_ptr<Media::ModelBuffer> model = caches->model.cache.get({keyName(), 0}, caches->model.loader());
    if (!model) return nullptr;
    if (hasFilters(ctx)) {
        // Only for what the filters do to the context's view.
        std::unique_ptr<Media::ResourceBuffer> probe;
        {
            Platform::Gpu::GpuLock lock;
            probe = std::make_unique<Media::ResourceBuffer>(1, 1);
        }
        probe = ctx.filterBuffer(std::move(probe), this, nullptr);
        Platform::Gpu::GpuLock lock;
        probe.reset();
    }
    model->emitVertexLists(ctx);
    return nullptr;
}

void ModelLoadEffect::preLoadVideo(Render::ObjectContext&)
{
    if (file_->path.empty()) return;
    if (Cache::CacheService* caches = Cache::CacheService::find())
        caches->model.cache.preLoad({keyName(), 0}, caches->model.loader());
}

bool ModelLoadEffect::command(NotifyParam& param)
{
    if (param.code == EffectBase::notifyFileDropped) {
        file_->path = System::FileName::expanded(param.path);
        return true;
    }
    if (param.code == EffectBase::notifyMediaInfo) {
        if (file_->path.empty()) return false;
        if (toolTipHook()) toolTipHook()(file_->path);
        return true;
    }
    return false;
}

bool ModelLoadEffect::isDropFileSupported(const std::wstring& path)
{
    return Media::ModelLoaderObj::canLoadFile(path);
}

}  // namespace Effect
