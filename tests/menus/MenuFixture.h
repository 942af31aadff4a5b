#pragma once
// The main window's bar headless over the real edit, undo and output
// services and a temporary "%AppData%"; message boxes and file dialogs
// answer as the test says.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "edit/EditBox.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "effect/EffectService.h"
#include "media/ImageService.h"
#include "menus/MenuSet.h"
#include "output/OutputService.h"
#include "platform/ui/DialogHost.h"
#include "platform/ui/FileChooser.h"
#include "platform/ui/Menu.h"
#include "plugin/common/CommonPluginService.h"
#include "tests/window/DockFixture.h"
#include "window/ShortcutService.h"

namespace MenuTest {

using namespace Platform::Ui;

class MenuFixture : public DockTest::DockFixture {
protected:
    void SetUp() override
    {
        open(600, 400);
        System::acquireInstance<Window::ShortcutService>();
        Edit::Scene::useSettings(System::getInstance<Setting::SettingService>());
        System::acquireInstance<Media::ImageService>();
        System::acquireInstance<Effect::EffectService>();
        undo = &System::acquireInstance<Undo::UndoService>();
        edit = &System::acquireInstance<Edit::EditService>();
        undo->setEditService(edit);
        System::acquireInstance<Plugin::OutputService>();
        Headless::setFileChooserAnswer([this](FileChooserRequest&, uintptr_t) {
            ++choosers;
            return false;
        });
        Edit::setBoxHook([this](const std::wstring& text, unsigned) {
            boxes.push_back(text);
            return boxAnswer;
        });
    }
    void TearDown() override
    {
        menus.reset();
        Edit::setBoxHook({});
        Headless::setFileChooserAnswer({});
        Headless::setDialogScript({});
        System::releaseInstance<Plugin::OutputService>();
        System::releaseInstance<Edit::EditService>();
        System::releaseInstance<Undo::UndoService>();
        System::releaseInstance<Effect::EffectService>();
        System::releaseInstance<Media::ImageService>();
        Edit::Scene::useSettings(nullptr);
        System::releaseInstance<Window::ShortcutService>();
        DockFixture::TearDown();
    }
    void build() { menus = std::make_unique<Menu::MenuSet>(*service); }
    Hmenu barMenu(int position) { return service->getMenu(position).menu; }
    Hmenu fileMenu() { return barMenu(0); }
    // The item texts of a menu, without the key names after a tab; "-" for a separator.
    static std::vector<std::wstring> texts(Hmenu menu)
    {
        std::vector<std::wstring> out;
        for (int i = 0; i < getMenuItemCount(menu); ++i) {
            std::wstring t = getMenuString(menu, static_cast<uint32_t>(i), MfByPosition);
            if (const size_t tab = t.find(L'\t'); tab != std::wstring::npos) t.resize(tab);
            out.push_back(t.empty() && getMenuItemId(menu, i) == 0 && !getSubMenu(menu, i) ? L"-" : t);
        }
        return out;
    }
    Hmenu submenu(const std::wstring& text) { return submenuOf(fileMenu(), text); }
    static Hmenu submenuOf(Hmenu menu, const std::wstring& text)
    {
        const auto t = texts(menu);
        for (size_t i = 0; i < t.size(); ++i)
            if (t[i] == text) return getSubMenu(menu, static_cast<int>(i));
        return 0;
    }
    void choose(Hmenu menu, int position) { service->runCommand(static_cast<int>(getMenuItemId(menu, position))); }

    Undo::UndoService* undo = nullptr;
    Edit::EditService* edit = nullptr;
    std::unique_ptr<Menu::MenuSet> menus;
    int choosers = 0;
    std::vector<std::wstring> boxes;
    int boxAnswer = IdCancel;
};

}  // namespace MenuTest
