// The anchor layer's pixel layout, hit testing and drawing.
#include <gtest/gtest.h>

#include <string>

#include "core/Failure.h"
#include "tests/panels/preview/AnchorFixture.h"

namespace PreviewTest {
namespace {

using Anchor::AnchorItem;

class AnchorLayoutTest : public AnchorFixture {};

TEST_F(AnchorLayoutTest, ImageButtonsStackAtTheTopRightOfTheVisibleVideo)
{
    const float width = static_cast<float>(control->controlRect.width);
    struct Case {
        Anchor::VideoRect video;
        float right, top;
    } cases[] = {
        {{100, 50, 400, 300}, 400, 50},            // the video's right edge, below its top
        {{-100, -20, width + 80, 300}, width, 0},  // the control's edge; a video above the control starts at 0
    };
    for (const Case& c : cases) {
        control->anchors.clear();
        auto effect = std::make_shared<RecordingEffect>();
        control->anchors.addImageButton(nullptr, effect, AnchorItem::indexClippingButton, 0);
        control->anchors.addImageButton(nullptr, effect, AnchorItem::indexCameraModeButton, 1);
        control->videoRect = c.video;
        control->layoutAnchors();
        for (size_t i = 0; i < 2; ++i) {
            const auto s = control->anchors.screenPoints(control->anchors[i]);
            const float top = c.top + 32.0f * static_cast<float>(i);
            EXPECT_FLOAT_EQ(s[0].x, c.right - 32) << i;
            EXPECT_FLOAT_EQ(s[0].y, top) << i;
            EXPECT_FLOAT_EQ(s[1].x, c.right) << i;
            EXPECT_FLOAT_EQ(s[1].y, top + 32) << i;
        }
        EXPECT_EQ(control->hitTest(static_cast<int32_t>(c.right) - 5, static_cast<int32_t>(c.top) + 40),
                  &control->anchors[1]);
    }
}

TEST_F(AnchorLayoutTest, SmallRectanglesAreHitOverABoxAlongTheirLongestEdge)
{
    auto effect = std::make_shared<RecordingEffect>();
    // A sliver 40 pixels long at 45 degrees, 2 pixels thick: a far-away object.
    item(AnchorItem::typeRectangle, {{200, 200}, {228.3f, 228.3f}, {229.7f, 226.9f}, {201.4f, 198.6f}}, effect);
    // Collapsed to a point.
    item(AnchorItem::typeRectangle, {{400, 100}, {400, 100}, {400, 100}, {400, 100}}, effect);
    control->layoutAnchors();
    const AnchorItem* sliver = &control->anchors[0];
    const AnchorItem* dot = &control->anchors[1];
    struct Case {
        int x, y;
        const AnchorItem* hit;
    } cases[] = {
        {214, 214, sliver},   // on it
        {219, 209, sliver},   // 7 pixels across the long edge: inside the 16-pixel box
        {222, 206, nullptr},  // 11 pixels across
        {407, 107, dot},      // the centre +- 8
        {409, 100, nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(control->hitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
    EXPECT_EQ(control->shapeOf(*dot)[0].x, 392);
    EXPECT_EQ(control->shapeOf(*dot)[2].y, 108);
}

TEST_F(AnchorLayoutTest, EdgeHandlesOfANarrowRectangleStandSixteenPixelsApart)
{
    auto effect = std::make_shared<RecordingEffect>();
    // The corners of a rectangle 4 wide and 60 high; each handle lists its
    // corner, the previous and the next corner.
    const Anchor::Point c0{300, 260}, c1{304, 260}, c2{304, 200}, c3{300, 200};
    item(AnchorItem::typeEdgeHandle, {c0, c3, c1}, effect, nullptr, 0);
    item(AnchorItem::typeEdgeHandle, {c1, c0, c2}, effect, nullptr, 1);
    control->layoutAnchors();
    const auto left = control->anchors.screenPoints(control->anchors[0]);
    const auto right = control->anchors.screenPoints(control->anchors[1]);
    EXPECT_NEAR(left[0].x, 294, 1e-3);
    EXPECT_NEAR(right[0].x, 310, 1e-3);
    EXPECT_NEAR(left[0].y, 260, 1e-3);
    EXPECT_EQ(control->hitTest(289, 260), &control->anchors[0]);
    EXPECT_EQ(control->hitTest(315, 255), &control->anchors[1]);
}

TEST_F(AnchorLayoutTest, HitOrderTakesTypeThenDistanceThenFocusThenIndex)
{
    auto a = std::make_shared<RecordingEffect>();
    auto b = std::make_shared<RecordingEffect>();
    auto focus = object(1);
    auto other = object(2);
    scene().focusObject = focus;
    // A rectangle whose centre is the press point, with a point inside it further off.
    item(AnchorItem::typeRectangle, {{100, 100}, {300, 100}, {300, 300}, {100, 300}}, a, other, 5);
    item(AnchorItem::typePoint, {{210, 200}}, a, other, 7);
    // Two equally near points of the same type: the focus object's wins, then the lower index.
    item(AnchorItem::typePoint, {{400, 200}}, b, other, 1);
    item(AnchorItem::typePoint, {{440, 200}}, b, focus, 3);
    item(AnchorItem::typePoint, {{440, 200}}, b, other, 2);
    item(AnchorItem::typePoint, {{480, 200}}, b, other, 9);
    item(AnchorItem::typePoint, {{480, 200}}, b, other, 4);
    control->layoutAnchors();
    EXPECT_EQ(control->hitTest(200, 200), &control->anchors[1]);
    EXPECT_EQ(control->hitTest(405, 200), &control->anchors[2]);  // nearer centre
    EXPECT_EQ(control->hitTest(440, 200), &control->anchors[3]);  // focus
    EXPECT_EQ(control->hitTest(480, 200), &control->anchors[6]);  // lower index
}

TEST_F(AnchorLayoutTest, DrawAndHitFlagsAndTheHoverHighlight)
{
    auto effect = std::make_shared<RecordingEffect>();
    item(AnchorItem::typePoint, {{100, 100}}, effect, nullptr, 0, AnchorItem::flagNoHitTest);
    item(AnchorItem::typePoint, {{200, 100}}, effect, nullptr, 0, AnchorItem::flagNotDrawn);
    item(AnchorItem::typePoint, {{300, 100}}, effect, nullptr, 0, AnchorItem::flagHidden);
    control->layoutAnchors();
    EXPECT_EQ(control->hitTest(100, 100), nullptr);
    EXPECT_EQ(control->hitTest(200, 100), &control->anchors[1]);
    control->paint();
    EXPECT_TRUE(ringShows(100, 100, 20, 0xFFFFFF));
    EXPECT_FALSE(ringShows(200, 100, 20, 0xFFFFFF));
    EXPECT_FALSE(ringShows(300, 100, 20, 0xFFFFFF));
    // Hovered, the hidden one is drawn in "AnchorHover".
    control->setHover(control->hitTest(300, 100));
    control->paint();
    EXPECT_TRUE(ringShows(300, 100, 20, 0x80C0FF));
}

TEST_F(AnchorLayoutTest, HoverCanHideOtherEffectsButNotImageButtons)
{
    edit->getSettings().mouseHoverHideOtherAnchor = 1;
    auto a = std::make_shared<RecordingEffect>();
    auto b = std::make_shared<RecordingEffect>();
    item(AnchorItem::typePoint, {{100, 200}}, a);
    item(AnchorItem::typePoint, {{250, 200}}, b);
    control->anchors.addImageButton(nullptr, b, AnchorItem::indexClippingButton, 0);
    control->layoutAnchors();
    control->setHover(&control->anchors[0]);
    control->paint();
    EXPECT_FALSE(ringShows(250, 200, 20, 0xFFFFFF));
    const auto button = control->anchors.screenPoints(control->anchors[2]);
    const uint32_t inButton = colourAt(static_cast<int>(button[0].x) + 16, static_cast<int>(button[0].y) + 16);
    EXPECT_NE(inButton, colourAt(static_cast<int>(button[0].x) - 40, static_cast<int>(button[0].y) + 16));
    // Off every handle all show again.
    control->setHover(nullptr);
    control->paint();
    EXPECT_TRUE(ringShows(250, 200, 20, 0xFFFFFF));
}

TEST_F(AnchorLayoutTest, ASelectedPositionHandleIsDrawnInTheSelectColourEvenWhenHidden)
{
    auto effect = std::make_shared<RecordingEffect>();
    auto o = object(0);
    scene().addSelection(o);
    item(AnchorItem::typePoint, {{200, 200}}, effect, o, AnchorItem::indexWholeObject,
         AnchorItem::flagSelectable | AnchorItem::flagHidden);
    control->layoutAnchors();
    control->paint();
    EXPECT_TRUE(ringShows(200, 200, 20, 0xFFD040));
}

TEST_F(AnchorLayoutTest, SectionColoursFollowTheSettingPanel)
{
    auto& source = Anchor::AnchorWindowControl::sectionSource();
    source.currentSection = [] { return 2; };
    int32_t mode = 2;
    source.sectionViewMode = [&mode] { return mode; };
    auto effect = std::make_shared<RecordingEffect>();
    for (int32_t index : {2, 3, 4}) item(AnchorItem::typeLargePoint, {{100, 100}}, effect, nullptr, index);
    EXPECT_EQ(control->brushFor(control->anchors[0]), 60);  // "AnchorIn"
    EXPECT_EQ(control->brushFor(control->anchors[1]), 61);  // "AnchorOut"
    EXPECT_EQ(control->brushFor(control->anchors[2]), 58);
    mode = 1;
    EXPECT_EQ(control->brushFor(control->anchors[1]), 58);
    source = {};
}

TEST_F(AnchorLayoutTest, AnImageOutsideTheListIsRefused)
{
    auto effect = std::make_shared<RecordingEffect>();
    control->anchors.addImageButton(nullptr, effect, AnchorItem::indexClippingButton, 5);
    control->layoutAnchors();
    try {
        control->paint();
        FAIL() << "drawn";
    } catch (const std::exception& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("invalid anchor image"), std::string::npos) << text;
        EXPECT_NE(text.find("Anchor::AnchorItem::getImageBitmap"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace PreviewTest
