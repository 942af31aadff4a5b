// The layer header's presses through the headless window: clicks, Ctrl
// clicks, the layer move as one undo step, and the layer commands.
#include <gtest/gtest.h>

#include "edit/LayerEntry.h"
#include "platform/ui/Window.h"
#include "tests/panels/timeline/TimelineFixture.h"
#include "window/WindowMouse.h"

namespace TimelineTest {

using namespace Platform::Ui;

class LayerHeaderTest : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        // Activates the window (it releases a held key that is up).
        const int x = timeline->objectArea.controlRect.x + 850, y = timeline->objectArea.controlRect.y + 300;
        Headless::pointerMove(hwnd(), x, y);
        Headless::button(hwnd(), 1, true, x, y);
        Headless::button(hwnd(), 1, false, x, y);
        drain();
    }
    Component::EditLayerHeaderControl& header() { return timeline->header; }
    int wx() { return header().controlRect.x + 20; }
    int wy(int32_t row) { return header().controlRect.y + row * timeline->layerHeight + timeline->layerHeight / 2; }
    void move(int32_t row, int dy = 0)
    {
        Headless::pointerMove(hwnd(), wx(), wy(row) + dy);
        drain();
    }
    void button(int32_t row, bool press, int dy = 0)
    {
        Headless::button(hwnd(), 1, press, wx(), wy(row) + dy);
        drain();
    }
    void click(int32_t row)
    {
        move(row);
        button(row, true);
        button(row, false);
    }
    bool hidden(int32_t l) { return scene().getLayer(l).layer->hide; }
    size_t steps() { return scene().undoHistory.steps.size(); }
};

TEST_F(LayerHeaderTest, AClickTogglesTheLayerAndCtrlClickSelectsItsObjects)
{
    const auto o = make(1, 0, 99);
    changed();
    click(1);
    EXPECT_TRUE(hidden(1));
    click(1);
    EXPECT_FALSE(hidden(1));
    setHeadlessKeyState(KeyControl);
    click(1);
    EXPECT_FALSE(hidden(1)) << "visibility untouched";
    EXPECT_TRUE(o->selected);
    setHeadlessKeyState(0);
}

TEST_F(LayerHeaderTest, AMoveAcrossRowsAndBackIsOneStepThatUndoes)
{
    const auto a = make(0, 0, 9);
    const auto b = make(1, 0, 9);
    const auto c = make(2, 0, 9);
    const auto d = make(3, 0, 9);
    changed();
    move(0);
    button(0, true);
    move(0, 8);  // inside its row
    button(0, false, 8);
    EXPECT_EQ(steps(), 0u) << "no step within the row";
    move(0);
    button(0, true);
    for (int32_t row : {1, 2, 3, 2}) move(row);
    button(2, false);
    EXPECT_EQ(a->layer, 2);
    EXPECT_EQ(b->layer, 0);
    EXPECT_EQ(c->layer, 1);
    ASSERT_EQ(steps(), 1u);
    services->undo->undo();
    EXPECT_EQ(a->layer, 0);
    EXPECT_EQ(b->layer, 1);
    EXPECT_EQ(c->layer, 2);
    EXPECT_EQ(d->layer, 3);
}

TEST_F(LayerHeaderTest, AShortcutDuringAMoveCommitsIt)
{
    const auto a = make(0, 0, 9);
    make(1, 0, 9);
    changed();
    move(0);
    button(0, true);
    move(1);
    header().service->cancelPress();  // what a shortcut does to the press
    EXPECT_EQ(a->layer, 1);
    EXPECT_EQ(steps(), 1u) << "the step is committed, not left open";
    EXPECT_FALSE(header().dragging);
    button(1, false);
}

TEST_F(LayerHeaderTest, OtherLayersHideThenShowAndInsertShiftsTheLayersBelow)
{
    for (int32_t l = 0; l <= 5; ++l) make(l, 0, 9);
    changed();
    header().toggleOtherLayers(3);
    for (int32_t l = 0; l < scene().layerCount(); ++l) EXPECT_EQ(hidden(l), l != 3) << l;
    header().toggleOtherLayers(3);
    for (int32_t l = 0; l < scene().layerCount(); ++l) EXPECT_FALSE(hidden(l)) << l;

    const auto third = scene().getLayer(2).objects[0];
    const auto last = scene().getLayer(5).objects[0];
    header().insertLayer(2);
    EXPECT_TRUE(scene().getLayer(2).objects.empty());
    EXPECT_EQ(third->layer, 3);
    EXPECT_EQ(last->layer, 6);
    services->undo->undo();
    EXPECT_EQ(third->layer, 2);
    EXPECT_EQ(last->layer, 5);
}

TEST_F(LayerHeaderTest, DeletingALayerIsUndone)
{
    const auto a = make(1, 0, 9);
    const auto b = make(2, 0, 9);
    changed();
    header().deleteLayer(1);
    EXPECT_EQ(a->layer, -1);
    EXPECT_EQ(b->layer, 1);
    services->undo->undo();
    ASSERT_EQ(scene().getLayer(1).objects.size(), 1u);
    EXPECT_EQ(scene().getLayer(1).objects[0], a);
    EXPECT_EQ(b->layer, 2);
}

}  // namespace TimelineTest
