// Floating frames and group tabs headless: floating and docking again
// through the rebuild, closing and showing a frame, the frame's own move and
// size loop, and a tab strip's clicks, drags and menu.
#include "tests/window/DockFixture.h"
#include "window/WindowFloating.h"
#include "window/WindowGroupTab.h"

using namespace DockTest;

namespace {

class FloatTab : public DockFixture {
protected:
    std::string stored(const std::string& section, const char* key)
    {
        return Setting::SettingService::mainSettingsFile().getValue(section, key).text;
    }
    int order(const wchar_t* title) { return service->getClients().at(title).order; }
    bool docked(const Panel* p)
    {
        const auto& d = service->getDockedList();
        return std::find(d.begin(), d.end(), p) != d.end();
    }
    // Menu texts of a menu's items in order ("-" a separator).
    static std::vector<std::wstring> texts(Hmenu menu)
    {
        std::vector<std::wstring> t;
        for (int i = 0; i < getMenuItemCount(menu); ++i)
            t.push_back((getMenuState(menu, i, MfByPosition) & MfSeparator) ? L"-"
                                                                            : getMenuString(menu, i, MfByPosition));
        return t;
    }
    static uint32_t idOf(Hmenu menu, const std::wstring& text)
    {
        for (int i = 0; i < getMenuItemCount(menu); ++i)
            if (getMenuString(menu, i, MfByPosition) == text) return getMenuItemId(menu, i);
        return 0;
    }
};

}  // namespace

TEST_F(FloatTab, FloatingAndDockingAgainKeepTheRegistryOrderAndTheSection)
{
    open(1000, 600);
    add(L"a", at(0, 0, 0.3f, 1, 0));
    add(L"b", at(0.3f, 0, 1, 1, 4));
    layout();
    const Window::MouseRect before = find(L"b")->clientRect;
    find(L"b")->setFloating(true);  // rebuilds the panel
    drain();                        // the posted refresh shows the frame
    Panel* b = find(L"b");
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->isFloating());
    const Hwnd frame = b->floatingFrame->getWindow();
    EXPECT_TRUE(isWindowVisible(frame));
    EXPECT_EQ(order(L"b"), 1);
    EXPECT_FALSE(docked(b));
    EXPECT_EQ(b->getTopWindow(), frame);
    // The old panel stored where it was; the new one loaded it.
    EXPECT_EQ(stored("Window.1", "floating"), "1");
    EXPECT_EQ(b->layout.x, before.x);
    EXPECT_EQ(b->layout.w, before.width);
    EXPECT_EQ(b->clientRect.width, before.width);
    // A floating panel's arrangement holds only merge and close.
    {
        Window::PopupMenu menu;
        b->createOptionMenu(menu);
        EXPECT_EQ(texts(getSubMenu(menu.menu, 0)),
                  (std::vector<std::wstring>{L"ウィンドウを統合", L"-", L"ウィンドウを閉じる"}));
    }
    // The system menu's merge item docks it again, rebuilt in the frame's own procedure.
    EXPECT_EQ(getMenuItemId(getSystemMenu(frame), 0), Window::WindowFloating::mergeCommand);
    sendMessage(frame, WmSysCommand, Window::WindowFloating::mergeCommand, 0);
    drain();
    b = find(L"b");
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->isFloating());
    EXPECT_FALSE(isWindow(frame));
    EXPECT_TRUE(docked(b));
    EXPECT_EQ(order(L"b"), 1);
    EXPECT_EQ(stored("Window.1", "floating"), "0");
    // Docked again it gets a span of its own beside a.
    EXPECT_GT(b->clientRect.width, 100);
    EXPECT_GT(b->clientRect.x, find(L"a")->clientRect.x + 100);
}

TEST_F(FloatTab, ClosingAFrameHidesThePanelAndShowingItShowsTheSameFrame)
{
    open(1000, 600, "[Window.0]\nfloating=1\nx=100\ny=80\nw=300\nh=260\n");
    Panel& p = add(L"p", at(0, 0, 1, 1, 4), 1);
    ASSERT_TRUE(p.isFloating());
    const Hwnd frame = p.floatingFrame->getWindow();
    EXPECT_FALSE(isWindowVisible(frame));  // made hidden, shown by the layout
    layout();
    EXPECT_TRUE(isWindowVisible(frame));
    EXPECT_EQ(p.clientRect.width, 300);
    EXPECT_EQ(p.clientRect.height, 260);
    Headless::requestClose(frame);
    drain();
    EXPECT_TRUE(p.isHidden());
    EXPECT_TRUE(isWindow(frame));
    EXPECT_FALSE(isWindowVisible(frame));
    service->showWindowClient(p);
    drain();
    EXPECT_FALSE(p.isHidden());
    EXPECT_EQ(p.floatingFrame->getWindow(), frame);
    EXPECT_TRUE(isWindowVisible(frame));
    // Maximised: only "zoom" changes; restored: 0 again.
    showWindow(frame, SwMaximize);
    drain();
    EXPECT_EQ(p.layout.zoom, 1);
    EXPECT_EQ(p.layout.x, 100);
    EXPECT_EQ(p.layout.y, 80);
    EXPECT_EQ(p.layout.w, 300);
    EXPECT_EQ(p.layout.h, 260);
    showWindow(frame, SwRestore);
    drain();
    EXPECT_EQ(p.layout.zoom, 0);
    EXPECT_EQ(p.layout.w, 300);
}

