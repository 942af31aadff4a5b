// The anchor bases: what an output and a centre-point filter add to a
// preview frame's anchor list, and how presses, double clicks and drags of
// those anchors change their numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "effect/MovementBase.h"
#include "effect/MovementDirectory.h"
#include "render/AnchorEvent.h"
#include "tests/render/AnchorTestEffects.h"
#include "tests/render/RenderFixture.h"

namespace {

using Anchor::AnchorEvent;
using Anchor::AnchorItem;
using Anchor::AnchorList;
using Effect::EffectItemNumber;
using RenderTest::CentreFilter;
using RenderTest::MoveOutput;

class FixedControl : public Anchor::AnchorControl {
public:
    Anchor::VideoRect getVideoRect() const override { return rect; }
    const AnchorList& getAnchorList() const override { return *list; }
    std::span<const Anchor::SnapPoint> getSnapPoints() const override { return snaps; }
    // The video shown 1:1 with a 200 x 100 scene.
    Anchor::VideoRect rect{0, 0, 200, 100};
    const AnchorList* list = nullptr;
    std::vector<Anchor::SnapPoint> snaps;
};

struct Camera : RenderTest::TestEffect, Render::CameraControlState {
    Camera() : TestEffect(L"カメラ制御", 4, 1, "camera", nullptr) {}
};

class Anchors : public RenderTest::RenderFixture {
protected:
    Anchors() : frameBuffer(10)
    {
        scene().width = 200;
        scene().height = 100;
        frameBuffer.width = 200;
        frameBuffer.height = 100;
        Effect::AnchorEffectBase::setSettingPanel({[this](int32_t& section) {
                                                       section = panelSection;
                                                       return panelObject;
                                                   },
                                                   [this](int32_t frame) {
                                                       panelFrames.push_back(frame);
                                                       if (panelObject)
                                                           panelSection = panelObject->getSectionIndex(frame);
                                                   }});
        control.list = &list;
    }
    ~Anchors() override { Effect::AnchorEffectBase::setSettingPanel({}); }

    // An object with a source, the moving output and the filters, on a
    // layer from 0 to end; the focus object, shown in the setting panel.
    std::shared_ptr<Edit::Object> object(int32_t end, std::vector<int32_t> mids,
                                         std::vector<std::shared_ptr<Effect::EffectBase>> filters = {},
                                         int32_t layer = 0)
    {
        std::vector<std::shared_ptr<Effect::EffectBase>> stack{
            std::make_shared<RenderTest::TestEffect>(L"源", 1, 1, "source", nullptr), std::make_shared<MoveOutput>()};
        for (auto& f : filters) stack.push_back(f);
        auto o = place(layer, 0, end, std::move(stack));
        o->midPoints = std::move(mids);
        scene().focusObject = o;
        panelObject = o;
        return o;
    }
    static MoveOutput& output(const std::shared_ptr<Edit::Object>& o)
    {
        return static_cast<MoveOutput&>(*o->effects[1]);
    }

    static void keys(EffectItemNumber& number, const std::vector<double>& values, const wchar_t* movement = L"直線移動")
    {
        number.setMovement(Effect::MovementDirectory::find(movement));
        number.resizeValues(static_cast<int32_t>(values.size()));
        for (size_t i = 0; i < values.size(); ++i) number.setValue(values[i], static_cast<int32_t>(i));
    }

    Render::ObjectContext context(const std::shared_ptr<Edit::Object>& o, int32_t frame)
    {
        Render::ObjectContext ctx;
        ctx.scene = &scene();
        ctx.layer = o->layer;
        ctx.frame = frame;
        ctx.time = frame;
        ctx.setObject(o);
        ctx.view.target = &frameBuffer;
        ctx.anchors = &list;
        return ctx;
    }

    // Collects the object's output (effect 1) or another of its effects at a frame.
    void collect(const std::shared_ptr<Edit::Object>& o, int32_t frame, size_t effect = 1)
    {
        Render::ObjectContext ctx = context(o, frame);
        o->effects[effect]->collectAnchor(ctx, 40, 20);
    }

