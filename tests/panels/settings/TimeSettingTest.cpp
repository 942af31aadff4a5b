// The time-control panel and its curve editor over the real edit and undo
// services: targets, the title, the flat list and its forms, drags and
// their undo steps, added points, presets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/FileName.h"
#include "dialogs/DialogTemplate.h"
#include "effect/EffectService.h"
#include "effect/MovementParams.h"
#include "panels/settings/EffectItemNumberControl.h"
#include "panels/settings/TimeControlHook.h"
#include "panels/settings/TimeCurve.h"
#include "platform/ui/DialogHost.h"
#include "platform/ui/KeyState.h"
#include "tests/panels/settings/ItemPanelFixture.h"
#include "window/ToolTips.h"

using namespace PanelTest;
using Component::ControlAnchor;
using Component::EffectTimeSettingControl;
namespace Headless = Platform::Ui::Headless;
namespace Curve = Component::TimeCurve;

namespace {

using List = std::vector<double>;

TEST(TimeCurve, ListsReadAndWriteInTheirThreeForms)
{
    std::vector<ControlAnchor> p;
    const std::vector<ControlAnchor> straight{{0, 0, .25, .25}, {1, 1, .25, .25}};
    for (const List& odd : {List{}, List{1, 2, 3}, List{1, 2, 3, 4, 5}}) {
        Curve::readPoints(odd, p);
        EXPECT_EQ(p, straight);
    }
    Curve::readPoints({.1, .2, .3, .4}, p);
    EXPECT_EQ(p, (std::vector<ControlAnchor>{{0, 0, .1, .2}, {1, 1, .3, .4}}));
    Curve::readPoints({0, 0, .1, 0, .5, .7, .2, 0, 1, 1, .1, 0}, p);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[1], (ControlAnchor{.5, .7, .2, 0}));

    List out{9, 9};
    Curve::writePoints({{0, 0, .4, .4}, {1, 1, .25, .25}}, out);
    EXPECT_TRUE(out.empty());  // both handles on the diagonal: the straight line
    Curve::writePoints({{0, 0, .4, .1}, {1, 1, .25, .25}}, out);
    EXPECT_EQ(out, (List{.4, .1, .25, .25}));
    Curve::writePoints({{0, .5, .4, .4}, {1, 1, .25, .25}}, out);
    EXPECT_EQ(out, (List{0, .5, .4, .4, 1, 1, .25, .25}));  // an end point off the corner
}

TEST(TimeCurve, AddedPointsAvoidTakenPlacesAndStayInsideTheEnds)
{
    std::vector<ControlAnchor> p{{0, 0, .25, .25}, {1, 1, .25, .25}};
    Curve::addPoint(p, .5, .3);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[1], (ControlAnchor{.5, .3, .2, 0}));  // handle 1 / (n + 3)
    Curve::addPoint(p, .5, 2);
    EXPECT_DOUBLE_EQ(p[2].x, .5 + 1e-7);
    EXPECT_EQ(p[2].y, 1);
    EXPECT_DOUBLE_EQ(p[2].hx, 1.0 / 6);
    Curve::addPoint(p, 7, .5);
    EXPECT_DOUBLE_EQ(p[3].x, 0.9999999);
    // The right edge taken: the search turns left.
    Curve::addPoint(p, 1, .5);
    EXPECT_DOUBLE_EQ(p[3].x, 0.9999999 - 1e-7);
    Curve::addPoint(p, -1, 0);
    EXPECT_DOUBLE_EQ(p[1].x, 1e-7);
}

