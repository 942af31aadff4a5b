// The zoom gauge, the seek bar, the scroll bar and the scrolling list in a
// panel of the headless main window: geometry, what input proposes to the
// owner (through the real dispatcher), and pixels of their painting.
#include <cmath>
#include <memory>
#include <vector>

#include "core/GlobalTables.h"
#include "tests/window/DockFixture.h"
#include "window/controls/EditControl.h"
#include "window/controls/ListItemControl.h"
#include "window/controls/ScrollBarControl.h"
#include "window/controls/TrackBarControl.h"
#include "window/controls/ZoomGaugeControl.h"

using namespace DockTest;

namespace {

constexpr uint32_t background = 0x202020, zoomGauge = 0x5C8AC0, zoomGaugeOff = 0x3A3A3A, buttonBody = 0x363636;

class RangeControls : public DockFixture {
protected:
    // One panel over the whole dock and a host for the controls.
    void openPanel()
    {
        open(1000, 600);
        panel = &add(L"p", at(0, 0, 1, 1, 4));
        layout();
        host = std::make_unique<Window::WindowControlHost>(panel, 200);
        host->updateLayout();
    }
    void TearDown() override
    {
        host.reset();
        DockFixture::TearDown();
    }
    // Window coordinates of a point of a control.
    int wx(const Window::WindowControl& c, int x) const { return c.controlRect.x + x; }
    int wy(const Window::WindowControl& c, int y) const { return c.controlRect.y + y; }
    void press(int x, int y)
    {
        Headless::pointerMove(hwnd(), x, y);
        Headless::button(hwnd(), 1, true, x, y);
        drain();
    }
    void moveTo(int x, int y)
    {
        Headless::pointerMove(hwnd(), x, y);
        drain();
    }
    void release(int x, int y)
    {
        Headless::button(hwnd(), 1, false, x, y);
        drain();
    }
    uint32_t probe(const Window::WindowControl& c, int x, int y)
    {
        return pixel(Window::renderWindowOf(*panel), wx(c, x), wy(c, y));
    }

    Panel* panel = nullptr;
    std::unique_ptr<Window::WindowControlHost> host;
};

}  // namespace

TEST_F(RangeControls, ZoomGaugePicksByTruncatingDivisionAndProposesOnlyChanges)
{
    openPanel();
    Control::ZoomGaugeControl gauge(*host, 20, 20, 133, 16);
    EXPECT_EQ(gauge.barCount, 26);
    EXPECT_EQ(gauge.barPitch, 5);
    EXPECT_EQ(gauge.leftOffset, 1);
    std::vector<int32_t> wanted;
    gauge.onChange = [&](Control::ZoomGaugeControl&, const Edit::FrameZoom& z) { wanted.push_back(z.get()); };
    // x = 1 and x = 0 both pick entry 1; a drag to -3 still does, -4 picks entry 0.
    press(wx(gauge, 1), wy(gauge, 5));
    release(wx(gauge, 1), wy(gauge, 5));
    press(wx(gauge, 0), wy(gauge, 5));
    moveTo(wx(gauge, -3), wy(gauge, 5));
    moveTo(wx(gauge, -4), wy(gauge, 5));
    moveTo(wx(gauge, 500), wy(gauge, 5));  // beyond the right end: the last entry
    release(wx(gauge, 500), wy(gauge, 5));
    EXPECT_EQ(wanted, (std::vector<int32_t>{30, 30, 30, 20, 100000}));
    // The gauge does not change itself; the owner sets the zoom, and picking it again calls nothing.
    EXPECT_EQ(gauge.zoom.get(), 10000);
    gauge.zoom.set(30);
    wanted.clear();
    press(wx(gauge, 1), wy(gauge, 5));
    release(wx(gauge, 1), wy(gauge, 5));
    EXPECT_TRUE(wanted.empty());
    // The wheel steps one level of the table: down is smaller.
    gauge.zoom.set(10000);
    Headless::scroll(hwnd(), wx(gauge, 50), wy(gauge, 5), 1);
    drain();
    Headless::scroll(hwnd(), wx(gauge, 50), wy(gauge, 5), -1);
    drain();
    EXPECT_EQ(wanted, (std::vector<int32_t>{7500, 15000}));
}

