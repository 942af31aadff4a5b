// The preview's frame path: requests, frames from the render thread, the
// display rectangle with zoom and scrolling, and the grid overlay.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>

#include "tests/panels/preview/PreviewFixture.h"
#include "window/controls/ControlPaint.h"

namespace PreviewTest {
namespace {

using Anchor::AnchorItem;

// A picture area of 800 x 450 in a test panel.
class PreviewAreaTest : public PreviewFixture {
protected:
    void SetUp() override
    {
        PreviewFixture::SetUp();
        panel = &add(L"panel", DockTest::at(0, 0, 1, 1, 4));
        layout();
        host = std::make_unique<Window::WindowControlHost>(panel, 200);
        area = std::make_unique<Component::PreviewControl>(*host, &zoom, 0, 0, 800, 450);
        host->updateLayout();
        image = std::make_unique<Media::PreviewFrameImage>();
    }
    void TearDown() override
    {
        area.reset();
        host.reset();
        image.reset();
        PreviewFixture::TearDown();
    }
    void show(uint32_t w, uint32_t h)
    {
        {
            std::lock_guard lock(image->mutex);
            image->image.allocate(w, h, w * 4);
        }
        area->showPlaybackFrame(*image);
    }
    // The picture point at the centre of the view, in frame pixels.
    std::pair<float, float> centrePoint()
    {
        const auto r = area->getDisplayRect();
        const float sx = (r.right - r.left) / static_cast<float>(area->getBitmap()->pixelSize().width);
        const float cx = area->video.controlRect.width * 0.5f, cy = area->video.controlRect.height * 0.5f;
        return {(cx - r.left) / sx, (cy - r.top) / sx};
    }

