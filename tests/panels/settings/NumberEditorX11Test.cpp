// The number editor's slider dragged through the real window with XTest:
// Shift gives fine steps, and a hidden pointer stays where it was pressed.
#include <X11/keysym.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

#include "effect/EffectItemNumber.h"
#include "effect/EffectService.h"
#include "panels/settings/EffectItemNumberControl.h"
#include "tests/panels/settings/PanelFixture.h"

using namespace PanelTest;
using Platform::Ui::ScreenPoint;

namespace {

class PositionFilter : public TestEffect {
public:
    PositionFilter() : TestEffect(L"位置", kindFilter), x(*this, L"X", 0, -1000, 1000, 0.01) {}
    Effect::EffectItemNumber x;
};

class NumberX11 : public PanelFixtureOf<DockTest::X11DockFixture> {
protected:
    void SetUp() override
    {
        X11DockFixture::SetUp();
        if (IsSkipped()) return;
        openPanel(420, 262);
        registry = &System::acquireInstance<Effect::EffectService>();
        ASSERT_TRUE(pumpUntil([&] { return Platform::Ui::isWindowVisible(hwnd()); }));
        pump(150);
    }
    void TearDown() override
    {
        FakeInput::key(XK_Shift_L, false);
        FakeInput::button(1, false);
        if (registry) {
            focus(nullptr);
            for (auto& o : objects) o->effects.clear();
            objects.clear();
            // Its definitions save into the settings file, which goes with the dock.
            System::releaseInstance<Effect::EffectService>();
            registry = nullptr;
        }
        PanelFixtureOf::TearDown();
    }
    Component::EffectItemNumberControl& editor()
    {
        return dynamic_cast<Component::EffectItemNumberControl&>(*panel->blocks.at(1)->editors.at(0));
    }
    ScreenPoint screen(int x, int y) { return Platform::Ui::clientToScreen(hwnd(), {x, y}); }
    // Presses the slider's middle, moves right by dx in steps, releases;
    // the pointer's place on the screen just before the release.
    ScreenPoint drag(int dx)
    {
        const Window::MouseRect r = editor().startSlider.sliderButton.controlRect;
        const ScreenPoint p = screen(r.x + r.width / 2, r.y + r.height / 2);
        moveTo(p.x, p.y);
        FakeInput::button(1, true);
        pump(50);
        for (int i = 1; i <= 10; ++i) moveTo(p.x + dx * i / 10, p.y);
        pump(50);
        const ScreenPoint at = Platform::Ui::getCursorPos();
        FakeInput::button(1, false);
        pump(50);
        return at;
    }

    Effect::EffectService* registry = nullptr;
    std::vector<std::shared_ptr<Edit::Object>> objects;
};

TEST_F(NumberX11, ShiftDragsTenTimesFinerAndAHiddenPointerStaysAtThePress)
{
    auto f = std::make_shared<PositionFilter>();
    objects.push_back(mediaObject(0, f));
    focus(objects[0]);
    panel->paint();
    pump(100);
    const size_t before = scene().undoHistory.steps.size();
    drag(100);
    const int32_t coarse = f->x.values[0];
    EXPECT_GT(coarse, 0);
    EXPECT_EQ(scene().undoHistory.steps.size(), before + 1);
    std::system(
        (std::string("import -window root ") + g_get_tmp_dir() + "/number-editor-drag.png >/dev/null 2>&1").c_str());

    FakeInput::key(XK_Shift_L, true);
    pump(30);
    drag(100);
    FakeInput::key(XK_Shift_L, false);
    pump(30);
    const int32_t fine = f->x.values[0] - coarse;
    EXPECT_GT(fine, 0);
    EXPECT_LE(fine * 10, coarse) << coarse << " " << fine;
    EXPECT_EQ(scene().undoHistory.steps.size(), before + 2);

    // The pointer hidden while dragging is kept at the press point.
    panel->slideMouseHidden = 1;
    panel->rebuildBlocks();
    pump(100);
    const Window::MouseRect r = editor().startSlider.sliderButton.controlRect;
    const ScreenPoint press = screen(r.x + r.width / 2, r.y + r.height / 2);
    const int32_t start = f->x.values[0];
    const ScreenPoint end = drag(100);
    EXPECT_GT(f->x.values[0], start);
    EXPECT_LE(std::abs(end.x - press.x), 2);
    EXPECT_EQ(end.y, press.y);
}

}  // namespace