    std::vector<const AnchorItem*> withFlags(int32_t flags) const
    {
        std::vector<const AnchorItem*> found;
        for (const AnchorItem& item : list.items())
            if ((item.flags & flags) == flags) found.push_back(&item);
        return found;
    }
    std::vector<const AnchorItem*> ofType(int32_t type) const
    {
        std::vector<const AnchorItem*> found;
        for (const AnchorItem& item : list.items())
            if (item.type == type) found.push_back(&item);
        return found;
    }
    const AnchorItem* find(int32_t index, int32_t flags) const
    {
        for (const AnchorItem& item : list.items())
            if (item.index == index && (item.flags & flags) == flags && item.effect) return &item;
        return nullptr;
    }
    Anchor::Point centre(const AnchorItem& item) const
    {
        Anchor::Point c;
        const auto p = list.points(item);
        for (const auto& q : p) {
            c.x += q.x / static_cast<float>(p.size());
            c.y += q.y / static_cast<float>(p.size());
        }
        return c;
    }
    // A drag step of an item with the total offset in pixels.
    bool drag(AnchorEvent& event, int32_t dx, int32_t dy)
    {
        event.lastX = dx;
        event.lastY = dy;
        return event.effect->anchorEvent(event);
    }
    static std::vector<double> valuesOf(const EffectItemNumber& n)
    {
        std::vector<double> v;
        for (int32_t i = 0; i < static_cast<int32_t>(n.values.size()); ++i) v.push_back(n.valueAt(i));
        return v;
    }

    Media::RenderBuffer frameBuffer;
    AnchorList list;
    FixedControl control;
    std::shared_ptr<Edit::Object> panelObject;
    int32_t panelSection = 0;
    std::vector<int32_t> panelFrames;
};

}  // namespace

TEST_F(Anchors, LockedEffectsLayersAndFiltersOfObjectsOutOfFocusAddNone)
{
    auto filter = std::make_shared<CentreFilter>();
    auto o = object(20, {}, {filter});
    auto other = place(1, 0, 20, {});
    struct Case {
        const char* what;
        std::function<void()> set, reset;
        size_t effect;
        bool adds;
    } cases[] = {
        {"output", [] {}, [] {}, 1, true},
        {"filter", [] {}, [] {}, 2, true},
        {"locked output", [&] { output(o).lock = true; }, [&] { output(o).lock = false; }, 1, false},
        {"locked layer", [&] { scene().getLayer(0).layer->lock = true; },
         [&] { scene().getLayer(0).layer->lock = false; }, 2, false},
        {"filter out of focus", [&] { scene().focusObject = other; }, [&] { scene().focusObject = o; }, 2, false},
        {"output out of focus", [&] { scene().focusObject = other; }, [&] { scene().focusObject = o; }, 1, true},
    };
    for (const Case& c : cases) {
        list.clear();
        c.set();
        collect(o, 5, c.effect);
        c.reset();
        EXPECT_EQ(!list.empty(), c.adds) << c.what;
    }
    // Out of focus the object's area is there but not drawn.
    EXPECT_TRUE(list[0].flags & AnchorItem::flagHidden);
}

TEST_F(Anchors, WithOneValuePerNumberTheFocusObjectShowsItsAreaAndSizeEdgesButNoKeysOrPath)
{
    auto o = object(20, {10});
    output(o).x.setValue(30, 0);
    collect(o, 5);
    const auto rectangles = ofType(AnchorItem::typeRectangle);
    ASSERT_EQ(rectangles.size(), 1u);
    const AnchorItem& area = *rectangles[0];
    EXPECT_EQ(area.index, AnchorItem::indexWholeObject);
    EXPECT_EQ(area.flags, 0x06018000);  // selectable, snapping on guides, shown
    // 40 x 20 at X = 30 on a 200 x 100 frame shown 1:1.
    const auto p = list.points(area);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_NEAR(p[0].x, 10 / 100.0f, 1e-5f);
    EXPECT_NEAR(p[2].x, 50 / 100.0f, 1e-5f);
    EXPECT_NEAR(p[0].y, -10 / 50.0f, 1e-5f);  // y points down in the frame, up in NDC
    EXPECT_FLOAT_EQ(area.data0.x, 30);
    EXPECT_EQ(withFlags(AnchorItem::flagKeyPoint).size(), 0u);
    EXPECT_EQ(ofType(AnchorItem::typePath).size(), 0u);
    EXPECT_EQ(ofType(AnchorItem::typeCross).size(), 1u);
    // Between keys the edges move every value (index 100000000) and change the zoom.
    const auto edges = ofType(AnchorItem::typeEdgeHandle);
    ASSERT_EQ(edges.size(), 4u);
    EXPECT_EQ(edges[0]->index, AnchorItem::indexWholeObject);
    EXPECT_FALSE(edges[0]->flags & AnchorItem::flagSourceSize);
    EXPECT_FLOAT_EQ(edges[0]->data3.w, 1.0f);
    // Not shown in the setting panel: no edges.
    list.clear();
    panelObject.reset();
    collect(o, 5);
    EXPECT_EQ(ofType(AnchorItem::typeEdgeHandle).size(), 0u);
}