TEST_F(RangeControls, ZoomGaugeLightsBarsUpToTheLevelAndANarrowOneShowsOnlyBackground)
{
    openPanel();
    Control::ZoomGaugeControl gauge(*host, 20, 20, 133, 16);
    Control::ZoomGaugeControl narrow(*host, 20, 60, 40, 16);
    EXPECT_EQ(narrow.barPitch, 1);
    gauge.litBars = 3;
    narrow.litBars = 10;
    gauge.paint();
    narrow.paint();
    // Bar i covers x 1 + 5i to 5 + 5i, y 2 to 14; the pixel between two bars is background.
    EXPECT_EQ(probe(gauge, 2, 8), zoomGauge);
    EXPECT_EQ(probe(gauge, 12, 8), zoomGauge);
    EXPECT_EQ(probe(gauge, 5, 8), background);
    EXPECT_EQ(probe(gauge, 17, 8), zoomGaugeOff);
    EXPECT_EQ(probe(gauge, 17, 1), background);
    for (int x = 0; x < 40; ++x) ASSERT_EQ(probe(narrow, x, 8), background) << x;
}

TEST_F(RangeControls, TrackBarClickJumpsAndGoesOnAsACursorDrag)
{
    openPanel();
    Control::TrackBarControl bar(*host, 10, 100, 400, 24);
    bar.setMaximum(100);
    EXPECT_EQ(bar.minimum, 0);
    EXPECT_EQ(bar.maximum, 100);
    // h 24: inset 3, r = max(3, 18 * 0.2) = 3.6, usable = 400 - 7.
    EXPECT_FLOAT_EQ(bar.r, 3.6f);
    EXPECT_EQ(bar.usableWidth, 393);
    std::vector<int32_t> wanted;
    bar.onChange = [&](Control::TrackBarControl& b, int32_t p) {
        wanted.push_back(p);
        b.setPosition(p);
    };
    bar.setPosition(50);
    // A click at x = r proposes 0 and becomes a drag of the cursor from there.
    press(wx(bar, 4), wy(bar, 12));
    ASSERT_EQ(wanted, (std::vector<int32_t>{0}));
    EXPECT_EQ(mouse->getPressed(), &bar.cursor);
    moveTo(wx(bar, 4 + 39), wy(bar, 12));  // 39 pixels: 100 * 39 / 393 = 9
    EXPECT_EQ(bar.position, 9);
    release(wx(bar, 43), wy(bar, 12));
    // At the right end about the maximum.
    wanted.clear();
    press(wx(bar, 399), wy(bar, 12));
    release(wx(bar, 399), wy(bar, 12));
    ASSERT_EQ(wanted.size(), 1u);
    EXPECT_GE(wanted[0], 99);
    // A range below zero maps from its minimum.
    bar.setMaximum(-100);
    EXPECT_EQ(bar.minimum, -100);
    EXPECT_EQ(bar.maximum, 0);
    EXPECT_EQ(bar.position, 0);
    wanted.clear();
    press(wx(bar, 4), wy(bar, 12));
    release(wx(bar, 4), wy(bar, 12));
    EXPECT_EQ(wanted, (std::vector<int32_t>{-100}));
}