TEST(TimeCurve, DraggedPointsKeepTheirLimits)
{
    // x, y, hx, hy of point i after the limits.
    struct Case {
        size_t i;
        ControlAnchor in, out;
    } cases[] = {
        {0, {.3, -.2, -.1, .5}, {0, 0, 0, .5}},           // end point: x 0, y and hx clamped
        {0, {0, .8, 1.5, .5}, {0, .8, 1, .2}},            // the outgoing end stays in the square
        {2, {.5, .3, .2, .6}, {1, .3, .2, .3}},           // the last: the incoming end stays inside
        {1, {.95, .5, .1, .1}, {.9 - 1e-7, .5, .1, .1}},  // stops before its neighbour
        {1, {.4, .5, .7, .1}, {.4, .5, .6, .1}},          // the larger extent that keeps one end inside
    };
    for (const Case& c : cases) {
        std::vector<ControlAnchor> p{{0, 0, .1, .1}, {.4, .5, .1, .1}, {.9, 1, .1, .1}};
        if (c.i == 2) p = {{0, 0, .1, .1}, {.4, .5, .1, .1}, {1, 1, .1, .1}};
        if (c.i == 1 && c.in.x > .9) p = {{0, 0, .1, .1}, {.4, .5, .1, .1}, {.9, 1, .1, .1}, {1, 1, .1, .1}};
        p[c.i] = c.in;
        Curve::limitPoint(p, c.i);
        EXPECT_NEAR(p[c.i].x, c.out.x, 1e-12) << c.i << " " << c.in.x;
        EXPECT_NEAR(p[c.i].y, c.out.y, 1e-12);
        EXPECT_NEAR(p[c.i].hx, c.out.hx, 1e-12);
        EXPECT_NEAR(p[c.i].hy, c.out.hy, 1e-12);
    }
}

class TimeSetting : public ItemPanelFixture {
protected:
    void SetUp() override { openPanels(shownTimePanel); }
    EffectTimeSettingControl& curveEditor() { return timePanel->editor; }
    // A filter object whose X moves on the curve.
    std::shared_ptr<CurveEffect> addCurve(int32_t layer, int32_t start = 0, int32_t end = 99)
    {
        auto f = std::make_shared<CurveEffect>(L"移動", Effect::EffectBase::kindFilter, curve);
        add(layer,
            {std::make_shared<TestEffect>(L"図形", Effect::EffectBase::kindInput), f,
             std::make_shared<TestEffect>(L"標準出力", Effect::EffectBase::kindOutput)},
            start, end);
        return f;
    }
    // The graph's pixel of a curve point, in window coordinates.
    void pointAt(double x, double y, int& px, int& py)
    {
        const auto& c = curveEditor();
        px = c.controlRect.x + static_cast<int>(std::lround(c.graphWidth() * x + 10));
        py = c.controlRect.y + static_cast<int>(std::lround((1 - y) * c.graphHeight() + 10));
    }
    void drag(int x0, int y0, int x1, int y1, uint32_t modifiers = 0)
    {
        Platform::Ui::setHeadlessKeyState(modifiers);
        Headless::pointerMove(hwnd(), x0, y0);
        drain();
        Headless::button(hwnd(), 1, true, x0, y0);
        drain();
        for (int k = 1; k <= 4; ++k) {
            Headless::pointerMove(hwnd(), x0 + (x1 - x0) * k / 4, y0 + (y1 - y0) * k / 4);
            drain();
        }
        Headless::button(hwnd(), 1, false, x1, y1);
        drain();
        Platform::Ui::setHeadlessKeyState(0);
    }
};

