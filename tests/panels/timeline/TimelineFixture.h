#pragma once
// The timeline docked alone in the headless main window over the real style
// file, with the effect, undo and edit services, and helpers to make objects
// and read the window's pixels in a control's own coordinates.
#include <memory>
#include <string>

#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectService.h"
#include "panels/timeline/EditComponent.h"
#include "platform/ui/KeyState.h"
#include "tests/window/DockFixture.h"

namespace TimelineTest {

// The effect, undo and edit services over the settings in their slot; the
// timeline panel needs them.
struct EditServices {
    EditServices()
    {
        Edit::Scene::useSettings(System::getInstance<Setting::SettingService>());
        effects = std::make_unique<Effect::EffectService>();
        undo = std::make_unique<Undo::UndoService>();
        edit = std::make_unique<Edit::EditService>(System::getInstance<Event::EventService>(), undo.get());
        undo->setEditService(edit.get());
    }
    ~EditServices()
    {
        edit.reset();
        undo.reset();
        effects.reset();
        Edit::Scene::useSettings(nullptr);
    }
    EditServices(const EditServices&) = delete;
    EditServices& operator=(const EditServices&) = delete;

    std::unique_ptr<Effect::EffectService> effects;
    std::unique_ptr<Undo::UndoService> undo;
    std::unique_ptr<Edit::EditService> edit;
};

class TimelineFixture : public DockTest::DockFixture {
protected:
    void SetUp() override { openTimeline(); }
    void TearDown() override
    {
        Platform::Ui::setHeadlessKeyState(0);
        timeline.reset();
        services.reset();
        DockFixture::TearDown();
    }
    // extra: more lines of the main settings file ("[Edit]\nTempoGrid=1").
    void openTimeline(int width = 900, int height = 400, const std::string& extra = "")
    {
        open(width, height, extra);
        services = std::make_unique<EditServices>();
        edit = services->edit.get();
        timeline = std::make_unique<Component::EditComponent>();
        layout();
    }

    Edit::Scene& scene() { return *edit->getCurrentScene(); }
    Event::EventService& events() { return *System::getInstance<Event::EventService>(); }
    // An object of a built-in source; the scene's totals follow.
    std::shared_ptr<Edit::Object> make(int32_t layer, int32_t start, int32_t end, const wchar_t* effect = L"図形")
    {
        std::shared_ptr<Edit::Object> o = scene().createObjectWithEffect(effect, layer, start, end);
        scene().updateLayers();
        return o;
    }
    // The content change as an edit scope ends it.
    void changed() { events().objectChanged.notify({}); }

    uint32_t at(int x, int y) { return pixel(*service, x, y); }
    uint32_t in(const Window::WindowControl& c, int x, int y) { return at(c.controlRect.x + x, c.controlRect.y + y); }
    // A theme colour as the window draws it opaquely.
    uint32_t colour(const char* key)
    {
        const System::ColorRGBA c = System::getInstance<Setting::SettingService>()->color.getValue(key).toRGBA();
        auto v = [](float f) { return uint32_t(f * 255.0f + 0.5f); };
        return (v(c.red) << 16) | (v(c.green) << 8) | v(c.blue);
    }

    std::unique_ptr<EditServices> services;
    Edit::EditService* edit = nullptr;
    std::unique_ptr<Component::EditComponent> timeline;
};

}  // namespace TimelineTest
