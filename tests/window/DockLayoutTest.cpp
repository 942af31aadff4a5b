// The dock layout headless: pixel rectangles, the distribution between
// areas, separator drags and exchanges, making room, groups, move commands.
#include "tests/window/DockFixture.h"

using namespace DockTest;
using Window::MouseRect;
using Window::WindowMouseService;

namespace {

void expectRect(const MouseRect& r, int x, int y, int w, int h)
{
    EXPECT_EQ(r.x, x);
    EXPECT_EQ(r.y, y);
    EXPECT_EQ(r.width, w);
    EXPECT_EQ(r.height, h);
}

class DockLayout : public DockFixture {};

}  // namespace

TEST_F(DockLayout, AreasShareTheDockAndPanelsGetTheirPixelRectangles)
{
    open(1000, 600);
    EXPECT_EQ(service->getDockWidth(), 1000);
    EXPECT_EQ(service->getDockHeight(), 600);
    Panel& left = add(L"left", at(0, 0, 0.25f, 1, 0));
    Panel& right = add(L"right", at(0.75f, 0, 1, 1, 1));
    Panel& bottom = add(L"bottom", at(0.25f, 0.5f, 0.75f, 1, 3));
    Panel& centre = add(L"centre", at(0.25f, 0, 0.75f, 0.5f, 4));
    Panel& hidden = add(L"hidden", at(0.1f, 0.1f, 0.2f, 0.2f, 4, false));
    layout();
    expectRect(centre.clientRect, 251, 0, 495, 295);
    expectRect(left.clientRect, 1, 0, 245, 595);
    expectRect(right.clientRect, 751, 0, 245, 595);
    expectRect(bottom.clientRect, 251, 300, 495, 295);
    expectRect(hidden.clientRect, 65536, 65536, 0, 0);
    EXPECT_EQ(hidden.paints, 0);
    // The separators between them show the separator colour, the panels their own.
    EXPECT_EQ(pixel(*service, 248, 100), 0x101010u);
    EXPECT_EQ(pixel(*service, 500, 297), 0x101010u);
    EXPECT_EQ(pixel(*service, 500, 100), 0x363636u);
}

TEST_F(DockLayout, DistributionKeepsRelativeSizesAndGivesAZeroHeightPanelASliver)
{
    open(1000, 600);
    // The stored fractions need not tile: the areas are shared by their
    // widths and each area's panels stacked by their weights.
    Panel& a = add(L"a", at(0, 0.1f, 0.3f, 0.4f, 0));
    Panel& b = add(L"b", at(0.05f, 0.4f, 0.2f, 1.2f, 0));        // wider than the area, past the bottom
    Panel& sliver = add(L"sliver", at(0, 0.9f, 0.3f, 0.5f, 0));  // bottom above top
    Panel& centre = add(L"centre", at(0.3f, 0, 1, 1, 4));
    layout();
    EXPECT_NEAR(a.layout.right, 0.3, 1e-6);
    EXPECT_NEAR(b.layout.left, 0, 1e-6);
    EXPECT_NEAR(b.layout.right, 0.3, 1e-6);
    EXPECT_NEAR(centre.layout.left, 0.3, 1e-6);
    // Weights 0.3, 0.6 and 0.001 in order of their centres.
    EXPECT_NEAR(a.layout.top, 0, 1e-6);
    EXPECT_NEAR(a.layout.bottom, 0.3 / 0.901, 1e-5);
    EXPECT_NEAR(b.layout.bottom, 0.9 / 0.901, 1e-5);
    EXPECT_NEAR(sliver.layout.bottom, 1, 1e-6);
    EXPECT_GE(sliver.clientRect.height, 0);
    EXPECT_EQ(sliver.clientRect.width, a.clientRect.width);
    // A span smaller than the separator gives zero, never a negative size.
    EXPECT_EQ(sliver.clientRect.height, 0);
}

