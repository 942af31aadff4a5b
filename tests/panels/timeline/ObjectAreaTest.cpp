// The object area: hit tests with their 8-pixel grace, hover and focus rows,
// the tooltips' texts and the resize cursor.
#include <gtest/gtest.h>

#include <map>

#include "edit/LayerEntry.h"
#include "effect/EffectBase.h"
#include "tests/panels/timeline/TimelineFixture.h"
#include "window/WindowMouse.h"

namespace TimelineTest {

using Component::EditLayerObjectControl;

class ObjectAreaTest : public TimelineFixture {
protected:
    EditLayerObjectControl& area() { return timeline->objectArea; }
    int32_t rowY(int32_t layer) { return layer * timeline->layerHeight + timeline->layerHeight / 2; }
    // Counts the row repaints the hover and focus records ask for.
    void countRows()
    {
        area().hover.rowChanged = [this](int32_t l) { ++rows[l]; };
        area().focus.rowChanged = [this](int32_t l) { ++focusRows[l]; };
    }
    std::map<int32_t, int> rows, focusRows;
};

TEST_F(ObjectAreaTest, AnObjectIsHitUpToEightPixelsBeyondItsEnds)
{
    const auto o = make(0, 10, 29);  // pixels 10 ... 29 at 100 %
    changed();
    EXPECT_EQ(area().hitTestObject(29 + 8, rowY(0)), o);
    EXPECT_EQ(area().hitTestObject(29 + 9, rowY(0)), nullptr);
    EXPECT_EQ(area().hitTestObject(10 - 8, rowY(0)), o);
    EXPECT_EQ(area().hitTestObject(20, rowY(1)), nullptr) << "another row";
    EXPECT_EQ(area().hitTestObject(20, -1000), nullptr) << "above the first layer";
}

TEST_F(ObjectAreaTest, PartsOfAnObjectByDistance)
{
    const auto wide = make(0, 0, 99);
    wide->addMidPoint(4);
    const auto narrow = make(1, 50, 53);  // four pixels: both zones overlap
    const auto plain = make(2, 0, 99);
    changed();
    struct Case {
        const Edit::Object* object;
        int x;
        EditLayerObjectControl::HitPart part;
    };
    const Case cases[] = {
        {wide.get(), 1, {Component::StartEdge, -1}},     // edge strictly nearer than the point
        {wide.get(), 2, {Component::SectionPoint, 1}},   // equally near: the section point
        {wide.get(), 50, {Component::Body, -1}},         //
        {wide.get(), 97, {Component::EndEdge, -1}},      //
        {narrow.get(), 51, {Component::StartEdge, -1}},  // dl 1 < dr 3
        {narrow.get(), 52, {Component::EndEdge, -1}},    // dl = dr
        {plain.get(), 108, {Component::EndEdge, -1}},    // within the grace right of the end
        {plain.get(), -8, {Component::StartEdge, -1}},   //
    };
    for (const Case& c : cases) {
        EXPECT_EQ(area().hitTestPart(*c.object, c.x), c.part) << "x " << c.x << " layer " << c.object->layer;
    }
    scene().findLayer(0)->layer->lock = true;
    EXPECT_EQ(area().hitTestPart(*wide, 1), (EditLayerObjectControl::HitPart{Component::Body, -1}));
    EXPECT_EQ(area().hitTestPart(*wide, 2), (EditLayerObjectControl::HitPart{Component::Body, -1}));
}

TEST_F(ObjectAreaTest, TheResizeCursorOnEdgesButNotOnALockedLayer)
{
    make(0, 10, 200);
    make(1, 10, 200);
    scene().findLayer(1)->layer->lock = true;
    changed();
    mouse->cursor.wanted = &Window::WindowMouseService::arrow;
    area().mouseMove(11, rowY(1));
    EXPECT_EQ(mouse->cursor.wanted, &Window::WindowMouseService::arrow);
    area().mouseMove(11, rowY(0));
    EXPECT_EQ(mouse->cursor.wanted, &Window::WindowMouseService::sizeWE);
    EXPECT_EQ(area().hover.part, Component::StartEdge);
}

TEST_F(ObjectAreaTest, HoverRepaintsTheRowsItLeavesAndEnters)
{
    const auto a = make(0, 0, 50);
    const auto b = make(0, 100, 150);
    const auto c = make(1, 0, 50);
    changed();
    countRows();
    area().mouseMove(25, rowY(0));
    EXPECT_EQ(area().hover.object, a);
    EXPECT_EQ(rows, (std::map<int32_t, int>{{0, 1}}));
    area().mouseMove(26, rowY(0));
    EXPECT_EQ(rows, (std::map<int32_t, int>{{0, 1}})) << "the same object and part";
    area().mouseMove(125, rowY(0));
    EXPECT_EQ(area().hover.object, b);
    EXPECT_EQ(rows, (std::map<int32_t, int>{{0, 2}})) << "same layer: that row once";
    area().mouseMove(25, rowY(1));
    EXPECT_EQ(area().hover.object, c);
    EXPECT_EQ(rows, (std::map<int32_t, int>{{0, 3}, {1, 1}})) << "another layer: both rows";
    area().mouseLeave();
    EXPECT_EQ(area().hover.object, nullptr);
    EXPECT_EQ(rows, (std::map<int32_t, int>{{0, 3}, {1, 2}}));
}

TEST_F(ObjectAreaTest, TheFocusRecordFollowsTheFocusEvent)
{
    const auto a = make(0, 0, 50);
    const auto b = make(2, 0, 50);
    changed();
    countRows();
    events().focusObjectChanged.notify(a);
    events().focusObjectChanged.notify(a);
    EXPECT_EQ(focusRows, (std::map<int32_t, int>{{0, 1}}));
    events().focusObjectChanged.notify(b);
    EXPECT_EQ(focusRows, (std::map<int32_t, int>{{0, 2}, {2, 1}}));
    events().focusObjectChanged.notify({});
    EXPECT_EQ(area().focus.object, nullptr);
    EXPECT_EQ(focusRows, (std::map<int32_t, int>{{0, 2}, {2, 2}}));
}

TEST_F(ObjectAreaTest, TheTipsTexts)
{
    const auto o = make(0, 30, 300);
    o->addMidPoint(105);
    changed();
    area().hover.object = o;
    area().hover.part = Component::SectionPoint;
    area().hover.index = 1;
    EXPECT_EQ(area().moveTimeText(), L"00:00:03.50 ( 00:02.50 )");

    // A start edge dragged left of where it began.
    area().drag.mode = Component::TrimStart;
    area().drag.grabbedStart = 30;
    o->start = 15;
    area().hover.part = Component::StartEdge;
    EXPECT_EQ(area().moveTimeText(), L"00:00:00.50 ( -00:00.50 )");
    area().hover.part = Component::Body;
    EXPECT_EQ(area().moveTimeText(), L"");

    const std::wstring display = o->effects[0]->getDisplayName();
    const std::wstring name = o->effects[0]->name;
    EXPECT_EQ(area().hoverText(), display == name ? name : name + L" : " + display);
    const auto text = make(1, 0, 10, L"テキスト");
    area().hover.object = text;
    EXPECT_EQ(text->effects[0]->getDisplayName(), std::wstring(text->effects[0]->name));
    EXPECT_EQ(area().hoverText(), L"テキスト") << "a display name equal to the name is not repeated";
}

TEST_F(ObjectAreaTest, PasteReadsTheAreaAndTheLastPointerOverIt)
{
    area().mouseMove(40, 30);
    Edit::TimelineArea a;
    ASSERT_TRUE(timeline->timelineArea(a));
    EXPECT_EQ(a.left, area().controlRect.x);
    EXPECT_EQ(a.top, area().controlRect.y);
    EXPECT_EQ(a.width, area().controlRect.width);
    EXPECT_EQ(a.mouseX, area().controlRect.x + 40);
    EXPECT_EQ(a.mouseY, area().controlRect.y + 30);
    EXPECT_EQ(a.layerHeight, timeline->layerHeight);
    area().mouseLeave();
    timeline->timelineArea(a);
    EXPECT_EQ(a.mouseX, -1) << "a pointer that left pastes at the cursor";
}

}  // namespace TimelineTest
