// The Other menu on the headless bar: the plug-in and script lists, the
// data folders asked of the desktop, and the version box.
#include <filesystem>

#include "core/FileName.h"
#include "core/TranslateService.h"
#include "effect/EffectService.h"
#include "effect/RegistryHooks.h"
#include "menus/EtcMenu.h"
#include "platform/ui/DialogHost.h"
#include "platform/ui/Shell.h"
#include "plugin/common/FilterPluginService.h"
#include "tests/menus/MenuFixture.h"

namespace {

using namespace Platform::Ui;
using Menu::EtcMenu;

class EtcMenuTest : public MenuTest::MenuFixture {
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        build();
    }
    void TearDown() override
    {
        Headless::setUriLauncher({});
        Headless::setMessageBoxAnswer({});
        Translate::translationActive = false;
        if (System::getInstance<Translate::TranslateService>()) System::releaseInstance<Translate::TranslateService>();
        if (System::getInstance<Plugin::FilterPluginService>()) System::releaseInstance<Plugin::FilterPluginService>();
        MenuFixture::TearDown();
    }
    Hmenu etcMenu() { return barMenu(4); }
    // A language whose Dialog table names the kinds in English.
    void loadLanguage()
    {
        Translate::TranslateOptions options;
        options.folder = dir.wpath();
        auto& translate = System::acquireInstance<Translate::TranslateService>(mainSettings, options);
        language.loadMemory(
            "[Dialog]\nフィルタプラグイン=Filter plug-in\nフィルタ効果=Filter effect\n"
            "プラグイン情報=Plug-in list\n");
        translate.loadTable(Translate::Table::Dialog, language.getSection("Dialog"));
        Translate::translationActive = true;
    }
    System::IniFile mainSettings, language;
};

TEST_F(EtcMenuTest, TheItemsStandInOrder)
{
    EXPECT_EQ(texts(etcMenu()),
              (std::vector<std::wstring>{L"プラグイン情報", L"スクリプト情報", L"-", L"アプリケーションデータ",
                                         L"ウェブサイト", L"-", L"バージョン情報"}));
    EXPECT_EQ(getMenuItemCount(submenuOf(etcMenu(), L"アプリケーションデータ")), 10);
}

TEST_F(EtcMenuTest, ThePlugInListShowsOnlyPlugInsWithAnInformationTextAndTranslatesTheKind)
{
    // The built-in writers give no information text.
    EXPECT_TRUE(EtcMenu::pluginRows().empty());
    int columns = -1, lines = -1;
    std::wstring title;
    Headless::setDialogScript([&](Hwnd d) {
        title = getWindowText(d);
        for (Hwnd h : getDialogControls(d))
            if (getControlClass(h) == L"SysListView32") {
                columns = listColumnCount(h);
                lines = listItemCount(h);
            }
        Headless::closeDialog(d);
    });
    choose(etcMenu(), 0);
    EXPECT_EQ(title, L"プラグイン情報");
    EXPECT_EQ(columns, 2);
    EXPECT_EQ(lines, 0);

    auto& filters = System::acquireInstance<Plugin::FilterPluginService>();
    const FILTER_PLUGIN_TABLE withText{2, u"Blur test", nullptr, u"Blur test version 1.0", nullptr, nullptr, nullptr};
    const FILTER_PLUGIN_TABLE without{2, u"Quiet", nullptr, u"", nullptr, nullptr, nullptr};
    filters.registerPlugin(&withText);
    filters.registerPlugin(&without);
    EXPECT_EQ(EtcMenu::pluginRows(), (EtcMenu::Rows{{L"Blur test version 1.0", L"フィルタプラグイン"}}));
    choose(etcMenu(), 0);
    EXPECT_EQ(lines, 1);

    loadLanguage();
    EXPECT_EQ(EtcMenu::pluginRows(), (EtcMenu::Rows{{L"Blur test version 1.0", L"Filter plug-in"}}));
}

TEST_F(EtcMenuTest, TheScriptListHoldsTheScriptFolderUnderInformationOrName)
{
    const std::filesystem::path folder = System::FileName::toNative(System::FileName::expanded(L"%Script%\\"));
    std::filesystem::create_directories(folder);
    TestSupport::writeFile((folder / "Plain.anm2").string(), "obj.alpha = 1\n");
    TestSupport::writeFile((folder / "Told.anm2").string(), "--information:Told by its text\nobj.alpha = 1\n");
    Effect::RegistryHooks::setScriptTrustCheck([](const std::wstring&, const std::wstring*) { return true; });
    // The scripts register as the service starts.
    System::releaseInstance<Effect::EffectService>();
    System::acquireInstance<Effect::EffectService>();
    Effect::RegistryHooks::setScriptTrustCheck({});
    EtcMenu::Rows rows = EtcMenu::scriptRows();
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (EtcMenu::Rows{{L"Plain", L"フィルタ効果"}, {L"Told by its text", L"フィルタ効果"}}));
    loadLanguage();
    rows = EtcMenu::scriptRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][1], L"Filter effect");
}

TEST_F(EtcMenuTest, EachFolderCommandAsksTheDesktopForTheExpandedFolder)
{
    std::vector<std::string> uris;
    Headless::setUriLauncher([&](const std::string& uri) {
        uris.push_back(uri);
        return false;  // as a desktop that cannot open it: nothing to tell
    });
    const Hmenu folders = submenuOf(etcMenu(), L"アプリケーションデータ");
    for (int i = 0; i < getMenuItemCount(folders); ++i) choose(folders, i);
    ASSERT_EQ(uris.size(), 10u);
    const std::string data = "file://" + System::FileName::toNative(System::FileName::expanded(L"%AppData%"));
    EXPECT_EQ(uris[0].rfind(data, 0), 0u) << uris[0];
    EXPECT_EQ(uris[1], "file://" + System::FileName::toNative(System::FileName::expanded(L"%Script%/")));
    EXPECT_NE(uris[9].find("Language"), std::string::npos);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(EtcMenuTest, TheVersionBoxIsAnInformationBoxWhoseTextIsNeverTranslated)
{
    loadLanguage();
    std::wstring text, caption;
    uint32_t type = 0;
    Headless::setMessageBoxAnswer([&](const std::wstring& t, const std::wstring& c, uint32_t ty) {
        text = t;
        caption = c;
        type = ty;
        return IdOk;
    });
    choose(etcMenu(), static_cast<int>(getMenuItemCount(etcMenu())) - 1);
    EXPECT_EQ(text.rfind(L"Toriva Kelmat2  version 2.0beta18", 0), 0u);
    EXPECT_EQ(caption, L"Toriva Kelmat2");
    EXPECT_EQ(type, MbOk | MbIconInformation);
}

}  // namespace