TEST_F(Anchors, KeyPointsAreShownWhereTheValuesFollowTheKeys)
{
    struct Case {
        size_t values;
        std::vector<int32_t> indexes;
    } cases[] = {
        {4, {0, 1, 2, 3}},
        {3, {0, 3}},  // not one per key point: start and end only
        {2, {0, 3}},
    };
    int32_t layer = 0;
    for (const Case& c : cases) {
        list.clear();
        auto o = object(30, {10, 20}, {}, layer++);
        keys(output(o).x, std::vector<double>(c.values, 5.0));
        collect(o, 5);
        std::vector<int32_t> indexes;
        for (const AnchorItem* item : withFlags(AnchorItem::flagKeyPoint | AnchorItem::flagSnap))
            indexes.push_back(item->index);
        EXPECT_EQ(indexes, c.indexes) << c.values << " values";
        EXPECT_TRUE(list[0].flags & AnchorItem::flagHidden) << "the area hides behind the keys";
    }
}

TEST_F(Anchors, ThePathSamplesTheMovementAndPassesExactlyThroughEveryMidPoint)
{
    auto o = object(31, {10, 21});
    MoveOutput& out = output(o);
    keys(out.x, {0, 30, -30, 60});
    collect(o, 5);
    const auto paths = ofType(AnchorItem::typePath);
    ASSERT_EQ(paths.size(), 1u);
    const auto p = list.points(*paths[0]);
    ASSERT_EQ(p.size(), 32u * 3 + 1 + 2);
    // Sample 31 lies just after frame 10; the exact mid point follows it.
    EXPECT_NE(p[31].x, 0.3f);
    EXPECT_NEAR(p[32].x, 30 / 100.0f, 1e-6f);
    const AnchorItem* key1 = find(1, AnchorItem::flagKeyPoint);
    ASSERT_NE(key1, nullptr);
    EXPECT_NEAR(centre(*key1).x, p[32].x, 1e-6f);
    EXPECT_NEAR(p.back().x, 60 / 100.0f, 1e-6f);
    EXPECT_EQ(ofType(AnchorItem::typeDot).size(), 25u);  // every fourth of 97 samples

    // Numbers that ignore mid points: 65 samples whatever the sections.
    list.clear();
    for (EffectItemNumber* n : {&out.x, &out.y, &out.z}) n->flags |= EffectItemNumber::flagIgnoreMidPoints;
    collect(o, 5);
    ASSERT_EQ(ofType(AnchorItem::typePath).size(), 1u);
    EXPECT_EQ(list.points(*ofType(AnchorItem::typePath)[0]).size(), 65u + 2);
}

TEST_F(Anchors, AFilterCollectedBeforeTheOutputLeavesItTheContextAsItWas)
{
    auto filter = std::make_shared<CentreFilter>();
    auto o = object(30, {10, 20}, {filter});
    keys(output(o).x, {0, 90, -90, 30});
    keys(filter->x, {1, 2, 3, 4});
    const auto describe = [this](const Effect::EffectBase* key) {
        std::vector<std::string> lines;
        for (const AnchorItem& item : list.items()) {
            if (item.effectKey != key) continue;
            std::ostringstream line;
            line << item.type << " " << item.index << " " << item.flags;
            for (const auto& q : list.points(item))
                line << " " << std::lround(q.x * 1e4) << "," << std::lround(q.y * 1e4);
            lines.push_back(line.str());
        }
        return lines;
    };
    Render::ObjectContext alone = context(o, 5);
    o->effects[1]->collectAnchor(alone, 40, 20);
    const auto outputAlone = describe(o->effects[1].get());
    list.clear();
    alone = context(o, 5);
    filter->collectAnchor(alone, 40, 20);
    const auto filterAlone = describe(filter.get());
    list.clear();
    Render::ObjectContext both = context(o, 5);
    filter->collectAnchor(both, 40, 20);
    o->effects[1]->collectAnchor(both, 40, 20);
    EXPECT_EQ(describe(filter.get()), filterAlone);
    EXPECT_EQ(describe(o->effects[1].get()), outputAlone);
    EXPECT_EQ(both.frame, 5);
    EXPECT_EQ(both.sectionTime.index, 0);
    EXPECT_DOUBLE_EQ(both.sectionTime.offset, 5.0);
}

