#pragma once
// The process-wide media caches, built in their fixed order (image, audio,
// model, waveform, then VRAM, which reads the image cache) and destroyed in
// reverse. Created before the effect service;
// the render service is connected to it once both exist. Classes that use
// the caches reach it through CacheInstance.
#include <cstdint>
#include <memory>
#include <string>

#include "render/AudioCache.h"
#include "render/ImageCache.h"
#include "render/ModelCache.h"

namespace Edit {
class EditService;
class Scene;
}  // namespace Edit
namespace Render {
class RenderVideoWorker;
class RenderAudioWorker;
}  // namespace Render

namespace Cache {

// The scene a scene name ("*" and the id) names in the current project of the
// edit service, or none (also for ids 0 and for names without digits). The
// scene stays the project's: callers use it under their render's project lock.
std::shared_ptr<Edit::Scene> findSceneByFileName(const std::wstring& name);

class CacheService {
public:
    // On the main settings file and the input service in its slot.
    CacheService();
    CacheService(System::IniFile& settingsFile, Plugin::InputService* input);
    ~CacheService();
    CacheService(const CacheService&) = delete;
    CacheService& operator=(const CacheService&) = delete;

    // Throws when there is none.
    static CacheService& Get();
    static CacheService* find();

    // The frame roll of the video worker, the scene switch of the edit
    // service, and the scene frames and blocks the workers render for the
    // caches (the project's scenes by id); detach before any goes away.
    void attach(Render::RenderVideoWorker& video, Edit::EditService& edit, Render::RenderAudioWorker* audio = nullptr);
    void detach();

    // After the UI loop, before the application-end event: renders still
    // running then get no value rather than wait.
    void stopAll();
    // Runs the queued loads and empties every cache.
    void clearAll();
    // Before a scene becomes current: the values rendered from scenes go.
    void dropSceneMedia();

    ImageCache image;
    AudioCache audio;
    ModelCache model;
    WaveformCache waveform;
    VramCache vram;

private:
    void installHooks();
    void removeHooks();

    Render::RenderVideoWorker* video_ = nullptr;
    Render::RenderAudioWorker* audio_ = nullptr;
    Edit::EditService* edit_ = nullptr;
};

class CacheInstance {
public:
    CacheInstance() : Caches(CacheService::Get()) {}
    CacheService& Caches;
};

}  // namespace Cache
