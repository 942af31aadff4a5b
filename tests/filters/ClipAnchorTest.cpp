// The preview handles of "クリッピング" (one per side, on the keys an anchor
// may edit) and the centre points of the line and fan clips, the mask and
// the gradation, and how dragging them changes their numbers.
#include <gtest/gtest.h>

#include <functional>

#include "edit/Layer.h"
#include "effect/EffectItemNumber.h"
#include "effect/MovementDirectory.h"
#include "filters/ClipFilters.h"
#include "filters/ColorFilters.h"
#include "render/AnchorEvent.h"
#include "tests/render/AnchorTestEffects.h"
#include "tests/render/RenderFixture.h"

namespace {

using Anchor::AnchorEvent;
using Anchor::AnchorItem;
using Effect::EffectItemNumber;

class FixedControl : public Anchor::AnchorControl {
public:
    Anchor::VideoRect getVideoRect() const override { return {0, 0, 200, 100}; }
    const Anchor::AnchorList& getAnchorList() const override { return *list; }
    std::span<const Anchor::SnapPoint> getSnapPoints() const override { return {}; }
    const Anchor::AnchorList* list = nullptr;
};

EffectItemNumber& number(Effect::EffectBase& e, const wchar_t* name)
{
    return *dynamic_cast<EffectItemNumber*>(dynamic_cast<Effect::BuiltinEffect&>(e).findItem(name));
}

class ClipAnchors : public RenderTest::RenderFixture {
protected:
    ClipAnchors() : frameBuffer(10)
    {
        scene().width = 200;
        scene().height = 100;
        frameBuffer.width = 200;
        frameBuffer.height = 100;
        control.list = &list;
    }
    // The focus object 0 ... 10 with a source, the moving output and the filter.
    std::shared_ptr<Edit::Object> object(std::shared_ptr<Effect::EffectBase> filter, std::vector<int32_t> mids = {})
    {
        auto o = place(0, 0, 10,
                       {std::make_shared<RenderTest::TestEffect>(L"源", 1, 1, "source", nullptr),
                        std::make_shared<RenderTest::MoveOutput>(), std::move(filter)});
        o->midPoints = std::move(mids);
        scene().focusObject = o;
        return o;
    }
    void collect(const std::shared_ptr<Edit::Object>& o, int32_t frame, float cx = 0, int32_t width = 40,
                 int32_t height = 20)
    {
        list.clear();
        Render::ObjectContext ctx;
        ctx.scene = &scene();
        ctx.layer = o->layer;
        ctx.frame = frame;
        ctx.time = frame;
        ctx.setObject(o);
        ctx.view.target = &frameBuffer;
        ctx.view.cx = cx;
        ctx.anchors = &list;
        o->effects[2]->collectAnchor(ctx, width, height);
    }
    const AnchorItem* withFlag(int32_t flag) const
    {
        for (const AnchorItem& item : list.items())
            if (item.flags & flag) return &item;
        return nullptr;
    }
    // A drag of the item to a total offset in pixels, then on to a second one.
    static bool drag(AnchorEvent& event, int32_t dx, int32_t dy)
    {
        event.lastX = dx;
        event.lastY = dy;
        return event.effect->anchorEvent(event);
    }

    Media::RenderBuffer frameBuffer;
    Anchor::AnchorList list;
    FixedControl control;
};

}  // namespace

TEST_F(ClipAnchors, CropHandlesSitOnTheSidesOfTheFinalImage)
{
    auto crop = std::make_shared<Effect::ClipFilter>();
    auto o = object(crop, {5});
    collect(o, 3);
    ASSERT_EQ(list.size(), 4u);
    const struct {
        int32_t flag;
        float x, y;  // NDC of a 40 x 20 image at the centre of 200 x 100
    } sides[] = {{0x20, -0.2f, 0}, {0x80, 0, 0.2f}, {0x40, 0.2f, 0}, {0x100, 0, -0.2f}};
    for (size_t i = 0; i < 4; ++i) {
        const AnchorItem& item = list[i];
        EXPECT_EQ(item.type, AnchorItem::typeSmallPoint);
        EXPECT_EQ(item.flags & 0x1e0, sides[i].flag);
        EXPECT_EQ(item.index, EffectItemNumber::wholeObjectKey);
        ASSERT_EQ(list.points(item).size(), 1u);
        EXPECT_NEAR(list.points(item)[0].x, sides[i].x, 1e-5f) << i;
        EXPECT_NEAR(list.points(item)[0].y, sides[i].y, 1e-5f) << i;
    }
    // On a mid point, key 1; at the last frame, the last key.
    collect(o, 5);
    EXPECT_EQ(list[0].index, 1);
    collect(o, 10);
    EXPECT_EQ(list[0].index, 2);
    // After a crop of the left side the image's centre moved: the handles
    // stay on its sides.
    collect(o, 3, -5);
    EXPECT_NEAR(list.points(list[0])[0].x, -0.15f, 1e-5f);
    EXPECT_NEAR(list.points(list[2])[0].x, 0.25f, 1e-5f);
}

