// The panel title bar in the headless main window: the button row, the
// click and the move of a floating frame by the strip, the window menus of
// the icon button, the close button, hover colours.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Frame.h"
#include "tests/window/DockFixture.h"
#include "window/WindowFloating.h"
#include "window/controls/WindowTitleControl.h"

using namespace DockTest;
using Component::WindowTitleControl;

namespace {

constexpr uint32_t grouping = 0x2A2A2A, groupingSelect = 0x3C4A5C;

// A panel with a title strip of its own, rebuilt as the fixture's panels are.
class TitleBar : public DockFixture {
protected:
    void TearDown() override
    {
        title.reset();
        host.reset();
        DockFixture::TearDown();
    }
    WindowTitleControl& make(Panel& p, int height = 24)
    {
        title.reset();
        host = std::make_unique<Window::WindowControlHost>(&p, 200);
        host->updateLayout();
        title = std::make_unique<WindowTitleControl>(*host, height, L"panel", nullptr);
        host->updateLayout();
        return *title;
    }
    uint32_t probe(const Window::WindowControl& c, int x, int y)
    {
        return pixel(Window::renderWindowOf(*host->owner), c.controlRect.x + x, c.controlRect.y + y);
    }
    std::unique_ptr<Window::WindowControlHost> host;
    std::unique_ptr<WindowTitleControl> title;
};

const Media::RenderTarget::Icon::Line bar[] = {{0.2f, 0.5f, 0.8f, 0.5f, 0.1f}};

Media::RenderTarget::Icon barIcon()
{
    Media::RenderTarget::Icon i;
    i.lines = bar;
    i.lineCount = 1;
    return i;
}

}  // namespace

TEST_F(TitleBar, ButtonsLandAtTheRightEndAndTheRowGrowsLeft)
{
    open(1000, 600);
    Panel& p = add(L"p", at(0, 0, 1, 1, 4));
    layout();
    WindowTitleControl& t = make(p);
    int clicks = 0;
    Control::IconButtonControl& a = t.addIconButton(barIcon(), L"one", [&] { ++clicks; });
    Control::IconButtonControl& b = t.addIconButton(barIcon());
    Control::BitmapButtonControl& c = t.addBitmapButton(nullptr, L"three");
    const int right = t.controlRect.x + t.controlRect.width;
    EXPECT_EQ(t.buttonRow.controlRect.x, right - 72);
    EXPECT_EQ(t.buttonRow.controlRect.y, t.controlRect.y + 2);
    EXPECT_EQ(t.buttonRow.controlRect.height, 20);
    const int row = t.buttonRow.controlRect.x;
    EXPECT_EQ(a.controlRect.x, row);
    EXPECT_EQ(b.controlRect.x, row + 24);
    EXPECT_EQ(c.controlRect.x, row + 48);
    for (Window::WindowControl* k : {static_cast<Window::WindowControl*>(&a), static_cast<Window::WindowControl*>(&b),
                                     static_cast<Window::WindowControl*>(&c)})
        EXPECT_EQ(k->controlRect.width, 20);
    EXPECT_EQ(a.toolTip, L"one");
    EXPECT_EQ(a.iconBrush, Control::brushText);
    EXPECT_EQ(c.toolTip, L"three");
    // The click callback of the first button.
    const int y = a.controlRect.y + 5;
    Headless::pointerMove(hwnd(), a.controlRect.x + 5, y);
    Headless::button(hwnd(), 1, true, a.controlRect.x + 5, y);
    Headless::button(hwnd(), 1, false, a.controlRect.x + 5, y);
    drain();
    EXPECT_EQ(clicks, 1);
}

TEST_F(TitleBar, HoverLightsTheStripOnlyWithAClickCallback)
{
    open(1000, 600);
    Panel& p = add(L"p", at(0, 0, 1, 1, 4));
    layout();
    WindowTitleControl& t = make(p);
    const int x = t.controlRect.x + 200, y = t.controlRect.y + 10;
    Headless::pointerMove(hwnd(), x, y);
    drain();
    ASSERT_TRUE(t.hovered);
    t.paint();
    EXPECT_EQ(probe(t, 200, 10), grouping);
    int clicks = 0;
    t.onClick = [&](WindowTitleControl&) { ++clicks; };
    t.paint();
    EXPECT_EQ(probe(t, 200, 10), groupingSelect);
    // Docked, a click on the strip runs the callback.
    Headless::button(hwnd(), 1, true, x, y);
    Headless::button(hwnd(), 1, false, x, y);
    drain();
    EXPECT_EQ(clicks, 1);
}

