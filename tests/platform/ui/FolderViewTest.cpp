// The folder view without a display: listing and order, the column keys,
// the history, a folder's changes and locations without a local path.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/Error.h"
#include "platform/ui/FolderView.h"
#include "platform/ui/MessageBox.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace Platform::Ui;

class FolderViewTest : public ::testing::Test {
protected:
    void SetUp() override { setHeadless(true); }
    void touch(const std::string& name, size_t bytes = 0) { std::ofstream(dir.file(name)) << std::string(bytes, 'x'); }
    std::vector<std::wstring> names(const FolderView& view)
    {
        std::vector<std::wstring> out;
        for (const FolderItem& i : view.items()) out.push_back(i.name);
        return out;
    }
    std::wstring path(const std::string& name = "")
    {
        return name.empty() ? dir.wpath() : dir.wfile(std::wstring(name.begin(), name.end()));
    }

    TestSupport::TempDir dir;
};

TEST_F(FolderViewTest, FoldersComeFirstThenNamesInNaturalOrderAndTheSortColumnsReorder)
{
    touch("Clip 10.mp4", 3000);
    touch("clip 9.mp4", 10);
    touch("b.txt", 2000);
    touch(".hidden");
    std::filesystem::create_directory(dir.file("zeta"));
    FolderView view(0);
    ASSERT_EQ(view.browseTo(path()), Platform::Os::SOk);
    EXPECT_EQ(names(view), (std::vector<std::wstring>{L"zeta", L"b.txt", L"clip 9.mp4", L"Clip 10.mp4"}));
    EXPECT_EQ(view.sortColumnCount(), 0);
    const FolderSort bySize{FolderColumn::Size, -1};
    ASSERT_EQ(view.setSortColumns(&bySize, 1), Platform::Os::SOk);
    EXPECT_EQ(names(view), (std::vector<std::wstring>{L"Clip 10.mp4", L"b.txt", L"clip 9.mp4", L"zeta"}));
    EXPECT_EQ(view.sortColumnCount(), 1);
    EXPECT_EQ(view.sortColumn().direction, -1);
}

TEST_F(FolderViewTest, ColumnKeysRoundTripAndUnknownKeysFail)
{
    const std::wstring name = L"{B725F130-47EF-101A-A5F1-02608C9EEBAC} 10";
    EXPECT_EQ(folderColumnKey(FolderColumn::Name), name);
    EXPECT_EQ(folderColumnKey(FolderColumn::Size), L"{B725F130-47EF-101A-A5F1-02608C9EEBAC} 12");
    EXPECT_EQ(folderColumnKey(FolderColumn::Modified), L"{B725F130-47EF-101A-A5F1-02608C9EEBAC} 14");
    FolderColumn c = FolderColumn::Size;
    EXPECT_EQ(folderColumnFromKey(L"{b725f130-47ef-101a-a5f1-02608c9eebac} 14", c), Platform::Os::SOk);
    EXPECT_EQ(c, FolderColumn::Modified);
    for (const wchar_t* bad :
         {L"", L"{B725F130-47EF-101A-A5F1-02608C9EEBAC} 4", L"{B725F130-47EF-101A-A5F1-02608C9EEBAC}",
          L"{F29F85E0-4FF9-1068-AB91-08002B27B3D9} 10", L"{B725F130-47EF-101A-A5F1-02608C9EEBAC} 1x"})
        EXPECT_EQ(folderColumnFromKey(bad, c), Platform::Os::EInvalidArg) << bad;
    FolderView view(0);
    EXPECT_EQ(view.setColumns({FolderColumn::Size, FolderColumn::Size}), Platform::Os::EInvalidArg);
    ASSERT_EQ(view.setColumns({FolderColumn::Modified, FolderColumn::Name}), Platform::Os::SOk);
    EXPECT_EQ(view.columns(), (std::vector<FolderColumn>{FolderColumn::Modified, FolderColumn::Name}));
    const uint32_t width = view.columnWidth(FolderColumn::Name);
    EXPECT_EQ(view.setColumnWidth(FolderColumn::Name, 0), Platform::Os::SOk);
    EXPECT_EQ(view.columnWidth(FolderColumn::Name), width) << "0 leaves the width";
}