TEST_F(TimeSetting, TheFocusedObjectTargetsItsFirstCurveNumberAfterTheSource)
{
    ASSERT_FALSE(timePanel->isHidden());
    ASSERT_GT(curveEditor().graphWidth(), 0);
    auto f = addCurve(0);
    focus(objects[0]);
    EXPECT_EQ(curveEditor().targetItem(), &f->x);
    EXPECT_EQ(timePanel->title.titleText.text, L"移動 [X] 直線移動(時間制御)");
    EXPECT_EQ(timePanel->title.titleText.textBrush, Control::brushText);

    // Only in its second filter: no automatic target, but the menu has it.
    auto second = std::make_shared<CurveEffect>(L"二番目", Effect::EffectBase::kindFilter, curve);
    add(1, {std::make_shared<TestEffect>(L"図形", Effect::EffectBase::kindInput),
            std::make_shared<CurveEffect>(L"一番目", Effect::EffectBase::kindFilter, straight), second});
    focus(objects[1]);
    EXPECT_FALSE(curveEditor().hasTarget());
    EXPECT_EQ(timePanel->title.titleText.text, L"時間制御");
    EXPECT_EQ(timePanel->title.titleText.textBrush, Control::brushTextDisable);
    std::vector<std::wstring> labels;
    Headless::setPopupMenuAnswer([&](Platform::Ui::Hmenu menu) -> uint32_t {
        for (int i = 0; i < Platform::Ui::getMenuItemCount(menu); ++i)
            labels.push_back(Platform::Ui::getMenuString(menu, static_cast<uint32_t>(i), 0x400));
        return Platform::Ui::getMenuItemId(menu, 0);
    });
    timePanel->showTargetMenu();
    EXPECT_EQ(labels, std::vector<std::wstring>{L"二番目 [X]"});
    EXPECT_EQ(curveEditor().targetItem(), &second->x);

    // A control object is searched in its first effect.
    auto control = std::make_shared<CurveEffect>(L"制御", Effect::EffectBase::kindControl, curve);
    add(2, {control});
    focus(objects[2]);
    EXPECT_EQ(curveEditor().targetItem(), &control->x);
}

TEST_F(TimeSetting, ALinkedGroupIsListedOnceAndTheTitleNamesEveryMember)
{
    auto linked = std::make_shared<LinkedCurveEffect>(curve);
    add(0, {std::make_shared<TestEffect>(L"図形", Effect::EffectBase::kindInput),
            std::make_shared<CurveEffect>(L"平坦", Effect::EffectBase::kindFilter, straight), linked});
    focus(objects[0]);
    std::vector<std::wstring> labels;
    Headless::setPopupMenuAnswer([&](Platform::Ui::Hmenu menu) -> uint32_t {
        for (int i = 0; i < Platform::Ui::getMenuItemCount(menu); ++i)
            labels.push_back(Platform::Ui::getMenuString(menu, static_cast<uint32_t>(i), 0x400));
        return Platform::Ui::getMenuItemId(menu, 0);
    });
    timePanel->showTargetMenu();
    EXPECT_EQ(labels, std::vector<std::wstring>{L"座標 [X,Y]"});
    EXPECT_EQ(timePanel->title.titleText.text, L"座標 [X,Y] 直線移動(時間制御)");
    // Through the number editor's hook, the second member names itself first.
    Component::timeControlHooks().open(objects[0], linked->y);
    EXPECT_EQ(timePanel->title.titleText.text, L"座標 [Y,X] 直線移動(時間制御)");
    // A curve written to one member reaches both.
    curveEditor().updateControlPoints({.1, .2, .3, .4});
    EXPECT_EQ(linked->x.curveParams, (List{.1, .2, .3, .4}));
    EXPECT_EQ(linked->y.curveParams, (List{.1, .2, .3, .4}));
}

TEST_F(TimeSetting, HiddenThePanelDropsItsTargetOnFocusChangesAndTheHookShowsIt)
{
    auto f = addCurve(0);
    auto g = addCurve(1);
    focus(objects[0]);
    ASSERT_TRUE(curveEditor().hasTarget());
    timePanel->setVisible(false);
    service->updateWindowLayout();
    focus(objects[1]);
    EXPECT_FALSE(curveEditor().hasTarget());
    EXPECT_EQ(timePanel->title.titleText.text, L"時間制御");
    // Shown by the framework: still empty until the next focus change.
    service->showWindowClient(*timePanel);
    drain();
    EXPECT_FALSE(curveEditor().hasTarget());
    timePanel->setVisible(false);
    service->updateWindowLayout();
    // The hook targets the item it is given, then shows the panel.
    Component::timeControlHooks().open(objects[1], g->y);
    drain();
    EXPECT_FALSE(timePanel->isHidden());
    EXPECT_EQ(curveEditor().targetItem(), &g->y);
    (void)f;
}

