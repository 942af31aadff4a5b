// The anchor list: projection and culling of every add operation, the
// rectangle's clipping, paths split at hidden points, and the drag's moved
// position through the inverse of the anchor's matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "edit/Object.h"
#include "render/AnchorEvent.h"
#include "render/AnchorList.h"
#include "render/OutputView.h"
#include "tests/render/TestEffects.h"

using Anchor::AnchorEvent;
using Anchor::AnchorItem;
using Anchor::AnchorList;
using Anchor::Point3;
using Platform::Math::Matrix4;
using Platform::Math::Vector4;

namespace {

// Points keep their z and get w = 1: visible exactly when 0 < z < 1 (or z = 0).
Matrix4 depthPlane(float kx, float ky, float c)
{
    return Matrix4::rows({1, 0, kx, 0, 0, 1, ky, 0, 0, 0, 1, 0, 0, 0, c, 1});
}

struct Fixture {
    std::shared_ptr<Edit::Object> object = std::make_shared<Edit::Object>(0, 0, 10);
    std::shared_ptr<Effect::EffectBase> effect = std::make_shared<RenderTest::TestEffect>(L"e", 2, 1, "", nullptr);
    AnchorList list;
};

class FixedControl : public Anchor::AnchorControl {
public:
    Anchor::VideoRect getVideoRect() const override { return rect; }
    const AnchorList& getAnchorList() const override { return list; }
    std::span<const Anchor::SnapPoint> getSnapPoints() const override { return snaps; }
    Anchor::VideoRect rect;
    AnchorList list;
    std::vector<Anchor::SnapPoint> snaps;
};

}  // namespace

TEST(AnchorList, APointIsKeptExactlyWhenWOverZMinusOneIsAboveZero)
{
    struct Case {
        float z, w;
        bool kept;
    } cases[] = {
        {0.5f, 1, true},       {1.0f, 1, false},  // on the border
        {0.0f, 1, true},                          // w / 0 is infinite
        {0.0f, 0, false},                         // 0 / 0
        {-0.5f, 1, false},                        // behind the camera
        {2.0f, 1, false},                         // beyond the depth range
        {-0.5f, -1, true},                        // w / z = 2, though w < z
        {-1.0f, -0.5f, false},
    };
    Fixture f;
    for (const Case& c : cases) {
        f.list.clear();
        Matrix4 m;
        m.m[3][3] = c.w;
        AnchorItem& item = f.list.addPoint(f.object, f.effect, 3, {4, 2, c.z}, m, 0x80000);
        ASSERT_EQ(f.list.size(), c.kept ? 1u : 0u) << c.z << " " << c.w;
        if (!c.kept) {
            EXPECT_EQ(&item, &AnchorList::placeholder());
            item.matrix = Matrix4::translation(1, 1, 1);  // harmless
            continue;
        }
        EXPECT_EQ(item.type, AnchorItem::typePoint);
        EXPECT_EQ(item.flags, 0x88000);
        EXPECT_EQ(item.index, 3);
        EXPECT_EQ(item.effectKey, f.effect.get());
        const auto p = f.list.points(item);
        ASSERT_EQ(p.size(), 1u);
        EXPECT_FLOAT_EQ(p[0].x, 4 / c.w);
        EXPECT_FLOAT_EQ(p[0].y, 2 / c.w);
    }
    // The three sizes of point differ only in type.
    f.list.clear();
    f.list.addSmallPoint(f.object, f.effect, 0, {}, Matrix4::identity(), 0);
    f.list.addLargePoint(f.object, f.effect, 0, {}, Matrix4::identity(), 0);
    EXPECT_EQ(f.list[0].type, AnchorItem::typeSmallPoint);
    EXPECT_EQ(f.list[1].type, AnchorItem::typeLargePoint);
}