TEST_F(ClipAnchors, CropHandlesOnlyWhereTheSideMayChange)
{
    auto crop = std::make_shared<Effect::ClipFilter>();
    auto o = object(crop);
    auto other = place(1, 0, 10, {});
    struct Case {
        const char* what;
        std::function<void()> set, reset;
    } cases[] = {
        {"out of focus", [&] { scene().focusObject = other; }, [&] { scene().focusObject = o; }},
        {"hidden", [&] { crop->hide = true; }, [&] { crop->hide = false; }},
        {"locked layer", [&] { scene().getLayer(0).layer->lock = true; },
         [&] { scene().getLayer(0).layer->lock = false; }},
    };
    for (const Case& c : cases) {
        c.set();
        collect(o, 3);
        c.reset();
        EXPECT_TRUE(list.empty()) << c.what;
    }
    // "左" moving between two keys: between them no left handle, on a key one.
    EffectItemNumber& left = number(*crop, L"左");
    left.setMovement(Effect::MovementDirectory::find(L"直線移動"));
    left.resizeValues(2);
    collect(o, 3);
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(withFlag(0x20), nullptr);
    collect(o, 0);
    ASSERT_NE(withFlag(0x20), nullptr);
    EXPECT_EQ(withFlag(0x20)->index, 0);
}

TEST_F(ClipAnchors, DraggingAHandleMovesItsSide)
{
    auto crop = std::make_shared<Effect::ClipFilter>();
    auto o = object(crop);
    number(*crop, L"右").setValue(30, 0);
    number(*crop, L"下").setValue(30, 0);
    collect(o, 3);
    struct Case {
        int32_t flag;
        int32_t dx, dy;
        const wchar_t* item;
        double after;
    } cases[] = {{0x40, 10, 3, L"右", 20}, {0x20, 7, -2, L"左", 7}, {0x80, 4, 6, L"上", 6}, {0x100, 1, -5, L"下", 35}};
    for (const Case& c : cases) {
        const AnchorItem* item = withFlag(c.flag);
        ASSERT_NE(item, nullptr);
        AnchorEvent event = AnchorEvent::fromItem(*item, &control, AnchorEvent::codeDrag);
        EXPECT_TRUE(drag(event, c.dx, c.dy));
        EXPECT_DOUBLE_EQ(number(*crop, c.item).valueAt(0), c.after) << c.flag;
        // The next step counts from where the last one left the handle.
        EXPECT_TRUE(drag(event, c.dx, c.dy));
        EXPECT_DOUBLE_EQ(number(*crop, c.item).valueAt(0), c.after) << c.flag;
    }
    // Only drags are handled.
    AnchorEvent press = AnchorEvent::fromItem(*withFlag(0x40), &control, AnchorEvent::codeClick);
    EXPECT_FALSE(crop->anchorEvent(press));
}

TEST_F(ClipAnchors, CentrePointsMoveTheCentre)
{
    struct Case {
        std::shared_ptr<Effect::EffectBase> filter;
        const wchar_t *x, *y;
    } cases[] = {{std::make_shared<Effect::LineClipFilter>(), L"中心X", L"中心Y"},
                 {std::make_shared<Effect::AngleClipFilter>(), L"中心X", L"中心Y"},
                 {std::make_shared<Effect::MaskFilter>(), L"X", L"Y"},
                 {std::make_shared<Effect::GradationFilter>(), L"中心X", L"中心Y"}};
    for (Case& c : cases) {
        number(*c.filter, c.x).setValue(10, 0);
        auto o = object(c.filter);
        collect(o, 3);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].type, AnchorItem::typePoint);
        EXPECT_NEAR(list.points(list[0])[0].x, 0.1f, 1e-5f);
        AnchorEvent event = AnchorEvent::fromItem(list[0], &control, AnchorEvent::codeDrag);
        EXPECT_TRUE(drag(event, 5, -4));
        EXPECT_NEAR(number(*c.filter, c.x).valueAt(0), 15, 1e-9);
        EXPECT_NEAR(number(*c.filter, c.y).valueAt(0), -4, 1e-9);
    }
}