TEST_F(ItemPanelFixture, ChoosingACurveMovementShowsTheHiddenPanelOnThatItem)
{
    openPanels("");
    ASSERT_TRUE(timePanel->isHidden());
    auto first = std::make_shared<CurveEffect>(L"一番目", Effect::EffectBase::kindFilter, curve);
    auto second = std::make_shared<CurveEffect>(L"二番目", Effect::EffectBase::kindFilter, straight);
    add(0, {std::make_shared<TestEffect>(L"図形", Effect::EffectBase::kindInput), first, second});
    edit->setFocusObject(objects[0]);
    drain();
    auto* number = dynamic_cast<Component::EffectItemNumberControl*>(panel->blocks.at(2)->editors.at(0).get());
    ASSERT_NE(number, nullptr);
    ASSERT_EQ(number->getItem(), &second->x);
    number->updateMovement(objects[0], registry->findMovement(L"直線移動(時間制御)"));
    drain();
    EXPECT_FALSE(timePanel->isHidden());
    EXPECT_EQ(timePanel->editor.targetItem(), &second->x);  // not the automatic choice
    EXPECT_EQ(timePanel->title.titleText.text, L"二番目 [X] 直線移動(時間制御)");
    // With the option off the panel stays as it is.
    timePanel->setVisible(false);
    service->updateWindowLayout();
    timePanel->showWindowTargetMovement = 0;
    auto* y = dynamic_cast<Component::EffectItemNumberControl*>(panel->blocks.at(2)->editors.at(1).get());
    ASSERT_NE(y, nullptr);
    y->updateMovement(objects[0], registry->findMovement(L"直線移動(時間制御)"));
    drain();
    EXPECT_TRUE(timePanel->isHidden());
}

TEST_F(TimeSetting, TheTitleMenusHintWhatTheyNeed)
{
    timePanel->showTargetMenu();
    EXPECT_EQ(Window::ToolTips::text(), L"設定対象のオブジェクトをフォーカスすると表示されます");
    EXPECT_EQ(Window::ToolTips::timeOut(), 3000);
    add(0, {std::make_shared<TestEffect>(L"図形", Effect::EffectBase::kindInput),
            std::make_shared<CurveEffect>(L"平坦", Effect::EffectBase::kindFilter, straight)});
    focus(objects[0]);
    timePanel->showTargetMenu();
    EXPECT_EQ(Window::ToolTips::text(), L"時間制御の設定対象の項目がありません");
    timePanel->showPresetMenu();
    EXPECT_EQ(Window::ToolTips::text(), L"時間制御の設定対象を選択すると表示されます");
}

TEST_F(TimeSetting, WithSectionTimesShownAPointSnapsToTheNearestMidPointOrTheCursor)
{
    auto f = addCurve(0, 0, 100);
    objects[0]->midPoints = {30};
    focus(objects[0]);
    auto& c = curveEditor();
    c.addControlPoint(.5, .5);
    const double w = c.graphWidth();
    auto dragMiddleBy = [&](int dx) {
        int x0, y0;
        pointAt(c.points()[1].x, c.points()[1].y, x0, y0);
        c.hitTest(x0 - c.controlRect.x, y0 - c.controlRect.y);
        c.leftDown(x0 - c.controlRect.x, y0 - c.controlRect.y);
        c.dragPart(dx, 0, false);
        c.endDrag();
    };
    // Off: no snapping to the mid point.
    const int toMid = static_cast<int>(std::lround(-.2 * w)) + 3;
    dragMiddleBy(toMid);
    EXPECT_NEAR(f->x.curveParams[4], .5 + toMid / w, 1e-9);
    timePanel->view.displaySectionTime = 1;
    dragMiddleBy(-2);
    EXPECT_DOUBLE_EQ(f->x.curveParams[4], .3);
    // The cursor's position is a candidate too, and the nearer one wins.
    scene().lastFrame = 1000;
    edit->setCursorFrame(40);
    ASSERT_FLOAT_EQ(c.timePosition(), .4f);
    dragMiddleBy(static_cast<int>(std::lround(.1 * w)) - 2);
    EXPECT_NEAR(f->x.curveParams[4], .4, 1e-6);  // the position is kept as a float
}

