// Gestures on the anchor layer through the window's own input: hover, clicks,
// drags with their constraints and undo steps, keys and tooltips.
#include <gtest/gtest.h>

#include "tests/panels/preview/AnchorFixture.h"
#include "window/ToolTips.h"

namespace PreviewTest {
namespace {

using Anchor::AnchorEvent;
using Anchor::AnchorItem;
using namespace Platform::Ui;

class AnchorGestureTest : public AnchorFixture {
protected:
    // Window coordinates of a control pixel.
    int wx(int x) const { return control->controlRect.x + x; }
    int wy(int y) const { return control->controlRect.y + y; }
    void pressAt(int x, int y, int button = 1)
    {
        moveTo(wx(x), wy(y));
        press(wx(x), wy(y), button);
    }
    void dragTo(int x, int y) { moveTo(wx(x), wy(y)); }
    void releaseAt(int x, int y, int button = 1) { release(wx(x), wy(y), button); }
    std::vector<int32_t> dragSteps(const RecordingEffect& e, bool y = false)
    {
        std::vector<int32_t> v;
        for (const auto& ev : e.events)
            if (ev.code == AnchorEvent::codeDrag || ev.code == AnchorEvent::codeDragRight)
                v.push_back(y ? ev.lastY : ev.lastX);
        return v;
    }
    size_t undoSteps() { return scene().undoHistory.steps.size(); }
};

TEST_F(AnchorGestureTest, ShiftKeepsTheLargerOffsetUnlessTheHandleIgnoresIt)
{
    for (int32_t flags : {0, static_cast<int32_t>(AnchorItem::flagNoShiftConstraint)}) {
        control->anchors.clear();
        auto e = std::make_shared<RecordingEffect>();
        item(AnchorItem::typePoint, {{200, 200}}, e, object(0), 0, flags);
        control->layoutAnchors();
        pressAt(200, 200);
        setHeadlessKeyState(KeyShift);
        dragTo(220, 206);
        setHeadlessKeyState(0);
        dragTo(221, 207);
        releaseAt(221, 207);
        EXPECT_EQ(dragSteps(*e), (std::vector<int32_t>{20, 21})) << flags;
        const std::vector<int32_t> ys = flags ? std::vector<int32_t>{6, 7} : std::vector<int32_t>{0, 7};
        EXPECT_EQ(dragSteps(*e, true), ys) << flags;
        EXPECT_EQ(control->dragState, 0);
    }
}

TEST_F(AnchorGestureTest, ArrowKeysStepADragByOnePixel)
{
    auto e = std::make_shared<RecordingEffect>();
    item(AnchorItem::typePoint, {{200, 200}}, e, object(0));
    control->layoutAnchors();
    EXPECT_FALSE(control->dragKeyDown(0x27));
    pressAt(200, 200);
    dragTo(210, 200);
    key(GDK_KEY_Right);
    key(GDK_KEY_Up);
    releaseAt(210, 200);
    EXPECT_EQ(dragSteps(*e), (std::vector<int32_t>{10, 11, 11}));
    EXPECT_EQ(dragSteps(*e, true), (std::vector<int32_t>{0, 0, -1}));
    EXPECT_EQ(e->events.back().deltaY, -1);
}

TEST_F(AnchorGestureTest, CtrlTakesTheObjectsPositionHandleAndDropsImageButtons)
{
    auto e = std::make_shared<RecordingEffect>();
    auto o = object(0);
    item(AnchorItem::typeLargePoint, {{200, 200}}, e, o, 1, AnchorItem::flagKeyPoint);
    item(AnchorItem::typePoint, {{400, 300}}, e, o, AnchorItem::indexWholeObject);
    auto button = std::make_shared<RecordingEffect>();
    control->anchors.addImageButton(o, button, AnchorItem::indexClippingButton, 0);
    control->layoutAnchors();
    setHeadlessKeyState(KeyControl);
    pressAt(200, 200);
    dragTo(215, 200);
    releaseAt(215, 200);
    const auto b = control->anchors.screenPoints(control->anchors[2]);
    pressAt(static_cast<int>(b[0].x) + 10, static_cast<int>(b[0].y) + 10);
    releaseAt(static_cast<int>(b[0].x) + 10, static_cast<int>(b[0].y) + 10);
    setHeadlessKeyState(0);
    ASSERT_FALSE(dragSteps(*e).empty());
    for (const auto& ev : e->events) EXPECT_EQ(ev.index, AnchorItem::indexWholeObject);
    EXPECT_TRUE(button->events.empty());
}

TEST_F(AnchorGestureTest, ADoubleClickTheEffectTakesStartsNoDrag)
{
    for (bool handled : {true, false}) {
        control->anchors.clear();
        auto e = std::make_shared<RecordingEffect>();
        e->handlesDoubleClick = handled;
        // Each case at its own place, so that its first press is no double click.
        const int x = handled ? 200 : 400;
        item(AnchorItem::typePoint, {{static_cast<float>(x), 200}}, e, object(0));
        control->layoutAnchors();
        pressAt(x, 200);
        releaseAt(x, 200);
        pressAt(x, 200);
        dragTo(x + 20, 200);
        releaseAt(x + 20, 200);
        const std::vector<int32_t> expected = handled ? std::vector<int32_t>{2, 3} : std::vector<int32_t>{2, 3, 1};
        EXPECT_EQ(e->codes(), expected) << handled;
    }
}

TEST_F(AnchorGestureTest, DraggingASelectedPositionHandleMovesEverySelectedObjectInOneUndoStep)
{
    auto e1 = std::make_shared<RecordingEffect>(Effect::EffectBase::kindOutput);
    auto e2 = std::make_shared<RecordingEffect>(Effect::EffectBase::kindOutput);
    auto e3 = std::make_shared<RecordingEffect>(Effect::EffectBase::kindOutput);
    auto o1 = object(0), o2 = object(1), o3 = object(2);
    scene().addSelection(o1);
    scene().addSelection(o2);
    const int32_t selectable = AnchorItem::flagSelectable;
    item(AnchorItem::typePoint, {{200, 200}}, e1, o1, AnchorItem::indexWholeObject, selectable);
    item(AnchorItem::typePoint, {{400, 200}}, e2, o2, AnchorItem::indexWholeObject, selectable);
    item(AnchorItem::typePoint, {{300, 300}}, e3, o3, AnchorItem::indexWholeObject, selectable);
    control->layoutAnchors();
    const size_t before = undoSteps();
    pressAt(200, 200);
    dragTo(230, 200);
    dragTo(250, 200);
    releaseAt(250, 200);
    EXPECT_EQ(dragSteps(*e1), (std::vector<int32_t>{30, 50}));
    EXPECT_EQ(dragSteps(*e2), (std::vector<int32_t>{30, 50}));
    EXPECT_TRUE(dragSteps(*e3).empty());
    EXPECT_EQ(undoSteps(), before + 1);
    EXPECT_EQ(e1->x.valueAt(0), 50);
    undo->undo();
    EXPECT_EQ(e1->x.valueAt(0), 0);
    EXPECT_EQ(e2->x.valueAt(0), 0);
}

TEST_F(AnchorGestureTest, TheRightButtonDragsOnlyTheCameraHandle)
{
    pressAt(300, 300, 3);
    dragTo(320, 300);
    releaseAt(320, 300, 3);
    EXPECT_EQ(control->dragState, 0);
    auto camera = std::make_shared<RecordingEffect>(Effect::EffectBase::kindControl);
    control->anchors.addItem(AnchorItem::typeCameraView, {}).effect = camera;
    control->layoutAnchors();
    pressAt(300, 300, 3);
    dragTo(320, 310);
    releaseAt(320, 310, 3);
    ASSERT_FALSE(camera->events.empty());
    for (const auto& ev : camera->events) EXPECT_EQ(ev.code, AnchorEvent::codeDragRight);
    EXPECT_EQ(camera->events.back().lastY, 10);
}

TEST_F(AnchorGestureTest, AnImageButtonClickSendsOneClickAndNoDrag)
{
    auto e = std::make_shared<RecordingEffect>();
    control->anchors.addImageButton(object(0), e, AnchorItem::indexCameraModeButton, 1);
    control->layoutAnchors();
    const auto b = control->anchors.screenPoints(control->anchors[0]);
    const int x = static_cast<int>(b[0].x) + 10, y = static_cast<int>(b[0].y) + 10;
    setHeadlessKeyState(KeyShift);
    pressAt(x, y);
    dragTo(x - 30, y + 20);
    releaseAt(x - 30, y + 20);
    setHeadlessKeyState(0);
    EXPECT_EQ(e->codes(), (std::vector<int32_t>{AnchorEvent::codeClick}));
}

TEST_F(AnchorGestureTest, TheTooltipNamesLayerAndEffectButNotForADeletedObject)
{
    auto e = std::make_shared<RecordingEffect>();
    auto o = object(0);
    item(AnchorItem::typePoint, {{200, 200}}, e, o, 0, AnchorItem::flagTooltip);
    item(AnchorItem::typeEdgeHandle, {{300, 300}, {300, 200}, {400, 300}}, e, o, 0,
         AnchorItem::flagTooltip | AnchorItem::flagSizeEdge | AnchorItem::flagSourceSize);
    control->layoutAnchors();
    control->setHover(&control->anchors[0]);
    control->hoverTip();
    ASSERT_TRUE(Window::ToolTips::shown());
    EXPECT_EQ(Window::ToolTips::text(), L"Layer1 : 記録");
    control->setHover(&control->anchors[1]);
    control->hoverTip();
    EXPECT_EQ(Window::ToolTips::text(), L"サイズの変更");
    Window::ToolTips::dismiss();
    o->layer = -1;
    control->setHover(&control->anchors[0]);
    control->hoverTip();
    EXPECT_FALSE(Window::ToolTips::shown());
    o->layer = 0;
}

TEST_F(AnchorGestureTest, TheHoverIsFoundAgainInANewListByEffectIndexAndFlags)
{
    auto e = std::make_shared<RecordingEffect>();
    item(AnchorItem::typePoint, {{200, 200}}, e, nullptr, 4);
    control->layoutAnchors();
    moveTo(wx(200), wy(200));
    ASSERT_EQ(control->hover, &control->anchors[0]);
    Anchor::AnchorList next;
    const Anchor::Point p = ndc(260, 200);
    next.addItem(AnchorItem::typeSmallPoint, {&p, 1}).effect = e;
    auto& same = next.addItem(AnchorItem::typePoint, {&p, 1});
    same.effect = e;
    same.index = 4;
    control->anchors.swap(next);
    next.clear();
    control->layoutAnchors();
    EXPECT_EQ(control->hover, &control->anchors[1]);
    control->anchors.clear();
    control->layoutAnchors();
    EXPECT_EQ(control->hover, nullptr);
    EXPECT_EQ(control->hoverEffect, nullptr);
}

}  // namespace
}  // namespace PreviewTest
