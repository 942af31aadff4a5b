// The File menu on the headless main window's bar, over the real edit, undo,
// output and common plug-in services and a temporary "%AppData%".
#include "tests/menus/MenuFixture.h"

namespace {

using namespace Platform::Ui;
using FileMenuTest = MenuTest::MenuFixture;

TEST_F(FileMenuTest, TheItemsStandInOrderAndWithoutPlugInEntriesTheSeparatorFollowsTheExports)
{
    build();
    EXPECT_EQ(texts(fileMenu()),
              (std::vector<std::wstring>{L"プロジェクトを新規作成", L"プロジェクトを開く", L"プロジェクトを閉じる",
                                         L"最近使ったプロジェクト", L"バックアップしたプロジェクト", L"-",
                                         L"プロジェクトを保存", L"プロジェクトを別名で保存", L"-", L"ファイル出力",
                                         L"-", L"プロジェクトを保存して終了", L"終了"}));
    EXPECT_EQ(texts(submenu(L"ファイル出力")), (std::vector<std::wstring>{L"AVIファイル出力", L"PNGファイル出力",
                                                                          L"JPEGファイル出力", L"連番ファイル出力"}));
    // The key names follow the tabs.
    EXPECT_NE(getMenuString(fileMenu(), 0, MfByPosition).find(L"\tCtrl+N"), std::wstring::npos);
    EXPECT_NE(getMenuString(fileMenu(), 7, MfByPosition).find(L"\tCtrl+Shift+S"), std::wstring::npos);
}

TEST_F(FileMenuTest, TheRecentListFillsWhenTheBarOpensAfterASave)
{
    build();
    service->refreshMenus();
    EXPECT_EQ(getMenuItemCount(submenu(L"最近使ったプロジェクト")), 0);
    const std::wstring path = dir.wfile(L"first.tvp2");
    edit->getProject().path = path;
    ASSERT_TRUE(edit->saveProject(path, false));
    service->refreshMenus();
    const Hmenu recent = submenu(L"最近使ったプロジェクト");
    ASSERT_EQ(getMenuItemCount(recent), 1);
    EXPECT_EQ(getMenuString(recent, 0, MfByPosition), L"&1 " + path);
}

TEST_F(FileMenuTest, OpeningAModifiedProjectThatIsKeptShowsNoFileDialog)
{
    build();
    undo->modified = true;
    boxAnswer = IdCancel;
    choose(fileMenu(), 1);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(choosers, 0);
    boxAnswer = IdOk;
    choose(fileMenu(), 1);
    EXPECT_EQ(choosers, 1);
}

TEST_F(FileMenuTest, ARecentFileDeletedMeanwhileIsReportedAndTheProjectStays)
{
    const std::wstring path = dir.wfile(L"gone.tvp2");
    edit->getProject().path = path;
    ASSERT_TRUE(edit->saveProject(path, false));
    std::filesystem::remove(System::String::wideToUtf8(path));
    build();
    service->refreshMenus();
    choose(submenu(L"最近使ったプロジェクト"), 0);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), L"指定のファイルが存在しません");
    EXPECT_EQ(edit->getProject().path, path);
}

TEST_F(FileMenuTest, ALanguageChangeBuildsTheMenuAgainFromEmpty)
{
    build();
    const auto before = texts(fileMenu());
    service->rebuildMenus();
    EXPECT_EQ(texts(fileMenu()), before);
}

}  // namespace
