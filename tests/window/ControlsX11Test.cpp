// Controls in a panel of the real main window under an X server, driven by
// XTest and looked at on the screen.
#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "tests/window/X11DockFixture.h"
#include "window/WindowFloating.h"
#include "window/controls/ListItemControl.h"
#include "window/controls/ScrollBarControl.h"
#include "window/controls/SliderInputControl.h"
#include "window/controls/TrackBarControl.h"
#include "window/controls/WindowTitleControl.h"
#include "window/controls/ZoomGaugeControl.h"

using namespace DockTest;

namespace {

class ControlsX11 : public X11DockFixture {
protected:
    void shot(const char* name)
    {
        const std::string path = std::string(g_get_tmp_dir()) + "/" + name;
        std::system(("import -window root " + path + " >/dev/null 2>&1").c_str());
    }
    // A shown panel over a dock of the given size and a host for controls.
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
    void TearDownHost() { host.reset(); }

    std::unique_ptr<Window::WindowControlHost> host;
};

}  // namespace

TEST_F(ControlsX11, RangeControlsOnTheScreen)
{
    Panel& p = openPanel(600, 300);
    Control::ZoomGaugeControl gauge(*host, 10, 10, 133, 16);
    gauge.litBars = 19;
    Control::TrackBarControl seek(*host, 10, 40, 400, 24);
    seek.setMaximum(100);
    seek.setTrackRange(10, 40);
    seek.setSelectRange(60, 80);
    seek.setPosition(30);
    Control::ScrollBarControl bar(*host, 500, 10, 20);
    bar.setPlacement(500, 10, 20, 240);
    Control::ListItemControl list(*host, 80);
    list.setPlacement(10, 80, 200, 150);
    Control::SliderInputControl slider(*host, 250, 80, 22);
    slider.setPlacement(250, 80, 220, 22);
    host->updateLayout();
    bar.maximum = 99;
    bar.setViewRange(20, 39);
    slider.setRange(0.5, 0, 1, 0.01);
    slider.leftEdgeMark = true;
    p.paint();
    for (Window::WindowControl* c : host->controls)
        if (c->parentRect == &host->layoutRect) c->paint();
    pump(150);
    const ScreenPoint o = clientToScreen(hwnd(), {0, 0});
    // A lit bar of the gauge, the selection band of the seek bar, the thumb of the scroll bar.
    EXPECT_EQ(screenPixel(o.x + gauge.controlRect.x + 3, o.y + gauge.controlRect.y + 8), 0x5C8AC0u);
    EXPECT_EQ(screenPixel(o.x + bar.controlRect.x + 10, o.y + bar.controlRect.y + 20 + 70), 0x363636u);
    // The slider's face: its number on the button between the step buttons.
    EXPECT_EQ(screenPixel(o.x + slider.sliderButton.controlRect.x + 10, o.y + slider.controlRect.y + 2), 0x363636u);
    shot("controls-range.png");
    // A press on the seek bar's track jumps the cursor there and drags it on.
    int wanted = -1;
    seek.onChange = [&](Control::TrackBarControl& b, int32_t v) {
        wanted = v;
        b.setPosition(v);
        b.paint();
    };
    const int y = o.y + seek.controlRect.y + 12;
    moveTo(o.x + seek.controlRect.x + 200, y);
    FakeInput::button(1, true);
    pump(50);
    EXPECT_NEAR(wanted, 50, 1);
    for (int i = 1; i <= 4; ++i) moveTo(o.x + seek.controlRect.x + 200 + 10 * i, y);
    FakeInput::button(1, false);
    pump(50);
    EXPECT_NEAR(wanted, 60, 1);
    TearDownHost();
}

TEST_F(ControlsX11, ADragOfAFloatingPanelsTitleMovesTheFrameAndAClickRunsTheCallback)
{
    open(400, 300, "[Window.0]\nfloating=1\nx=700\ny=740\nw=300\nh=200\n");
    Panel& p = add(L"p", at(0, 0, 1, 1, 4), 1);
    layout();
    const Hwnd frame = p.floatingFrame->getWindow();
    ASSERT_TRUE(pumpUntil([&] { return isWindowVisible(frame) && getClientRect(frame).width == 300; }));
    pump(200);
    host = std::make_unique<Window::WindowControlHost>(&p, 200);
    host->updateLayout();
    Component::WindowTitleControl title(*host, 24, L"panel", nullptr);
    host->updateLayout();
    int clicks = 0;
    title.onClick = [&](Component::WindowTitleControl&) { ++clicks; };
    title.addOptionMenuButton();
    title.addCloseButton(p);
    p.paint();
    title.paint();
    const ScreenPoint o = clientToScreen(frame, {0, 0});
    const int x = o.x + 150, y = o.y + 12;
    // The move loop holds the UI thread until the button goes up, as the
    // system's does: the rest of each gesture comes from another process.
    auto later = [](const std::string& steps) {
        ASSERT_EQ(std::system(("(" + steps + ") >/dev/null 2>&1 &").c_str()), 0);
    };
    moveTo(x, y);
    later("sleep 0.3; xdotool mouseup 1");
    FakeInput::button(1, true);
    ASSERT_TRUE(pumpUntil([&] { return clicks == 1; }));
    pump(100);
    const WindowRect before = getWindowRect(frame);
    EXPECT_EQ(before.x, 700);
    later("sleep 0.3; xdotool mousemove " + std::to_string(x + 20) + " " + std::to_string(y + 16) +
          "; sleep 0.2; xdotool mousemove " + std::to_string(x + 40) + " " + std::to_string(y + 32) +
          "; sleep 0.3; xdotool mouseup 1");
    FakeInput::button(1, true);
    ASSERT_TRUE(pumpUntil([&] { return getWindowRect(frame).x == before.x + 40; }));
    pump(300);
    const WindowRect after = getWindowRect(frame);
    EXPECT_EQ(after.x, before.x + 40);
    EXPECT_EQ(after.y, before.y + 32);
    EXPECT_EQ(clicks, 1);
    title.paint();
    pump(100);
    shot("controls-title-moved.png");
    host.reset();
}