TEST(AnchorList, RectanglesAreClippedToThreeToFivePointsOrDropped)
{
    struct Case {
        Matrix4 m;
        size_t points;
    } cases[] = {
        {depthPlane(0.4f, 0, 0.5f), 4},     // all inside
        {depthPlane(0.4f, 0, 0.7f), 4},     // the right half of the corners beyond: two crossings
        {depthPlane(0.3f, 0.3f, 0.9f), 5},  // one corner beyond
        {depthPlane(0.4f, 0.4f, 1.2f), 3},  // one corner inside
        {depthPlane(0, 0, 2.0f), 0},        // none inside
    };
    Fixture f;
    for (const Case& c : cases) {
        f.list.clear();
        AnchorItem& item = f.list.addRectangle(f.object, f.effect, 100000000, 2, 2, c.m, 0x10000);
        if (c.points == 0) {
            EXPECT_TRUE(f.list.empty());
            EXPECT_EQ(&item, &AnchorList::placeholder());
            continue;
        }
        ASSERT_EQ(f.list.size(), 1u);
        EXPECT_EQ(item.type, AnchorItem::typeRectangle);
        EXPECT_EQ(item.flags, 0x18000);
        EXPECT_EQ(f.list.points(item).size(), c.points);
        EXPECT_EQ(item.planePointCount, 0);  // only with the snap flags
    }
    // The crossings are interpolated linearly in w / z - 1: corners
    // (-1, 1), (-1, -1), then the crossing on the edge to (1, -1).
    f.list.clear();
    const AnchorItem& item = f.list.addRectangle(f.object, f.effect, 0, 2, 2, depthPlane(0.4f, 0, 0.7f), 0);
    const auto p = f.list.points(item);
    const float da = 1 / 0.3f - 1, db = 1 / 1.1f - 1;
    EXPECT_FLOAT_EQ(p[0].x, -1);
    EXPECT_FLOAT_EQ(p[0].y, 1);
    EXPECT_FLOAT_EQ(p[1].y, -1);
    EXPECT_NEAR(p[2].x, -1 + 2 * da / (da - db), 1e-5f);
    EXPECT_FLOAT_EQ(p[2].y, -1);
    EXPECT_NEAR(p[3].x, -1 + 2 * da / (da - db), 1e-5f);
    EXPECT_FLOAT_EQ(p[3].y, 1);
}

TEST(AnchorList, SnappingRectanglesKeepTheCornersAtTheDepthOfTheirCentre)
{
    Fixture f;
    // Tilted about the diagonal through (-1, 1) and (1, -1).
    AnchorItem& tilted = f.list.addRectangle(f.object, f.effect, 0, 2, 2, depthPlane(0.2f, 0.2f, 0.5f), 0x2000000);
    ASSERT_EQ(tilted.planePointCount, 2);
    EXPECT_FLOAT_EQ(tilted.planePoints[0].x, -1);
    EXPECT_FLOAT_EQ(tilted.planePoints[1].x, 1);
    AnchorItem& flat = f.list.addRectangle(f.object, f.effect, 0, 2, 2, depthPlane(0, 0, 0.5f), 0x4000000);
    EXPECT_EQ(flat.planePointCount, 4);
}

