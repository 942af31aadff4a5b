// The media explorer beside the timeline in the real main window on an X
// server: its folder view is a real child window at the control's place,
// and a file dragged out of it by XTest lands on the timeline as a drop of
// its path.
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "effect/EffectBase.h"
#include "effect/RegistryHooks.h"
#include "panels/explorer/ExplorerComponent.h"
#include "panels/timeline/EditComponent.h"
#include "platform/ui/WindowGtk.h"
#include "platform/ui/WindowInternal.h"
#include "tests/panels/timeline/TimelineFixture.h"
#include "tests/support/MovieProbes.h"
#include "tests/window/FakeInput.h"
#include "tests/window/X11DockFixture.h"
#include "window/ListBox.h"
#include "window/ToolTips.h"

namespace {

using Platform::Ui::ScreenPoint;

class ExplorerX11Test : public DockTest::X11DockFixture {
protected:
    void SetUp() override
    {
        X11DockFixture::SetUp();
        if (IsSkipped()) return;
        std::filesystem::create_directories(dir.file("media/素材"));
        std::ofstream(dir.file("media/夕焼け.png")) << "png";
        // No reader takes the movie: only the picture can become an object.
        std::ofstream(dir.file("media/海辺の散歩.mp4")) << std::string(5000, 'm');
        saved = Effect::RegistryHooks::inputProbes();
        Effect::RegistryHooks::setInputProbes(TestSupport::movieProbes({L"png"}, 640, 360, 1));
        open(1000, 420,
             "[Window.explorer:1]\nhide=0\nleft=0\ntop=0\nright=0.45\nbottom=1\narea=0\nFolderPath=" +
                 dir.file("media") + "\n[Window.edit]\nhide=0\nleft=0\ntop=0\nright=1\nbottom=1\narea=4\n");
        services = std::make_unique<TimelineTest::EditServices>();
        timeline = std::make_unique<Component::EditComponent>();
        explorer = std::make_unique<Component::ExplorerComponent>(0);
        layout();
        ASSERT_TRUE(pumpUntil([&] { return Platform::Ui::isWindowVisible(hwnd()); }));
        timeline->paint();
        explorer->paint();
        pump(200);
    }
    void beforeTearDown() override
    {
        explorer.reset();
        timeline.reset();
        services.reset();
        Effect::RegistryHooks::setInputProbes(saved);
    }
    void shot(const char* name)
    {
        const std::string path = std::string(g_get_tmp_dir()) + "/" + name;
        std::system(("import -window root " + path + " >/dev/null 2>&1").c_str());
    }
    ScreenPoint screen(int x, int y) { return Platform::Ui::clientToScreen(hwnd(), {x, y}); }
    size_t indexOf(const std::wstring& name)
    {
        const auto& items = explorer->browser.explorer->items();
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].name == name) return i;
        return items.size();
    }

    Effect::InputProbes saved;
    std::unique_ptr<TimelineTest::EditServices> services;
    std::unique_ptr<Component::EditComponent> timeline;
    std::unique_ptr<Component::ExplorerComponent> explorer;
};