TEST_F(Anchors, AKeyDragChangesThatKeyAndTheAreaEveryKeyItsMovementLetsBeEdited)
{
    auto o = object(30, {10, 20});
    MoveOutput& out = output(o);
    keys(out.x, {0, 10, 20, 30});
    collect(o, 5);
    const AnchorItem* key1 = find(1, AnchorItem::flagKeyPoint);
    ASSERT_NE(key1, nullptr);
    AnchorEvent e = AnchorEvent::fromItem(*key1, &control, AnchorEvent::codeDrag);
    EXPECT_TRUE(drag(e, 10, 0));
    EXPECT_EQ(valuesOf(out.x), (std::vector<double>{0, 20, 20, 30}));
    // Steps add what changed since the last one.
    drag(e, 15, -4);
    EXPECT_EQ(valuesOf(out.x), (std::vector<double>{0, 25, 20, 30}));
    EXPECT_EQ(valuesOf(out.y), (std::vector<double>{-4}));  // the mouse went up

    // The area of an object moving by teleport: its last value does not move.
    list.clear();
    keys(out.x, {0, 10, 20, 30}, L"瞬間移動");
    collect(o, 5);
    const AnchorItem* area = find(AnchorItem::indexWholeObject, AnchorItem::flagSelectable);
    ASSERT_NE(area, nullptr);
    e = AnchorEvent::fromItem(*area, &control, AnchorEvent::codeDrag);
    drag(e, -10, 0);
    EXPECT_EQ(valuesOf(out.x), (std::vector<double>{-10, 0, 10, 30}));
}

TEST_F(Anchors, UnderACameraTheAxisHandlesMoveOneAxisEach)
{
    auto camera = std::make_shared<Camera>();
    camera->viewProjection = Render::OutputView{}.getScreenMatrix(200, 100);
    auto cameraObject = std::make_shared<Edit::Object>(5, 0, 30);
    cameraObject->effects = {camera};
    auto o = object(30, {});
    MoveOutput& out = output(o);
    out.x.setValue(12, 0);
    Render::ObjectContext ctx = context(o, 5);
    ctx.view.camera = cameraObject;
    out.collectAnchor(ctx, 40, 20);
    // Straight on, the Z handle's ends share their clip x and y: it is dropped.
    const auto axes = ofType(AnchorItem::typeAxisHandle);
    ASSERT_EQ(axes.size(), 2u);
    EXPECT_EQ(axes[0]->flags, 0x100004);
    EXPECT_EQ(axes[1]->flags, 0x100008);
    EXPECT_FALSE(list[0].flags & AnchorItem::flagSnap);  // no snapping under a camera
    EXPECT_FLOAT_EQ(camera->focusPosition[0], 12);
    // The layout's factor turns pixels into axis units.
    AnchorEvent e = AnchorEvent::fromItem(*axes[0], &control, AnchorEvent::codeDrag);
    e.data2.x = 2;
    drag(e, 10, 7);
    EXPECT_EQ(valuesOf(out.x), (std::vector<double>{32}));
    EXPECT_EQ(valuesOf(out.y), (std::vector<double>{0}));
    EXPECT_EQ(valuesOf(out.z), (std::vector<double>{0}));
    // A camera turned about Y shows all three.
    list.clear();
    camera->viewProjection = Platform::Math::Matrix4::rotationY(0.5f) * camera->viewProjection;
    ctx = context(o, 5);
    ctx.view.camera = cameraObject;
    out.collectAnchor(ctx, 40, 20);
    ASSERT_EQ(ofType(AnchorItem::typeAxisHandle).size(), 3u);
    EXPECT_EQ(ofType(AnchorItem::typeAxisHandle)[2]->flags, 0x100010);
}