TEST_F(TitleBar, TheCloseButtonHidesAShownPanelAndLeavesAHiddenOneAlone)
{
    open(1000, 600);
    Panel& left = add(L"left", at(0, 0, 0.5f, 1, 0));
    Panel& right = add(L"right", at(0.5f, 0, 1, 1, 4));
    layout();
    WindowTitleControl& t = make(left);
    Control::IconButtonControl& close = t.addCloseButton(right);
    ASSERT_FALSE(right.isHidden());
    close.onClick(close);
    drain();
    EXPECT_TRUE(right.isHidden());
    EXPECT_EQ(right.clientRect.x, Window::parkedRect.x);
    const int paints = right.paints;
    // Hidden already: nothing happens, not even a layout.
    close.onClick(close);
    drain();
    EXPECT_TRUE(right.isHidden());
    EXPECT_EQ(right.paints, paints);
}

TEST_F(TitleBar, TheIconButtonOffersSeparatingADockedPanel)
{
    open(1000, 600);
    Panel& p = add(L"p", at(0, 0, 1, 1, 4));
    layout();
    WindowTitleControl& t = make(p);
    std::vector<std::wstring> items;
    Headless::setPopupMenuAnswer([&](Hmenu menu) -> uint32_t {
        for (int i = 0; i < getMenuItemCount(menu); ++i) items.push_back(getMenuString(menu, i, MfByPosition));
        return getMenuItemId(menu, 0);
    });
    // Choosing it rebuilds the panel; nothing touches the strip afterwards.
    t.iconButton.onClick(t.iconButton);
    EXPECT_EQ(items, (std::vector<std::wstring>{L"個別ウィンドウ"}));
    drain();
    ASSERT_NE(find(L"p"), nullptr);
    EXPECT_TRUE(find(L"p")->isFloating());
}

TEST_F(TitleBar, OnAFloatingPanelAClickRunsTheCallbackAndADragMovesTheFrameInstead)
{
    open(1000, 600, "[Window.0]\nfloating=1\nx=100\ny=80\nw=300\nh=260\n");
    Panel& p = add(L"p", at(0, 0, 1, 1, 4), 1);
    layout();
    ASSERT_TRUE(p.isFloating());
    const Hwnd frame = p.floatingFrame->getWindow();
    WindowTitleControl& t = make(p);
    EXPECT_EQ(t.window, frame);
    int clicks = 0;
    t.onClick = [&](WindowTitleControl&) { ++clicks; };
    const int x = t.controlRect.x + 100, y = t.controlRect.y + 10;
    // Without a move the loop ends at once: a click.
    Headless::pointerMove(frame, x, y);
    Headless::button(frame, 1, true, x, y);
    drain();
    Headless::button(frame, 1, false, x, y);
    drain();
    EXPECT_EQ(clicks, 1);
    // A drag in the loop moves the frame: no click.
    const ScreenPoint from = getCursorPos();
    int passes = 0;
    Headless::setMoveSizeLoopStep([&] {
        if (++passes == 1) setCursorPos(from.x + 40, from.y + 30);
        if (passes == 3) Headless::button(frame, 1, false, x, y);
    });
    Headless::button(frame, 1, true, x, y);
    drain();
    EXPECT_EQ(getWindowRect(frame).x, 140);
    EXPECT_EQ(getWindowRect(frame).y, 110);
    EXPECT_EQ(clicks, 1);
    // The icon button shows the frame's system menu (ours, with the merge item).
    std::wstring first;
    Headless::setPopupMenuAnswer([&](Hmenu menu) -> uint32_t {
        first = getMenuString(menu, 0, MfByPosition);
        return 0;
    });
    t.iconButton.onClick(t.iconButton);
    EXPECT_EQ(first, L"ウィンドウを統合");
}

TEST_F(TitleBar, TheOptionMenuButtonOpensThePanelsMenuAndColourPicksReachTheOwner)
{
    open(1000, 600);
    Panel& p = add(L"p", at(0, 0, 1, 1, 4));
    layout();
    WindowTitleControl& t = make(p);
    Control::IconButtonControl& options = t.addOptionMenuButton();
    int items = 0;
    Headless::setPopupMenuAnswer([&](Hmenu menu) -> uint32_t {
        items = getMenuItemCount(menu);
        return 0;
    });
    options.onClick(options);
    EXPECT_GT(items, 0);
    std::vector<int> picked;
    t.onColorPick = [&](const uint8_t* rgb) { picked.push_back(rgb ? rgb[0] : -1); };
    const uint8_t red[3] = {200, 0, 0};
    t.endColorPick(red);
    t.endColorPick(nullptr);
    EXPECT_EQ(picked, (std::vector<int>{200, -1}));
}