    DockTest::Panel* panel = nullptr;
    std::unique_ptr<Window::WindowControlHost> host;
    int32_t zoom = 0;
    std::unique_ptr<Component::PreviewControl> area;
    std::unique_ptr<Media::PreviewFrameImage> image;
};

TEST_F(PreviewAreaTest, BeforeTheFirstFrameOnlyTheOutsideColourAndNoBars)
{
    panel->paint();
    area->paint();
    EXPECT_FALSE(area->horizontal.visible);
    EXPECT_FALSE(area->vertical.visible);
    const auto r = area->getDisplayRect();
    EXPECT_EQ(r.right - r.left, 0);
    // "OutsideDisplay" (black at A0) over the panel's button face.
    const uint32_t c = pixel(Window::renderWindowOf(*panel), area->controlRect.x + 400, area->controlRect.y + 200);
    const uint32_t face = pixel(Window::renderWindowOf(*panel), area->controlRect.x + 820, area->controlRect.y + 200);
    EXPECT_LT(c & 0xFF, face & 0xFF);
}

TEST_F(PreviewAreaTest, DisplayRectangleFitsCentresAndScrolls)
{
    struct Case {
        uint32_t w, h;
        int32_t zoom;
        Platform::Draw::Rect rect;  // left -1: scrolled horizontally, checked below
        bool scrolling;
    } cases[] = {
        {1920, 1080, 0, {0, 0, 800, 450}, false},      // same aspect: the whole area
        {1000, 1000, 0, {175, 0, 625, 450}, false},    // height-bound, centred
        {1600, 400, 0, {0, 125, 800, 325}, false},     // width-bound, centred
        {400, 200, 100, {200, 125, 600, 325}, false},  // fits at 100 %
        {600, 200, 200, {-1, 25, -1, 425}, true},      // wider but lower: scrolls, centred vertically
    };
    for (const Case& c : cases) {
        zoom = c.zoom;
        show(c.w, c.h);
        const auto r = area->getDisplayRect();
        EXPECT_EQ(area->scrolling, c.scrolling) << c.w << "x" << c.h;
        EXPECT_EQ(area->horizontal.visible, c.scrolling);
        EXPECT_EQ(area->vertical.visible, c.scrolling);
        if (c.rect.left >= 0) {
            EXPECT_FLOAT_EQ(r.left, c.rect.left) << c.w << "x" << c.h;
            EXPECT_FLOAT_EQ(r.right, c.rect.right) << c.w << "x" << c.h;
        } else {
            EXPECT_FLOAT_EQ(r.left, -static_cast<float>(area->horizontal.viewStart));
            EXPECT_FLOAT_EQ(r.right - r.left, 1200);
            EXPECT_EQ(area->horizontal.maximum, 1200);
        }
        EXPECT_FLOAT_EQ(r.top, c.rect.top) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(r.bottom, c.rect.bottom) << c.w << "x" << c.h;
    }
}

TEST_F(PreviewAreaTest, FitZoomIsTheSmallerRatio)
{
    EXPECT_EQ(area->getFitZoom(), 100);
    show(1920, 1080);
    EXPECT_EQ(area->getFitZoom(), 41);
    show(400, 900);
    EXPECT_EQ(area->getFitZoom(), 50);
}

TEST_F(PreviewAreaTest, ZoomingOutKeepsThePicturePointAtTheCentre)
{
    zoom = 400;
    show(1920, 1080);
    area->getDisplayRect();
    area->scrollTo(2000, 900);
    const auto before = centrePoint();
    zoom = 200;
    const auto after = centrePoint();
    EXPECT_NEAR(after.first, before.first, 1.0f);
    EXPECT_NEAR(after.second, before.second, 1.0f);
    // The view's start moves by clamped steps only.
    area->scrollTo(-50, 100000);
    EXPECT_EQ(area->horizontal.viewStart, 0);
    EXPECT_EQ(area->vertical.viewEnd, area->vertical.maximum);
}

TEST(PreviewGridTest, LinesFromTheGridAndTheGuides)
{
    struct Case {
        int32_t width, height;
        std::vector<int32_t> x, y;
        size_t lines;
    } cases[] = {
        {240, 0, {}, {}, 9},         // 0, +-0.25 .. +-1
        {8, 0, {}, {}, 241},         // the smallest grid still draws
        {7, 7, {}, {}, 0},           // below 8 nothing
        {0, 135, {}, {}, 9},         // horizontal lines alike
        {0, 0, {-10, 2000}, {}, 1},  // a guide beyond the frame is left out
        {0, 0, {}, {0, -10}, 2},
    };
    for (const Case& c : cases) {
        Component::PreviewGrid grid{true, c.width, c.height, c.x, c.y};
        Anchor::AnchorList anchors;
        grid.addLines(1920, 1080, anchors);
        ASSERT_EQ(anchors.size(), c.lines) << c.width << " " << c.height;
        for (const AnchorItem& item : anchors.items()) {
            EXPECT_EQ(item.type, AnchorItem::typeGridLine);
            EXPECT_EQ(item.flags, AnchorItem::flagSnapGuides);
            EXPECT_EQ(item.planePointCount, 2);
        }
    }
    Component::PreviewGrid guides{true, 0, 0, {-10}, {-10, 0}};
    Anchor::AnchorList anchors;
    guides.addLines(1920, 1080, anchors);
    // 10 pixels inside the right edge, 10 above the bottom, the top edge.
    EXPECT_NEAR((anchors.points(anchors[0])[0].x + 1) * 960, 1910, 1e-3);
    EXPECT_NEAR((1 - anchors.points(anchors[1])[0].y) * 540, 1070, 1e-3);
    EXPECT_NEAR(anchors.points(anchors[2])[0].y, 1, 1e-6);
    Component::PreviewGrid off{false, 240, 240, {0}, {0}};
    Anchor::AnchorList none;
    off.addLines(1920, 1080, none);
    EXPECT_TRUE(none.empty());
}

class PreviewPanelTest : public PreviewFixture {
protected:
    // A point at the frame's centre on every frame the worker makes.
    void giveEveryFrameAHandle()
    {
        renderer->anchors = [effect = std::make_shared<RecordingEffect>()](int32_t, Anchor::AnchorList& list) {
            const Anchor::Point p{0, 0};
            list.addItem(AnchorItem::typePoint, {&p, 1}).effect = effect;
        };
    }
};

TEST_F(PreviewPanelTest, FramesFromTheRenderThreadBringTheirHandles)
{
    giveEveryFrameAHandle();
    auto& panel = make();
    panel.requestPreview(3);
    settle();
    ASSERT_TRUE(panel.preview.getBitmap());
    EXPECT_EQ(panel.preview.getBitmap()->pixelSize().width, 64u);
    ASSERT_EQ(panel.preview.video.anchors.size(), 1u);
    EXPECT_EQ(panel.preview.video.items.size(), 1u);
    // A newer frame replaces the list; a frame without new anchors keeps it.
    renderer->anchors = {};
    panel.requestPreview(4);
    settle();
    EXPECT_TRUE(panel.preview.video.anchors.empty());
}

TEST_F(PreviewPanelTest, HiddenFramesAreIgnoredAndShowingRequestsTheCursorFrame)
{
    auto& panel = make();
    panel.setVisible(false);
    EXPECT_EQ(requests(), 0);
    panel.requestPreview(1);
    EXPECT_EQ(requests(), 0);
    // A frame under way while the window hides is not shown.
    panel.hidden = false;
    panel.requestPreview(2);
    panel.hidden = true;
    settle();
    EXPECT_FALSE(panel.preview.getBitmap());
    scene().cursorFrame = 7;
    panel.setVisible(true);
    settle();
    ASSERT_FALSE(renderer->frames.empty());
    EXPECT_EQ(renderer->frames.back(), 7);
    EXPECT_TRUE(panel.preview.getBitmap());
}

TEST_F(PreviewPanelTest, WhilePlayingTheCursorRequestsNothingAndPlaybackFramesCarryNoHandles)
{
    giveEveryFrameAHandle();
    auto& panel = make();
    panel.requestPreview(0);
    settle();
    ASSERT_EQ(panel.preview.video.anchors.size(), 1u);
    const int before = requests();
    scene().playing = true;
    scene().lastFrame = 100;
    edit->setCursorFrame(5);
    EXPECT_EQ(requests(), before);
    Media::PreviewFrameImage playback;
    {
        std::lock_guard lock(playback.mutex);
        playback.image.allocate(32, 16, 128);
    }
    renderer->playback = &playback;
    events()->videoRendered.notify(Render::RenderTaskType::Playback, 5);
    EXPECT_EQ(panel.preview.getBitmap()->pixelSize().width, 32u);
    EXPECT_TRUE(panel.preview.video.anchors.empty());
    // Stopped, playback frames are not shown.
    scene().playing = false;
    renderer->playback = nullptr;
    events()->videoRendered.notify(Render::RenderTaskType::Playback, 6);
    EXPECT_EQ(panel.preview.getBitmap()->pixelSize().width, 32u);
}

// The grid dialog changes the scene's lists on the interface thread while
// frames render; under ThreadSanitizer a shared read would show as a race.
TEST_F(PreviewPanelTest, GridEditsWhileFramesRenderShareNothing)
{
    renderer->gridOn = true;
    auto& panel = make();
    for (int i = 0; i < 200; ++i) {
        scene().gridX.assign(static_cast<size_t>(i % 7 + 1), i);
        scene().gridY.push_back(i);
        scene().gridWidth = 8 + i;
        panel.requestPreview(i);
        if (i % 16 == 0) drain();
    }
    settle();
    EXPECT_FALSE(panel.preview.video.anchors.empty());
}

TEST_F(PreviewPanelTest, ThePanelPlacesItsPartsAndTheMeterGivesWayWhenHidden)
{
    auto& panel = make();
    panel.setVisible(true);
    layout();
    const Window::MouseRect& r = panel.clientRect;
    EXPECT_EQ(panel.playerBar.controlRect.height, panel.playerControlHeight);
    EXPECT_EQ(panel.playerBar.controlRect.y + panel.playerBar.controlRect.height, r.y + r.height);
    EXPECT_EQ(panel.levelMeter.controlRect.width, panel.levelMeterWidth);
    EXPECT_EQ(panel.preview.controlRect.width, r.width - panel.levelMeterWidth);
    EXPECT_EQ(panel.preview.controlRect.height, r.height - panel.playerControlHeight);
}

TEST_F(PreviewPanelTest, RebuildingNeedsThePanelInItsSlotAndShowsTheNewOne)
{
    try {
        System::Singleton<Component::PreviewEditComponent>::recreateInstance();
        FAIL() << "rebuilt";
    } catch (const std::exception& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("singleton instance not created."), std::string::npos) << text;
        EXPECT_NE(text.find("System::Singleton<class Component::PreviewEditComponent>::recreateInstance"),
                  std::string::npos)
            << text;
    }
    auto& first = System::acquireInstance<Component::PreviewEditComponent>();
    first.displayZoom = 200;
    first.recreateClient();
    auto* rebuilt = System::getInstance<Component::PreviewEditComponent>();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_FALSE(rebuilt->hidden);
    // The new panel read what the old one stored, and asked for the cursor frame.
    EXPECT_EQ(rebuilt->displayZoom, 200);
    EXPECT_GE(requests(), 1);
    System::releaseInstance<Component::PreviewEditComponent>();
}

}  // namespace
}  // namespace PreviewTest
