// Menus and popup menus on the headless backend, whose test hook chooses.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/os/Error.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "window/Menu.h"

using namespace Platform::Ui;

namespace {

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override { setHeadless(true); }
    void TearDown() override { Headless::setPopupMenuAnswer({}); }
};

}  // namespace

TEST_F(MenuTest, CommandIdsCountThroughTheWholeTreeInOrder)
{
    Window::PopupMenu popup;
    std::vector<int> ids;
    ids.push_back(popup.insertItem(L"一", {}).id);
    Window::BaseMenu sub(popup, L"サブ");
    ids.push_back(sub.insertItem(L"二", {}).id);
    popup.insertSeparator();
    ids.push_back(popup.insertItem(L"三", {}).id);
    Window::BaseMenu deeper(sub, L"更に");
    ids.push_back(deeper.insertItem(L"四", {}).id);
    EXPECT_EQ(ids, (std::vector<int>{40000, 40001, 40002, 40003}));
    EXPECT_EQ(popup.getSubMenuPosition(sub), 1);
    EXPECT_EQ(sub.getSubMenuPosition(deeper), 1);
    EXPECT_EQ(popup.getSubMenuPosition(deeper), -1);  // a submenu of another menu
    Window::PopupMenu other;
    Window::BaseMenu foreign(other, L"別");
    EXPECT_EQ(popup.getSubMenuPosition(foreign), -1);
    EXPECT_EQ(foreign.insertItem(L"x", {}).id, 40000);  // each root counts alone
    // The layer finds the deepest item by command and knows it as a string.
    EXPECT_EQ(getMenuString(popup.menu, 40003, MfByCommand), L"四");
    EXPECT_EQ(getMenuState(popup.menu, 2, MfByPosition), MfSeparator);
}

TEST_F(MenuTest, ShowRunsAfterCloseThenTheChosenCommandOutsideTheMenu)
{
    struct Case {
        const char* name;
        int choose;  // index of the item, -1 none
        std::string expected;
    } cases[] = {
        {"closed without a choice", -1, "close;"},
        {"chosen", 0, "close;run(active,closed);"},
        {"empty command", 1, "close;"},
        {"in a submenu", 2, "close;sub;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string log;
        {
            Window::PopupMenu popup;
            std::vector<int> ids;
            ids.push_back(popup
                              .insertItem(L"実行",
                                          [&] {
                                              log += std::string("run(") +
                                                     (Window::PopupMenu::active ? "active" : "idle") + "," +
                                                     (popupMenuShowing() ? "open" : "closed") + ");";
                                          })
                              .id);
            ids.push_back(popup.insertItem(L"空", {}).id);
            Window::BaseMenu sub(popup, L"サブ");
            ids.push_back(sub.insertItem(L"下", [&] { log += "sub;"; }).id);
            Headless::setPopupMenuAnswer([&](Hmenu m) -> uint32_t {
                EXPECT_EQ(m, popup.menu);
                EXPECT_TRUE(Window::PopupMenu::active);
                return c.choose < 0 ? 0u : static_cast<uint32_t>(ids[static_cast<size_t>(c.choose)]);
            });
            popup.show([&] { log += "close;"; });
            EXPECT_FALSE(Window::PopupMenu::active);
        }
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(MenuTest, ChosenCommandMayDeleteThePanelThatOpenedTheMenu)
{
    struct Panel {
        std::unique_ptr<Window::PopupMenu> unused;
        int* deleted;
        ~Panel() { ++*deleted; }
        void openMenu(std::unique_ptr<Panel>& self)
        {
            Window::PopupMenu popup;
            const int id = popup.insertItem(L"フローティング", [&self] { self.reset(); }).id;
            Headless::setPopupMenuAnswer([id](Hmenu) { return static_cast<uint32_t>(id); });
            popup.show();
        }
    };
    int deleted = 0;
    auto panel = std::make_unique<Panel>();
    panel->deleted = &deleted;
    panel->openMenu(panel);
    EXPECT_EQ(panel, nullptr);
    EXPECT_EQ(deleted, 1);
}

TEST_F(MenuTest, EntryListsGreyItemsAndRadioChecksShowAsBullets)
{
    Window::PopupMenu popup;
    int ran = 0;
    popup.insertEntries({{L"切り取り", false, [&] { ++ran; }}, {L"貼り付け", true, [&] { ran += 10; }}});
    EXPECT_EQ(getMenuState(popup.menu, 40000, MfByCommand) & MfGrayed, 0u);
    EXPECT_EQ(getMenuState(popup.menu, 40001, MfByCommand) & MfGrayed, MfGrayed);
    Window::MenuItem item = popup.insertItem(L"中央", {});
    item.setRadioCheck().check(true);
    EXPECT_EQ(getMenuState(popup.menu, 40002, MfByCommand), MfChecked | MftRadioCheck);
    item.check(false).enable(false);
    EXPECT_EQ(getMenuState(popup.menu, 40002, MfByCommand), MfGrayed | MftRadioCheck);
    EXPECT_TRUE(popup.runCommand(40000));
    EXPECT_FALSE(popup.runCommand(40003));
    EXPECT_EQ(ran, 1);
}

TEST_F(MenuTest, NativeCallsReportMissingMenusAndItems)
{
    const Hmenu bar = createMenu();
    const Hmenu file = createPopupMenu();
    ASSERT_TRUE(appendMenu(bar, MfPopup, file, L"&File"));
    ASSERT_TRUE(appendMenu(file, MfString, 7, L"&Open\tCtrl+O"));
    // Check and enable give the previous state; by command they search submenus.
    EXPECT_EQ(checkMenuItem(bar, 7, MfChecked), static_cast<int>(MfUnchecked));
    EXPECT_EQ(checkMenuItem(bar, 7, MfUnchecked), static_cast<int>(MfChecked));
    EXPECT_EQ(enableMenuItem(bar, 7, MfGrayed), static_cast<int>(MfEnabled));
    Platform::Os::setLastError(0);
    EXPECT_EQ(enableMenuItem(bar, 8, MfGrayed), -1);
    EXPECT_EQ(Platform::Os::lastError(), 1456u);
    EXPECT_TRUE(setMenuItemText(bar, 7, false, L"&Open...\tCtrl+O"));
    EXPECT_EQ(getMenuString(file, 0, MfByPosition), L"&Open...\tCtrl+O");
    // Deleting the bar's item destroys its submenu.
    EXPECT_TRUE(deleteMenu(bar, 0, MfByPosition));
    EXPECT_FALSE(isMenu(file));
    EXPECT_EQ(getMenuItemCount(file), -1);
    EXPECT_EQ(Platform::Os::lastError(), 1401u);
    EXPECT_FALSE(insertMenu(bar, 0, MfByPosition | MfPopup, bar, L"self"));
    EXPECT_TRUE(destroyMenu(bar));
    EXPECT_FALSE(destroyMenu(bar));
}
