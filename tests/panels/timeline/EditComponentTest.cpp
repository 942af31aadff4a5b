// The timeline panel: its mapping, scroll ranges, zoom, the repaint of each
// model event in one drawing section, the range selection and the strip's
// placement.
#include <gtest/gtest.h>

#include "core/Singleton.h"
#include "panels/timeline/TimelineMapping.h"
#include "render/RenderTaskType.h"
#include "tests/panels/timeline/TimelineFixture.h"

namespace TimelineTest {

using Render::RenderTaskType;

TEST(TimelineMappingTest, ProductsAreWideAndQuotientsTruncateTowardZero)
{
    EXPECT_EQ(Component::frameToPixel(3, 0, 15000), 5);
    EXPECT_EQ(Component::pixelToFrame(7, 0, 15000), 4);
    EXPECT_EQ(Component::pixelToFrame(-7, 10, 15000), 6);  // -4.67 frames truncate to -4
    EXPECT_EQ(Component::frameToPixel(5, 10, 10000), -4);  // (-50000 + 5000) / 10000
    EXPECT_EQ(Component::frameToPixel(300000, 0, 100000), 3000000);
}

TEST_F(TimelineFixture, APanelShorterThanRulerAndBarShowsNoLayerAndScrollsToTheLastUsedLayer)
{
    make(5, 0, 10);
    timeline->clientRect.height = 0;
    timeline->resize();
    EXPECT_EQ(timeline->visibleLayers, 0);
    EXPECT_EQ(timeline->layerRange, 5);
    timeline->setLayerScroll(9, false);
    EXPECT_EQ(scene().displayLayer, 5);
}

TEST_F(TimelineFixture, RangesGrowWhileScrollingAndFallBackAtTheNextContentChange)
{
    make(0, 0, 99);
    changed();
    const int32_t visible = timeline->visibleFrames;
    ASSERT_GT(visible, 100);
    EXPECT_EQ(timeline->frameRange, std::max(visible, 99 + visible / 2));

    const auto far = make(1, 5000, 5100);
    timeline->setView(0, 4800, 0);
    const int32_t grown = 5100 + visible / 2;
    EXPECT_EQ(timeline->frameRange, grown);
    EXPECT_EQ(scene().displayFrame, std::min(4800, grown - visible));

    scene().detachObject(*far);
    scene().updateLayers();
    timeline->setView(0, 0, 0);
    EXPECT_EQ(timeline->frameRange, grown);  // scrolling never shrinks it
    changed();
    EXPECT_EQ(timeline->frameRange, std::max(visible, 99 + visible / 2));
}

TEST_F(TimelineFixture, EachCursorEventPaintsInOneDrawingSectionOrNotAtAll)
{
    make(0, 0, 20000);
    changed();
    const int32_t visible = timeline->visibleFrames;

    int64_t frames = service->framesEnded();
    events().cursorFrameChanged.notify(scene().cursorFrame);
    EXPECT_EQ(service->framesEnded(), frames) << "the frame already drawn";

    scene().cursorFrame = 30;
    events().cursorFrameChanged.notify(30);
    EXPECT_EQ(service->framesEnded(), frames + 1);
    EXPECT_EQ(scene().displayFrame, 0);

    scene().cursorFrame = 9000;
    events().cursorFrameChanged.notify(9000);
    EXPECT_EQ(service->framesEnded(), frames + 2);
    EXPECT_EQ(scene().displayFrame, 9000 - visible / 2) << "outside the view: centred";
}

TEST_F(TimelineFixture, PlaybackPagesOutsideTheViewAndMovesOnlyThePlayMarkInsideIt)
{
    make(0, 0, 20000);
    changed();
    const Component::EditLayerObjectControl& area = timeline->objectArea;
    const int32_t y = timeline->layerHeight + timeline->layerHeight / 2;  // the empty second row

    events().videoRendered.notify(RenderTaskType::Preview, 5000);
    EXPECT_EQ(scene().displayFrame, 0) << "only playback frames count";
    events().videoRendered.notify(RenderTaskType::Playback, 5000);
    EXPECT_EQ(scene().displayFrame, 5000) << "the played frame becomes the left frame";

    const uint32_t background = in(area, area.xOf(5010), y);
    events().videoRendered.notify(RenderTaskType::Playback, 5010);
    EXPECT_EQ(in(area, area.xOf(5010), y), colour("PlayerCursor"));
    const int64_t frames = service->framesEnded();
    events().videoRendered.notify(RenderTaskType::Playback, 5020);
    EXPECT_EQ(service->framesEnded(), frames + 1);
    EXPECT_EQ(in(area, area.xOf(5010), y), background) << "the saved pixels came back";
    EXPECT_EQ(in(area, area.xOf(5020), y), colour("PlayerCursor"));

    events().playingChanged.notify(false);
    EXPECT_EQ(in(area, area.xOf(5020), y), background) << "the stop takes the mark away";
}

TEST_F(TimelineFixture, ShiftWithTheRangeModeSelectsFromTheAnchorAndFiresOnce)
{
    make(0, 0, 300);
    changed();
    std::vector<std::pair<int32_t, int32_t>> fired;
    int owner = 0;
    events().selectedRangeChanged.add(&owner, [&](int32_t& a, int32_t& b) { fired.emplace_back(a, b); });

    edit->setCursorFrame(100);
    EXPECT_TRUE(fired.empty());
    Platform::Ui::setHeadlessKeyState(Platform::Ui::KeyShift);
    edit->setCursorFrame(40);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0], std::make_pair(40, 100));
    EXPECT_EQ(scene().frameRangeStart, 40);
    EXPECT_EQ(scene().frameRangeEnd, 100);

    Platform::Ui::setHeadlessKeyState(0);
    edit->setCursorFrame(60);
    EXPECT_EQ(fired.size(), 1u);
    EXPECT_EQ(scene().frameRangeAnchor, 60) << "without Shift only the anchor moves";
    events().selectedRangeChanged.removeOwner(&owner);
}

