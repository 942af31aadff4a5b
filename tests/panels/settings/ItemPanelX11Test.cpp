// The time-control and text panels in the real main window under an X
// server, driven by XTest and looked at on the screen: the curve follows a
// dragged point and a Shift-dragged handle, the press on the empty graph
// seeks, and a text file dropped from a drag source of the test lands at the
// caret.
#include <gtk/gtk.h>

#include <X11/keysym.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "panels/settings/TimeCurve.h"
#include "tests/panels/settings/ItemPanelFixture.h"
#include "tests/panels/settings/X11DragSource.h"
#include "window/ToolTips.h"

using namespace PanelTest;
using Platform::Ui::ScreenPoint;

namespace {

class ItemPanelsX11 : public ItemPanelFixtureOf<DockTest::X11DockFixture> {
protected:
    void SetUp() override
    {
        X11DockFixture::SetUp();
        if (IsSkipped()) return;
        openPanels(std::string(shownTextPanel) + shownTimePanel, 900, 262);
        ASSERT_TRUE(pumpUntil([&] { return Platform::Ui::isWindowVisible(hwnd()); }));
        pump(150);
    }
    void beforeTearDown() override
    {
        FakeInput::key(XK_Shift_L, false);
        FakeInput::button(1, false);
    }
    Component::EffectTimeSettingControl& curveEditor() { return timePanel->editor; }
    // A curve point's pixel in window coordinates.
    void pointAt(double x, double y, int& px, int& py)
    {
        const auto& c = curveEditor();
        px = c.controlRect.x + static_cast<int>(std::lround(c.graphWidth() * x + 10));
        py = c.controlRect.y + static_cast<int>(std::lround((1 - y) * c.graphHeight() + 10));
    }
    // Whether the curve's colour is within a pixel of where the points put it at x.
    bool curveShownAt(double x, uint32_t background)
    {
        const auto& c = curveEditor();
        const double y = Component::TimeCurve::valueAt(c.points(), x);
        const int px = c.controlRect.x + static_cast<int>(c.graphWidth() * x + 10);
        const int py = c.controlRect.y + static_cast<int>((1 - y) * c.graphHeight() + 10);
        for (int d = -1; d <= 1; ++d)
            if (screenAt(px, py + d) != background) return true;
        return false;
    }
    void dragClient(int x0, int y0, int x1, int y1)
    {
        moveToClient(x0, y0);
        FakeInput::button(1, true);
        pump(30);
        for (int k = 1; k <= 10; ++k) moveToClient(x0 + (x1 - x0) * k / 10, y0 + (y1 - y0) * k / 10);
        FakeInput::button(1, false);
        pump(60);
    }
};

TEST_F(ItemPanelsX11, TheCurveFollowsDraggedPointsAndHandlesOneStepADrag)
{
    auto f = std::make_shared<CurveEffect>(L"移動", Effect::EffectBase::kindFilter, curve);
    add(0, {std::make_shared<TestEffect>(L"図形", Effect::EffectBase::kindInput), f}, 0, 99);
    focus(objects[0]);
    curveEditor().addControlPoint(.5, .5);
    pump(100);
    auto& c = curveEditor();
    ASSERT_GT(c.graphHeight(), 100);
    // The graph's own colour, far from every line.
    const uint32_t background =
        screenAt(c.controlRect.x + 10 + c.graphWidth() * 9 / 10, c.controlRect.y + 10 + c.graphHeight() * 9 / 10 - 3);
    ASSERT_TRUE(curveShownAt(.3, background));
    const size_t before = steps();

    // The middle point a quarter up: the curve's pixels move with it.
    int x0, y0;
    pointAt(.5, .5, x0, y0);
    const int up = c.graphHeight() / 4;
    dragClient(x0, y0, x0, y0 - up);
    ASSERT_EQ(f->x.curveParams.size(), 12u);
    EXPECT_NEAR(f->x.curveParams[5], .5 + static_cast<double>(up) / c.graphHeight(), 1e-9);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_TRUE(pumpUntil([&] { return curveShownAt(.3, background); }));
    const double y3 = Component::TimeCurve::valueAt(c.points(), .3);
    EXPECT_GT(y3, .35);
    // Where the straight line ran, the graph shows through.
    EXPECT_EQ(screenAt(c.controlRect.x + static_cast<int>(c.graphWidth() * .3 + 10),
                       c.controlRect.y + static_cast<int>((1 - .3) * c.graphHeight() + 10)),
              background);
    shot("time-setting-curve.png");

    // Its outgoing handle with Shift, dragged diagonally: it ends horizontal.
    pointAt(.5 + .2, .5 + static_cast<double>(up) / c.graphHeight(), x0, y0);
    FakeInput::key(XK_Shift_L, true);
    pump(30);
    dragClient(x0, y0, x0 + 30, y0 - 12);
    FakeInput::key(XK_Shift_L, false);
    pump(30);
    EXPECT_EQ(f->x.curveParams[7], 0);
    EXPECT_NEAR(f->x.curveParams[6], .2 + 30.0 / c.graphWidth(), 1.0 / c.graphWidth());
    EXPECT_EQ(steps(), before + 2);

    // There and back in one press: no step.
    pointAt(c.points()[1].x, c.points()[1].y, x0, y0);
    moveToClient(x0, y0);
    FakeInput::button(1, true);
    pump(30);
    for (int k = 1; k <= 5; ++k) moveToClient(x0 + 4 * k, y0 + 3 * k);
    for (int k = 4; k >= 0; --k) moveToClient(x0 + 4 * k, y0 + 3 * k);
    FakeInput::button(1, false);
    pump(60);
    EXPECT_EQ(steps(), before + 2);
}

TEST_F(ItemPanelsX11, APressOnTheEmptyGraphSeeksAndTheDragKeepsSeekingInsideTheObject)
{
    scene().lastFrame = 1000;
    add(0,
        {std::make_shared<TestEffect>(L"図形", Effect::EffectBase::kindInput),
         std::make_shared<CurveEffect>(L"移動", Effect::EffectBase::kindFilter, curve)},
        200, 300);
    focus(objects[0]);
    pump(50);
    const auto& c = curveEditor();
    const int y = c.controlRect.y + 10 + c.graphHeight() / 5;
    const int x = c.controlRect.x + 10 + c.graphWidth() / 4;
    moveToClient(x, y);
    FakeInput::button(1, true);
    ASSERT_TRUE(pumpUntil([&] { return std::abs(scene().cursorFrame - 225) <= 1; }));
    moveToClient(x + c.graphWidth() / 2, y);
    EXPECT_TRUE(pumpUntil([&] { return std::abs(scene().cursorFrame - 275) <= 1; }));
    moveToClient(c.controlRect.x + c.controlRect.width + 30, y);
    EXPECT_TRUE(pumpUntil([&] { return scene().cursorFrame == 300; }));
    FakeInput::button(1, false);
    pump(50);
    // The cursor line stands where the frame is.
    EXPECT_NEAR(c.timePosition(), 1, 1e-6);
}

TEST_F(ItemPanelsX11, ATextFileDroppedFromADragSourceIsInsertedAtTheCaret)
{
    auto source = addText(0, L"前後");
    focus(objects[0]);
    auto& box = textPanel->editor;
    box.cursor = box.anchor = 1;
    const std::string path = dir.file("dropped.txt");
    std::ofstream(path, std::ios::binary) << "追加";
    textPanel->paint();
    pump(100);
    const Window::MouseRect r = box.controlRect;
    {
        DragSource drag(900, 780, "file://" + path);
        ASSERT_TRUE(pumpUntil([&] {
            int sx = 0, sy = 0;
            GdkWindow* w = gtk_widget_get_window(drag.window);
            if (w) gdk_window_get_origin(w, &sx, &sy);
            return gtk_widget_get_mapped(drag.window) && sx == 900 && sy == 780;
        }));
        moveTo(950, 830);
        FakeInput::button(1, true);
        pump(30);
        const ScreenPoint target = screen(r.x + r.width / 2, r.y + r.height / 2);
        for (int i = 1; i <= 12; ++i) moveTo(950 + (target.x - 950) * i / 12, 830 + (target.y - 830) * i / 12);
        ASSERT_TRUE(pumpUntil([&] { return Window::ToolTips::text() == L"テキストを追加"; }, 5000));
        FakeInput::button(1, false);
        ASSERT_TRUE(pumpUntil([&] { return drag.ended; }, 5000));
        pump(100);
    }
    EXPECT_EQ(source->body.text, L"前追加後");
    EXPECT_EQ(box.text, L"前追加後");
    textPanel->paint();
    pump(100);
    shot("text-setting-panel.png");
}

}  // namespace
