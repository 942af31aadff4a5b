// A window made by another X client (here the test's own connection, as a
// plug-in makes one) taken in as a child of one of our windows: placed in
// client pixels, shown, hidden, given back to the root window unharmed.
#include <glib.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/ForeignWindow.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"

// Last: X11's macros clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace Platform::Ui;

namespace {

class ForeignX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        setHeadless(false);
        if (!hasDisplay()) GTEST_SKIP() << "needs an X display";
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        pixels.assign(static_cast<size_t>(width) * height, 0x00202020);
        hwnd = createWindow(L"host", {60, 700, width, height},
                            [](Hwnd, uint32_t, WParam, LParam) -> LResult { return 0; });
        setWindowImage(hwnd, {reinterpret_cast<const uint8_t*>(pixels.data()), width * 4u, width, height});
        showWindow(hwnd, SwShow);
        pump(100);
        presentRect(hwnd, {0, 0, width, height});
        pump(100);
        const int screen = DefaultScreen(display);
        child = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 50, 50, 0, 0, 0xFF0000);
        // A top-level of its own first, as a plug-in may leave it.
        XMapWindow(display, child);
        XSync(display, False);
    }
    void TearDown() override
    {
        if (hwnd && isWindow(hwnd)) destroyWindow(hwnd);
        if (display) {
            if (child) XDestroyWindow(display, child);
            XCloseDisplay(display);
        }
        setHeadless(true);
    }
    void pump(int ms)
    {
        const gint64 end = g_get_monotonic_time() + ms * 1000;
        while (g_get_monotonic_time() < end) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            Msg msg;
            while (peekMessage(msg, true)) dispatchMessage(msg);
            g_usleep(2000);
        }
    }
    ::Window parentOf(::Window w)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(display, w, &root, &parent, &children, &n)) return 0;
        if (children) XFree(children);
        return parent;
    }
    XWindowAttributes attributes()
    {
        XWindowAttributes a{};
        XGetWindowAttributes(display, child, &a);
        return a;
    }
    uint32_t screenPixel(int sx, int sy)
    {
        uint8_t rgb[3] = {};
        if (!getScreenPixel(sx, sy, rgb)) return 0xFFFFFFFFu;
        return (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2];
    }

    static constexpr int width = 300, height = 200;
    Display* display = nullptr;
    ::Window child = 0;
    Hwnd hwnd = 0;
    std::vector<uint32_t> pixels;
};

}  // namespace

TEST_F(ForeignX11, AnEmbeddedWindowIsPlacedShownHiddenAndGivenBack)
{
    const ::Window root = DefaultRootWindow(display);
    ASSERT_TRUE(embedForeignWindow(child, hwnd));
    EXPECT_NE(parentOf(child), root);
    EXPECT_EQ(attributes().map_state, IsUnmapped);
    placeForeignWindow(child, {30, 40, 120, 80});
    showForeignWindow(child, true);
    pump(150);
    XWindowAttributes a = attributes();
    EXPECT_EQ(a.x, 30);
    EXPECT_EQ(a.y, 40);
    EXPECT_EQ(a.width, 120);
    EXPECT_EQ(a.height, 80);
    EXPECT_EQ(a.map_state, IsViewable);
    const ScreenPoint origin = clientToScreen(hwnd, {0, 0});
    EXPECT_EQ(screenPixel(origin.x + 35, origin.y + 45), 0xFF0000u);
    EXPECT_EQ(screenPixel(origin.x + 25, origin.y + 45), 0x202020u);
    // Moved with its control.
    placeForeignWindow(child, {100, 10, 60, 60});
    pump(100);
    EXPECT_EQ(screenPixel(origin.x + 105, origin.y + 15), 0xFF0000u);
    EXPECT_EQ(screenPixel(origin.x + 35, origin.y + 45), 0x202020u);
    ForeignWindowState s;
    ASSERT_TRUE(foreignWindowState(child, s));
    EXPECT_EQ(s.parent, hwnd);
    EXPECT_TRUE(s.shown);
    // Hidden with its panel.
    showForeignWindow(child, false);
    pump(100);
    EXPECT_EQ(attributes().map_state, IsUnmapped);
    // Given back: on the root, unmapped, and alive after our window has gone.
    releaseForeignWindow(child);
    EXPECT_FALSE(foreignWindowState(child, s));
    EXPECT_EQ(parentOf(child), root);
    destroyWindow(hwnd);
    hwnd = 0;
    pump(50);
    XWindowAttributes after{};
    EXPECT_NE(XGetWindowAttributes(display, child, &after), 0);
}

TEST_F(ForeignX11, AWindowThatIsGoneIsRefusedAndLaterCallsDoNothing)
{
    XDestroyWindow(display, child);
    XSync(display, False);
    const ::Window gone = child;
    child = 0;
    EXPECT_FALSE(embedForeignWindow(gone, hwnd));
    // A window that goes after it was taken in: the calls stay quiet.
    child = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 20, 20, 0, 0, 0x00FF00);
    XSync(display, False);
    ASSERT_TRUE(embedForeignWindow(child, hwnd));
    XDestroyWindow(display, child);
    XSync(display, False);
    placeForeignWindow(child, {1, 1, 5, 5});
    showForeignWindow(child, true);
    releaseForeignWindow(child);
    child = 0;
    pump(50);
    EXPECT_TRUE(isWindow(hwnd));
}