TEST_F(ExplorerX11Test, AFileDraggedFromTheViewOntoTheTimelineBecomesAnObjectOfItsPath)
{
    ASSERT_TRUE(explorer->browser.initialized);
    Platform::Ui::FolderView& view = *explorer->browser.explorer;
    ASSERT_EQ(view.items().size(), 3u);
    EXPECT_EQ(view.items()[0].name, L"素材") << "folders first";
    const size_t picture = indexOf(L"夕焼け.png");
    Platform::Ui::WindowRect row;
    ASSERT_TRUE(pumpUntil([&] { return view.itemRect(picture, row); }));
    // The view lies inside the control's rectangle, under the tool bar.
    const Window::MouseRect& c = explorer->browser.controlRect;
    EXPECT_GE(row.y, c.y);
    EXPECT_LE(row.x + row.width, c.x + c.width);
    shot("explorer-details.png");

    // A click gives the view the keys: Down moves its selection to the next
    // file, and a press on the timeline takes them back.
    ASSERT_LT(picture + 1, view.items().size());
    const ScreenPoint clicked = screen(row.x + 30, row.y + row.height / 2);
    moveTo(clicked.x, clicked.y);
    FakeInput::button(1, true);
    FakeInput::button(1, false);
    pump(100);
    EXPECT_NE(gtk_window_get_focus(GTK_WINDOW(Platform::Ui::Gtk::toplevel(hwnd()))), Platform::Ui::gtkAreaOf(hwnd()));
    FakeInput::key(0xFF54, true);  // Down
    FakeInput::key(0xFF54, false);
    EXPECT_TRUE(pumpUntil([&] {
        const auto uris = view.selectedUris();
        return uris.size() == 1 && uris[0].ends_with(".mp4");
    }));
    const Window::MouseRect& area = timeline->objectArea.controlRect;
    const ScreenPoint ruler = screen(area.x + 300, timeline->ruler.controlRect.y + 5);
    moveTo(ruler.x, ruler.y);
    FakeInput::button(1, true);
    FakeInput::button(1, false);
    pump(100);
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(Platform::Ui::Gtk::toplevel(hwnd()))), Platform::Ui::gtkAreaOf(hwnd()));
    pump(500);  // the next press on the view is no double click

    const ScreenPoint from = screen(row.x + 30, row.y + row.height / 2);
    const ScreenPoint to = screen(area.x + 200, area.y + timeline->layerHeight / 2);
    moveTo(from.x, from.y);
    FakeInput::button(1, true);
    pump(50);
    for (int i = 1; i <= 16; ++i) moveTo(from.x + (to.x - from.x) * i / 16, from.y + (to.y - from.y) * i / 16);
    pump(200);
    EXPECT_TRUE(pumpUntil([] { return Window::ToolTips::text() == L"レイヤーに追加"; }));
    FakeInput::button(1, false);
    Edit::Scene& scene = *services->edit->getCurrentScene();
    ASSERT_TRUE(pumpUntil([&] { return !scene.getLayer(0).objects.empty(); }, 5000));
    const auto& o = scene.getLayer(0).objects.front();
    ASSERT_FALSE(o->effects.empty());
    const std::wstring path = System::String::utf8ToWide(dir.file("media/夕焼け.png"));
    EXPECT_EQ(std::wstring(o->effects[0]->name), Effect::EffectService::instance()->getInputEffectName(path));

    // The icon mode at the stored icon size.
    view.setViewModeAndIconSize(Platform::Ui::FolderModeIcon, 48);
    pump(200);
    ASSERT_TRUE(pumpUntil([&] { return view.itemRect(picture, row); }));
    EXPECT_GE(row.height, 48);
    shot("explorer-icons.png");
}

TEST_F(ExplorerX11Test, TheBookmarkButtonOpensTheSortedListUnderThePathBarAndALineBrowsesThere)
{
    Component::ExplorerComponent::bookmarkList = {{L"素材 10", dir.wfile(L"media")},
                                                  {L"素材 9", dir.wfile(L"media/素材")}};
    const Window::MouseRect& bar = explorer->pathBar.controlRect;
    const Window::MouseRect& button = explorer->bookmarkButton.controlRect;
    const ScreenPoint at = screen(button.x + button.width / 2, button.y + button.height / 2);
    moveTo(at.x, at.y);
    // The list opens on the press and takes the pointer; the release comes later, as a hand's does.
    FakeInput::button(1, true);
    ASSERT_TRUE(pumpUntil([] { return Window::ListBox::isOpen(); }));
    FakeInput::button(1, false);
    pump(100);
    shot("explorer-bookmarks.png");
    const Platform::Ui::WindowRect list = Window::ListBox::placement();
    const ScreenPoint barOnScreen = screen(bar.x, bar.y + bar.height);
    EXPECT_EQ(list.x, barOnScreen.x);
    EXPECT_GE(list.y, barOnScreen.y - 1);
    EXPECT_EQ(Component::ExplorerComponent::bookmarkList[0].name, L"素材 9");
    EXPECT_EQ(Window::ListBox::selected(), 1) << "the folder shown";
    // The first line: "素材 9", the sub-folder.
    const ScreenPoint line = {list.x + 20, list.y + Window::ListBox::itemHeight() / 2 + 2};
    moveTo(line.x, line.y);
    FakeInput::button(1, true);
    pump(50);
    FakeInput::button(1, false);
    ASSERT_TRUE(pumpUntil([&] { return explorer->browser.folderPath == dir.wfile(L"media/素材"); }));
    EXPECT_EQ(explorer->pathBox.text, L"素材 9");
    Component::ExplorerComponent::bookmarkList.clear();
}

}  // namespace
