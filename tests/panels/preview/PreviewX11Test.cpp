// The preview panel as a real window under an X server: the fitted frame
// and a handle on the screen, and a drag on the handle through XTest that
// changes the effect's value in one undo step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "tests/panels/preview/PreviewFixture.h"
#include "tests/window/FakeInput.h"

namespace PreviewTest {
namespace {

using Anchor::AnchorItem;

class PreviewX11Test : public PreviewFixtureOn<DockTest::X11DockFixture> {
protected:
    void SetUp() override
    {
        dockWidth = 640;
        dockHeight = 420;
        PreviewFixtureOn::SetUp();
    }
    void shot(const char* name)
    {
        const std::string path = std::string(g_get_tmp_dir()) + "/" + name;
        std::system(("import -window root " + path + " >/dev/null 2>&1").c_str());
    }
};

TEST_F(PreviewX11Test, TheFittedFrameShowsItsHandleAndADragMovesItInOneUndoStep)
{
    auto effect = std::make_shared<RecordingEffect>(Effect::EffectBase::kindOutput);
    auto& owner = scene().createObject(0, 0, 100);
    owner->effects.push_back(effect);
    scene().updateLayers();
    // A large point a quarter of the way right of the centre.
    renderer->width = 320;
    renderer->height = 180;
    renderer->anchors = [effect, owner](int32_t, Anchor::AnchorList& list) {
        const Anchor::Point p{0.5f, 0};
        auto& item = list.addItem(AnchorItem::typeLargePoint, {&p, 1});
        item.effect = effect;
        item.effectKey = effect.get();
        item.object = owner;
        item.index = AnchorItem::indexWholeObject;
    };
    auto& panel = make();
    panel.setVisible(true);
    layout();
    ASSERT_TRUE(pumpUntil([&] { return Platform::Ui::isWindowVisible(hwnd()); }));
    settle();
    panel.paint();
    pump(200);
    const auto& video = panel.preview.video;
    const Anchor::VideoRect r = video.videoRect;
    ASSERT_GT(r.right - r.left, 0);
    const Platform::Ui::ScreenPoint origin = Platform::Ui::clientToScreen(hwnd(), {0, 0});
    const int hx = origin.x + video.controlRect.x + static_cast<int>(std::lround(r.left + (r.right - r.left) * 0.75f));
    const int hy = origin.y + video.controlRect.y + static_cast<int>(std::lround((r.top + r.bottom) * 0.5f));
    shot("preview-x11.png");
    // The frame's colour between handle and centre, the handle's ring 36 pixels out.
    const uint32_t frameColour = screenPixel(hx - 18, hy);
    EXPECT_EQ(frameColour >> 16, 200u);
    bool ring = false;
    for (int d = 33; d <= 39 && !ring; ++d) ring = screenPixel(hx + d, hy) != frameColour;
    EXPECT_TRUE(ring);

    const size_t steps = scene().undoHistory.steps.size();
    moveTo(hx, hy);
    ASSERT_TRUE(pumpUntil([&] { return video.hover != nullptr; }));
    FakeInput::button(1, true);
    pump(30);
    for (int i = 1; i <= 6; ++i) moveTo(hx + i * 5, hy);
    FakeInput::button(1, false);
    ASSERT_TRUE(pumpUntil([&] { return video.dragState == 0; }));
    EXPECT_EQ(effect->x.valueAt(0), 30);
    EXPECT_EQ(scene().undoHistory.steps.size(), steps + 1);
}

}  // namespace
}  // namespace PreviewTest