TEST_F(TimeSetting, WithSectionPositionsShownAPointSnapsToTheMovementsKeyPositions)
{
    auto f = addCurve(0, 0, 100);
    objects[0]->midPoints = {50};
    f->x.resizeValues(3);
    f->x.setValue(0, 0);
    f->x.setValue(25, 1);
    f->x.setValue(100, 2);  // a quarter of the path at the mid point
    focus(objects[0]);
    auto& c = curveEditor();
    timePanel->view.displaySectionPosition = 1;
    const double h = c.graphHeight();
    int x0, y0;
    pointAt(1, 1, x0, y0);
    c.hitTest(x0 - c.controlRect.x, y0 - c.controlRect.y);
    ASSERT_EQ(c.hoverKind, EffectTimeSettingControl::partEnd);
    c.leftDown(x0 - c.controlRect.x, y0 - c.controlRect.y);
    c.dragPart(0, static_cast<int>(std::lround(.75 * h)) - 3, false);
    c.endDrag();
    ASSERT_EQ(f->x.curveParams.size(), 8u);
    EXPECT_DOUBLE_EQ(f->x.curveParams[5], .25);
}

TEST_F(TimeSetting, TheGraphDrawsTheMidPointTimesAndTheCursorWhenAsked)
{
    addCurve(0, 0, 100);
    objects[0]->midPoints = {40};
    scene().lastFrame = 1000;
    focus(objects[0]);
    auto& c = curveEditor();
    const int top = c.controlRect.y + 10 + 3;
    const int mid = c.controlRect.x + static_cast<int>(std::lround(c.graphWidth() * .4)) + 10;
    const int cursor = c.controlRect.x + static_cast<int>(std::lround(c.graphWidth() * .7)) + 10;
    const uint32_t graph = at(c.controlRect.x + 10 + c.graphWidth() / 4 + 3, top);
    c.paint();
    EXPECT_EQ(at(mid, top), graph);
    timePanel->view.displaySectionTime = 1;
    c.paint();
    EXPECT_NE(at(mid, top), graph);
    EXPECT_EQ(at(mid + 2, top), graph);  // one pixel wide
    // The cursor inside the object: a line over the whole height, margin included.
    edit->setCursorFrame(70);
    EXPECT_NE(at(cursor, c.controlRect.y + 2), at(cursor + 3, c.controlRect.y + 2));
    EXPECT_NE(at(cursor, top), graph);
    edit->setCursorFrame(500);  // outside: gone
    EXPECT_EQ(at(cursor, top), graph);
}

TEST_F(TimeSetting, ANewItemShowsTheStraightLineAndStoresNothingUntilChanged)
{
    auto f = addCurve(0);
    focus(objects[0]);
    EXPECT_EQ(curveEditor().points(), (std::vector<ControlAnchor>{{0, 0, .25, .25}, {1, 1, .25, .25}}));
    EXPECT_TRUE(f->x.curveParams.empty());
    // A 5-value list loads as the default.
    f->x.curveParams = {1, 2, 3, 4, 5};
    focus(nullptr);
    focus(objects[0]);
    EXPECT_EQ(curveEditor().points(), (std::vector<ControlAnchor>{{0, 0, .25, .25}, {1, 1, .25, .25}}));
}

