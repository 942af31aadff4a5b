#pragma once
// The dock fixture on a real X server, driven by XTest: its windows below the
// rows where the program's own main window opens when other tests start it
// meanwhile, GTK and our queue pumped while the input arrives, the screen
// read back.
#include <gtk/gtk.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ui/Window.h"
#include "tests/window/DockFixture.h"
#include "tests/window/FakeInput.h"

namespace DockTest {

class X11DockFixture : public DockFixture {
protected:
    void SetUp() override
    {
        headless = false;
        windowX = 20;
        windowY = 735;
        setHeadless(false);
        if (!hasDisplay()) GTEST_SKIP() << "needs an X display";
    }
    void TearDown() override
    {
        // A test that failed mid-drag leaves no button down for the next.
        if (hasDisplay()) {
            FakeInput::button(1, false);
            pump(50);
        }
        beforeTearDown();
        DockFixture::TearDown();
        setHeadless(true);
    }
    // What a test's own windows need released before the dock goes.
    virtual void beforeTearDown() {}

    // Runs GTK and our queue for a while.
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
    void moveTo(int sx, int sy)
    {
        FakeInput::motion(sx, sy);
        pump(30);
    }
    // The whole screen into the temporary folder, to be looked at.
    void shot(const char* name)
    {
        const std::string path = std::string(g_get_tmp_dir()) + "/" + name;
        std::system(("import -window root " + path + " >/dev/null 2>&1").c_str());
    }
    Platform::Ui::ScreenPoint screen(int x, int y) { return Platform::Ui::clientToScreen(hwnd(), {x, y}); }
    // In the main window's client pixels.
    void moveToClient(int x, int y)
    {
        const Platform::Ui::ScreenPoint p = screen(x, y);
        moveTo(p.x, p.y);
    }
    uint32_t screenAt(int x, int y)
    {
        const Platform::Ui::ScreenPoint p = screen(x, y);
        return screenPixel(p.x, p.y);
    }
    // 0xRRGGBB, or all ones when the screen cannot be read.
    uint32_t screenPixel(int sx, int sy)
    {
        uint8_t rgb[3] = {};
        if (!Platform::Ui::getScreenPixel(sx, sy, rgb)) return 0xFFFFFFFFu;
        return (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2];
    }
};

}  // namespace DockTest
