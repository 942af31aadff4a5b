// Presses and drags on the object area through the headless window's input:
// selection and focus, moves that never overlap, snapping, trims, the arrow
// keys, the view's right drag and one undo step per drag.
#include <gtest/gtest.h>

#include <cstring>

#include "edit/EditSettings.h"
#include "edit/Group.h"
#include "edit/LayerEntry.h"
#include "platform/ui/Window.h"
#include "tests/panels/timeline/TimelineFixture.h"
#include "window/WindowMouse.h"

namespace TimelineTest {

using namespace Platform::Ui;

class ObjectDragTest : public TimelineFixture {
protected:
    // The first click activates the window, which releases a held key that is up.
    void SetUp() override
    {
        TimelineFixture::SetUp();
        press(850, rowY(12));
        release(850, rowY(12));
    }
    Component::EditLayerObjectControl& area() { return timeline->objectArea; }
    int rowY(int32_t layer) { return layer * timeline->layerHeight + timeline->layerHeight / 2; }
    // Area coordinates into the window's.
    int wx(int x) { return area().controlRect.x + x; }
    int wy(int y) { return area().controlRect.y + y; }
    void move(int x, int y)
    {
        Headless::pointerMove(hwnd(), wx(x), wy(y));
        drain();
    }
    void press(int x, int y, int button = 1)
    {
        move(x, y);
        Headless::button(hwnd(), button, true, wx(x), wy(y));
        drain();
    }
    void release(int x, int y, int button = 1)
    {
        Headless::button(hwnd(), button, false, wx(x), wy(y));
        drain();
    }
    // Through the threshold in small steps, as a hand moves.
    void dragTo(int x0, int y0, int x1, int y1, int button = 1)
    {
        press(x0, y0, button);
        for (int i = 1; i <= 4; ++i) move(x0 + (x1 - x0) * i / 4, y0 + (y1 - y0) * i / 4);
        release(x1, y1, button);
    }
    size_t steps() { return scene().undoHistory.steps.size(); }
};

TEST_F(ObjectDragTest, AClickFocusesAndSelectsUntilTheReleaseWithoutCtrl)
{
    const auto a = make(0, 10, 59);
    const auto b = make(1, 10, 59);
    const auto group = Edit::Group::create();
    a->joinGroup(group);
    b->joinGroup(group);
    changed();
    press(30, rowY(0));
    EXPECT_EQ(scene().focusObject, a);
    EXPECT_EQ(scene().selection.objects.size(), 2u) << "with its group";
    release(30, rowY(0));
    EXPECT_TRUE(scene().selection.objects.empty());
    EXPECT_EQ(scene().focusObject, a) << "the focus stays";
    EXPECT_EQ(steps(), 0u) << "a click changes nothing";
}

TEST_F(ObjectDragTest, WithoutSingleClickFocusOnlyADoubleClickFocuses)
{
    edit->getSettings().singleClickFocusLayerObject = 0;
    const auto a = make(0, 10, 59);
    changed();
    press(30, rowY(0));
    release(30, rowY(0));
    EXPECT_EQ(scene().focusObject, nullptr);
    press(30, rowY(0));
    release(30, rowY(0));
    EXPECT_EQ(scene().focusObject, a);
    edit->getSettings().singleClickFocusLayerObject = 1;
}

TEST_F(ObjectDragTest, ABodyDragMovesAcrossLayersInOneUndoStep)
{
    const auto a = make(0, 10, 59);
    changed();
    dragTo(30, rowY(0), 130, rowY(2));
    EXPECT_EQ(a->layer, 2);
    EXPECT_EQ(a->start, 110);
    EXPECT_EQ(a->end, 159);
    EXPECT_TRUE(scene().selection.objects.empty());
    ASSERT_EQ(steps(), 1u);
    services->undo->undo();
    EXPECT_EQ(a->layer, 0);
    EXPECT_EQ(a->start, 10);
    EXPECT_EQ(a->end, 59);
}

TEST_F(ObjectDragTest, APressAnArrowKeyAndAReleaseCommitOneFrame)
{
    const auto a = make(0, 100, 149);
    changed();
    press(120, rowY(0));
    Headless::key(hwnd(), 0xff53 /* Right */, true, 0);
    Headless::key(hwnd(), 0xff53, false, 0);
    drain();
    release(120, rowY(0));
    EXPECT_EQ(a->start, 101);
    EXPECT_EQ(a->end, 150);
    EXPECT_EQ(steps(), 1u);
}

TEST_F(ObjectDragTest, AMoveStopsBesideObstaclesAndFitsAnExactGap)
{
    // Layer 1: [100, 199] and [250, 349] leave a gap of 50 frames at 200 ... 249.
    struct Case {
        int32_t length;
        int32_t wanted;  // the start the pointer asks for
        int32_t wantStart;
        const char* what;
    };
    const Case cases[] = {
        {50, 200, 200, "a gap exactly its size"},
        {60, 205, 350, "too small: after the right obstacle, nearer"},
        {60, 190, 40, "too small: before the left obstacle, nearer"},
        {60, 195, 350, "too small, both sides as near: the right one"},
    };
    edit->getSettings().layerObjectMoveSnap = 0;  // the places themselves, unsnapped
    for (const Case& c : cases) {
        scene().clear();
        make(1, 100, 199);
        make(1, 250, 349);
        const auto o = make(0, 400, 400 + c.length - 1);
        changed();
        dragTo(420, rowY(0), 420 + c.wanted - 400, rowY(1));
        EXPECT_EQ(o->layer, 1) << c.what;
        EXPECT_EQ(o->start, c.wantStart) << c.what;
        EXPECT_EQ(o->end - o->start, c.length - 1) << c.what;
        EXPECT_EQ(steps(), 1u) << c.what;
        scene().undoHistory.steps.clear();
    }
    edit->getSettings().layerObjectMoveSnap = 1;
}

TEST_F(ObjectDragTest, AGroupAtFrameZeroGoesNoFurtherLeft)
{
    const auto o = make(0, 0, 49);
    changed();
    dragTo(20, rowY(0), 0, rowY(0));
    EXPECT_EQ(o->start, 0);
    EXPECT_EQ(o->end, 49);
    EXPECT_EQ(steps(), 0u) << "nothing changed: the step keeps no record";
}

TEST_F(ObjectDragTest, AStartSnapsWithinEightFramesOfANeighboursEnd)
{
    struct Case {
        int gap;  // frames between the neighbour's end + 1 and the place dropped
        int snap;
        int32_t wantStart;
    };
    // The neighbour [0, 99] on layer 1 ends at 99: its end + 1 is 100.
    const Case cases[] = {{8, 1, 100}, {9, 1, 109}, {8, 0, 108}};
    for (const Case& c : cases) {
        scene().clear();
        edit->getSettings().layerObjectMoveSnap = c.snap;
        make(1, 0, 99);
        const auto o = make(0, 300, 349);
        changed();
        dragTo(310, rowY(0), 310 - 300 + 100 + c.gap, rowY(0));
        EXPECT_EQ(o->start, c.wantStart) << "gap " << c.gap << " snap " << c.snap;
    }
    edit->getSettings().layerObjectMoveSnap = 1;
}

TEST_F(ObjectDragTest, TrimsStopAtTheSectionsAndKeepTheMidPointsFrames)
{
    const auto o = make(0, 0, 100);
    o->addMidPoint(50);
    changed();
    dragTo(100, rowY(0), 0, rowY(0));  // the end edge far left
    EXPECT_EQ(o->end, 51) << "the last section keeps two frames";
    services->undo->undo();
    EXPECT_EQ(o->end, 100);
    dragTo(1, rowY(0), 99, rowY(0));  // the start edge far right
    EXPECT_EQ(o->start, 49);
    ASSERT_EQ(o->midPoints.size(), 1u);
    EXPECT_EQ(o->start + o->midPoints[0], 50) << "the point keeps its frame";
}

TEST_F(ObjectDragTest, TwoTrimmedObjectsStopEachAtItsOwnNeighbour)
{
    const auto a = make(0, 100, 199);
    const auto b = make(1, 100, 199);
    make(0, 0, 49);
    make(1, 0, 89);
    changed();
    setHeadlessKeyState(KeyControl);
    press(150, rowY(0));
    release(150, rowY(0));
    press(150, rowY(1));
    release(150, rowY(1));
    setHeadlessKeyState(0);
    ASSERT_EQ(scene().selection.objects.size(), 2u);
    // Ctrl is up again: the next press grabs the start edge with both selected.
    dragTo(100, rowY(0), 0, rowY(0));
    EXPECT_EQ(a->start, 50);
    EXPECT_EQ(b->start, 90);
}

TEST_F(ObjectDragTest, ALockedObjectDraggedShowsNotAllowedAndStays)
{
    const auto o = make(0, 10, 59);
    scene().findLayer(0)->layer->lock = true;
    changed();
    press(30, rowY(0));
    for (int i = 1; i <= 4; ++i) move(30 + 10 * i, rowY(0));
    EXPECT_STREQ(Headless::shownCursorName(hwnd()), "not-allowed");
    release(70, rowY(0));
    EXPECT_EQ(o->start, 10);
}

TEST_F(ObjectDragTest, ARightDragScrollsTheViewWithinItsLimits)
{
    make(0, 0, 5000);
    changed();
    timeline->setView(0, 200, 0);
    dragTo(300, rowY(0), 200, rowY(0), 3);
    EXPECT_EQ(scene().displayFrame, 300) << "100 pixels left: 100 frames on";
    dragTo(100, rowY(0), 400, rowY(0), 3);
    EXPECT_EQ(scene().displayFrame, 0) << "never before frame 0";
}

TEST_F(ObjectDragTest, AShrunkRubberBandKeepsWhatItCovered)
{
    const auto a = make(0, 30, 59);
    const auto b = make(1, 200, 259);
    changed();
    setHeadlessKeyState(KeyControl);
    press(5, rowY(0) - 5);
    for (int i = 1; i <= 4; ++i) move(5 + 60 * i, rowY(1));
    move(40, rowY(0));
    EXPECT_TRUE(a->selected);
    EXPECT_TRUE(b->selected) << "shrinking never deselects";
    release(40, rowY(0));
    EXPECT_EQ(scene().selection.objects.size(), 2u) << "Ctrl still held";
    setHeadlessKeyState(0);
}

}  // namespace TimelineTest
