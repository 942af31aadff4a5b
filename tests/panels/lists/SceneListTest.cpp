// The scene list docked alone in the headless main window and driven
// through the window's input.
#include "platform/ui/Menu.h"
#include "tests/panels/lists/SceneListFixture.h"
#include "tests/window/DockFixture.h"

namespace SceneListTest {
namespace {

class SceneListTest : public SceneListFixtureOn<DockTest::DockFixture> {
protected:
    void SetUp() override { openPanel(300, 400); }
};

TEST_F(SceneListTest, TheButtonsFollowTheDisplayOrderAndTheCurrentScene)
{
    edit->getProject().findScene(3)->displayOrder = 1;
    edit->getProject().findScene(1)->displayOrder = 3;
    panel();
    EXPECT_EQ(ids(), (std::vector<int>{0, 3, 2, 1}));
    // A new scene arrives with the switch to it.
    edit->dialogHooks.showSceneDialog = [](const std::wstring&, Edit::SceneDialogValues&) { return true; };
    ASSERT_TRUE(edit->createSceneLikeCurrent());
    EXPECT_EQ(ids().size(), 5u);
    EXPECT_EQ(button(4).scene, edit->getCurrentScene());
}

TEST_F(SceneListTest, EqualHeightsSwapOnceThePointerIsMoreThanFourPixelsInsideTheNeighbour)
{
    panel();
    const int h = button(1).controlRect.height;
    press(bx(1), by(1, 2));
    EXPECT_EQ(mouse->cursor.wanted, &Window::WindowMouseService::swapPanels);
    const int top = by(1);
    move(bx(1), top + 10);  // past the drag threshold, still on its own place
    move(bx(1), top + h + 4);
    EXPECT_EQ(ids(), (std::vector<int>{0, 1, 2, 3}));
    move(bx(1), top + h + 5);
    EXPECT_EQ(ids(), (std::vector<int>{0, 2, 1, 3}));
    // Measured from its new place: back up takes more than 4 pixels into scene 2.
    move(bx(1), top + h - 4);
    EXPECT_EQ(ids(), (std::vector<int>{0, 2, 1, 3}));
    move(bx(1), top + h - 5);
    EXPECT_EQ(ids(), (std::vector<int>{0, 1, 2, 3}));
    // Never above the root scene.
    move(bx(1), top - 3 * h);
    EXPECT_EQ(ids(), (std::vector<int>{0, 1, 2, 3}));
    release(bx(1), top - 3 * h);
    EXPECT_EQ(edit->getCurrentScene()->id, 0) << "a drag switches no scene";
}

TEST_F(SceneListTest, TheRootSceneShowsTheNoEntryCursorAndNeverMoves)
{
    panel();
    const int h = button(0).controlRect.height;
    press(bx(0), by(0, 2));
    EXPECT_EQ(mouse->cursor.wanted, &Window::WindowMouseService::no);
    for (int step = 1; step <= 4; ++step) move(bx(0), by(0, 2) + step * h);
    release(bx(0), by(0, 2) + 4 * h);
    EXPECT_EQ(ids(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(edit->getProject().findScene(0)->displayOrder, 0);
}

TEST_F(SceneListTest, AClickWithoutMovementSwitchesScenes)
{
    panel();
    press(bx(2), by(2, 5));
    release(bx(2), by(2, 5));
    EXPECT_EQ(edit->getCurrentScene()->id, 2);
    EXPECT_EQ(button(2).scene->id, 2) << "rebuilt on the switch";
}

TEST_F(SceneListTest, TheCurrentSceneStaysSelectedWhileHoveredOrPressed)
{
    edit->updateScene(1);
    panel();
    SceneButtonControl& current = button(1);
    const int x = bx(1), y = by(1, 4);
    const uint32_t select = colour("ButtonBodySelect");
    move(x, y);
    ASSERT_TRUE(current.hovered);
    current.paint();
    EXPECT_EQ(screen(x, y), select);
    current.pressed = true;
    current.paint();
    EXPECT_EQ(screen(x, y), select);
    current.pressed = false;
    // Another hovered button shows the hover colour.
    move(bx(2), by(2, 4));
    button(2).paint();
    EXPECT_EQ(screen(bx(2), by(2, 4)), colour("ButtonBodyHover"));
    // The strip under the body.
    EXPECT_EQ(screen(x, current.controlRect.y + current.controlRect.height - 1), colour("Grouping"));
}

TEST_F(SceneListTest, ALongNameEndsInTheEllipsisBeforeTheRightEdge)
{
    edit->getProject().findScene(1)->name = std::wstring(200, L'W');
    panel();
    SceneButtonControl& b = button(1);
    b.paint();
    const int l = b.controlRect.height - 2;
    const auto& layout = b.label.get(b.font.uiFormat(), b.scene->name);
    ASSERT_TRUE(layout);
    double left = 0, top = 0, right = 0, bottom = 0;
    layout->inkBox(left, top, right, bottom);
    EXPECT_LE(right, b.controlRect.width - l);
    // The sign is ink within the last character widths before the limit.
    EXPECT_GT(right, b.controlRect.width - l - 30);
    const uint32_t body = colour("ButtonBody");
    for (int x = b.controlRect.x + b.controlRect.width - 3; x < b.controlRect.x + b.controlRect.width; ++x)
        for (int y = b.controlRect.y; y < b.controlRect.y + l; ++y) EXPECT_EQ(screen(x, y), body) << x << "," << y;
}

TEST_F(SceneListTest, TheMenusCreateScenesAndCarryTheSceneCommandsWhileTheButtonShowsPressed)
{
    namespace Headless = Platform::Ui::Headless;
    panel();
    edit->dialogHooks.showSceneDialog = [](const std::wstring&, Edit::SceneDialogValues&) { return true; };
    auto choose = [](Platform::Ui::Hmenu m, const std::wstring& text) -> uint32_t {
        for (int i = 0; i < Platform::Ui::getMenuItemCount(m); ++i)
            if (Platform::Ui::getMenuString(m, i, Platform::Ui::MfByPosition) == text)
                return Platform::Ui::getMenuItemId(m, i);
        return 0;
    };
    Headless::setPopupMenuAnswer([&](Platform::Ui::Hmenu m) { return choose(m, L"シーンを新規作成"); });
    panel().contextMenu(10, 10);
    drain();
    EXPECT_EQ(ids().size(), 5u);
    EXPECT_EQ(edit->getCurrentScene()->id, 4);

    // Scene 2's own menu: its commands, then the window items; pressed while open.
    SceneButtonControl& b = button(2);
    int brushWhileOpen = -1;
    std::vector<std::wstring> texts;
    Headless::setPopupMenuAnswer([&](Platform::Ui::Hmenu m) {
        brushWhileOpen = b.bodyBrush();
        for (int i = 0; i < Platform::Ui::getMenuItemCount(m); ++i)
            texts.push_back(Platform::Ui::getMenuString(m, i, Platform::Ui::MfByPosition));
        return 0u;
    });
    b.contextMenu(5, 5);
    drain();
    Headless::setPopupMenuAnswer({});
    EXPECT_EQ(brushWhileOpen, Control::brushButtonBodyPress);
    EXPECT_FALSE(b.menuOpen);
    ASSERT_GE(texts.size(), 6u);
    EXPECT_EQ(texts[0], L"シーンを新規作成");
    EXPECT_EQ(texts[1], L"シーンを削除");
    EXPECT_EQ(texts[5], L"シーンの設定");
}

TEST_F(SceneListTest, DropsTakeTheFirstFileOnly)
{
    panel();
    struct Case {
        std::vector<std::wstring> files;
        bool accepted;
    } cases[] = {
        {{L"/tmp/notes.txt"}, false},
        {{L"/tmp/scene.kmo"}, true},
        {{L"/tmp/clip.MP4"}, true},
        {{L"/tmp/data.bin"}, false},
        {{L"/tmp/notes.txt", L"/tmp/clip.mp4"}, false},
        {{L"/tmp/clip.mp4", L"/tmp/notes.txt"}, true},
        {{}, false},  // remote URIs reach the window as no path at all
    };
    for (const Case& c : cases) {
        Window::ToolTips::dismiss();
        Window::DropData data;
        data.files = c.files;
        EXPECT_EQ(panel().dragOver(10, 10, data), c.accepted) << c.files.size();
        EXPECT_EQ(Window::ToolTips::shown(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(Window::ToolTips::text(), L"シーンを作成");
        }
        panel().dragLeave();
        EXPECT_FALSE(Window::ToolTips::shown());
    }
    Window::DropData none;
    EXPECT_FALSE(panel().drop(10, 10, none));

    // The movie becomes a scene of its format, the second file is ignored.
    edit->dialogHooks.showSceneDialog = [](const std::wstring&, Edit::SceneDialogValues&) { return true; };
    Window::DropData movie;
    movie.files = {L"/tmp/clip.mp4", L"/tmp/other.mp4"};
    ASSERT_TRUE(panel().drop(10, 10, movie));
    EXPECT_EQ(edit->getProject().scenes.size(), 5u);
    EXPECT_EQ(edit->getCurrentScene()->width, 320);
    EXPECT_EQ(ids().size(), 5u);
}

}  // namespace
}  // namespace SceneListTest
