// The edit box and buttons in a panel of the real main window under an X
// server: clicked and typed into through XTest, looked at on the screen.
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "tests/window/X11DockFixture.h"
#include "window/controls/ButtonControl.h"
#include "window/controls/EditControl.h"
#include "window/controls/LayoutControl.h"

using namespace DockTest;

namespace {

class EditControlX11 : public X11DockFixture {
protected:
    void beforeTearDown() override { host.reset(); }
    void tap(unsigned long keysym)
    {
        FakeInput::key(keysym, true);
        pump(15);
        FakeInput::key(keysym, false);
        pump(15);
    }
    void clickAt(int sx, int sy)
    {
        FakeInput::motion(sx, sy);
        pump(30);
        FakeInput::button(1, true);
        pump(30);
        FakeInput::button(1, false);
        pump(30);
    }
    Panel& openPanel(int w, int h)
    {
        open(w, h);
        Panel& p = add(L"p", at(0, 0, 1, 1, 4));
        layout();
        EXPECT_TRUE(pumpUntil([&] { return isWindowVisible(hwnd()) && getClientRect(hwnd()).width == w - 3; }));
        pump(150);
        host = std::make_unique<Window::WindowControlHost>(&p, 200);
        host->updateLayout();
        return p;
    }

    std::unique_ptr<Window::WindowControlHost> host;
};

TEST_F(EditControlX11, TypedKeysReachTheBoxAndItShowsOnTheScreen)
{
    Panel& p = openPanel(500, 200);
    Control::EditControl box(*host, 0, 0);
    box.setPlacement(10, 10, 300, 30);
    Control::TextButtonControl menu(*host, 10, 50, 120, 24, 1);
    menu.label = L"ファイル";
    Control::CheckButtonControl check(*host, 140, 50, 24, 24);
    check.checked = true;
    Control::TextControl label(*host, 180, 50, 200, 24, L"ラベル", 0);
    host->updateLayout();
    p.paint();
    for (Window::WindowControl* c : host->controls) c->paint();
    pump(100);
    const ScreenPoint o = clientToScreen(hwnd(), {0, 0});
    clickAt(o.x + box.controlRect.x + 20, o.y + box.controlRect.y + 15);
    ASSERT_TRUE(pumpUntil([&] { return box.focused; }));
    for (unsigned long k : {GDK_KEY_H, GDK_KEY_e, GDK_KEY_l, GDK_KEY_l, GDK_KEY_o}) {
        if (k == GDK_KEY_H) FakeInput::key(GDK_KEY_Shift_L, true);
        tap(k);
        if (k == GDK_KEY_H) FakeInput::key(GDK_KEY_Shift_L, false);
    }
    ASSERT_TRUE(pumpUntil([&] { return box.text == L"Hello"; })) << System::String::wideToUtf8(box.text);
    tap(GDK_KEY_Left);
    tap(GDK_KEY_BackSpace);
    EXPECT_EQ(box.text, L"Helo");
    FakeInput::key(GDK_KEY_Shift_L, true);
    tap(GDK_KEY_Home);
    FakeInput::key(GDK_KEY_Shift_L, false);
    pump(30);
    EXPECT_EQ(box.selectionEnd - box.selectionStart, 3);
    pump(100);
    // The focus frame on the screen.
    EXPECT_EQ(screenPixel(o.x + box.controlRect.x, o.y + box.controlRect.y + 10), 0x6A8CB8u);
    std::system((std::string("import -window root ") + g_get_tmp_dir() + "/edit-x11.png >/dev/null 2>&1").c_str());
}

}  // namespace
