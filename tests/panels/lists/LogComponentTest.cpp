// The log window over a real log service, docked alone in the headless main
// window; pixels are read back from the window's image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/Clipboard.h"
#include "core/Log.h"
#include "core/LogService.h"
#include "core/SettingService.h"
#include "panels/lists/LogComponent.h"
#include "tests/window/DockFixture.h"

namespace {

using Component::LogComponent;
using Component::LogViewControl;

class LogComponentTest : public DockTest::DockFixture {
protected:
    void SetUp() override
    {
        open(600, 300, "[Window.log]\nhide=0\nleft=0\ntop=0\nright=1\nbottom=1\narea=4\n");
        Log::LogOptions options;
        options.folder = dir.wfile(L"log");
        options.debugger = false;
        System::acquireInstance<Log::LogService>(Setting::SettingService::mainSettingsFile(), options);
        panel = &System::acquireInstance<LogComponent>();
        layout();
    }
    void TearDown() override
    {
        System::releaseInstance<LogComponent>();
        System::releaseInstance<Log::LogService>();
        DockFixture::TearDown();
    }
    // The ring as the window sees it at its next tick, then painted.
    void tick()
    {
        panel->view.onTimer();
        panel->paint();
    }
    uint32_t viewPixel(int x, int y)
    {
        const auto& r = panel->view.controlRect;
        return pixel(Window::renderWindowOf(*panel), r.x + x, r.y + y);
    }
    // Whether any pixel of the view's row band [y0, y1) has the colour's
    // hue: red above the others for ERROR, blue far below for WARN.
    bool bandHas(int y0, int y1, bool (*test)(uint32_t))
    {
        for (int y = std::max(0, y0); y < y1; ++y)
            for (int x = 0; x < panel->view.controlRect.width; ++x)
                if (test(viewPixel(x, y))) return true;
        return false;
    }
    static bool reddish(uint32_t c) { return ((c >> 16) & 0xFF) > 150 && ((c >> 8) & 0xFF) < 130; }
    static bool yellowish(uint32_t c)
    {
        return ((c >> 16) & 0xFF) > 150 && ((c >> 8) & 0xFF) > 150 && (c & 0xFF) < 130;
    }
    static bool whitish(uint32_t c) { return ((c >> 16) & 0xFF) > 150 && ((c >> 8) & 0xFF) > 150 && (c & 0xFF) > 150; }
    static bool lit(uint32_t c) { return reddish(c) || yellowish(c) || whitish(c); }

