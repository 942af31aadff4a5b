// The shared tooltip on the headless backend.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/MessageBox.h"
#include "platform/ui/TipWindow.h"
#include "window/ToolTips.h"
#include "window/WindowMouse.h"

using namespace Platform::Ui;
using Window::ToolTips;

namespace {

class ToolTipsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setHeadless(true);
        attachUiThread();
    }
    void TearDown() override { ToolTips::destroy(); }
};

}  // namespace

TEST_F(ToolTipsTest, EachTimeOutEndsItsOwnWay)
{
    struct Case {
        int timeOut;
        bool afterMouseInput, afterTimer;
    } cases[] = {
        {-1, false, false},   // a hover hint goes at the next mouse input
        {3000, true, false},  // a message stays until its time is up
        {0, true, true},      // feedback stays until dismissed or replaced
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeOut);
        ToolTips::show({100, 100}, L"ヒント", c.timeOut);
        EXPECT_TRUE(tipVisible(ToolTips::window()));
        ToolTips::hide();  // what the mouse service does on input
        EXPECT_EQ(ToolTips::shown(), c.afterMouseInput);
        if (ToolTips::shown()) {
            ToolTips::timedOut();
            EXPECT_EQ(ToolTips::shown(), c.afterTimer);
        }
        ToolTips::dismiss();
        EXPECT_FALSE(ToolTips::shown());
        EXPECT_FALSE(tipVisible(ToolTips::window()));
    }
    // A feedback tip replacing a message forgets the message's time-out.
    ToolTips::show({0, 0}, L"a", 3000);
    ToolTips::show({0, 0}, L"b", 0);
    ToolTips::timedOut();
    EXPECT_TRUE(ToolTips::shown());
}

TEST_F(ToolTipsTest, TheSameTextOnlyMovesALongOneIsCutAndTheRightEdgeHolds)
{
    ToolTips::show({10, 20}, L"同じ", -1);
    const int updates = ToolTips::textUpdates();
    ToolTips::show({30, 40}, L"同じ", -1);
    EXPECT_EQ(ToolTips::textUpdates(), updates);
    EXPECT_EQ(tipRect(ToolTips::window()).x, 30);
    ToolTips::show({30, 40}, L"別", -1);
    EXPECT_EQ(ToolTips::textUpdates(), updates + 1);
    const std::wstring longText(1500, L'x');
    ToolTips::show({0, 0}, longText, -1);
    EXPECT_EQ(ToolTips::text().size(), 1023u);
    EXPECT_EQ(tipText(ToolTips::window()).size(), 1023u);
    // Lines break only at line feeds; past the right edge it moves left.
    ToolTips::show({1900, 500}, L"一行目\n二行目は長い", 0);
    const WindowRect r = tipRect(ToolTips::window());
    EXPECT_EQ(r.x + r.width, screenRight());
    EXPECT_EQ(r.y, 500);
    EXPECT_EQ(r.height, 2 * 16 + 8);
}

TEST_F(ToolTipsTest, APressHidesOnlyAHoverHint)
{
    Window::WindowMouseService mouse;
    const Hwnd hwnd = createWindow(L"tips", {0, 0, 200, 100}, [&](Hwnd h, uint32_t m, WParam w, LParam l) -> LResult {
        mouse.dispatchMessage(h, m, w, l);
        return 0;
    });
    showWindow(hwnd, SwShow);
    struct Case {
        int timeOut;
        bool staysShown;
    } cases[] = {{-1, false}, {3000, true}, {0, true}};
    int x = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeOut);
        ToolTips::show({10, 10}, L"ヒント", c.timeOut);
        x += 10;  // no double click
        Headless::button(hwnd, 1, true, x, 5);
        Msg msg;
        while (peekMessage(msg, true)) dispatchMessage(msg);
        EXPECT_EQ(ToolTips::shown(), c.staysShown);
        Headless::button(hwnd, 1, false, x, 5);
        while (peekMessage(msg, true)) dispatchMessage(msg);
        ToolTips::dismiss();
    }
    destroyWindow(hwnd);
}
