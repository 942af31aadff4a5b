// The scene list in the real main window under an X server, driven by
// XTest and looked at on the screen: a click switches the scene, a drag
// reorders and switches nothing.
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

#include "tests/panels/lists/SceneListFixture.h"
#include "tests/window/FakeInput.h"
#include "tests/window/X11DockFixture.h"

namespace SceneListTest {
namespace {

using Platform::Ui::ScreenPoint;

class SceneListX11Test : public SceneListFixtureOn<DockTest::X11DockFixture> {
protected:
    void SetUp() override
    {
        X11DockFixture::SetUp();
        if (IsSkipped()) return;
        openPanel(260, 300);
        const wchar_t* names[] = {L"オープニング", L"本編", L"エンディング・クレジットと次回予告のお知らせ"};
        for (int id = 1; id <= 3; ++id) edit->getProject().findScene(id)->name = names[id - 1];
        panel().setVisible(true);
        layout();
        ASSERT_TRUE(pumpUntil([&] { return Platform::Ui::isWindowVisible(hwnd()); }));
        pump(150);
    }
    void shot(const char* name)
    {
        const std::string path = std::string(g_get_tmp_dir()) + "/" + name;
        std::system(("import -window root " + path + " >/dev/null 2>&1").c_str());
    }
    void moveToClient(int x, int y)
    {
        const ScreenPoint p = Platform::Ui::clientToScreen(hwnd(), {x, y});
        moveTo(p.x, p.y);
    }
    uint32_t screenAt(int x, int y)
    {
        const ScreenPoint p = Platform::Ui::clientToScreen(hwnd(), {x, y});
        return screenPixel(p.x, p.y);
    }
};

TEST_F(SceneListX11Test, AClickSwitchesTheSceneAndADragReordersWithoutSwitching)
{
    panel().paint();
    pump(100);
    moveToClient(bx(2), by(2, 6));
    FakeInput::button(1, true);
    pump(30);
    FakeInput::button(1, false);
    ASSERT_TRUE(pumpUntil([&] { return edit->getCurrentScene()->id == 2; }));
    const uint32_t select = colour("ButtonBodySelect");
    EXPECT_TRUE(pumpUntil([&] { return screenAt(bx(2), by(2, 3)) == select; }));
    EXPECT_NE(screenAt(bx(1), by(1, 3)), select);

    // Scene 3 dragged up over scene 2 in small steps.
    const int h = button(3).controlRect.height;
    const int x = bx(3), y = by(3, 6);
    moveToClient(x, y);
    FakeInput::button(1, true);
    pump(30);
    for (int i = 1; i <= 6; ++i) moveToClient(x, y - i * (h + 2) / 6 - 2);
    ASSERT_TRUE(pumpUntil([&] { return ids() == std::vector<int>{0, 1, 3, 2}; }));
    shot("scene-list-drag.png");
    FakeInput::button(1, false);
    pump(100);
    EXPECT_EQ(edit->getCurrentScene()->id, 2) << "the drag switched the scene";
    EXPECT_EQ(ids(), (std::vector<int>{0, 1, 3, 2}));
    EXPECT_TRUE(pumpUntil([&] { return screenAt(bx(3), by(3, 3)) == select; }));
    shot("scene-list.png");
}

}  // namespace
}  // namespace SceneListTest
