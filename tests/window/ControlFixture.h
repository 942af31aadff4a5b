#pragma once
// Controls in a panel of the headless main window, fed through the window's
// own input: pointer presses, keys with their characters, the test input
// method. Pixels are read back from the window's image.
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "platform/ui/KeyState.h"
#include "tests/window/DockFixture.h"
#include "window/WindowControl.h"

namespace ControlTest {

using namespace Platform::Ui;

class ControlFixture : public DockTest::DockFixture {
protected:
    void SetUp() override
    {
        open(600, 400);
        panel = &add(L"panel", DockTest::at(0, 0, 1, 1, 4));
        layout();
        host = std::make_unique<Window::WindowControlHost>(panel, 200);
        host->updateLayout();
    }
    void TearDown() override
    {
        setHeadlessKeyState(0);
        DockFixture::TearDown();
    }
    void press(int x, int y, int button = 1)
    {
        Headless::pointerMove(hwnd(), x, y);
        drain();
        Headless::button(hwnd(), button, true, x, y);
        drain();
    }
    void release(int x, int y, int button = 1)
    {
        Headless::button(hwnd(), button, false, x, y);
        drain();
    }
    void click(int x, int y)
    {
        press(x, y);
        release(x, y);
    }
    void moveTo(int x, int y)
    {
        Headless::pointerMove(hwnd(), x, y);
        drain();
    }
    // A key pressed and released with the modifiers held.
    void key(guint keyval, uint32_t modifiers = 0)
    {
        setHeadlessKeyState(modifiers);
        Headless::key(hwnd(), keyval, true, modifiers);
        drain();
        Headless::key(hwnd(), keyval, false, modifiers);
        drain();
        setHeadlessKeyState(0);
    }
    void type(const std::wstring& s)
    {
        for (wchar_t c : s) key(gdk_unicode_to_keyval(static_cast<guint32>(c)));
    }
    uint32_t at(int x, int y) { return pixel(Window::renderWindowOf(*panel), x, y); }
    // A pixel relative to the control's top-left corner.
    uint32_t in(const Window::WindowControl& c, int x, int y) { return at(c.controlRect.x + x, c.controlRect.y + y); }

    DockTest::Panel* panel = nullptr;
    std::unique_ptr<Window::WindowControlHost> host;
};

}  // namespace ControlTest