TEST_F(DockLayout, DraggingTheSeparatorOfTwoStackedPanelsMovesExchangesOrStops)
{
    open(600, 600);
    Panel& upper = add(L"upper", at(0, 0, 1, 0.5f, 0));
    Panel& lower = add(L"lower", at(0, 0.5f, 1, 1, 0));
    layout();
    ASSERT_EQ(upper.clientRect.height, 295);
    // Hovering the line asks for the vertical size cursor.
    Headless::pointerMove(hwnd(), 100, 297);
    drain();
    EXPECT_EQ(mouse->cursor.wanted, &WindowMouseService::sizeNS);
    Headless::button(hwnd(), 1, true, 100, 297);
    Headless::pointerMove(hwnd(), 100, 397);
    drain();
    ASSERT_EQ(service->getDragGroup().size(), 2u);
    EXPECT_NEAR(upper.layout.bottom, 0.6667, 1e-4);
    EXPECT_NEAR(lower.layout.top, 0.6667, 1e-4);
    // Nearer than 24 pixels to the lower panel's bottom: the exchange cursor, no move.
    Headless::pointerMove(hwnd(), 100, 297 + 290);
    drain();
    EXPECT_EQ(mouse->cursor.wanted, &WindowMouseService::swapPanels);
    EXPECT_NEAR(upper.layout.bottom, 0.6667, 1e-4);
    // Past the bottom: no panel follows the lower one, nothing changes.
    Headless::pointerMove(hwnd(), 100, 297 + 320);
    drain();
    EXPECT_NEAR(upper.layout.bottom, 0.6667, 1e-4);
    EXPECT_LT(upper.layout.top, lower.layout.top);
    // Past the top: the two exchange, each keeping its span from the press.
    Headless::pointerMove(hwnd(), 100, -10);
    drain();
    EXPECT_LT(lower.layout.top, upper.layout.top);
    EXPECT_NEAR(lower.layout.bottom, 0.5, 1e-4);
    EXPECT_NEAR(upper.layout.top, 0.5, 1e-4);
    EXPECT_EQ(lower.clientRect.y, 0);
    // The drag goes on along the new line between them.
    EXPECT_EQ(service->getDragGroup().size(), 2u);
    Headless::button(hwnd(), 1, false, 100, -10);
    drain();
}

TEST_F(DockLayout, AVerticalSeparatorMovesEveryPanelAlongItsLine)
{
    open(1000, 600);
    Panel& l1 = add(L"l1", at(0, 0, 0.2f, 0.5f, 0));
    Panel& l2 = add(L"l2", at(0, 0.5f, 0.2f, 1, 0));
    Panel& centre = add(L"centre", at(0.2f, 0, 1, 0.7f, 4));
    Panel& bottom = add(L"bottom", at(0.2f, 0.7f, 1, 1, 3));
    layout();
    const int x = l1.clientRect.x + l1.clientRect.width + 2;
    Headless::pointerMove(hwnd(), x, 100);
    drain();
    EXPECT_EQ(mouse->cursor.wanted, &WindowMouseService::sizeWE);
    Headless::button(hwnd(), 1, true, x, 100);
    Headless::pointerMove(hwnd(), x + 100, 100);
    drain();
    EXPECT_EQ(service->getDragGroup().size(), 4u);
    for (const Panel* p : {&l1, &l2}) EXPECT_NEAR(p->layout.right, 0.3, 1e-4);
    for (const Panel* p : {&centre, &bottom}) EXPECT_NEAR(p->layout.left, 0.3, 1e-4);
    // No panel is squeezed below 24 pixels: the line stops short of the far edges.
    Headless::pointerMove(hwnd(), x + 900, 100);
    drain();
    EXPECT_NEAR(centre.layout.left, 1 - 0.024, 1e-4);
    Headless::button(hwnd(), 1, false, x + 900, 100);
    drain();
}

TEST_F(DockLayout, ShowingAPanelOfAnEmptyAreaMakesRoomFirst)
{
    open(1000, 600);
    Panel& centre = add(L"centre", at(0, 0, 1, 1, 4));
    Panel& left = add(L"left", at(0, 0, 0.2f, 1, 0, false));
    layout();
    expectRect(left.clientRect, 65536, 65536, 0, 0);
    service->showWindowClient(left);
    drain();
    EXPECT_NEAR(centre.layout.left, 0.2, 1e-5);
    EXPECT_NEAR(left.layout.right, 0.2, 1e-5);
    expectRect(left.clientRect, 1, 0, 195, 595);
    // Showing a shown panel changes nothing.
    service->showWindowClient(left);
    EXPECT_NEAR(left.layout.right, 0.2, 1e-5);
}

TEST_F(DockLayout, ShowingAPanelInAnAreaThatShowsOthersScalesThemAlongTheArea)
{
    open(1000, 600);
    Panel& a = add(L"a", at(0, 0, 0.3f, 1, 0));
    Panel& b = add(L"b", at(0, 0.5f, 0.2f, 0.75f, 0, false));
    add(L"centre", at(0.3f, 0, 1, 1, 4));
    layout();
    service->showWindowClient(b);
    drain();
    // b took the area's width; a made room toward the top for b's quarter.
    EXPECT_NEAR(b.layout.right, 0.3, 1e-5);
    EXPECT_NEAR(a.layout.bottom, 0.75, 1e-5);
    EXPECT_NEAR(b.layout.top, 0.75, 1e-5);
    EXPECT_NEAR(b.layout.bottom, 1, 1e-5);
}