    LogComponent* panel = nullptr;
};

TEST_F(LogComponentTest, AnEmptyRingPaintsOnlyTheBackgroundWithTheRangeMinusOneToZero)
{
    Log::LogService& log = *Component::logService();
    log.clearViewLines();
    panel->view.lastChange = 0;
    tick();
    EXPECT_EQ(panel->scrollBar.minimum, -1);
    EXPECT_EQ(panel->scrollBar.maximum, 0);
    const int h = panel->view.controlRect.height;
    EXPECT_FALSE(bandHas(0, h, lit));
}

TEST_F(LogComponentTest, FewLinesSitAtTheBottomNewestLowestInTheirLevelColours)
{
    Component::logService()->clearViewLines();
    System::Log::info("Test::place", "first line");
    System::Log::warn("Test::place", "second line");
    System::Log::error("Test::place", "third line");
    tick();
    const int h = panel->view.controlRect.height;
    const int lh = panel->view.lineHeight;
    ASSERT_GT(panel->view.visibleCount, 3);
    EXPECT_EQ(panel->view.totalCount, 3);
    // Bottom band: the error in red; above it the warning; above that the
    // info line; nothing higher up.
    EXPECT_TRUE(bandHas(h - lh, h, reddish));
    EXPECT_FALSE(bandHas(h - lh, h, yellowish));
    EXPECT_TRUE(bandHas(h - 2 * lh, h - lh, yellowish));
    EXPECT_TRUE(bandHas(h - 3 * lh, h - 2 * lh, whitish));
    EXPECT_FALSE(bandHas(0, h - 3 * lh - 2, lit));
    // The view's range is the ring's, the lines all in view.
    EXPECT_EQ(panel->scrollBar.minimum, 0);
    EXPECT_EQ(panel->scrollBar.maximum, 2);
}

TEST_F(LogComponentTest, ANewLineWhileScrolledBackJumpsToTheNewestAtTheNextTick)
{
    for (int i = 0; i < 60; ++i) System::Log::info("Test::place", "line %d", i);
    tick();
    const int newestTop = panel->view.top;
    EXPECT_EQ(newestTop, panel->view.totalCount - panel->view.visibleCount);
    // Back to the oldest through the bar, as a drag of its thumb would.
    panel->scrollBar.onScroll(panel->scrollBar, 0);
    EXPECT_EQ(panel->view.top, 0);
    EXPECT_EQ(panel->scrollBar.viewStart, 0);
    // No new line: the tick changes nothing.
    tick();
    EXPECT_EQ(panel->view.top, 0);
    System::Log::error("Test::place", "newest");
    tick();
    EXPECT_EQ(panel->view.top, panel->view.totalCount - panel->view.visibleCount);
    EXPECT_TRUE(
        bandHas(panel->view.controlRect.height - panel->view.lineHeight, panel->view.controlRect.height, reddish));
}

TEST_F(LogComponentTest, TheTimerRunsOnlyWhileTheViewCanBeSeen)
{
    EXPECT_TRUE(panel->view.active);
    panel->setVisible(false);
    layout();
    EXPECT_FALSE(panel->view.active);
    panel->setVisible(true);
    layout();
    EXPECT_TRUE(panel->view.active);
}

TEST_F(LogComponentTest, ARightDragDownRevealsOlderLines)
{
    for (int i = 0; i < 60; ++i) System::Log::info("Test::place", "line %d", i);
    tick();
    const int start = panel->view.top;
    panel->dragStartLine = panel->scrollBar.viewStart;
    panel->mouseDrag(0, 3 * panel->view.lineHeight + 1);
    EXPECT_EQ(panel->view.top, start - 3);
    EXPECT_EQ(panel->scrollBar.viewStart, start - 3);
}

TEST(LogViewText, LambdaNamesAreShortenedAndLongLinesAreSafe)
{
    struct Case {
        std::string in;
        std::wstring out;
    } cases[] = {
        {"Foo::<lambda_0123abcd>::operator ()", L"Foo::<lambda>"},
        {"a <lambda_1>::operator () b <lambda_2>::operator () c", L"a <lambda> b <lambda> c"},
        // ".+?" needs a character: the first end is too near.
        {"<lambda>::operator ()", L"<lambda>::operator ()"},
        {"<lambda_x>::operator () <lambda_y> no end", L"<lambda> <lambda_y> no end"},
        {"plain text", L"plain text"},
        {"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(LogViewControl::formatLogText(c.in), c.out) << c.in;

    // A line of a megabyte (a script error quoting a large text).
    std::string big = "X::<lambda_" + std::string(1 << 20, 'a') + ">::operator () tail";
    EXPECT_EQ(LogViewControl::formatLogText(big), L"X::<lambda> tail");
    std::string open = "<lambda" + std::string(1 << 20, 'b');
    EXPECT_EQ(LogViewControl::formatLogText(open).size(), open.size());
}

TEST_F(LogComponentTest, AMegabyteLinePaints)
{
    System::Log::error("Test::place", "%s", std::string(1 << 20, 'z').c_str());
    tick();
    EXPECT_TRUE(
        bandHas(panel->view.controlRect.height - panel->view.lineHeight, panel->view.controlRect.height, reddish));
}

TEST_F(LogComponentTest, CopyGivesOldestToNewestWithCrLfAndClearEmptiesTheViewUntilTheNextLine)
{
    Component::logService()->clearViewLines();
    System::Log::info("A::<lambda_01>::operator ()", "one");
    System::Log::info("B", "two");
    System::Log::info("C", "three");
    tick();
    const std::wstring text = LogComponent::logText();
    const size_t one = text.find(L"[A::<lambda>] one\r\n");
    const size_t two = text.find(L"[B] two\r\n");
    const size_t three = text.find(L"[C] three\r\n");
    ASSERT_NE(one, std::wstring::npos) << System::String::wideToUtf8(text);
    ASSERT_NE(two, std::wstring::npos);
    ASSERT_NE(three, std::wstring::npos);
    EXPECT_LT(one, two);
    EXPECT_LT(two, three);
    EXPECT_EQ(text.size(), three + std::wstring(L"[C] three\r\n").size());
    if (std::getenv("DISPLAY")) {
        // The desktop's text target keeps the lines (GTK hands them back with LF ends).
        panel->copyLog();
        std::wstring pasted;
        ASSERT_TRUE(System::Clipboard::getText(pasted));
        EXPECT_NE(pasted.find(L"[C] three"), std::wstring::npos);
    }

    panel->clearLog();
    const int h = panel->view.controlRect.height;
    EXPECT_FALSE(bandHas(0, h, lit));
    tick();  // the counter did not move: nothing new to show
    EXPECT_FALSE(bandHas(0, h, lit));
    System::Log::warn("D", "four");
    tick();
    EXPECT_TRUE(bandHas(h - panel->view.lineHeight, h, yellowish));
    EXPECT_EQ(panel->scrollBar.maximum, 0);
}

}  // namespace