TEST_F(TimeSetting, DragsAreOneUndoStepEachAndADragBackLeavesNone)
{
    auto f = addCurve(0);
    focus(objects[0]);
    auto& c = curveEditor();
    // A square graph: equal pixel moves give equal handle components.
    c.setRect(c.controlRect.x, c.controlRect.y, c.controlRect.x + 220, c.controlRect.y + 220);
    c.resize();
    const double w = c.graphWidth(), h = c.graphHeight();
    int x0, y0;
    // The first point's outgoing handle end, dragged onto the diagonal at 0.4.
    pointAt(.25, .25, x0, y0);
    const size_t before = steps();
    int x1, y1;
    pointAt(.4, .4, x1, y1);
    drag(x0, y0, x1, y1);
    EXPECT_TRUE(f->x.curveParams.empty());  // still the straight line
    EXPECT_EQ(c.points()[0], (ControlAnchor{0, 0, .25, .25}));
    EXPECT_EQ(steps(), before);  // nothing changed: no step

    // Corner handles off the diagonal: four values, one step.
    pointAt(.25, .25, x0, y0);
    drag(x0, y0, x0 + 20, y0);
    ASSERT_EQ(f->x.curveParams.size(), 4u);
    EXPECT_NEAR(f->x.curveParams[0], .25 + 20 / w, 1e-9);
    EXPECT_NEAR(f->x.curveParams[1], .25, 1e-9);
    EXPECT_EQ(steps(), before + 1);
    // There and back in one press: no step.
    pointAt(.75, .75, x0, y0);
    Headless::pointerMove(hwnd(), x0, y0);
    drain();
    Headless::button(hwnd(), 1, true, x0, y0);
    drain();
    Headless::pointerMove(hwnd(), x0 + 30, y0 + 10);
    drain();
    EXPECT_NE(f->x.curveParams[2], .25);
    Headless::pointerMove(hwnd(), x0, y0);
    drain();
    Headless::button(hwnd(), 1, false, x0, y0);
    drain();
    EXPECT_EQ(steps(), before + 1);
    EXPECT_NEAR(f->x.curveParams[2], .25, 1e-9);

    // The end point moves only vertically.
    pointAt(1, 1, x0, y0);
    drag(x0, y0, x0 - 40, y0 + static_cast<int>(h / 2));
    ASSERT_EQ(f->x.curveParams.size(), 8u);
    EXPECT_EQ(f->x.curveParams[4], 1);
    EXPECT_NEAR(f->x.curveParams[5], .5, 1.0 / h);
    EXPECT_EQ(steps(), before + 2);
    edit->getUndoService()->undo();
    drain();
    EXPECT_EQ(f->x.curveParams.size(), 4u);
    EXPECT_EQ(c.points()[1].y, 1);
}

TEST_F(TimeSetting, MiddlePointsStopBeforeTheirNeighboursAndShiftDragsKeepToOneAxis)
{
    auto f = addCurve(0);
    focus(objects[0]);
    curveEditor().addControlPoint(.5, .5);
    ASSERT_EQ(f->x.curveParams.size(), 12u);
    EXPECT_DOUBLE_EQ(f->x.curveParams[6], .2);  // the new hx
    const auto& c = curveEditor();
    int x0, y0;
    pointAt(.5, .5, x0, y0);
    drag(x0, y0, x0 + c.graphWidth(), y0);
    EXPECT_DOUBLE_EQ(f->x.curveParams[4], 1 - 1e-7);
    // Shift: the larger movement's axis only.
    pointAt(c.points()[1].x, .5, x0, y0);
    drag(x0, y0, x0 - 100, y0 - 20, Platform::Ui::KeyShift);
    EXPECT_NEAR(f->x.curveParams[4], 1 - 1e-7 - 100.0 / c.graphWidth(), 2.0 / c.graphWidth());
    EXPECT_DOUBLE_EQ(f->x.curveParams[5], .5);
    // Deleting it returns to the corner form.
    curveEditor().hitTest(x0 - 100 - c.controlRect.x, y0 - c.controlRect.y);
    ASSERT_EQ(curveEditor().hoverKind, EffectTimeSettingControl::partMiddle);
    curveEditor().deleteControlPoint(curveEditor().hoverIndex);
    EXPECT_TRUE(f->x.curveParams.empty());
}