TEST(AnchorList, DegenerateAndHiddenHandlesAreDropped)
{
    Fixture f;
    const Vector4 base{0, 0, 0.5f, 1}, tip{0.5f, 0, 0.5f, 2};
    f.list.addAxisHandle(base, base, f.object, f.effect, 0, {1, 2, 3}, Matrix4::identity(), 0x100004);
    f.list.addAxisHandle(base, {1, 1, -1, 1}, f.object, f.effect, 0, {1, 2, 3}, Matrix4::identity(), 0x100004);
    EXPECT_TRUE(f.list.empty());
    f.list.addAxisHandle(base, tip, f.object, f.effect, 7, {1, 2, 3}, Matrix4::translation(5, 0, 0), 0x100008);
    ASSERT_EQ(f.list.size(), 1u);
    const AnchorItem& axis = f.list[0];
    EXPECT_EQ(axis.type, AnchorItem::typeAxisHandle);
    EXPECT_EQ(axis.flags, 0x100008);
    const auto p = f.list.points(axis);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_FLOAT_EQ(p[1].x, 0.25f);  // the tip divided by its w
    EXPECT_FLOAT_EQ(p[2].x, 1.0f);   // one clip unit to the right of the base
    EXPECT_FLOAT_EQ(axis.data0.z, 3);
    EXPECT_FLOAT_EQ(axis.data1.w, 1);
    EXPECT_EQ(axis.matrix, Matrix4::translation(5, 0, 0));

    // Size edges: a rectangle of width 0 has every corner on a neighbour.
    f.list.clear();
    const Matrix4 screen = depthPlane(0, 0, 0.5f);
    f.list.addRectangleEdges(f.object, f.effect, 2, 0, 4, {}, {}, Matrix4::identity(), screen, screen, 0);
    EXPECT_TRUE(f.list.empty());
    const Matrix4 data = Matrix4::translation(100, 50, 0);
    f.list.addRectangleEdges(f.object, f.effect, 2, 4, 2, {7, 8, 9}, {0, 0, 0, 1.5f}, data, screen,
                             Matrix4::scaling(2, 2, 2), 0x400000);
    ASSERT_EQ(f.list.size(), 4u);
    const int32_t flags[4] = {0x6080a0, 0x6080c0, 0x608120, 0x608140};
    const float cornerX[4] = {-2, 2, 2, -2}, cornerY[4] = {-1, -1, 1, 1};
    for (int i = 0; i < 4; ++i) {
        const AnchorItem& e = f.list[i];
        EXPECT_EQ(e.type, AnchorItem::typeEdgeHandle);
        EXPECT_EQ(e.flags, flags[i]);
        const auto q = f.list.points(e);
        ASSERT_EQ(q.size(), 3u);
        EXPECT_FLOAT_EQ(q[0].x, cornerX[i]);
        EXPECT_FLOAT_EQ(q[1].x, cornerX[(i + 3) % 4]);
        EXPECT_FLOAT_EQ(q[2].y, cornerY[(i + 1) % 4]);
        // Its own corner and the opposite one through the data matrix.
        EXPECT_FLOAT_EQ(e.data0.x, 100 + cornerX[i]);
        EXPECT_FLOAT_EQ(e.data1.y, 50 + cornerY[i]);
        EXPECT_FLOAT_EQ(e.data2.x, 100 + cornerX[(i + 2) % 4]);
        EXPECT_FLOAT_EQ(e.data3.w, 1.5f);
        EXPECT_FLOAT_EQ(e.data4.z, 9);
        EXPECT_FLOAT_EQ(e.data4.w, 1);
        EXPECT_EQ(e.matrix, Matrix4::scaling(2, 2, 2));
    }
}

TEST(AnchorList, PathsSplitAtHiddenPointsAndDropLonePoints)
{
    Fixture f;
    const Vector4 in{0, 0, 0.5f, 1}, out{0, 0, -1, 1};
    struct Case {
        std::vector<Vector4> points;
        std::vector<size_t> runs;
    } cases[] = {
        {{in, in, in}, {3}},
        {{in, in, out, in, in}, {2, 2}},
        {{in, out, in, out, in}, {}},
        {{out, in, in, in, out}, {3}},
        {{}, {}},
    };
    const float colour[4] = {1, 0, 0, 1};
    for (const Case& c : cases) {
        f.list.clear();
        f.list.addPath(f.effect.get(), c.points.data(), static_cast<int32_t>(c.points.size()));
        ASSERT_EQ(f.list.size(), c.runs.size());
        for (size_t i = 0; i < c.runs.size(); ++i) {
            EXPECT_EQ(f.list[i].type, AnchorItem::typePath);
            EXPECT_EQ(f.list.points(f.list[i]).size(), c.runs[i]);
            EXPECT_EQ(f.list[i].effect, nullptr);
            EXPECT_EQ(f.list[i].effectKey, f.effect.get());
        }
    }
    f.list.clear();
    f.list.addPath(f.effect.get(), cases[0].points.data(), 3, colour);
    f.list.addCross(f.effect.get(), in);
    f.list.addCross(f.effect.get(), in, colour);
    f.list.addCross(f.effect.get(), out);
    f.list.addDot(f.effect.get(), out);
    f.list.addDot(f.effect.get(), in);
    ASSERT_EQ(f.list.size(), 4u);
    EXPECT_EQ(f.list[0].type, AnchorItem::typeColorPath);
    EXPECT_FLOAT_EQ(f.list[0].color[0], 1);
    EXPECT_EQ(f.list[1].type, AnchorItem::typeCross);
    EXPECT_EQ(f.list[2].type, AnchorItem::typeColorRing);
    EXPECT_EQ(f.list[3].type, AnchorItem::typeDot);
}