TEST_F(RangeControls, TrackBarDrawsNoEmptyInterval)
{
    openPanel();
    Control::TrackBarControl bar(*host, 10, 100, 400, 24);
    bar.setMaximum(99);
    bar.setTrackRange(20, 20);
    bar.setSelectRange(40, 40);
    bar.setPosition(90);
    bar.paint();
    const uint32_t groove = 0x2C2C2C;  // ButtonBodyDisable
    // Where the intervals would be: background above the groove, the groove in the middle.
    const int x20 = static_cast<int>(bar.trackPixel[0]) + 2, x40 = static_cast<int>(bar.selectPixel[0]) + 2;
    EXPECT_EQ(probe(bar, x20, 2), background);
    EXPECT_EQ(probe(bar, x40, 12), groove);
    bar.setTrackRange(20, 60);
    bar.paint();
    EXPECT_EQ(probe(bar, x20 + 20, 2), 0x3C6EA8u);                           // TrackBarRange
    EXPECT_EQ(probe(bar, static_cast<int>(bar.trackPixel[0]), 12), groove);  // the mark at its start
}

TEST_F(RangeControls, ScrollBarThumbPagingAndTheLargestStart)
{
    openPanel();
    // Arrows of 20 at both ends of 240 leave a 200-pixel track.
    Control::ScrollBarControl bar(*host, 500, 10, 20);
    bar.setPlacement(500, 10, 20, 240);
    host->updateLayout();
    EXPECT_TRUE(bar.vertical);
    EXPECT_EQ(bar.arrowLength, 20);
    EXPECT_EQ(bar.trackLength, 200);
    bar.minimum = 0;
    bar.maximum = 99;
    bar.setViewRange(0, 9);
    EXPECT_FLOAT_EQ(bar.startFraction, 0);
    EXPECT_FLOAT_EQ(bar.endFraction, 0.1f);
    EXPECT_FLOAT_EQ(bar.thumbStart, -3);
    EXPECT_FLOAT_EQ(bar.thumbEnd, 23);
    std::vector<int32_t> wanted;
    bar.onScroll = [&](Control::ScrollBarControl&, int32_t s) { wanted.push_back(s); };
    // Below the thumb: one view forward; the bar does not move itself.
    press(wx(bar, 10), wy(bar, 150));
    release(wx(bar, 10), wy(bar, 150));
    EXPECT_EQ(wanted, (std::vector<int32_t>{10}));
    EXPECT_EQ(bar.viewStart, 0);
    // Never past the maximum: 90 is the largest start, and the current start proposes nothing.
    wanted.clear();
    bar.changePosition(1000);
    bar.changePosition(-5);
    bar.setViewRange(90, 99);
    bar.changePosition(95);
    EXPECT_EQ(wanted, (std::vector<int32_t>{90}));
    // Above the thumb: one view back.
    press(wx(bar, 10), wy(bar, 30));
    release(wx(bar, 10), wy(bar, 30));
    EXPECT_EQ(wanted, (std::vector<int32_t>{90, 80}));
    // Dragging the thumb 40 pixels down from view 0: 99 * 40 / 200 = 19.
    bar.setViewRange(0, 9);
    wanted.clear();
    press(wx(bar, 10), wy(bar, 25));
    EXPECT_EQ(mouse->getPressed(), &bar.thumb);
    moveTo(wx(bar, 10), wy(bar, 65));
    release(wx(bar, 10), wy(bar, 65));
    EXPECT_EQ(wanted, (std::vector<int32_t>{19}));
    // The wheel moves by the line step.
    bar.lineStep = 3;
    wanted.clear();
    Headless::scroll(hwnd(), wx(bar, 10), wy(bar, 100), 1);
    drain();
    EXPECT_EQ(wanted, (std::vector<int32_t>{3}));
    // The arrows step by the line step: the second toward the maximum.
    bar.setViewRange(30, 39);
    wanted.clear();
    press(wx(bar, 10), wy(bar, 230));
    release(wx(bar, 10), wy(bar, 230));
    press(wx(bar, 10), wy(bar, 5));
    release(wx(bar, 10), wy(bar, 5));
    EXPECT_EQ(wanted, (std::vector<int32_t>{33, 27}));
}