TEST_F(FolderViewTest, BackForwardAndParentWalkTheHistoryWithTheirEvents)
{
    std::filesystem::create_directories(dir.file("a/b"));
    FolderView view(0);
    int pending = 0, complete = 0, failed = 0;
    view.events.pending = [&] { ++pending; };
    view.events.complete = [&] { ++complete; };
    view.events.failed = [&] { ++failed; };
    ASSERT_EQ(view.browseTo(path("a")), Platform::Os::SOk);
    EXPECT_EQ(pending, 0) << "nothing was left";
    ASSERT_EQ(view.items().size(), 1u);
    view.activate(0);
    EXPECT_EQ(view.path(), path("a/b"));
    EXPECT_EQ(pending, 1);
    EXPECT_FALSE(view.canBrowse(BrowseForward));
    ASSERT_EQ(view.browse(BrowseBack), Platform::Os::SOk);
    EXPECT_EQ(view.path(), path("a"));
    ASSERT_EQ(view.browse(BrowseForward), Platform::Os::SOk);
    EXPECT_EQ(view.path(), path("a/b"));
    ASSERT_EQ(view.browse(BrowseParent), Platform::Os::SOk);
    EXPECT_EQ(view.path(), path("a"));
    ASSERT_EQ(view.browse(BrowseBack), Platform::Os::SOk);
    EXPECT_EQ(view.path(), path("a/b"));
    EXPECT_EQ(complete, 6);
    // A location that names no folder changes nothing.
    EXPECT_EQ(view.browseTo(path("a/missing")), Platform::Os::hresultFromWin32(Platform::Os::ErrorPathNotFound));
    EXPECT_EQ(view.browseTo(path("a/b") + L"\\..\\b"), Platform::Os::SOk) << "either separator";
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(view.path(), path("a/b"));
}

TEST_F(FolderViewTest, AFolderChangeIsListedByItsMonitor)
{
    FolderView view(0);
    ASSERT_EQ(view.browseTo(path()), Platform::Os::SOk);
    EXPECT_TRUE(view.items().empty());
    touch("new.png");
    const gint64 until = g_get_monotonic_time() + 3 * G_USEC_PER_SEC;
    while (view.items().empty() && g_get_monotonic_time() < until) g_main_context_iteration(nullptr, FALSE);
    ASSERT_EQ(view.items().size(), 1u);
    EXPECT_EQ(view.items()[0].name, L"new.png");
    view.select({0});
    ASSERT_EQ(view.selectedUris().size(), 1u);
    EXPECT_TRUE(view.selectedUris()[0].ends_with("/new.png"));
}

TEST_F(FolderViewTest, ALocationWithoutALocalPathHasOnlyItsDisplayName)
{
    FolderView view(0);
    // The trash needs a desktop's services, the resources a library that registered them.
    if (view.browseTo(L"trash:///") != Platform::Os::SOk && view.browseTo(L"resource:///org/gtk/libgtk") != 0)
        GTEST_SKIP() << "no location without a local path here";
    EXPECT_TRUE(view.path().empty());
    EXPECT_FALSE(view.displayName().empty());
}

TEST(FolderViewDesktop, TheDesktopFolderFallsBackToHome)
{
    const std::string home = g_get_home_dir();
    const char* desktop = g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP);
    const bool exists = desktop && std::filesystem::is_directory(desktop);
    const std::wstring shown = desktopFolder();
    EXPECT_EQ(std::filesystem::path(shown), std::filesystem::path(exists ? desktop : home.c_str()));
}

}  // namespace