TEST(AnchorList, ImageButtonsAreAlwaysAddedAndClearingKeepsTheStorage)
{
    AnchorList list;
    AnchorItem& button = list.addImageButton(nullptr, nullptr, 200000000, 3);
    EXPECT_EQ(button.flags, 0x68000);
    EXPECT_EQ(button.image, 3);
    const auto p = list.points(button);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_FLOAT_EQ(p[1].x, 32);
    EXPECT_EQ(list.screenPoints(button).size(), 2u);
    for (int i = 0; i < 50; ++i) list.addImageButton(nullptr, nullptr, 0, 0);
    const AnchorItem* storage = &list[0];
    list.clear();
    EXPECT_TRUE(list.empty());
    list.addImageButton(nullptr, nullptr, 0, 0);
    EXPECT_EQ(&list[0], storage);
}

TEST(AnchorEvents, TheMovedPositionFollowsThePixelsOnScreen)
{
    // A 1920 x 1080 frame shown at half size: one pixel is two frame pixels.
    Render::OutputView view;
    const Matrix4 screen = view.getScreenMatrix(1920, 1080);
    FixedControl control;
    control.rect = {10, 20, 970, 560};
    AnchorEvent e;
    e.control = &control;
    const Vector4 start{100, 50, 0, 1};
    Vector4 moved;
    ASSERT_TRUE(e.getMovedPosition(moved, start, screen, 0, 0));
    EXPECT_NEAR(moved.x, 100, 1e-3f);
    EXPECT_NEAR(moved.y, 50, 1e-3f);
    ASSERT_TRUE(e.getMovedPosition(moved, start, screen, 10, -5));
    EXPECT_NEAR(moved.x / moved.w, 120, 1e-2f);
    EXPECT_NEAR(moved.y / moved.w, 40, 1e-2f);
    // A video narrower than a pixel counts as one pixel.
    control.rect = {5, 5, 5.5f, 5};
    ASSERT_TRUE(e.getMovedPosition(moved, {0, 0, 0, 1}, Matrix4::identity(), 1, 1));
    EXPECT_FLOAT_EQ(moved.x, 2);
    EXPECT_FLOAT_EQ(moved.y, -2);
    // An object scaled to 0 has no inverse: nothing moves.
    moved = {7, 7, 7, 7};
    EXPECT_FALSE(e.getMovedPosition(moved, start, Matrix4::scaling(0, 0, 0) * screen, 10, 10));
    EXPECT_FLOAT_EQ(moved.x, 7);
}

TEST(AnchorEvents, ClicksCarryTheItemsIdentityDragsAlsoItsData)
{
    AnchorItem item;
    item.index = 4;
    item.flags = 0x80000;
    item.data0 = {1, 2, 3, 4};
    item.matrix = Matrix4::translation(1, 0, 0);
    item.label = "pos";
    item.tag = 9;
    const AnchorEvent click = AnchorEvent::fromItem(item, nullptr, AnchorEvent::codeClick);
    EXPECT_EQ(click.index, 4);
    EXPECT_EQ(click.flags, 0x80000);
    EXPECT_FLOAT_EQ(click.data0.x, 0);
    EXPECT_TRUE(click.label.empty());
    const AnchorEvent drag = AnchorEvent::fromItem(item, nullptr, AnchorEvent::codeDragRight);
    EXPECT_FLOAT_EQ(drag.data0.w, 4);
    EXPECT_EQ(drag.matrix, item.matrix);
    EXPECT_EQ(drag.label, "pos");
    EXPECT_EQ(drag.tag, 9);
}
