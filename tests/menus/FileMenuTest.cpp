// The File menu on the headless main window's bar, over the real edit, undo,
// output and common plug-in services and a temporary "%AppData%".
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "edit/EditBox.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "effect/EffectService.h"
#include "media/ImageService.h"
#include "menus/MenuSet.h"
#include "output/OutputService.h"
#include "platform/ui/FileChooser.h"
#include "platform/ui/Menu.h"
#include "plugin/common/CommonPluginService.h"
#include "tests/window/DockFixture.h"
#include "window/ShortcutService.h"

namespace {

using namespace Platform::Ui;

class FileMenuTest : public DockTest::DockFixture {
protected:
    void SetUp() override
    {
        open(600, 400);
        System::acquireInstance<Window::ShortcutService>();
        Edit::Scene::useSettings(System::getInstance<Setting::SettingService>());
        System::acquireInstance<Media::ImageService>();
        System::acquireInstance<Effect::EffectService>();
        undo = &System::acquireInstance<Undo::UndoService>();
        edit = &System::acquireInstance<Edit::EditService>();
        undo->setEditService(edit);
        System::acquireInstance<Plugin::OutputService>();
        Headless::setFileChooserAnswer([this](FileChooserRequest&, uintptr_t) {
            ++choosers;
            return false;
        });
        Edit::setBoxHook([this](const std::wstring& text, unsigned) {
            boxes.push_back(text);
            return boxAnswer;
        });
    }
    void TearDown() override
    {
        menus.reset();
        Edit::setBoxHook({});
        Headless::setFileChooserAnswer({});
        System::releaseInstance<Plugin::OutputService>();
        System::releaseInstance<Edit::EditService>();
        System::releaseInstance<Undo::UndoService>();
        System::releaseInstance<Effect::EffectService>();
        System::releaseInstance<Media::ImageService>();
        Edit::Scene::useSettings(nullptr);
        System::releaseInstance<Window::ShortcutService>();
        DockFixture::TearDown();
    }
    void build() { menus = std::make_unique<Menu::MenuSet>(*service); }
    Hmenu fileMenu() { return service->getMenu(0).menu; }
    // The item texts of a menu, without the key names after a tab; "-" for a separator.
    static std::vector<std::wstring> texts(Hmenu menu)
    {
        std::vector<std::wstring> out;
        for (int i = 0; i < getMenuItemCount(menu); ++i) {
            std::wstring t = getMenuString(menu, static_cast<uint32_t>(i), MfByPosition);
            if (const size_t tab = t.find(L'\t'); tab != std::wstring::npos) t.resize(tab);
            out.push_back(t.empty() && getMenuItemId(menu, i) == 0 && !getSubMenu(menu, i) ? L"-" : t);
        }
        return out;
    }
    Hmenu submenu(const std::wstring& text)
    {
        const auto t = texts(fileMenu());
        for (size_t i = 0; i < t.size(); ++i)
            if (t[i] == text) return getSubMenu(fileMenu(), static_cast<int>(i));
        return 0;
    }
    void choose(Hmenu menu, int position) { service->runCommand(static_cast<int>(getMenuItemId(menu, position))); }

    Undo::UndoService* undo = nullptr;
    Edit::EditService* edit = nullptr;
    std::unique_ptr<Menu::MenuSet> menus;
    int choosers = 0;
    std::vector<std::wstring> boxes;
    int boxAnswer = IdCancel;
};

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