TEST_F(Anchors, DragsSnapPerAxisToGuidePointsWithinEightPixels)
{
    auto o = object(30, {});
    o->selected = true;
    auto other = place(1, 0, 30, {});
    collect(o, 5);
    const AnchorItem* area = find(AnchorItem::indexWholeObject, AnchorItem::flagSelectable | AnchorItem::flagSnap);
    ASSERT_NE(area, nullptr);
    // The selection's corners (±0.2, ±0.2) and guides of other objects; the
    // object's own guide is never a target.
    control.snaps = {{o.get(), -0.2f, 0.2f},  {o.get(), 0.2f, 0.2f},  {o.get(), 0.2f, -0.2f},
                     {o.get(), -0.2f, -0.2f}, {nullptr, 0.9f, -0.9f}, {other.get(), 0.53f, 0.9f},
                     {o.get(), 0.51f, -0.6f}};
    struct Case {
        int32_t dx, dy;
        double x, y;
    } cases[] = {
        {30, 0, 33, 0},      // the right edge at 0.5 snaps to 0.53
        {20, 0, 20, 0},      // 0.4 is more than 8 pixels away
        {30, -52, 33, -55},  // both axes: the bottom edge at 0.84 snaps to 0.9
    };
    for (const Case& c : cases) {
        output(o).x.setValue(0, 0);
        output(o).y.setValue(0, 0);
        AnchorEvent e = AnchorEvent::fromItem(*area, &control, AnchorEvent::codeDrag);
        drag(e, c.dx, c.dy);
        EXPECT_NEAR(output(o).x.valueAt(0), c.x, 0.011) << c.dx << "," << c.dy;
        EXPECT_NEAR(output(o).y.valueAt(0), c.y, 0.011) << c.dx << "," << c.dy;
    }
}

TEST_F(Anchors, AnEdgeDraggedOverItsPivotKeepsTheSmallestSize)
{
    auto o = object(30, {});
    MoveOutput& out = output(o);
    control.rect = {0, 0, 2, 2};  // one pixel is one unit through the identity
    AnchorEvent e;
    e.control = &control;
    e.object = o;
    e.effect = o->effects[1];
    e.code = AnchorEvent::codeDrag;
    e.index = AnchorItem::indexWholeObject;
    e.flags = AnchorItem::flagSizeEdge;
    e.matrix = Platform::Math::Matrix4::identity();
    e.data0 = e.data1 = {-20, -10, 0, 1};  // the dragged corner
    e.data2 = {20, 10, 0, 1};              // the opposite corner stays
    e.data3 = {0, 0, 0, 1};                // no centre offset, zoom 100
    e.data4 = {0, 0, 0, 1};
    struct Case {
        int32_t dx, dy;
        double zoom, x, y;
    } cases[] = {
        {-20, 10, 150, -10, -5},  // pulled out to (-40, -20)
        {0, 0, 100, 0, 0},
        {60, -30, 16 / std::sqrt(2000.0) * 100, 20 - 8 / std::sqrt(2000.0) * 40, 10 - 8 / std::sqrt(2000.0) * 20},
    };
    for (const Case& c : cases) {
        e.data1 = e.data0;
        drag(e, c.dx, c.dy);
        EXPECT_NEAR(out.zoom.valueAt(0), c.zoom, 0.006) << c.dx;
        EXPECT_NEAR(out.x.valueAt(0), c.x, 0.006) << c.dx;
        EXPECT_NEAR(out.y.valueAt(0), c.y, 0.006) << c.dx;
        EXPECT_GT(out.zoom.valueAt(0), 0);
    }
}

