#pragma once
// The scene list over real effect, undo and edit services, alone in the
// dock: three scenes besides the root, movies by the "mp4" extension.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/SettingService.h"
#include "core/Singleton.h"
#include "edit/EditService.h"
#include "edit/Project.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "effect/EffectService.h"
#include "effect/RegistryHooks.h"
#include "media/ImageService.h"
#include "panels/lists/SceneListComponent.h"
#include "platform/ui/Window.h"
#include "tests/support/MovieProbes.h"
#include "window/ToolTips.h"

namespace SceneListTest {

using Component::SceneButtonControl;
using Component::SceneListComponent;

template <class Base>
class SceneListFixtureOn : public Base {
protected:
    // The panel alone fills a dock of the given size.
    void openPanel(int width, int height)
    {
        this->open(width, height, "[Window.scene.list]\nhide=0\nleft=0\ntop=0\nright=1\nbottom=1\narea=4\n");
        Edit::Scene::useSettings(System::getInstance<Setting::SettingService>());
        System::acquireInstance<Media::ImageService>();
        System::acquireInstance<Effect::EffectService>();
        undo = &System::acquireInstance<Undo::UndoService>();
        edit = &System::acquireInstance<Edit::EditService>();
        undo->setEditService(edit);
        saved = Effect::RegistryHooks::inputProbes();
        Effect::RegistryHooks::setInputProbes(TestSupport::movieProbes({L"mp4"}, 320, 240, 30));
        for (int id = 1; id <= 3; ++id) edit->getProject().getScene(id)->name = L"Scene" + std::to_wstring(id);
    }
    void TearDown() override
    {
        if (edit) {
            Window::ToolTips::dismiss();
            if (System::getInstance<SceneListComponent>()) System::releaseInstance<SceneListComponent>();
            Effect::RegistryHooks::setInputProbes(saved);
            System::releaseInstance<Edit::EditService>();
            System::releaseInstance<Undo::UndoService>();
            System::releaseInstance<Effect::EffectService>();
            System::releaseInstance<Media::ImageService>();
            Edit::Scene::useSettings(nullptr);
            edit = nullptr;
        }
        Base::TearDown();
    }
    SceneListComponent& panel()
    {
        if (!System::getInstance<SceneListComponent>()) {
            System::acquireInstance<SceneListComponent>();
            this->layout();
        }
        return *System::getInstance<SceneListComponent>();
    }
    SceneButtonControl& button(size_t i) { return static_cast<SceneButtonControl&>(*panel().list.items.at(i)); }
    // The scene ids from top to bottom.
    std::vector<int> ids()
    {
        std::vector<int> out;
        for (size_t i = 0; i < panel().list.items.size(); ++i) out.push_back(button(i).scene->id);
        return out;
    }
    // A point of a button in the window's client coordinates.
    int bx(size_t i) { return button(i).controlRect.x + 40; }
    int by(size_t i, int dy = 0) { return button(i).controlRect.y + dy; }
    void move(int x, int y)
    {
        Platform::Ui::Headless::pointerMove(this->hwnd(), x, y);
        this->drain();
    }
    void press(int x, int y)
    {
        move(x, y);
        Platform::Ui::Headless::button(this->hwnd(), 1, true, x, y);
        this->drain();
    }
    void release(int x, int y)
    {
        Platform::Ui::Headless::button(this->hwnd(), 1, false, x, y);
        this->drain();
    }
    uint32_t colour(const char* key)
    {
        const System::ColorRGBA c = System::getInstance<Setting::SettingService>()->color.getValue(key).toRGBA();
        auto v = [](float f) { return uint32_t(f * 255.0f + 0.5f); };
        return (v(c.red) << 16) | (v(c.green) << 8) | v(c.blue);
    }
    uint32_t screen(int x, int y) { return this->pixel(Window::renderWindowOf(panel()), x, y); }

    Effect::InputProbes saved;
    Undo::UndoService* undo = nullptr;
    Edit::EditService* edit = nullptr;
};

}  // namespace SceneListTest
