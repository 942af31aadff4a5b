// The player bar in the headless window: its placement, the enabled steps,
// the range buttons and the bar's menu, the zoom and volume drags and menus,
// and what playback shows.
#include <gtest/gtest.h>

#include "edit/Object.h"
#include "tests/panels/preview/PlayerFixture.h"
#include "window/ToolTips.h"

namespace PreviewTest {
namespace {

using Component::ZoomButtonControl;

class PlayerBarTest : public PlayerFixture {
protected:
    void SetUp() override
    {
        PlayerFixture::SetUp();
        scene().createObject(0, 0, 99);
        scene().updateLayers();
        scene().lastFrame = 99;
        make().setVisible(true);
        layout();
        settle();
        Window::WindowControl::toolTipHandler() = [this](Platform::Ui::ScreenPoint, const std::wstring& t) {
            tips.push_back(t);
        };
    }
    void TearDown() override
    {
        Window::WindowControl::toolTipHandler() = nullptr;
        PlayerFixture::TearDown();
    }
    Component::PlayerNavigateControl& bar() { return preview->playerBar; }
    void cursorAt(int32_t frame)
    {
        edit->setCursorFrame(frame);
        drain();
    }
    std::pair<int32_t, int32_t> range() const
    {
        return {edit->getCurrentScene()->frameRangeStart, edit->getCurrentScene()->frameRangeEnd};
    }
    std::vector<std::wstring> tips;
};

TEST_F(PlayerBarTest, PlacementFollowsTheBarHeight)
{
    ASSERT_EQ(bar().barHeight, 30);
    const auto& r = bar().controlRect;
    EXPECT_EQ(bar().buttonRow.controlRect.width, 186);
    EXPECT_EQ(bar().buttonRow.controlRect.x + bar().buttonRow.controlRect.width, r.x + r.width - 6 - 32);
    EXPECT_EQ(bar().seekBar.controlRect.x + bar().seekBar.controlRect.width, bar().buttonRow.controlRect.x - 6);
    EXPECT_EQ(bar().seekBar.controlRect.x, r.x + 6 + Component::TimeCounterControl::counterWidth() + 8);
    for (const auto* b : {&bar().playButton, &bar().rangeEndButton}) {
        EXPECT_EQ(b->controlRect.width, 18);
        EXPECT_EQ(b->controlRect.height, 18);
    }
    EXPECT_EQ(bar().rangeEndButton.controlRect.x - bar().playButton.controlRect.x, 7 * 24);
    EXPECT_EQ(bar().volume.controlRect.width, 10);
    EXPECT_EQ(bar().zoom.controlRect.x - bar().volume.controlRect.x, 16);
    EXPECT_EQ(bar().zoom.controlRect.x + 10, r.x + r.width - 6);
    EXPECT_EQ(bar().volume.controlRect.y, r.y + 10);
}

TEST_F(PlayerBarTest, FrameAndSectionStepsAreEnabledByTheCursorAndTheFocusObject)
{
    struct Case {
        int32_t cursor;
        bool focus;
        bool previousFrame, nextFrame, previousSection, nextSection;
    } cases[] = {
        {0, false, false, true, false, false}, {99, false, true, false, false, false},
        {50, false, true, true, false, false}, {50, true, true, true, true, true},
        {20, true, true, true, false, true},   {80, true, true, true, true, false},
    };
    const auto& focus = scene().getLayer(0).objects[0];
    focus->start = 20;
    focus->end = 80;
    for (const Case& c : cases) {
        edit->setFocusObject(c.focus ? focus : nullptr);
        cursorAt(c.cursor);
        EXPECT_EQ(bar().previousFrameButton.enabled, c.previousFrame) << c.cursor << c.focus;
        EXPECT_EQ(bar().nextFrameButton.enabled, c.nextFrame) << c.cursor << c.focus;
        EXPECT_EQ(bar().previousSectionButton.enabled, c.previousSection) << c.cursor << c.focus;
        EXPECT_EQ(bar().nextSectionButton.enabled, c.nextSection) << c.cursor << c.focus;
    }
    // A click steps the cursor; the seek bar follows.
    cursorAt(50);
    click(bar().nextFrameButton, 1);
    EXPECT_EQ(scene().cursorFrame, 51);
    EXPECT_EQ(bar().seekBar.position, 51);
    EXPECT_EQ(bar().seekBar.maximum, 99);
}

TEST_F(PlayerBarTest, RangeButtonsKeepTheOtherEndWhenItStillFitsAndTheMenuClearsIt)
{
    int rulerPaints = 0;
    Component::PlayerNavigateControl::repaintTimeRuler() = [&] { ++rulerPaints; };
    std::vector<std::pair<int32_t, int32_t>> fired;
    events()->selectedRangeChanged.add(this, [&](int32_t s, int32_t e) { fired.push_back({s, e}); });

    EXPECT_FALSE(find(rightClick(bar().seekBar), L"フレーム範囲選択を解除").enabled) << "no range";
    cursorAt(50);
    click(bar().rangeEndButton, 1);
    EXPECT_EQ(range(), std::make_pair(0, 50));
    cursorAt(80);
    click(bar().rangeStartButton, 1);
    EXPECT_EQ(range(), std::make_pair(80, 99)) << "the old end lies before 80";
    scene().frameRangeStart = 10;
    scene().frameRangeEnd = 60;
    cursorAt(20);
    click(bar().rangeStartButton, 1);
    EXPECT_EQ(range(), std::make_pair(20, 60));
    click(bar().rangeStartButton, 1);
    EXPECT_EQ(fired.size(), 3u) << "an unchanged range fires nothing";
    EXPECT_EQ(bar().seekBar.selectStart, 20);
    EXPECT_EQ(bar().seekBar.selectEnd, 60);

    const auto items = rightClick(bar().seekBar, L"フレーム範囲選択を解除");
    EXPECT_TRUE(find(items, L"フレーム範囲選択を解除").enabled);
    EXPECT_EQ(range(), std::make_pair(-1, -1));
    EXPECT_EQ(fired.back(), std::make_pair(-1, -1));
    EXPECT_EQ(rulerPaints, 4);
    // Stopped: play and its buffered form only.
    EXPECT_TRUE(find(items, L"再生").enabled);
    EXPECT_FALSE(find(items, L"一時停止").enabled);
    EXPECT_FALSE(find(items, L"停止").enabled);
    EXPECT_TRUE(find(items, L"再生バッファの最大まで取得して再生").enabled);
    EXPECT_TRUE(find(items, L"指定時間に移動").enabled);
    events()->removeEventInstance(this);
    Component::PlayerNavigateControl::repaintTimeRuler() = nullptr;
}

TEST_F(PlayerBarTest, TheZoomDragStepsAtLeastOnePercentAndStaysWithinItsLimits)
{
    struct Case {
        int32_t z0, dy, zoom;
    } cases[] = {
        {37, -2, 38},    {37, 2, 36},      {37, -1, 37}, {37, -10000, 4000}, {37, 10000, 10},
        {100, -20, 110}, {4000, -2, 4000}, {10, 2, 10},  {1000, -2, 1010},
    };
    for (const Case& c : cases) EXPECT_EQ(ZoomButtonControl::draggedZoom(c.z0, c.dy), c.zoom) << c.z0 << " " << c.dy;
    EXPECT_EQ(ZoomButtonControl::zoomText(0), L"WindowSize");
    EXPECT_EQ(ZoomButtonControl::zoomText(150), L"150%");

    // A drag through the window from fit: the fit zoom is where it starts.
    {
        std::lock_guard lock(renderer->mutex);
        renderer->width = 1920;
        renderer->height = 1080;
    }
    cursorAt(3);
    settle();
    const int32_t fit = preview->getFitZoom();
    ASSERT_EQ(preview->displayZoom, 0);
    const auto& z = bar().zoom;
    const int x = z.controlRect.x + 5, y = z.controlRect.y + 5;
    using namespace Platform::Ui;
    Headless::pointerMove(hwnd(), x, y);
    Headless::button(hwnd(), 1, true, x, y);
    for (int dy = 1; dy <= 12; ++dy) Headless::pointerMove(hwnd(), x, y - dy);
    drain();
    EXPECT_EQ(preview->displayZoom, ZoomButtonControl::draggedZoom(fit, -12));
    EXPECT_NE(preview->displayZoom, fit);
    ASSERT_FALSE(tips.empty());
    EXPECT_EQ(tips.front(), L"WindowSize") << "the zoom at the press";
    EXPECT_EQ(tips.back(), ZoomButtonControl::zoomText(preview->displayZoom));
    Headless::button(hwnd(), 1, false, x, y - 12);
    drain();
    EXPECT_EQ(z.mode, ZoomButtonControl::modeNone);

    // The right button scrolls the enlarged picture with the drag.
    preview->displayZoom = 400;
    preview->preview.paint();
    ASSERT_TRUE(preview->preview.scrolling);
    preview->preview.scrollTo(1000, 500);
    const int32_t sx = preview->preview.horizontal.viewStart, sy = preview->preview.vertical.viewStart;
    Headless::pointerMove(hwnd(), x, y);
    Headless::button(hwnd(), 3, true, x, y);
    for (int d = 1; d <= 20; ++d) Headless::pointerMove(hwnd(), x - d, y - d / 2);
    drain();
    EXPECT_EQ(z.mode, ZoomButtonControl::modeScroll);
    EXPECT_EQ(preview->preview.horizontal.viewStart, sx + 20);
    EXPECT_EQ(preview->preview.vertical.viewStart, sy + 10);
    Headless::button(hwnd(), 3, false, x - 20, y - 10);
    drain();
    EXPECT_EQ(preview->displayZoom, 400) << "scrolling keeps the zoom";
}

TEST_F(PlayerBarTest, TheVolumeStaysWithinItsRangeAndItsMenuChecksTheCurrentStep)
{
    auto& v = bar().volume;
    v.setValue(90, 30);
    EXPECT_EQ(player().volume, 100);
    v.setValue(10, -30);
    EXPECT_EQ(player().volume, 0);
    player().setVolume(40);
    const auto items = rightClick(v, L"70%");
    ASSERT_EQ(items.size(), 11u);
    for (int i = 0; i <= 10; ++i) {
        EXPECT_EQ(items[i].first, std::to_wstring(i * 10) + L"%");
        EXPECT_EQ(items[i].second.checked, i == 4) << i;
    }
    EXPECT_EQ(player().volume, 70);
    EXPECT_EQ(v.getText(), L"70%");
}

TEST_F(PlayerBarTest, DuringPlaybackTheSeekBarAndCounterFollowThePlaybackFrame)
{
    scene().displayFrame = 10;
    scene().displayFrameCount = 40;
    cursorAt(5);
    EXPECT_EQ(bar().seekBar.trackStart, 10);
    EXPECT_EQ(bar().seekBar.trackEnd, 50);
    EXPECT_STREQ(bar().counter.text(), "00:00:00.16");
    scene().playing = true;
    scene().playStartFrame = 42;
    events()->playingChanged.notify(true);
    EXPECT_EQ(bar().playButton.toolTip, L"プレビュー一時停止");
    EXPECT_NE(bar().playButton.icon.lines, nullptr);
    EXPECT_EQ(bar().playButton.icon.triangle, nullptr) << "the pause icon has no triangle";
    events()->videoRendered.notify(Render::RenderTaskType::Playback, 42);
    EXPECT_EQ(bar().seekBar.trackStart, 0);
    EXPECT_EQ(bar().seekBar.trackEnd, 0);
    EXPECT_EQ(bar().seekBar.position, 42);
    EXPECT_STREQ(bar().counter.text(), "00:00:01.40");
    scene().playing = false;
    events()->playingChanged.notify(false);
    EXPECT_EQ(bar().playButton.toolTip, L"プレビュー再生");
    EXPECT_NE(bar().playButton.icon.triangle, nullptr);
}

}  // namespace
}  // namespace PreviewTest