TEST_F(TimeSetting, APressOnTheEmptyGraphSeeksInsideTheObject)
{
    addCurve(0, 100, 199);
    scene().lastFrame = 1000;
    focus(objects[0]);
    const auto& c = curveEditor();
    const int y = c.controlRect.y + c.controlRect.height / 2;
    const int x = c.controlRect.x + 10 + c.graphWidth() / 2;
    Headless::pointerMove(hwnd(), x, y);
    drain();
    Headless::button(hwnd(), 1, true, x, y);
    drain();
    EXPECT_NEAR(scene().cursorFrame, 150, 1);
    EXPECT_NEAR(c.timePosition(), .5, .02);
    Headless::pointerMove(hwnd(), x + c.graphWidth(), y);
    drain();
    EXPECT_EQ(scene().cursorFrame, 199);  // kept inside the object
    Headless::button(hwnd(), 1, false, x + c.graphWidth(), y);
    drain();
}

TEST_F(TimeSetting, AGraphOfNoSizeIgnoresTheMouse)
{
    auto f = addCurve(0);
    focus(objects[0]);
    auto& c = curveEditor();
    c.setRect(c.controlRect.x, c.controlRect.y, c.controlRect.x + 20, c.controlRect.y + 20);
    c.resize();
    ASSERT_EQ(c.graphWidth(), 0);
    c.hitTest(10, 10);
    c.leftDown(10, 10);
    c.mouseDrag(5, 5);
    c.dragPart(5, 5, false);
    c.endDrag();
    EXPECT_TRUE(f->x.curveParams.empty());
    EXPECT_EQ(c.dragKind(), EffectTimeSettingControl::partNone);
}

TEST_F(TimeSetting, CopyAndPasteCarryWholeCurves)
{
    auto f = addCurve(0);
    auto g = addCurve(1);
    focus(objects[0]);
    curveEditor().addControlPoint(.3, .6);
    curveEditor().copyCurve();
    const List copied = f->x.curveParams;
    focus(objects[1]);
    const size_t before = steps();
    curveEditor().pasteCurve();
    EXPECT_EQ(g->x.curveParams, copied);
    EXPECT_EQ(steps(), before + 1);
    // The straight line copies as the empty list and resets a curve.
    focus(objects[0]);
    curveEditor().updateControlPoints({});
    curveEditor().copyCurve();
    EXPECT_TRUE(curveEditor().clipboard().empty());
    focus(objects[1]);
    curveEditor().pasteCurve();
    EXPECT_TRUE(g->x.curveParams.empty());
}

TEST_F(TimeSetting, TheOptionsPersistAcrossARestart)
{
    timePanel->view.displaySectionTime = 1;
    timePanel->showWindowTargetMovement = 0;
    System::releaseInstance<Component::EffectTimeSettingComponent>();
    timePanel = &System::acquireInstance<Component::EffectTimeSettingComponent>();
    EXPECT_EQ(timePanel->view.displaySectionTime, 1);
    EXPECT_EQ(timePanel->showWindowTargetMovement, 0);
    EXPECT_FALSE(Component::timeControlHooks().openOnMovementChoice());
}

Platform::Ui::Hwnd nthEdit(Platform::Ui::Hwnd dialog, int n)
{
    for (Platform::Ui::Hwnd h : Platform::Ui::getDialogControls(dialog))
        if (Platform::Ui::getControlClass(h) == L"Edit" && n-- == 0) return h;
    return 0;
}