TEST_F(Anchors, DoubleClicksJumpToKeyPointsAndOnlyCodesOneToThreeAreHandled)
{
    auto o = object(30, {10, 20});
    scene().cursorFrame = 3;
    struct Case {
        int32_t code, index, flags;
        bool handled;
        int32_t cursor;
    } cases[] = {
        {3, 1, AnchorItem::flagKeyPoint, true, 10},
        {3, 3, AnchorItem::flagKeyPoint, true, 30},
        {3, 2, 0, true, 3},
        {3, AnchorItem::indexWholeObject, AnchorItem::flagKeyPoint, true, 3},
        {4, 1, AnchorItem::flagKeyPoint, false, 3},
        {0, 1, AnchorItem::flagKeyPoint, false, 3},
    };
    for (const Case& c : cases) {
        edit->setCursorFrame(3);
        AnchorEvent e;
        e.object = o;
        e.code = c.code;
        e.index = c.index;
        e.flags = c.flags;
        EXPECT_EQ(output(o).anchorEvent(e), c.handled) << c.code << " " << c.index;
        EXPECT_EQ(scene().cursorFrame, c.cursor) << c.code << " " << c.index;
    }
}

TEST_F(Anchors, PressingAKeySelectsItsSectionAndTheClippingButtonTogglesTheView)
{
    auto o = object(30, {10, 20});
    std::vector<int32_t> notified;
    events.settingSectionChanged.add(this, [&](int32_t& section) { notified.push_back(section); });
    AnchorEvent press;
    press.object = o;
    press.code = AnchorEvent::codeClick;
    for (int32_t index : {2, 2, AnchorItem::indexWholeObject}) {
        press.index = index;
        EXPECT_TRUE(output(o).anchorEvent(press));
    }
    EXPECT_EQ(panelFrames, (std::vector<int32_t>{20, 20}));
    EXPECT_EQ(notified, (std::vector<int32_t>{2}));  // the second press changed nothing

    o->clipping = true;
    std::vector<int32_t> images;
    for (int i = 0; i < 3; ++i) {
        list.clear();
        Render::ObjectContext ctx = context(o, 5);
        ctx.clippingDisplay = true;
        output(o).collectAnchor(ctx, 40, 20);
        const auto buttons = ofType(AnchorItem::typeImageButton);
        ASSERT_EQ(buttons.size(), 1u);
        images.push_back(buttons[0]->image);
        press.index = buttons[0]->index;
        output(o).anchorEvent(press);
    }
    EXPECT_EQ(images, (std::vector<int32_t>{3, 4, 3}));
    EXPECT_EQ(video().visibleClippingObject, 0);
    events.settingSectionChanged.removeOwner(this);
}

TEST_F(Anchors, ACentreFilterShowsItsPointKeysAndCrossAndDragsKeyValues)
{
    auto filter = std::make_shared<CentreFilter>();
    auto o = object(30, {10, 20}, {filter});
    keys(filter->x, {0, 10, 20, 30});
    collect(o, 5, 2);
    const AnchorItem* current = find(AnchorItem::indexWholeObject, 0);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->type, AnchorItem::typePoint);  // 20 pixels for a filter
    EXPECT_EQ(current->flags, AnchorItem::flagHidden | AnchorItem::flagTooltip);
    EXPECT_NEAR(list.points(*current)[0].x, 5 / 100.0f, 1e-5f);
    EXPECT_EQ(withFlags(AnchorItem::flagKeyPoint).size(), 4u);
    EXPECT_EQ(ofType(AnchorItem::typeColorRing).size(), 1u);  // the cross in "Anchor"
    const AnchorItem* key2 = find(2, AnchorItem::flagKeyPoint);
    ASSERT_NE(key2, nullptr);
    AnchorEvent e = AnchorEvent::fromItem(*key2, &control, AnchorEvent::codeDrag);
    drag(e, 4, 6);
    EXPECT_EQ(valuesOf(filter->x), (std::vector<double>{0, 10, 24, 30}));
    EXPECT_EQ(valuesOf(filter->y), (std::vector<double>{6}));
}

TEST_F(Anchors, AnObjectScaledToZeroIsNotMovedToInfinity)
{
    auto filter = std::make_shared<CentreFilter>();
    auto o = object(30, {}, {filter});
    filter->x.setValue(7, 0);
    output(o).zoom.setValue(0, 0);
    collect(o, 5, 2);
    const AnchorItem* current = find(AnchorItem::indexWholeObject, 0);
    ASSERT_NE(current, nullptr);
    AnchorEvent e = AnchorEvent::fromItem(*current, &control, AnchorEvent::codeDrag);
    EXPECT_TRUE(drag(e, 10, 10));
    EXPECT_EQ(filter->x.toString(), "7.0");
    EXPECT_EQ(filter->y.toString(), "0.0");
}
