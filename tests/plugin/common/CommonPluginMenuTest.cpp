// The File menu's "インポート" and "エクスポート" submenus of the common
// plug-ins' entries, on the main window's menu bar of the headless backend
// (its hook chooses in menus).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "media/Direct2DService.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "plugin/common/CommonEditSection.h"
#include "plugin/common/CommonPluginMenus.h"
#include "tests/plugin/common/CommonFixture.h"
#include "window/WindowMouse.h"
#include "window/WindowService.h"

using namespace Platform::Ui;

namespace {

// What the directly added entries saw when they ran.
struct EntryRun {
    std::string entry;
    bool inSection;
    EDIT_SECTION* table;
};
std::vector<EntryRun> runs;
void importOne(EDIT_SECTION* edit)
{
    runs.push_back({"import one", Plugin::CommonEditSection::scopeOpen(), edit});
}
void exportOne(EDIT_SECTION* edit)
{
    runs.push_back({"export one", Plugin::CommonEditSection::scopeOpen(), edit});
}

class CommonPluginMenuTest : public CommonTest::CommonFixture {
protected:
    CommonPluginMenuTest()
    {
        setHeadless(true);
        // The window draws with the program's own style file.
        Setting::SettingFolders styled = folders;
        styled.install = System::String::utf8ToWide(std::string(std::getenv("TORIVA_SOURCE_DIR")) + "/defaults");
        System::acquireInstance<Setting::SettingService>(styled);
        System::acquireInstance<Media::Direct2DService>();
        mouse = std::make_unique<Window::WindowMouseService>();
        window = std::make_unique<Window::WindowService>(mouse.get());
        drain();
        runs.clear();
    }
    ~CommonPluginMenuTest() override
    {
        Headless::setPopupMenuAnswer({});
        window.reset();
        mouse.reset();
        System::releaseInstance<Media::Direct2DService>();
        System::releaseInstance<Setting::SettingService>();
    }
    void drain()
    {
        Msg msg;
        while (peekMessage(msg, true)) {
            translateMessage(msg);
            dispatchMessage(msg);
        }
    }
    Hmenu file() { return window->getMenu(0).menu; }
    // The texts of a menu's items in order.
    static std::vector<std::wstring> texts(Hmenu menu)
    {
        std::vector<std::wstring> out;
        for (int i = 0; i < getMenuItemCount(menu); ++i)
            out.push_back(getMenuString(menu, static_cast<uint32_t>(i), MfByPosition));
        return out;
    }
    // Opens the File menu and chooses item index of its submenu at position.
    void choose(int position, int index)
    {
        Headless::setPopupMenuAnswer(
            [position, index](Hmenu m) { return getMenuItemId(getSubMenu(m, position), index); });
        Headless::openMenuBarItem(window->getManagerWindow(), 0);
        drain();
    }

    std::unique_ptr<Window::WindowMouseService> mouse;
    std::unique_ptr<Window::WindowService> window;
};

}  // namespace

TEST_F(CommonPluginMenuTest, APluginsEntriesShowInRegistrationOrderAndTheChosenOneRuns)
{
    install("SampleCommonPlugin.tvx2", "Sample.tvx2");
    start();
    Plugin::insertCommonPluginMenus(window->getMenu(0), *common);
    ASSERT_EQ(texts(file()), (std::vector<std::wstring>{L"インポート", L"エクスポート"}));
    // Opening the bar leaves the fixed lists as they were made: no numbers.
    Headless::openMenuBarItem(window->getManagerWindow(), 0);
    drain();
    EXPECT_EQ(texts(getSubMenu(file(), 0)), (std::vector<std::wstring>{L"Import A", L"Import B"}));
    EXPECT_EQ(texts(getSubMenu(file(), 1)), (std::vector<std::wstring>{L"Export A"}));
    int& calls = symbol<int>("Sample.tvx2", "sample_menu_calls");
    choose(0, 1);
    EXPECT_EQ(calls, 1);
    choose(1, 0);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(errors.empty());
}

TEST_F(CommonPluginMenuTest, EachSubmenuOnlyWithEntriesAndItsItemsRunInsideAnEditSection)
{
    start();
    const struct {
        size_t imports, exports;
        std::vector<std::wstring> captions;
    } cases[] = {
        {0, 0, {}},
        {1, 0, {L"インポート"}},
        {0, 2, {L"エクスポート"}},
        {2, 2, {L"インポート", L"エクスポート"}},
    };
    for (const auto& c : cases) {
        common->importMenus.assign(c.imports, {u"取り込み", importOne});
        common->exportMenus.assign(c.exports, {u"書き出し", exportOne});
        window->clearWindowMenu();
        Plugin::insertCommonPluginMenus(window->getMenu(0), *common);
        EXPECT_EQ(texts(file()), c.captions) << c.imports << "," << c.exports;
    }
    // Both submenus now: an import entry and the second export entry.
    choose(0, 1);
    choose(1, 1);
    ASSERT_EQ(runs.size(), 2u);
    for (const EntryRun& r : runs) {
        EXPECT_TRUE(r.inSection) << r.entry;
        EXPECT_EQ(r.table, &common->editSection) << r.entry;
    }
    EXPECT_EQ(runs[0].entry, "import one");
    EXPECT_EQ(runs[1].entry, "export one");
    EXPECT_FALSE(Plugin::CommonEditSection::scopeOpen());
    // An entry without a function runs nothing; an index off the list throws.
    common->importMenus[0].callback = nullptr;
    choose(0, 0);
    EXPECT_EQ(runs.size(), 2u);
    try {
        common->exportMenuCallback(2);
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("not found export menu."), std::string::npos) << e.what();
    }
    // The items outlive the service: chosen then, they do nothing.
    common.reset();
    choose(1, 0);
    EXPECT_EQ(runs.size(), 2u);
}
