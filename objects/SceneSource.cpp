#include "objects/SceneSource.h"

#include "core/Failure.h"
#include "core/Log.h"
#include "core/StringConvert.h"
#include "edit/Scene.h"
#include "effect/EffectHooks.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "media/CacheKey.h"
#include "media/ResourceBuffer.h"
#include "media/resource/ResourceConvert.h"
#include "objects/MovieSources.h"
#include "render/CacheService.h"
#include "render/ObjectContext.h"
#include "render/PreInputBuffer.h"
#include "render/RenderWorker.h"

namespace Effect {

namespace {

template <class Item>
Item* itemOf(const BuiltinEffect& effect, const wchar_t* name)
{
    auto* item = dynamic_cast<Item*>(effect.findItem(name));
    if (!item) throw System::makeNoteException("Effect::SceneLoad", "item not found.", System::String::toAnsi(name));
    return item;
}

InputMovieEffect::Items sceneItems(const BuiltinEffect& effect)
{
    InputMovieEffect::Items items;
    items.position = itemOf<EffectItemNumber>(effect, L"再生位置");
    items.speed = itemOf<EffectItemNumber>(effect, L"再生速度");
    items.scene = itemOf<EffectItemInteger>(effect, L"シーン");
    items.loop = itemOf<EffectItemCheck>(effect, L"ループ再生");
    return items;
}

// Left in the pre-input slot when the scene is being rendered further up:
// the frame it would wait for is the one that render is making.
class NestedScene : public Render::PreInputBuffer {};

const std::shared_ptr<Render::PreInputBuffer>& nestedScene()
{
    static const std::shared_ptr<Render::PreInputBuffer> marker = std::make_shared<NestedScene>();
    return marker;
}

}  // namespace

SceneLoadEffect::SceneLoadEffect()
    : InputMovieEffect(*this, sceneItems(*this), 1), scene_(itemOf<EffectItemInteger>(*this, L"シーン"))
{
}

std::unique_ptr<Media::ResourceBuffer> SceneLoadEffect::inputVideo(Render::ObjectContext& ctx)
{
    Cache::CacheService* caches = Cache::CacheService::find();
    if (!caches || scene_->value == 0 || ctx.preInput == nestedScene()) return nullptr;
    if (ctx.scene && ctx.scene->id == scene_->value) return nullptr;
    const MediaInfo info = updateMediaInfo();
    if (!info.usable) return nullptr;
    std::shared_ptr<Media::ImageBuffer> frame = caches->image.getVideoFrame(mediaName(), 0, getVideoTime(ctx, info));
    if (!frame) return nullptr;
    return Media::ResourceConvert::createFromImage(frame, Media::ConvertOptions{});
}

void SceneLoadEffect::preLoadVideo(Render::ObjectContext& ctx)
{
    Cache::CacheService* caches = Cache::CacheService::find();
    if (!caches || scene_->value == 0) return;
    // The walk runs on the worker's request thread, the one that keeps its scene set.
    const bool nested = (ctx.scene && ctx.scene->id == scene_->value) ||
                        (ctx.worker && ctx.worker->renderingScenes.count(scene_->value) != 0);
    if (nested) {
        System::Log::warn("Effect::SceneLoad::preInputVideo", "recursive scene. index=%d num=%d", scene_->value,
                          ctx.worker ? static_cast<int32_t>(ctx.worker->renderingScenes.size()) : 0);
        ctx.preInput = nestedScene();
        return;
    }
    const MediaInfo info = updateMediaInfo();
    if (!info.usable) return;
    caches->image.preLoadVideoFrame(mediaName(), 0, getVideoTime(ctx, info));
}

std::unique_ptr<Media::AudioBlockBuffer> SceneLoadEffect::inputAudio(Render::AudioObjectContext& ctx)
{
    // A scene's own sound inside itself would wait for the block being made.
    if (scene_->value == 0 || (ctx.scene && ctx.scene->id == scene_->value)) return nullptr;
    return readSourceAudio(*this, ctx);
}

void SceneLoadEffect::preLoadAudio(Render::AudioObjectContext& ctx)
{
    if (scene_->value == 0 || (ctx.scene && ctx.scene->id == scene_->value)) return;
    preLoadSourceAudio(*this, ctx);
}

std::wstring SceneLoadEffect::getDisplayName()
{
    std::wstring name;
    if (scene_->value != 0 && Hooks::findSceneName(scene_->value, name) && !name.empty()) return name;
    return Hooks::translateEffect(this->name);
}

int32_t SceneLoadEffect::hasAudio(int32_t selector)
{
    return selector == 0 ? 1 : 0;
}

std::wstring SceneLoadEffect::getSceneInfoText() const
{
    if (scene_->value == 0) return {};
    const std::shared_ptr<Edit::Scene> scene = Cache::findSceneByFileName(Cache::makeSceneFileName(scene_->value));
    return scene ? scene->getToolTipText() : std::wstring();
}

bool SceneLoadEffect::command(NotifyParam& param)
{
    switch (param.code) {
        case notifyItemChanged:
            if (param.item == items_.speed) return fitObjectLengthToSpeed(param);
            resetGeneration();
            if (!updateMediaInfo().usable) return false;
            fitObjectLength(param, true);
            return true;
        case notifySplit:
        case notifyStartMoved:
        case notifyEndMoved:
            return adjustToObjectChange(param);
        case notifyMediaInfo: {
            const std::wstring text = getSceneInfoText();
            if (text.empty()) return false;
            showToolTip(text);
            return true;
        }
        default:
            return false;
    }
}

std::shared_ptr<EffectBase> SceneLoadEffect::create()
{
    return std::make_shared<SceneLoadEffect>();
}

}  // namespace Effect