TEST_F(FloatTab, AFrameWithoutCaptionIsSizedByItsBorderAndMovedBySystemCommand)
{
    open(1000, 600, "[Window.0]\nfloating=1\nx=100\ny=80\nw=300\nh=260\n");
    Panel& p = add(L"p", at(0, 0, 1, 1, 4), 2);
    layout();
    const Hwnd frame = p.floatingFrame->getWindow();
    ScreenPoint from{};
    int passes = 0;
    auto drag = [&](int dx, int dy) {
        passes = 0;
        from = getCursorPos();
        Headless::setMoveSizeLoopStep([&, dx, dy] {
            if (++passes == 1) setCursorPos(from.x + dx, from.y + dy);
            if (passes == 3) Headless::button(frame, 1, false, 0, 0);
        });
    };
    // Over the border the edge's resize cursor shows, inside the panel's own.
    const auto shown = [&](int x, int y) {
        Headless::pointerMove(frame, x, y);
        drain();
        const char* name = Headless::shownCursorName(frame);
        return std::string(name ? name : "");
    };
    EXPECT_EQ(shown(1, 100), "ew-resize");
    EXPECT_EQ(shown(150, 258), "ns-resize");
    EXPECT_EQ(shown(1, 1), "nwse-resize");
    EXPECT_EQ(shown(298, 259), "nwse-resize");
    EXPECT_EQ(shown(298, 0), "nesw-resize");
    EXPECT_NE(shown(150, 100).find("resize"), 0u);
    // A press on the right border sizes the frame until the button goes up.
    EXPECT_EQ(shown(298, 100), "ew-resize");
    drag(50, 0);
    Headless::button(frame, 1, true, 298, 100);
    drain();
    EXPECT_GE(passes, 3);
    EXPECT_EQ(getClientRect(frame).width, 350);
    EXPECT_EQ(getWindowRect(frame).x, 100);
    EXPECT_EQ(p.layout.w, 350);
    EXPECT_EQ(p.clientRect.width, 350);
    // A press inside is the panel's; a move by the caption command follows the pointer.
    Headless::pointerMove(frame, 150, 100);
    Headless::button(frame, 1, true, 150, 100);
    drag(30, 40);
    sendMessage(frame, WmSysCommand, 61458, 0);
    EXPECT_EQ(getWindowRect(frame).x, 130);
    EXPECT_EQ(getWindowRect(frame).y, 120);
    drain();
    EXPECT_EQ(p.layout.x, 130);
    EXPECT_EQ(p.layout.y, 120);
    EXPECT_EQ(getClientRect(frame).width, 350);
    // The left border keeps the frame at least 256 wide (the window service's
    // answer to WM_GETMINMAXINFO) and its right edge in place.
    Headless::pointerMove(frame, 1, 100);
    drag(300, 0);
    Headless::button(frame, 1, true, 1, 100);
    drain();
    EXPECT_EQ(getClientRect(frame).width, 256);
    EXPECT_EQ(getWindowRect(frame).x, 130 + 350 - 256);
    // The system menu still offers the merge, greyed as the frame's state allows.
    const Hmenu system = getSystemMenu(frame);
    EXPECT_EQ(texts(system)[0], L"ウィンドウを統合");
    EXPECT_EQ(texts(system)[1], L"-");
    EXPECT_NE(getMenuState(system, ScRestore, MfByCommand) & MfGrayed, 0u);
    EXPECT_EQ(getMenuState(system, ScMove, MfByCommand) & MfGrayed, 0u);
}