TEST_F(RangeControls, ScrollBarArrowsShrinkAndVanishOnShortBars)
{
    openPanel();
    Control::ScrollBarControl bar(*host, 500, 10, 20);
    struct Case {
        int height, arrow, track;
    };
    // Half the height less 3 once the thickness would not fit; none below 6 pixels.
    for (const Case& k : {Case{240, 20, 200}, Case{40, 17, 6}, Case{8, 1, 6}, Case{6, 0, 6}, Case{5, 0, 5}}) {
        bar.setPlacement(500, 10, 20, k.height);
        host->updateLayout();
        EXPECT_EQ(bar.arrowLength, k.arrow) << k.height;
        EXPECT_EQ(bar.trackLength, k.track) << k.height;
        EXPECT_EQ(bar.firstArrow.visible, k.arrow > 0) << k.height;
        if (k.arrow > 0) {
            EXPECT_EQ(bar.secondArrow.controlRect.height, k.arrow) << k.height;
        }
    }
    // A horizontal bar measures along its width.
    Control::ScrollBarControl flat(bar, 0, 0, 0, 20);
    EXPECT_FALSE(flat.vertical);
}

TEST_F(RangeControls, ScrollBarPaintsTheThumbInsetAndClippedToTheTrack)
{
    openPanel();
    Control::ScrollBarControl bar(*host, 500, 10, 20);
    bar.setPlacement(500, 10, 20, 240);
    host->updateLayout();
    bar.maximum = 99;
    bar.setViewRange(50, 59);  // thumb from 97 to 123 on the track, 117 to 143 on the bar
    bar.paint();
    EXPECT_EQ(probe(bar, 10, 130), buttonBody);
    EXPECT_EQ(probe(bar, 10, 113), background);
    EXPECT_EQ(probe(bar, 2, 130), background);  // inset 4 across
    EXPECT_EQ(probe(bar, 4, 130), buttonBody);
    bar.setViewRange(0, 9);  // the thumb reaches 3 pixels above the track: clipped off the arrow
    bar.paint();
    EXPECT_EQ(probe(bar, 10, 19), background);
    EXPECT_EQ(probe(bar, 10, 20), buttonBody);
}

namespace {

struct Row : Control::ListItemBase {
    Row(Control::ListItemControl& list, int height, int order_, bool reorder)
        : control(list.itemHost, 0, 0, 0, height), order(order_), movable(reorder)
    {
        row = &control;
    }
    struct Fill : Window::WindowControlRenderTarget {
        using WindowControlRenderTarget::WindowControlRenderTarget;
        void paint() override
        {
            if (visibleRect.width <= 0 || visibleRect.height <= 0) return;
            DrawSection s(*this, visibleRect.x, visibleRect.y, visibleRect.x + visibleRect.width,
                          visibleRect.y + visibleRect.height);
            fillBackground(*brushes->brush(17));
        }
    };
    int getOrder() override { return order; }
    void setOrder(int o) override { order = o; }
    bool canReorder() override { return movable; }
    Fill control;
    int order;
    bool movable;
};

}  // namespace

