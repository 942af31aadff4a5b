// Real windows under an X server, driven with XTest through xdotool and
// looked at with ImageMagick's import.
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"

using namespace Platform::Ui;

namespace {

struct Seen {
    uint32_t message;
    WParam wParam;
    LParam lParam;
    bool control;  // as the procedure saw it
};

class X11Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!hasDisplay()) GTEST_SKIP() << "needs an X display";
        pixels.assign(static_cast<size_t>(width) * height, 0x00FFFFFF);
        hwnd =
            createWindow(L"X11 test", {40, 60, width, height}, [this](Hwnd, uint32_t m, WParam w, LParam l) -> LResult {
                seen.push_back({m, w, l, getKeyState(VkControl) < 0});
                return 0;
            });
        ASSERT_NE(hwnd, 0u);
        setWindowImage(hwnd, {reinterpret_cast<const uint8_t*>(pixels.data()), width * 4u, width, height});
        showWindow(hwnd, SwShow);
        ASSERT_TRUE(waitFor(WmPaint));
    }
    void TearDown() override
    {
        if (hwnd && isWindow(hwnd)) destroyWindow(hwnd);
        run("xdotool mouseup 1 >/dev/null 2>&1");
    }
    static void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }
    void drain()
    {
        Msg msg;
        while (peekMessage(msg, true)) dispatchMessage(msg);
    }
    // Pumps the loop until the message arrived (true) or two seconds passed.
    bool waitFor(uint32_t message, const std::function<bool(const Seen&)>& also = nullptr)
    {
        const uint32_t start = messageTime();
        while (messageTime() - start < 2000) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            drain();
            for (size_t i = checked; i < seen.size(); ++i) {
                if (seen[i].message == message && (!also || also(seen[i]))) {
                    checked = i + 1;
                    return true;
                }
            }
            g_usleep(2000);
        }
        return false;
    }
    void fill(uint32_t colour, const WindowRect& r)
    {
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x) pixels[static_cast<size_t>(y) * width + x] = colour;
        presentRect(hwnd, r);
    }
    // The screen pixel, read back from a screenshot of the root window.
    uint32_t screenPixel(int x, int y, const std::string& keep = "")
    {
        const std::string file = std::string(g_get_tmp_dir()) + "/x11-window-test.txt";
        run("import -window root -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) + " -depth 8 txt:" + file +
            " 2>/dev/null");
        if (!keep.empty())
            run("import -window root -crop " + std::to_string(width) + "x" + std::to_string(height) + "+40+60 " + keep +
                " 2>/dev/null");
        FILE* f = std::fopen(file.c_str(), "r");
        char line[256] = {};
        unsigned r = 0, g = 0, b = 0;
        while (f && std::fgets(line, sizeof line, f))
            if (line[0] != '#') std::sscanf(std::strchr(line, '(') + 1, "%u,%u,%u", &r, &g, &b);
        if (f) std::fclose(f);
        return (r << 16) | (g << 8) | b;
    }
    static constexpr int width = 200, height = 120;
    std::vector<uint32_t> pixels;
    Hwnd hwnd = 0;
    std::vector<Seen> seen;
    size_t checked = 0;
};

}  // namespace

TEST_F(X11Window, OpensWhereAskedAndShowsOnlyWhatWasPresented)
{
    const ScreenPoint origin = clientToScreen(hwnd, {0, 0});
    EXPECT_EQ(origin.x, 40);
    EXPECT_EQ(origin.y, 60);
    fill(0x00FF0000, {10, 10, 50, 40});
    // Drawn into the image but not presented: the screen keeps the old pixels
    // until something presents that part.
    for (int y = 70; y < 80; ++y)
        for (int x = 150; x < 160; ++x) pixels[static_cast<size_t>(y) * width + x] = 0x000000FF;
    const uint32_t start = messageTime();
    while (messageTime() - start < 300) {
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(2000);
    }
    EXPECT_EQ(screenPixel(40 + 20, 60 + 20, std::string(g_get_tmp_dir()) + "/x11-window.png"), 0xFF0000u);
    EXPECT_EQ(screenPixel(40 + 100, 60 + 100), 0xFFFFFFu);
}

TEST_F(X11Window, PointerInputArrivesAsClientMessages)
{
    run("xdotool mousemove 90 110");
    ASSERT_TRUE(waitFor(WmMouseMove, [](const Seen& s) { return pointX(s.lParam) == 50 && pointY(s.lParam) == 50; }));
    run("xdotool click 1");
    ASSERT_TRUE(waitFor(WmLButtonDown));
    EXPECT_EQ(seen[checked - 1].wParam & MkLButton, MkLButton);
    ASSERT_TRUE(waitFor(WmLButtonUp));
    run("xdotool click 4");
    ASSERT_TRUE(waitFor(WmMouseWheel));
    EXPECT_EQ(static_cast<int16_t>(seen[checked - 1].wParam >> 16), 120);
    EXPECT_EQ(pointX(seen[checked - 1].lParam), 90);
    EXPECT_EQ(pointY(seen[checked - 1].lParam), 110);
}

TEST_F(X11Window, DragOutOfTheWindowKeepsTheCapture)
{
    run("xdotool mousemove 90 110 mousedown 1");
    ASSERT_TRUE(waitFor(WmLButtonDown));
    setCapture(hwnd);
    run("xdotool mousemove 20 400");
    ASSERT_TRUE(waitFor(WmMouseMove, [](const Seen& s) { return pointX(s.lParam) == -20 && pointY(s.lParam) == 340; }));
    run("xdotool mouseup 1");
    ASSERT_TRUE(waitFor(WmLButtonUp));
    releaseCapture();
    ASSERT_TRUE(waitFor(WmCaptureChanged));
}

TEST_F(X11Window, KeysGiveVirtualKeysAndTheirState)
{
    run("xdotool mousemove 90 110 click 1");
    ASSERT_TRUE(waitFor(WmLButtonUp));
    run("xdotool windowfocus --sync $(xdotool search --name 'X11 test' | head -1) key ctrl+a");
    ASSERT_TRUE(waitFor(WmKeyDown, [](const Seen& s) { return s.wParam == 'A'; }));
    EXPECT_TRUE(seen[checked - 1].control);
    Msg m{hwnd, WmKeyDown, 'A', seen[checked - 1].lParam, 0};
    ASSERT_TRUE(translateMessage(m));
    ASSERT_TRUE(waitFor(WmChar));
    EXPECT_EQ(seen[checked - 1].wParam, 1u);
}
