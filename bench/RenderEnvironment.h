// The editor's services a render benchmark runs a scene through (events,
// undo, edit, GPU, resources, the render service), made and released in the
// editor's order, with the scene helpers every such benchmark uses.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/EventService.h"
#include "core/IniFile.h"
#include "core/SettingService.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "effect/EffectService.h"
#include "media/ConstantBuffer.h"
#include "media/Direct3DService.h"
#include "media/resource/RenderBuffer.h"
#include "media/resource/ResourceService.h"
#include "platform/gpu/GpuLock.h"
#include "render/RenderService.h"

namespace Bench {

struct RenderEnvironment {
    // settingsName: with one, settings in a folder of that name and the
    // effect service, made before the edit service as the editor does.
    RenderEnvironment(uint32_t width, uint32_t height, const char* settingsName = nullptr)
        : frameWidth(width), readBack(size_t{width} * height * 4)
    {
        prepareDriver(false);
        systemConfig.loadFile(defaultsFile("system.conf"));
        styleConfig.loadFile(defaultsFile("style.conf"));
        if (settingsName) {
            settingsFolder = std::make_unique<SettingsFolder>(settingsName);
            settings = std::make_unique<Setting::SettingService>(settingsFolder->folders());
            Edit::Scene::useSettings(settings.get());
            effects = std::make_unique<Effect::EffectService>();
        }
        undo = std::make_unique<Undo::UndoService>();
        edit = std::make_unique<Edit::EditService>(&events, undo.get());
        undo->setEditService(edit.get());
        direct3D = std::make_unique<Media::Direct3DService>(mainSettings, systemConfig);
        resources = std::make_unique<Resource::ResourceService>(styleConfig);
        render = std::make_unique<Render::RenderService>(*direct3D, *edit, mainSettings, systemConfig, styleConfig);
    }
    ~RenderEnvironment()
    {
        render.reset();
        Platform::Gpu::GpuLock lock;
        clearScene();
        kept.clear();
        resources.reset();
        direct3D.reset();
        if (settings) {
            edit.reset();
            effects.reset();
            Edit::Scene::useSettings(nullptr);
            settings.reset();
        }
    }
    RenderEnvironment(const RenderEnvironment&) = delete;
    RenderEnvironment& operator=(const RenderEnvironment&) = delete;

    Edit::Scene& scene() { return *edit->getCurrentScene(); }
    void clearScene()
    {
        for (const auto& entry : scene().layers)
            for (const auto& o : entry->objects) o->effects.clear();
        scene().clear();
    }
    void place(int32_t layer, int32_t start, int32_t end, std::vector<std::shared_ptr<Effect::EffectBase>> stack)
    {
        auto& object = scene().createObject(layer, start, end);
        object->effects = std::move(stack);
        for (auto& e : object->effects) kept.push_back(e);
    }
    // One frame through the workers, read back in the callback.
    double workerFrame(int32_t frame, bool readFrame)
    {
        Sync::Event done;
        const auto start = std::chrono::steady_clock::now();
        render->video.requestRenderingFrame(
            Render::RenderTaskType::Other, frame, [&](int32_t, Media::RenderBuffer& target, Anchor::AnchorList&) {
                if (readFrame && target.texture) {
                    Platform::Gpu::GpuLock lock;
                    Media::CpuAccessBuffer::readBack(target.texture, readBack.data(), frameWidth * 8);
                }
                done.set();
            });
        done.wait();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }

    const uint32_t frameWidth;
    std::unique_ptr<SettingsFolder> settingsFolder;
    System::IniFile mainSettings, systemConfig, styleConfig;
    Event::EventService events;
    std::unique_ptr<Undo::UndoService> undo;
    std::unique_ptr<Setting::SettingService> settings;
    std::unique_ptr<Effect::EffectService> effects;
    std::unique_ptr<Edit::EditService> edit;
    std::unique_ptr<Media::Direct3DService> direct3D;
    std::unique_ptr<Resource::ResourceService> resources;
    std::unique_ptr<Render::RenderService> render;
    std::vector<std::shared_ptr<Effect::EffectBase>> kept;
    std::vector<uint16_t> readBack;
};

}  // namespace Bench