TEST_F(RangeControls, ListShowsTheBarOnlyWhileTheRowsDoNotFitAndScrollsByARightDrag)
{
    openPanel();
    const int bar = Global::scrollBarSize;
    ASSERT_GT(bar, 0);
    Control::ListItemControl list(*host, 10);
    list.setPlacement(0, 10, 300, 60);
    host->updateLayout();
    Row* rows[3];
    const int heights[3] = {20, 30, 25};
    // Added out of order: the list sorts by the order value.
    for (int i : {2, 0, 1})
        rows[i] = static_cast<Row*>(&list.addItem(std::make_unique<Row>(list, heights[i], i + 1, i != 2)));
    EXPECT_EQ(list.indexOf(*rows[0]), 0);
    EXPECT_EQ(list.indexOf(*rows[2]), 2);
    EXPECT_EQ(list.contentHeight, 75);
    EXPECT_TRUE(list.scrollBarShown());
    for (Row* r : rows) EXPECT_EQ(r->control.controlRect.width, 300 - bar);
    EXPECT_EQ(rows[1]->control.controlRect.y, list.controlRect.y + 20);
    EXPECT_EQ(list.scrollBar.lineStep, 2 * 75 / 3);
    list.setScroll(1000);
    EXPECT_EQ(list.scrollPosition(), 15);
    list.itemHost.updateLayout();
    EXPECT_EQ(rows[0]->control.controlRect.y, list.controlRect.y - 15);
    // Right drag 10 pixels down from 15: the content follows the pointer, to 5.
    const int x = list.controlRect.x + 100, y = list.controlRect.y + 30;
    Headless::pointerMove(hwnd(), x, y);
    Headless::button(hwnd(), 3, true, x, y);
    Headless::pointerMove(hwnd(), x, y + 10);
    Headless::button(hwnd(), 3, false, x, y + 10);
    drain();
    EXPECT_EQ(list.scrollPosition(), 5);
    // A swap the item refuses changes nothing; an allowed one re-sorts.
    rows[2]->swapItemOrder(*rows[0]);
    EXPECT_EQ(rows[2]->order, 3);
    EXPECT_EQ(list.indexOf(*rows[2]), 2);
    rows[1]->swapItemOrder(*rows[0]);
    EXPECT_EQ(list.indexOf(*rows[1]), 0);
    EXPECT_EQ(rows[1]->control.controlRect.y + list.scrollPosition(), list.controlRect.y);
    // Removing a row until they fit hides the bar and widens the rows again.
    list.removeItem(*rows[1]);
    EXPECT_EQ(list.contentHeight, 45);
    EXPECT_FALSE(list.scrollBarShown());
    EXPECT_EQ(list.scrollPosition(), 0);
    EXPECT_EQ(rows[0]->control.controlRect.width, 300);
    EXPECT_EQ(rows[0]->control.controlRect.y, list.controlRect.y);
    // Empty: Background over the whole height.
    list.clearItems();
    panel->paint();
    list.paint();
    for (int py : {0, 30, 59}) EXPECT_EQ(probe(list, 150, py), background) << py;
    EXPECT_EQ(probe(list, 150, 60), buttonBody);
}

TEST_F(RangeControls, EditScrollBarFollowsTheBoxAndScrollsIt)
{
    openPanel();
    Control::EditControl box(*host, 20, 300);
    box.setPlacement(20, 20, 300, 100);
    Control::EditScrollBarControl bar(*host, box, 320, 16);
    bar.setPlacement(320, 20, 16, 100);
    host->updateLayout();
    std::wstring text;
    for (int i = 0; i < 30; ++i) text += L"line " + std::to_wstring(i) + L"\n";
    box.setText(text);
    const int line = static_cast<int>(std::ceil(box.format().getLineHeight()));
    EXPECT_EQ(bar.lineStep, 2 * line);
    EXPECT_EQ(box.attachedScrollBar, &bar);
    // The range is the text's height with the box's margin; the view its inner part.
    EXPECT_EQ(bar.maximum, box.marginY() + box.textHeight);
    EXPECT_EQ(bar.viewStart, box.scrollY);
    EXPECT_EQ(bar.viewEnd, box.scrollY + 92);
    // Moving the bar scrolls the box.
    bar.changePosition(100);
    EXPECT_EQ(box.scrollY, 100);
    EXPECT_EQ(bar.viewStart, 100);
    // The wheel over the focused box goes to the bar: one line step down.
    box.setFocus(true);
    Headless::scroll(hwnd(), wx(box, 50), wy(box, 50), 1);
    drain();
    EXPECT_EQ(box.scrollY, 100 + 2 * line);
    // The box's own scrolling (the caret moved to the start) moves the bar.
    box.setCursor(0);
    box.updateScroll();
    EXPECT_EQ(box.scrollY, 0);
    EXPECT_EQ(bar.viewStart, 0);
}
