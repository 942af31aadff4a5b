// The Display menu over the headless main window: panel items from the
// registry, the preview zoom list and steps, and the timeline's switches.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "edit/EditCommand.h"
#include "menus/DisplayMenu.h"
#include "platform/ui/Menu.h"
#include "tests/support/TestSupport.h"
#include "tests/window/DockFixture.h"

namespace {

using Menu::DisplayMenu;
using namespace Platform::Ui;

TEST(DisplayMenuZoom, TheZoomListSkipsNegativeAndMalformedPieces)
{
    struct Case {
        std::wstring text;
        std::vector<int32_t> levels;
        bool warns;
    } cases[] = {
        {L"0,25,50,100", {0, 25, 50, 100}, false},
        {L"-5,100", {100}, false},
        {L"25,x,50", {25, 50}, true},
        {L"", {}, false},
        {L"10, 20,,30%", {10, 20, 30}, false},
    };
    for (const Case& c : cases) {
        TestSupport::LogCapture log;
        EXPECT_EQ(DisplayMenu::previewZoomLevels(c.text), c.levels) << System::String::wideToUtf8(c.text);
        bool warned = false;
        for (const auto& line : log.lines) warned |= line.type == "WARN";
        EXPECT_EQ(warned, c.warns) << System::String::wideToUtf8(c.text);
    }
}

TEST(DisplayMenuZoom, StepsRoundHalvesAwayAndStayWithinTenToFourThousand)
{
    EXPECT_EQ(DisplayMenu::zoomStep(37, true), 41);
    EXPECT_EQ(DisplayMenu::zoomStep(3700, true), 4000);
    EXPECT_EQ(DisplayMenu::zoomStep(10, false), 10);
    EXPECT_EQ(DisplayMenu::zoomStep(100, false), 90);
    EXPECT_EQ(DisplayMenu::zoomStep(5, true), 10);
}

TEST(DisplayMenuSwitch, ATimelineSwitchToggledTwiceComesBackAndLogsBothValues)
{
    TestSupport::LogCapture log;
    int32_t waveform = 1;
    Edit::EditCommand::setWaveform(waveform);
    EXPECT_EQ(waveform, 0);
    Edit::EditCommand::setWaveform(waveform);
    EXPECT_EQ(waveform, 1);
    std::vector<std::string> lines;
    for (const auto& line : log.lines)
        if (line.place == "Edit::EditCommand::setWaveform") lines.push_back(line.text);
    EXPECT_EQ(lines, (std::vector<std::string>{"set waveform enable=0", "set waveform enable=1"}));
}

class DisplayMenuTest : public DockTest::DockFixture {
protected:
    void SetUp() override { open(600, 400); }
    std::vector<std::wstring> texts(Hmenu menu)
    {
        std::vector<std::wstring> out;
        for (int i = 0; i < getMenuItemCount(menu); ++i) {
            std::wstring t = getMenuString(menu, static_cast<uint32_t>(i), MfByPosition);
            if (const size_t tab = t.find(L'\t'); tab != std::wstring::npos) t.resize(tab);
            out.push_back(t.empty() && getMenuItemId(menu, i) == 0 && !getSubMenu(menu, i) ? L"-" : t);
        }
        return out;
    }
};

TEST_F(DisplayMenuTest, PanelItemsStandInRegistrationOrderAndAGonePanelHasNone)
{
    add(L"レイヤー編集", DockTest::at(0, 0, 1, 0.5f, 4));
    add(L"プレビュー編集", DockTest::at(0, 0.5f, 1, 1, 4));
    DockTest::Panel& gone = add(L"ログ表示", DockTest::at(0, 0, 1, 1, 4, false));
    layout();
    service->unregisterClient(gone);
    DisplayMenu menu(service->getMenu(2));
    menu.createMenu();
    const auto t = texts(service->getMenu(2).menu);
    ASSERT_GE(t.size(), 4u);
    EXPECT_EQ(t[0], L"レイヤー編集");
    EXPECT_EQ(t[1], L"プレビュー編集");
    EXPECT_EQ(t[2], L"メディアエクスプローラー");  // present without explorers
    EXPECT_EQ(t[3], L"-");
    // Checked while shown.
    service->refreshMenus();
    const uint32_t first = getMenuItemId(service->getMenu(2).menu, 0);
    EXPECT_TRUE(getMenuState(service->getMenu(2).menu, first, MfByCommand) & MfChecked);
}

TEST_F(DisplayMenuTest, ChoosingAHiddenPanelShowsItAndChoosingItAgainHidesIt)
{
    add(L"レイヤー編集", DockTest::at(0, 0, 1, 0.5f, 4));
    DockTest::Panel& log = add(L"ログ表示", DockTest::at(0, 0.5f, 1, 1, 4, false));
    layout();
    ASSERT_TRUE(log.isHidden());
    DisplayMenu menu(service->getMenu(2));
    menu.createMenu();
    const uint32_t id = getMenuItemId(service->getMenu(2).menu, 1);
    service->runCommand(static_cast<int>(id));
    EXPECT_FALSE(log.isHidden());
    service->runCommand(static_cast<int>(id));
    EXPECT_TRUE(log.isHidden());
}

}  // namespace
