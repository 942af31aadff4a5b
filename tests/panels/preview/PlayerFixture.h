#pragma once
// The preview panel over a render service, whose player the bar, the meter
// and the menu drive and read (silent: no sound service). Frames still come
// from the test worker.
#include <map>
#include <memory>
#include <string>

#include "media/resource/ResourceService.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/Menu.h"
#include "render/RenderService.h"
#include "tests/panels/preview/PreviewFixture.h"

namespace PreviewTest {

template <class Dock>
class PlayerFixtureOn : public PreviewFixtureOn<Dock> {
protected:
    using Base = PreviewFixtureOn<Dock>;
    void SetUp() override
    {
        Base::SetUp();
        if (this->IsSkipped()) return;
        auto* settings = System::getInstance<Setting::SettingService>();
        resources = std::make_unique<Resource::ResourceService>(settings->styleConfig);
        render = std::make_unique<Render::RenderService>(*System::getInstance<Media::Direct3DService>(), *this->edit,
                                                         Setting::SettingService::mainSettingsFile(),
                                                         settings->systemConfig, settings->styleConfig);
    }
    void TearDown() override
    {
        this->preview.reset();
        render.reset();
        resources.reset();
        Base::TearDown();
    }
    Render::MoviePlayerService& player() { return render->player; }

    // Presses and releases a button at a point of a control.
    void click(const Window::WindowControl& c, int button, int x = -1, int y = -1)
    {
        click(c.controlRect, button, x, y);
    }
    // At a point of a rectangle of the window (its middle by default).
    void click(const Window::MouseRect& r, int button, int x = -1, int y = -1)
    {
        using namespace Platform::Ui;
        const int wx = r.x + (x < 0 ? r.width / 2 : x);
        const int wy = r.y + (y < 0 ? r.height / 2 : y);
        Headless::pointerMove(this->hwnd(), wx, wy);
        Headless::button(this->hwnd(), button, true, wx, wy);
        Headless::button(this->hwnd(), button, false, wx, wy);
        this->drain();
    }
    struct MenuItemState {
        bool enabled = false;
        bool checked = false;
    };
    // The items of the menu a right click on the control opens, in order,
    // with the submenu named open read instead; the item named choose is chosen.
    std::vector<std::pair<std::wstring, MenuItemState>> rightClick(const Window::WindowControl& c,
                                                                   const std::wstring& choose = L"",
                                                                   const std::wstring& open = L"")
    {
        return rightClick(c.controlRect, choose, open);
    }
    std::vector<std::pair<std::wstring, MenuItemState>> rightClick(const Window::MouseRect& c,
                                                                   const std::wstring& choose, const std::wstring& open,
                                                                   int x = -1, int y = -1)
    {
        using namespace Platform::Ui;
        std::vector<std::pair<std::wstring, MenuItemState>> items;
        Headless::setPopupMenuAnswer([&](Hmenu menu) -> uint32_t {
            uint32_t chosen = 0;
            const auto read = [&](Hmenu m, bool record) {
                for (int i = 0; i < getMenuItemCount(m); ++i) {
                    const uint32_t state = getMenuState(m, i, MfByPosition);
                    if (state & MfSeparator) {
                        if (record) items.push_back({L"-", {}});
                        continue;
                    }
                    const std::wstring text = getMenuString(m, i, MfByPosition);
                    if (record) items.push_back({text, {!(state & MfGrayed), (state & MfChecked) != 0}});
                    if (record && text == choose) chosen = getMenuItemId(m, i);
                }
            };
            read(menu, open.empty());
            if (!open.empty())
                for (int i = 0; i < getMenuItemCount(menu); ++i)
                    if (getMenuString(menu, i, MfByPosition) == open) {
                        read(getSubMenu(menu, i), true);
                    }
            return chosen;
        });
        click(c, 3, x, y);
        Headless::setPopupMenuAnswer({});
        return items;
    }
    static MenuItemState find(const std::vector<std::pair<std::wstring, MenuItemState>>& items,
                              const std::wstring& text)
    {
        for (const auto& [t, s] : items)
            if (t == text) return s;
        ADD_FAILURE() << "no item " << System::String::wideToUtf8(text);
        return {};
    }

    std::unique_ptr<Resource::ResourceService> resources;
    std::unique_ptr<Render::RenderService> render;
};

using PlayerFixture = PlayerFixtureOn<DockTest::DockFixture>;

}  // namespace PreviewTest
