// The edit box and buttons in a panel of the real main window under an X
// server: clicked and typed into through XTest, looked at on the screen.
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "tests/window/DockFixture.h"
#include "tests/window/FakeInput.h"
#include "window/controls/ButtonControl.h"
#include "window/controls/EditControl.h"
#include "window/controls/LayoutControl.h"

using namespace DockTest;

namespace {

class EditControlX11 : public DockFixture {
protected:
    void SetUp() override
    {
        headless = false;
        // Below the rows where the program's own main window opens when
        // other tests start it meanwhile.
        windowX = 20;
        windowY = 735;
        setHeadless(false);
        if (!hasDisplay()) GTEST_SKIP() << "needs an X display";
    }
    void TearDown() override
    {
        if (hasDisplay()) {
            FakeInput::button(1, false);
            pump(50);
        }
        host.reset();
        DockFixture::TearDown();
        setHeadless(true);
    }
    void pump(int ms)
    {
        const uint32_t start = messageTime();
        do {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            drain();
            g_usleep(2000);
        } while (messageTime() - start < static_cast<uint32_t>(ms));
    }
    template <class F>
    bool pumpUntil(F done, int ms = 3000)
    {
        const uint32_t start = messageTime();
        while (messageTime() - start < static_cast<uint32_t>(ms)) {
            pump(10);
            if (done()) return true;
        }
        return false;
    }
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
    uint32_t screenPixel(int sx, int sy)
    {
        uint8_t rgb[3] = {};
        if (!getScreenPixel(sx, sy, rgb)) return 0xFFFFFFFFu;
        return (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2];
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
