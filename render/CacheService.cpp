#include "render/CacheService.h"

#include "core/Failure.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemMaskSelect.h"
#include "effect/RegistryHooks.h"
#include "media/resource/ResourceConvert.h"
#include "media/resource/ResourceService.h"
#include "media/resource/TransitionList.h"
#include "plugin/InputService.h"
#include "render/ObjectContext.h"
#include "render/RenderWorker.h"
#include "render/ResourceCache.h"

namespace Cache {

namespace {

CacheService* current = nullptr;

System::IniFile& mainSettings()
{
    return Setting::SettingService::mainSettingsFile();
}

// Seconds since the object's start at the context's frame, stretched so the
// whole scene plays over the object when the item's check asks for it.
double maskSceneTime(const Effect::EffectItemMaskSelect& item, Render::ObjectContext& context)
{
    const Edit::Scene* scene = context.scene;
    const Edit::Object* object = context.object.get();
    if (!scene || !object || scene->videoRate == 0) return 0.0;
    const double perFrame = static_cast<double>(scene->videoScale) / static_cast<double>(scene->videoRate);
    const double t = static_cast<double>(context.frame - object->start) * perFrame;
    if (!item.fitSceneLength || !item.fitSceneLength->value || item.scene <= 0) return t;
    std::shared_ptr<Edit::Scene> mask = findSceneByFileName(makeSceneFileName(item.scene));
    if (!mask || mask->videoRate == 0) return t;
    const double duration = (static_cast<double>(object->end) - object->start + 1.0) * perFrame;
    if (!(duration > 0.0)) return 0.0;
    const double sceneLength = (static_cast<double>(mask->lastFrame) + 1.0) * mask->videoScale / mask->videoRate;
    return t * sceneLength / duration;
}

std::unique_ptr<Media::ResourceBuffer> maskImage(CacheService& caches, const Effect::EffectItemMaskSelect& item,
                                                 Render::ObjectContext& context, int32_t width, int32_t height)
{
    if (item.scene < 0 && item.figure >= 0) {
        auto* resources = Resource::ResourceService::instance();
        if (!resources || width <= 0 || height <= 0) return nullptr;
        Resource::FigureList::SceneSize size;
        if (context.scene) size = {context.scene->width, context.scene->height};
        // A line this wide fills the figure.
        static constexpr float white[4] = {1, 1, 1, 1};
        return resources->figureList.createImage(item.figure, size, static_cast<uint32_t>(width),
                                                 static_cast<uint32_t>(height), white, 65536.0f, false);
    }
    if (item.scene < 0) {
        if (item.path.empty()) return nullptr;
        if (item.path.front() == L'*') {
            if (!context.cache) return nullptr;
            std::shared_ptr<Media::ResourceBuffer> found =
                context.cache->find(System::String::wideToUtf8(std::wstring_view(item.path).substr(1)));
            return found ? found->clone() : nullptr;
        }
        return Media::ResourceConvert::createFromImage(caches.image.getImage(item.path), Media::ConvertOptions{});
    }
    if (item.scene == 0) return nullptr;
    return Media::ResourceConvert::createFromImage(
        caches.image.getVideoFrame(makeSceneFileName(item.scene), 0, maskSceneTime(item, context)),
        Media::ConvertOptions{});
}

void preLoadMask(CacheService& caches, const Effect::EffectItemMaskSelect& item, Render::ObjectContext& context)
{
    if (item.scene < 0 && item.figure < 0) {
        if (!item.path.empty() && item.path.front() != L'*') caches.image.preLoadImage(item.path);
        return;
    }
    if (item.scene > 0) caches.image.preLoadVideoFrame(makeSceneFileName(item.scene), 0, maskSceneTime(item, context));
}

}  // namespace

std::shared_ptr<Edit::Scene> findSceneByFileName(const std::wstring& name)
{
    const int32_t id = getSceneIdFromFileName(name);
    if (id == 0) return nullptr;
    Edit::EditService* edit = Edit::EditService::instance();
    if (!edit) return nullptr;
    return edit->getProject().findScene(id);
}

CacheService::CacheService() : CacheService(mainSettings(), System::getInstance<Plugin::InputService>()) {}

CacheService::CacheService(System::IniFile& settingsFile, Plugin::InputService* input)
    : image(input, settingsFile),
      audio(input, settingsFile),
      model(settingsFile),
      waveform(input, audio, settingsFile),
      vram(image, settingsFile)
{
    installHooks();
    current = this;
}

CacheService::~CacheService()
{
    detach();
    removeHooks();
    if (current == this) current = nullptr;
}

CacheService& CacheService::Get()
{
    if (!current) throw System::makeMessageException("Cache::CacheService::Get", "cache service not created.");
    return *current;
}

CacheService* CacheService::find()
{
    return current;
}

void CacheService::installHooks()
{
    // Model textures: what the input service reads as pictures.
    Plugin::InputService* input = waveform.input;
    Media::ModelLoaderObj::setTextureExtensionCheck([input](const std::wstring& extension) {
        if (!input) return false;
        for (const auto& list : {input->imageExtensions(), input->videoExtensions()})
            for (const auto& e : list)
                if (e == extension) return true;
        return false;
    });
    Effect::InputProbes probes = Effect::RegistryHooks::inputProbes();
    probes.modelAccepts = [](const std::wstring& extension) { return extension == L"obj"; };
    probes.modelLoads = [](const std::wstring& path) { return Media::loadModelFile(path, false) != nullptr; };
    Effect::RegistryHooks::setInputProbes(std::move(probes));

    Resource::TransitionHooks transitions = Resource::TransitionList::hooks();
    transitions.loadPicture = [this](const std::wstring& path) {
        return Media::ResourceConvert::createFromImage(image.getImage(path), Media::ConvertOptions{});
    };
    Resource::TransitionList::setHooks(std::move(transitions));

    Effect::EffectItemMaskSelect::MaskHooks masks;
    masks.getMaskImage = [this](const Effect::EffectItemMaskSelect& item, Render::ObjectContext& context, int32_t width,
                                int32_t height, std::unique_ptr<Media::ResourceBuffer>& result) {
        result = maskImage(*this, item, context, width, height);
    };
    masks.preLoad = [this](const Effect::EffectItemMaskSelect& item, Render::ObjectContext& context) {
        preLoadMask(*this, item, context);
    };
    masks.getSceneTime = maskSceneTime;
    Effect::EffectItemMaskSelect::setMaskHooks(std::move(masks));
}

void CacheService::removeHooks()
{
    Media::ModelLoaderObj::setTextureExtensionCheck({});
    Effect::InputProbes probes = Effect::RegistryHooks::inputProbes();
    probes.modelAccepts = nullptr;
    probes.modelLoads = nullptr;
    Effect::RegistryHooks::setInputProbes(std::move(probes));

    Resource::TransitionHooks transitions = Resource::TransitionList::hooks();
    transitions.loadPicture = nullptr;
    Resource::TransitionList::setHooks(std::move(transitions));
    Effect::EffectItemMaskSelect::setMaskHooks({});
}

void CacheService::attach(Render::RenderVideoWorker& video, Edit::EditService& edit,
                          Render::RenderAudioWorker* audioWorker)
{
    detach();
    video.hooks.rollFrameUsage = [this] { vram.rollFrameUsage(); };
    edit.hooks.dropSceneMedia = [this] { dropSceneMedia(); };
    waveform.scenePlaying = [&edit] {
        const std::shared_ptr<Edit::Scene> scene = edit.getCurrentScene();
        return scene && scene->playing;
    };
    // Asked from pre-load slots on the workers' request threads, under the
    // render's project lock, which keeps the scene in the project.
    image.requestSceneImage = [&video, &edit](int32_t sceneId, int32_t frame, ImageCache::SceneImageDone done) {
        const std::shared_ptr<Edit::Scene> scene = edit.getProject().findScene(sceneId);
        if (!scene) {
            done(nullptr);
            return;
        }
        video.requestSceneImage(*scene, frame, std::move(done));
    };
    if (audioWorker) {
        audio.createSceneAudioBlock = [audioWorker, &edit](int32_t sceneId, int32_t block,
                                                           AudioCache::SceneAudioDone done) {
            const std::shared_ptr<Edit::Scene> scene = edit.getProject().findScene(sceneId);
            if (!scene) {
                done(nullptr);
                return;
            }
            audioWorker->createSceneAudioBlock(*scene, block, std::move(done));
        };
    }
    video_ = &video;
    audio_ = audioWorker;
    edit_ = &edit;
}

void CacheService::detach()
{
    if (video_) {
        video_->hooks.rollFrameUsage = nullptr;
        image.requestSceneImage = nullptr;
    }
    if (audio_) audio.createSceneAudioBlock = nullptr;
    if (edit_) {
        edit_->hooks.dropSceneMedia = nullptr;
        waveform.scenePlaying = nullptr;
    }
    video_ = nullptr;
    audio_ = nullptr;
    edit_ = nullptr;
}

void CacheService::stopAll()
{
    // Waveforms being computed stop at their next block rather than wait for
    // an audio cache that is about to stop.
    waveform.abort = true;
    // In the order of destruction: the VRAM cache's loads wait on the image
    // cache, the waveforms on the audio cache.
    vram.cache.stop();
    waveform.cache.stop();
    model.cache.stop();
    audio.cache.stop();
    image.cache.stop();
}

void CacheService::clearAll()
{
    vram.clear();
    waveform.clear();
    model.cache.clear();
    audio.clear();
    image.clear();
}

void CacheService::dropSceneMedia()
{
    // Every waveform queued so far stops at its next test and stores nothing.
    waveform.abort = true;
    waveform.flush();
    waveform.abort = false;
    image.removeSceneEntries();
    audio.removeSceneEntries();
}

}  // namespace Cache