TEST_F(TimelineFixture, TheZoomGaugeKeepsTheCursorAtItsXUnlessTheLeftFrameIsClamped)
{
    make(0, 0, 50000);
    changed();
    timeline->setView(0, 1000, 1300);
    ASSERT_EQ(timeline->xOf(1300), 300);
    timeline->zoomGauge.wheel(0, 0, 120);
    EXPECT_EQ(scene().zoom.get(), 15000);
    EXPECT_LE(std::abs(timeline->xOf(1300) - 300), 1);
    EXPECT_EQ(timeline->zoomGauge.litBars, Edit::FrameZoom::indexOf(15000));

    timeline->setView(0, 0, 100);
    const int32_t before = timeline->xOf(100);
    timeline->zoomGauge.wheel(0, 0, -120);
    timeline->zoomGauge.wheel(0, 0, -120);
    EXPECT_EQ(scene().zoom.get(), 7500);
    EXPECT_EQ(scene().displayFrame, 0) << "clamped at the first frame";
    EXPECT_LT(timeline->xOf(100), before);
}

TEST_F(TimelineFixture, TheScrollStripMovesAboveTheRulerAndBack)
{
    const Window::MouseRect panel = timeline->clientRect;
    const int32_t sb = timeline->scrollBarSize;
    EXPECT_EQ(timeline->horizontalBar.controlRect.y, panel.y + panel.height - sb);
    EXPECT_EQ(timeline->ruler.controlRect.y, panel.y);

    timeline->toggleScrollBarUp();
    EXPECT_EQ(timeline->horizontalBar.controlRect.y, panel.y);
    EXPECT_EQ(timeline->zoomGauge.controlRect.y, panel.y);
    EXPECT_EQ(timeline->ruler.controlRect.y, panel.y + sb);
    EXPECT_EQ(timeline->objectArea.controlRect.y + timeline->objectArea.controlRect.height, panel.y + panel.height);

    timeline->toggleScrollBarUp();
    EXPECT_EQ(timeline->horizontalBar.controlRect.y, panel.y + panel.height - sb);
    EXPECT_EQ(timeline->ruler.controlRect.y, panel.y);
}

TEST_F(TimelineFixture, RecreatingRebuildsThePanelInItsSlotAndNeedsOne)
{
    try {
        timeline->recreateClient();
        FAIL() << "no instance in the slot";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("singleton instance not created."), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("System::Singleton<class Component::EditComponent>::recreateInstance"),
                  std::string::npos);
    }
    timeline.reset();
    System::acquireInstance<Component::EditComponent>();
    scene().displayFrame = 0;
    System::getInstance<Component::EditComponent>()->recreateClient();
    Component::EditComponent* rebuilt = System::getInstance<Component::EditComponent>();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_FALSE(rebuilt->isHidden());
    System::releaseInstance<Component::EditComponent>();
}

TEST_F(TimelineFixture, AMissingLayoutMetricFailsTheConstruction)
{
    timeline.reset();
    System::getInstance<Setting::SettingService>()->layout.getValue("LayerHeight").text = "";
    EXPECT_THROW(Component::EditComponent(), std::exception);
}

}  // namespace TimelineTest