TEST_F(FloatTab, TabsSwitchOnClickWalkWhenDraggedAndOpenTheirMenu)
{
    open(600, 600);
    Panel& a = add(L"a", at(0, 0, 1, 1, 0));
    Panel& b = add(L"b", at(0, 0, 1, 1, 0));
    Panel& c = add(L"c", at(0, 0, 1, 1, 0));
    layout();
    for (Panel* p : {&a, &b, &c}) service->setWindowGroup(*p, true);
    EXPECT_TRUE(a.isHidden());
    EXPECT_TRUE(b.isHidden());
    ASSERT_FALSE(c.isHidden());
    ASSERT_NE(c.groupTab, nullptr);
    EXPECT_EQ(c.groupTab->stripHeight(), 20);
    EXPECT_EQ(c.clientRect.y, 20);
    EXPECT_EQ(a.layout.group, 1);
    EXPECT_EQ(b.layout.group, 2);
    EXPECT_EQ(c.layout.group, 3);
    // The shown tab is drawn selected, the others plain.
    EXPECT_EQ(pixel(*service, 500, 10), 0x3C4A5Cu);
    EXPECT_EQ(pixel(*service, 100, 3), 0x2A2A2Au);
    const int tab = 595 / 3;
    auto click = [&](int x) {
        Headless::pointerMove(hwnd(), x, 10);
        Headless::button(hwnd(), 1, true, x, 10);
        Headless::button(hwnd(), 1, false, x, 10);
        drain();
    };
    // A click on another tab shows that panel in the group's place.
    click(tab / 2);
    EXPECT_FALSE(a.isHidden());
    EXPECT_TRUE(c.isHidden());
    EXPECT_EQ(c.groupTab, nullptr);
    ASSERT_NE(a.groupTab, nullptr);
    EXPECT_EQ(a.clientRect.y, 20);
    // Dragging the shown tab walks it along; past either end it stops at the end.
    Headless::pointerMove(hwnd(), tab / 2, 10);
    Headless::button(hwnd(), 1, true, tab / 2, 10);
    drain();
    EXPECT_EQ(mouse->getPressed(), &a.groupTab->control);
    EXPECT_TRUE(mouse->isDrag());
    for (int x : {tab / 2 + 20, tab + tab / 2, 2 * tab + tab / 2, 900}) Headless::pointerMove(hwnd(), x, 10);
    drain();
    EXPECT_EQ(b.layout.group, 1);
    EXPECT_EQ(c.layout.group, 2);
    EXPECT_EQ(a.layout.group, 3);
    Headless::pointerMove(hwnd(), -300, 10);
    drain();
    EXPECT_EQ(a.layout.group, 1);
    EXPECT_EQ(c.layout.group, 2);
    EXPECT_EQ(b.layout.group, 3);
    Headless::button(hwnd(), 1, false, -300, 10);
    drain();
    // A right click on b's tab: b's area items, the strip's move items, b's separate items.
    std::vector<std::wstring> seen;
    Headless::setPopupMenuAnswer([&](Hmenu menu) {
        seen = texts(menu);
        return idOf(menu, L"ウィンドウのグループ化");
    });
    Headless::pointerMove(hwnd(), 2 * tab + tab / 2, 10);
    Headless::button(hwnd(), 3, true, 2 * tab + tab / 2, 10);
    Headless::button(hwnd(), 3, false, 2 * tab + tab / 2, 10);
    drain();
    EXPECT_EQ(seen,
              (std::vector<std::wstring>{L"左側エリア", L"右側エリア", L"上側エリア", L"下側エリア", L"中央エリア",
                                         L"-", L"ウィンドウの移動", L"ウィンドウを分離", L"ウィンドウのグループ化"}));
    // Ungrouped, b shows beside the group.
    EXPECT_FALSE(b.isGrouped());
    EXPECT_FALSE(b.isHidden());
    EXPECT_FALSE(a.isHidden());
}

TEST_F(FloatTab, ArrangementItemsFollowTheSeparateModeAndCloseToggles)
{
    open(1000, 600);
    Panel& fixed = add(L"fixed", at(0, 0, 0.3f, 1, 0), 0);
    Panel& other = add(L"other", at(0.3f, 0, 1, 1, 4), 1);
    layout();
    std::vector<std::wstring> seen;
    bool leftChecked = false;
    Headless::setPopupMenuAnswer([&](Hmenu menu) {
        const Hmenu sub = getSubMenu(menu, 0);
        seen = texts(sub);
        leftChecked = (getMenuState(sub, 0, MfByPosition) & MfChecked) != 0;
        return idOf(sub, L"ウィンドウを閉じる");
    });
    // Mode 0 cannot float: no separate item.
    fixed.showContextMenu();
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"左側エリア", L"右側エリア", L"上側エリア", L"下側エリア",
                                               L"中央エリア", L"-", L"ウィンドウの移動", L"ウィンドウのグループ化",
                                               L"-", L"ウィンドウを閉じる"}));
    EXPECT_TRUE(leftChecked);
    // Closing hid it; the other panel takes the dock.
    EXPECT_TRUE(fixed.isHidden());
    EXPECT_EQ(fixed.clientRect.x, 65536);
    EXPECT_EQ(other.clientRect.x, 1);
    // The same item on a hidden panel makes room and shows it again.
    fixed.toggleVisible();
    EXPECT_FALSE(fixed.isHidden());
    EXPECT_NEAR(fixed.layout.right, 0.3, 1e-4);
    EXPECT_NEAR(other.layout.left, 0.3, 1e-4);
}

TEST_F(FloatTab, AStripOnAShortPanelTakesHalfItsHeight)
{
    open(600, 40);
    Panel& g = add(L"g", at(0, 0, 1, 1, 4));
    layout();
    service->setWindowGroup(g, true);
    ASSERT_NE(g.groupTab, nullptr);
    EXPECT_EQ(g.groupTab->stripHeight(), 17);
    EXPECT_EQ(g.clientRect.y, 17);
    EXPECT_EQ(g.clientRect.height, 35 - 17);
    EXPECT_EQ(g.groupTab->control.visibleRect.y, 0);
    EXPECT_EQ(g.groupTab->control.visibleRect.height, 17);
}
