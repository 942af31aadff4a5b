// The media explorer in the headless main window: the folder view's
// creation and settings, the tool bar, the menu and the bookmarks with
// their file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/FileName.h"
#include "core/SettingService.h"
#include "panels/explorer/ExplorerComponent.h"
#include "platform/os/Error.h"
#include "platform/ui/Menu.h"
#include "tests/window/DockFixture.h"
#include "window/ListBox.h"

namespace {

using Component::ExplorerComponent;
using Platform::Ui::FolderColumn;
namespace Headless = Platform::Ui::Headless;

const std::wstring nameKey = L"{B725F130-47EF-101A-A5F1-02608C9EEBAC} 10";
const std::wstring sizeKey = L"{B725F130-47EF-101A-A5F1-02608C9EEBAC} 12";
const std::wstring dateKey = L"{B725F130-47EF-101A-A5F1-02608C9EEBAC} 14";

class ExplorerTest : public DockTest::DockFixture {
protected:
    // The bookmark file is the process's "%AppData%" one: none from another test.
    void SetUp() override
    {
        saved = ExplorerComponent::nameDialog();
        removeBookmarkFile();
    }
    static void removeBookmarkFile()
    {
        std::error_code error;
        std::filesystem::remove(System::FileName::toNative(ExplorerComponent::bookmarkFile()), error);
    }
    void TearDown() override
    {
        Headless::setPopupMenuAnswer({});
        explorers.clear();
        ExplorerComponent::nameDialog() = saved;
        ExplorerComponent::bookmarkList.clear();
        removeBookmarkFile();
        DockFixture::TearDown();
    }
    // The first explorer fills the dock; extra keys of its section follow.
    void openDock(const std::string& keys = "", int height = 400)
    {
        open(600, height, "[Window.explorer:1]\nhide=0\nleft=0\ntop=0\nright=1\nbottom=1\narea=4\n" + keys);
        std::filesystem::create_directories(dir.file("media/clips"));
    }
    ExplorerComponent& make(int index = 0)
    {
        explorers.push_back(std::make_unique<ExplorerComponent>(index));
        layout();
        return *explorers.back();
    }
    Platform::Ui::FolderView& view(ExplorerComponent& e) { return *e.browser.explorer; }
    std::wstring media(const std::wstring& sub = L"") { return dir.wfile(sub.empty() ? L"media" : L"media/" + sub); }
    std::string bookmarkText()
    {
        std::ifstream in(System::FileName::toNative(ExplorerComponent::bookmarkFile()), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void writeBookmarks(const std::string& text)
    {
        std::ofstream(System::FileName::toNative(ExplorerComponent::bookmarkFile()), std::ios::binary) << text;
    }
    // The texts and greyed flags of the context menu, choosing the item named.
    std::vector<std::pair<std::wstring, bool>> menu(ExplorerComponent& e, const std::wstring& choose = L"")
    {
        std::vector<std::pair<std::wstring, bool>> items;
        Headless::setPopupMenuAnswer([&](Platform::Ui::Hmenu m) {
            uint32_t id = 0;
            for (int i = 0; i < Platform::Ui::getMenuItemCount(m); ++i) {
                const std::wstring text = Platform::Ui::getMenuString(m, i, Platform::Ui::MfByPosition);
                items.push_back({text, (Platform::Ui::getMenuState(m, i, Platform::Ui::MfByPosition) &
                                        Platform::Ui::MfGrayed) != 0});
                if (text == choose) id = Platform::Ui::getMenuItemId(m, i);
            }
            return id;
        });
        e.contextMenu(10, 10);
        drain();
        Headless::setPopupMenuAnswer({});
        return items;
    }

    std::function<bool(std::wstring&)> saved;
    std::vector<std::unique_ptr<ExplorerComponent>> explorers;
};

TEST_F(ExplorerTest, AFirstStartShowsTheDesktopInDetailsWithTheDefaultColumns)
{
    openDock();
    ExplorerComponent& e = make();
    ASSERT_TRUE(e.browser.initialized);
    EXPECT_EQ(view(e).path(), Platform::Ui::desktopFolder());
    EXPECT_EQ(view(e).viewMode(), Platform::Ui::FolderModeDetails);
    EXPECT_EQ(view(e).iconSize(), 48);
    EXPECT_EQ(view(e).columns(),
              (std::vector<FolderColumn>{FolderColumn::Name, FolderColumn::Size, FolderColumn::Modified}));
    EXPECT_EQ(e.browser.columnNum, 3);
    // The view sits under the tool bar on the control's rectangle.
    const Window::MouseRect& r = e.browser.controlRect;
    EXPECT_EQ(view(e).rect().y, r.y);
    EXPECT_EQ(r.y - e.clientRect.y, e.pathBar.controlRect.height);
    EXPECT_EQ(e.pathBox.text, Platform::Ui::desktopFolder());
    EXPECT_EQ(e.getTitle(), Platform::Ui::desktopFolder());
}

TEST_F(ExplorerTest, StoredSettingsApplyAndBrokenColumnListsFallBackToTheDefaults)
{
    struct Case {
        std::string keys;
        std::vector<FolderColumn> columns;
        uint32_t nameWidth, sizeWidth;
    } cases[] = {
        // Two named, three given: the defaults with their widths.
        {"ColumnNum=2\nColumnList=" + System::String::wideToUtf8(sizeKey + L"," + nameKey + L"," + dateKey) +
             "\nColumnWidth=50,60,70\n",
         {FolderColumn::Name, FolderColumn::Size, FolderColumn::Modified},
         260,
         90},
        // A width of 0 leaves the view's.
        {"ColumnNum=2\nColumnList=" + System::String::wideToUtf8(sizeKey + L"," + nameKey) + "\nColumnWidth=0,300\n",
         {FolderColumn::Size, FolderColumn::Name},
         300,
         90},
        // A key the view has no column for.
        {"ColumnNum=1\nColumnList={B725F130-47EF-101A-A5F1-02608C9EEBAC} 4\nColumnWidth=40\n",
         {FolderColumn::Name, FolderColumn::Size, FolderColumn::Modified},
         260,
         90},
        {"ColumnNum=1\nColumnList=" + System::String::wideToUtf8(nameKey) + "\nColumnWidth=wide\n",
         {FolderColumn::Name, FolderColumn::Size, FolderColumn::Modified},
         260,
         90},
    };
    for (const Case& c : cases) {
        // Each case from a first start: no settings kept by the one before.
        std::filesystem::remove_all(dir.file("data"));
        openDock("FolderPath=/no/such/folder\nFolderViewMode=1\nFolderIconSize=64\nSortColumn=" +
                 System::String::wideToUtf8(sizeKey) + "\nSortDirection=-1\n" + c.keys);
        ExplorerComponent& e = make();
        EXPECT_EQ(view(e).path(), Platform::Ui::desktopFolder()) << "a missing folder opens the desktop";
        EXPECT_EQ(view(e).viewMode(), 1);
        EXPECT_EQ(view(e).iconSize(), 64);
        ASSERT_EQ(view(e).sortColumnCount(), 1);
        EXPECT_EQ(view(e).sortColumn().column, FolderColumn::Size);
        EXPECT_EQ(view(e).sortColumn().direction, -1);
        EXPECT_EQ(view(e).columns(), c.columns) << c.keys;
        EXPECT_EQ(view(e).columnWidth(FolderColumn::Name), c.nameWidth) << c.keys;
        EXPECT_EQ(view(e).columnWidth(FolderColumn::Size), c.sizeWidth) << c.keys;
        explorers.clear();
        DockFixture::TearDown();
    }
}

TEST_F(ExplorerTest, AHiddenPanelNeverCreatesTheView)
{
    openDock();
    Setting::SettingService::mainSettingsFile().getValue("Window.explorer:1", "hide").text = "1";
    ExplorerComponent& e = make();
    EXPECT_FALSE(e.browser.initialized);
    EXPECT_FALSE(e.browser.navigate(media()));
    e.setVisible(true);
    layout();
    EXPECT_TRUE(e.browser.initialized);
    EXPECT_TRUE(view(e).shown());
    e.setVisible(false);
    layout();
    EXPECT_FALSE(view(e).shown()) << "hidden with its panel";
}

TEST_F(ExplorerTest, APanelNoTallerThanItsToolBarNeverCreatesTheView)
{
    openDock("", 20);
    ExplorerComponent& e = make();
    ASSERT_FALSE(e.isHidden());
    EXPECT_LE(e.browser.controlRect.height, 0);
    EXPECT_FALSE(e.browser.initialized);
    EXPECT_FALSE(e.browser.navigate(media()));
}

TEST_F(ExplorerTest, TheViewStateFollowsFromFolderToFolderAndOverARestart)
{
    openDock();
    {
        ExplorerComponent& e = make();
        ASSERT_TRUE(e.browser.navigate(media()));
        view(e).setViewModeAndIconSize(Platform::Ui::FolderModeIcon, 96);
        const Platform::Ui::FolderSort byDate{FolderColumn::Modified, -1};
        view(e).setSortColumns(&byDate, 1);
        view(e).setColumns({FolderColumn::Modified, FolderColumn::Name});
        view(e).setColumnWidth(FolderColumn::Name, 333);
        view(e).activate(0);  // into "clips"
        EXPECT_EQ(view(e).path(), media(L"clips"));
        EXPECT_EQ(e.browser.columnList, dateKey + L"," + nameKey);
        EXPECT_EQ(e.browser.columnWidth, L"140,333");
        EXPECT_EQ(view(e).viewMode(), Platform::Ui::FolderModeIcon);
        explorers.clear();
    }
    ExplorerComponent& again = make();
    EXPECT_EQ(view(again).path(), media(L"clips"));
    EXPECT_EQ(view(again).viewMode(), Platform::Ui::FolderModeIcon);
    EXPECT_EQ(view(again).iconSize(), 96);
    EXPECT_EQ(view(again).sortColumn().column, FolderColumn::Modified);
    EXPECT_EQ(view(again).columns(), (std::vector<FolderColumn>{FolderColumn::Modified, FolderColumn::Name}));
    EXPECT_EQ(view(again).columnWidth(FolderColumn::Name), 333u);
}

TEST_F(ExplorerTest, ThePathBoxFiltersControlCharactersAndEnterEndsAtTheDesktopForNoFolder)
{
    openDock();
    ExplorerComponent& e = make();
    e.pathBox.setText(L"");
    e.pathBox.textInput(L"/tmp\r\n/x");
    EXPECT_EQ(e.pathBox.text, L"/tmp/x");
    e.pathBox.setText(media());
    EXPECT_TRUE(e.pathBox.keyHook(13));
    EXPECT_EQ(view(e).path(), media());
    EXPECT_EQ(e.pathBox.text, media());
    e.pathBox.setText(media(L"nothing"));
    EXPECT_TRUE(e.pathBox.keyHook(13));
    EXPECT_EQ(view(e).path(), Platform::Ui::desktopFolder());
    EXPECT_FALSE(e.pathBox.keyHook(65));
    // Back, forward and parent through the tool bar.
    e.backButton.onClick(e.backButton);
    EXPECT_EQ(view(e).path(), media());
    e.forwardButton.onClick(e.forwardButton);
    EXPECT_EQ(view(e).path(), Platform::Ui::desktopFolder());
    view(e).browseTo(media(L"clips"));
    e.parentButton.onClick(e.parentButton);
    EXPECT_EQ(view(e).path(), media());
}

TEST_F(ExplorerTest, SeveralExplorersHaveTheirNumbersAndOnlyTheFirstShows)
{
    open(600, 400);
    for (int i = 0; i < 3; ++i) make(i);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(std::wstring(explorers[i]->title), L"メディアエクスプローラー:" + std::to_wstring(i + 1));
        EXPECT_EQ(explorers[i]->getSectionName(), "Window.explorer:" + std::to_string(i + 1));
        EXPECT_EQ(explorers[i]->isHidden(), i > 0) << i;
    }
    EXPECT_THROW(explorers[1]->recreateClient(), std::exception);
}

TEST_F(ExplorerTest, TheBookmarkFileLoadsUpToItsFirstGapAndSavesCrLfSections)
{
    openDock();
    writeBookmarks("[bookmark.0]\nname=素材\npath=/media/a\n[bookmark.2]\nname=lost\npath=/media/c\n");
    make();
    ASSERT_EQ(ExplorerComponent::bookmarkList.size(), 1u);
    EXPECT_EQ(ExplorerComponent::bookmarkList[0].name, L"素材");
    ExplorerComponent::bookmarkList.push_back({L"two", L"/media/b"});
    explorers.clear();
    EXPECT_EQ(bookmarkText(),
              "[bookmark.0]\r\nname=素材\r\npath=/media/a\r\n[bookmark.1]\r\nname=two\r\npath=/media/b\r\n");
}

TEST_F(ExplorerTest, ABookmarkedFolderShowsItsNameAndTheMenuAddsAndRemoves)
{
    openDock();
    ExplorerComponent& e = make();
    ASSERT_TRUE(e.browser.navigate(media()));
    std::wstring offered;
    ExplorerComponent::nameDialog() = [&](std::wstring& name) {
        offered = name;
        name = L"素材\r\nフォルダ";
        return true;
    };
    auto items = menu(e, L"ブックマークに追加");
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[0], std::make_pair(std::wstring(L"ブックマークに追加"), false));
    EXPECT_EQ(items[1], std::make_pair(std::wstring(L"ブックマークから削除"), true));
    EXPECT_EQ(offered, L"media");
    ASSERT_EQ(ExplorerComponent::bookmarkList.size(), 1u);
    EXPECT_EQ(ExplorerComponent::bookmarkList[0].name, L"素材  フォルダ") << "line breaks become spaces";
    EXPECT_EQ(e.pathBox.text, L"素材  フォルダ");
    EXPECT_EQ(e.getTitle(), L"素材  フォルダ");
    // A second bookmark of the same folder; one remove takes both.
    ExplorerComponent::nameDialog() = [](std::wstring& name) {
        name = L"again";
        return true;
    };
    e.addBookmark(media());
    ASSERT_EQ(ExplorerComponent::bookmarkList.size(), 2u);
    items = menu(e, L"ブックマークから削除");
    EXPECT_TRUE(items[0].second);
    EXPECT_FALSE(items[1].second);
    EXPECT_TRUE(ExplorerComponent::bookmarkList.empty());
    EXPECT_EQ(e.pathBox.text, media());
    // The application data submenu is there.
    EXPECT_EQ(items[3].first, L"アプリケーションデータ");
}

TEST_F(ExplorerTest, AddingReplacesASameNamedBookmarkAndRefusesWhatIsNoFolder)
{
    openDock();
    ExplorerComponent& e = make();
    ExplorerComponent::bookmarkList = {{L"clips", L"/old"}, {L"other", L"/x"}};
    ExplorerComponent::nameDialog() = [](std::wstring&) { return true; };
    e.addBookmark(media(L"clips"));
    ASSERT_EQ(ExplorerComponent::bookmarkList.size(), 2u);
    EXPECT_EQ(ExplorerComponent::bookmarkList[0].name, L"other");
    EXPECT_EQ(ExplorerComponent::bookmarkList[1].path, media(L"clips")) << "replaced, at the end";
    testing::internal::CaptureStderr();
    e.addBookmark(media(L"nothing"));
    e.addBookmark(L"ゴミ箱");  // a display name without a path
    const std::string boxes = testing::internal::GetCapturedStderr();
    EXPECT_NE(boxes.find("このフォルダはブックマークに追加できません"), std::string::npos);
    EXPECT_EQ(ExplorerComponent::bookmarkList.size(), 2u);
}

TEST_F(ExplorerTest, TheBookmarkListSortsNaturallyIgnoringCase)
{
    openDock();
    ExplorerComponent& e = make();
    ExplorerComponent::bookmarkList = {{L"Clip 10", L"/a"}, {L"abc", L"/b"}, {L"Clip 9", L"/c"}, {L"ABC", L"/d"}};
    e.showBookmarkList();
    std::vector<std::wstring> names;
    for (const auto& b : ExplorerComponent::bookmarkList) names.push_back(b.name);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"abc", L"ABC", L"Clip 9", L"Clip 10"}));
    EXPECT_EQ(Window::ListBox::count(), 4);
    Window::ListBox::hide();
}

TEST_F(ExplorerTest, AFailedSaveKeepsTheOldFileAndWarns)
{
    openDock();
    const std::string old = "[bookmark.0]\r\nname=old\r\npath=/old\r\n";
    writeBookmarks(old);
    make();
    ExplorerComponent::bookmarkList.push_back({L"new", L"/new"});
    const std::string file = System::FileName::toNative(ExplorerComponent::bookmarkFile());
    // A read-only file is not replaced (a read-only folder stops only others than root).
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    TestSupport::LogCapture log;
    explorers.clear();
    chmod(file.c_str(), 0644);
    EXPECT_EQ(bookmarkText(), old);
    bool warned = false;
    for (const auto& line : log.lines)
        warned = warned || (line.type == "WARN" && line.place == "Component::ExplorerComponent::saveBookmarks");
    EXPECT_TRUE(warned);
}

}  // namespace