TEST_F(DockLayout, WithEveryPanelHiddenTheDockShowsItsBackgroundAndBorder)
{
    open(400, 300);
    add(L"a", at(0, 0, 1, 1, 4, false));
    layout();
    EXPECT_EQ(pixel(*service, 200, 150), 0x202020u);
    EXPECT_EQ(pixel(*service, 0, 100), 0x101010u);        // left border
    EXPECT_EQ(pixel(*service, 200, 300 - 5), 0x101010u);  // bottom border
}

TEST_F(DockLayout, GroupsKeepExactlyOneMemberShown)
{
    open(1000, 600);
    Panel& a = add(L"a", at(0, 0, 0.3f, 1, 0));
    Panel& b = add(L"b", at(0.3f, 0, 1, 1, 4));
    layout();
    service->setWindowGroup(a, true);
    EXPECT_TRUE(a.isGrouped());
    EXPECT_FALSE(a.isHidden());
    ASSERT_NE(a.groupTab, nullptr);
    // A grouped b moved to a's area joins as the last tab and takes a's place.
    service->setWindowGroup(b, true);
    b.setArea(0);
    EXPECT_GT(b.layout.group, a.layout.group);
    EXPECT_TRUE(a.isHidden());
    EXPECT_FALSE(b.isHidden());
    EXPECT_TRUE(b.isGrouped());
    EXPECT_NEAR(b.layout.right, 1, 1e-5);
    // Ungrouping the only visible member shows the first remaining one.
    service->setWindowGroup(b, false);
    EXPECT_FALSE(b.isGrouped());
    EXPECT_FALSE(a.isHidden());
    EXPECT_FALSE(b.isHidden());
}

TEST_F(DockLayout, MoveCommandsExchangePlacesAndGreyTheEnds)
{
    open(1000, 600);
    Panel& a = add(L"a", at(0, 0, 1, 0.2f, 0));
    Panel& b = add(L"b", at(0, 0.2f, 1, 0.5f, 0));
    Panel& c = add(L"c", at(0, 0.5f, 1, 1, 0));
    Panel& alone = add(L"alone", at(0, 0, 1, 1, 1, true));
    layout();
    struct Case {
        Panel* panel;
        bool first, up, down, last;
    };
    for (const Case& k : {Case{&a, true, true, false, false}, Case{&b, false, false, false, false},
                          Case{&c, false, false, true, true}, Case{&alone, true, true, true, true}}) {
        Window::PopupMenu menu;
        k.panel->insertMoveMenu(menu);
        ASSERT_EQ(getMenuItemCount(menu.menu), 1);
        EXPECT_EQ(getMenuString(menu.menu, 0, MfByPosition), L"ウィンドウの移動");
        const Hmenu sub = getSubMenu(menu.menu, 0);
        ASSERT_EQ(getMenuItemCount(sub), 4);
        const bool greyed[] = {k.first, k.up, k.down, k.last};
        for (int i = 0; i < 4; ++i) EXPECT_EQ((getMenuState(sub, i, MfByPosition) & MfGrayed) != 0, greyed[i]) << i;
    }
    // A hidden panel gets the submenu without items.
    Panel& hidden = add(L"hidden", at(0, 0, 1, 1, 0, false));
    Window::PopupMenu none;
    hidden.insertMoveMenu(none);
    EXPECT_EQ(getMenuItemCount(getSubMenu(none.menu, 0)), 0);

    // Down: the two exchange their fractions.
    a.moveDown();
    EXPECT_NEAR(b.layout.bottom, 0.2, 1e-5);
    EXPECT_NEAR(a.layout.top, 0.2, 1e-5);
    EXPECT_NEAR(a.layout.bottom, 0.5, 1e-5);
    // First: keeps its span, the panels before it move down by it.
    c.moveFirst();
    EXPECT_NEAR(c.layout.top, 0, 1e-5);
    EXPECT_NEAR(c.layout.bottom, 0.5, 1e-5);
    EXPECT_NEAR(b.layout.top, 0.5, 1e-5);
    EXPECT_NEAR(a.layout.top, 0.7, 1e-5);
    // Last: the mirror image.
    b.moveLast();
    EXPECT_NEAR(b.layout.top, 0.8, 1e-5);
    EXPECT_NEAR(b.layout.bottom, 1, 1e-5);
    EXPECT_NEAR(a.layout.top, 0.5, 1e-5);
    const auto order = service->visibleInArea(0);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], &c);
    EXPECT_EQ(order[1], &a);
    EXPECT_EQ(order[2], &b);
    c.moveUp();  // already first
    EXPECT_EQ(service->visibleInArea(0)[0], &c);
}