class TimePresets : public TimeSetting {
protected:
    void SetUp() override
    {
        TimeSetting::SetUp();
        defaultFolder = System::FileName::expanded(L"%Default%");
        std::filesystem::create_directories(System::FileName::toNative(defaultFolder));
        Platform::Ui::Headless::setMessageBoxAnswer([this](const std::wstring& text, const std::wstring&, uint32_t) {
            boxes.push_back(text);
            return confirm;
        });
    }
    void TearDown() override
    {
        Headless::setDialogScript({});
        Platform::Ui::Headless::setMessageBoxAnswer({});
        for (const wchar_t* name : {L"ゆっくり", L"既存"})
            std::filesystem::remove(System::FileName::toNative(defaultFolder + L"/" + name + L".params"));
        TimeSetting::TearDown();
    }
    std::string read(const std::wstring& name)
    {
        std::ifstream in(System::FileName::toNative(defaultFolder + L"/" + name + L".params"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The dialog answered with a name and a label, OK each time.
    void answer(const std::wstring& name, const std::wstring& label)
    {
        Headless::setDialogScript([this, name, label](Platform::Ui::Hwnd d) {
            shownNames.push_back(Platform::Ui::getWindowText(nthEdit(d, 0)));
            if (shownNames.size() > 2) return Headless::closeDialog(d);
            Headless::typeText(nthEdit(d, 0), name);
            for (Platform::Ui::Hwnd h : Platform::Ui::getDialogControls(d))
                if (Platform::Ui::getControlClass(h) == L"ComboBox") Headless::typeText(h, label);
            Headless::clickButton(Platform::Ui::getDlgItem(d, 6));
        });
    }
    std::wstring defaultFolder;
    std::vector<std::wstring> boxes, shownNames;
    int confirm = 1;
};

TEST_F(TimePresets, APresetIsWrittenInItsLineFormAndRegisteredWithItsLabel)
{
    addCurve(0);
    focus(objects[0]);
    curveEditor().updateControlPoints({.25, .1, .25, .25});
    answer(L"ゆっくり", L"自作");
    timePanel->createPreset();
    EXPECT_EQ(read(L"ゆっくり"), "params=0.25,0.1,0.25,0.25\r\n");
    const Effect::MovementParamsDefine* preset = registry->getMovementParamsManager().find(L"ゆっくり");
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->label, L"自作");
    EXPECT_TRUE(boxes.empty());

    // The preset menu applies it to another curve as one step.
    curveEditor().updateControlPoints({});
    const size_t before = steps();
    Headless::setPopupMenuAnswer([](Platform::Ui::Hmenu menu) -> uint32_t {
        for (int i = 0; i < Platform::Ui::getMenuItemCount(menu); ++i) {
            const Platform::Ui::Hmenu sub = Platform::Ui::getSubMenu(menu, i);
            if (!sub) continue;
            for (int j = 0; j < Platform::Ui::getMenuItemCount(sub); ++j)
                if (Platform::Ui::getMenuString(sub, static_cast<uint32_t>(j), 0x400) == L"ゆっくり")
                    return Platform::Ui::getMenuItemId(sub, j);
        }
        return 0;
    });
    timePanel->showPresetMenu();
    EXPECT_EQ(curveEditor().targetItem()->curveParams, (List{.25, .1, .25, .25}));
    EXPECT_EQ(steps(), before + 1);
}

TEST_F(TimePresets, AnExistingNameAsksFirstAndCancelReopensTheDialogWithTheSameName)
{
    addCurve(0);
    focus(objects[0]);
    curveEditor().updateControlPoints({.5, 0, .5, 0});
    std::ofstream(System::FileName::toNative(defaultFolder + L"/既存.params"), std::ios::binary)
        << "params=1,2,3,4\r\n";
    confirm = 2;  // Cancel
    answer(L"既存", L"");
    timePanel->createPreset();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], L"同名のプリセットが存在しています\n上書きしますか？");
    ASSERT_EQ(shownNames.size(), 3u);
    EXPECT_EQ(shownNames[1], L"既存");  // reopened with what was entered
    EXPECT_EQ(read(L"既存"), "params=1,2,3,4\r\n");
    // OK overwrites.
    boxes.clear();
    shownNames.clear();
    confirm = 1;
    answer(L"既存", L"");
    timePanel->createPreset();
    EXPECT_EQ(read(L"既存"), "params=0.5,0,0.5,0\r\n");
}

TEST_F(TimePresets, ANameNoFileCanHoldShowsTheFailureAndStillReloads)
{
    addCurve(0);
    focus(objects[0]);
    answer(std::wstring(120, L'長'), L"");  // 360 bytes: beyond a file name's limit
    timePanel->createPreset();
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"プリセットの保存に失敗しました"});
    EXPECT_EQ(shownNames.size(), 1u);
}

}  // namespace
