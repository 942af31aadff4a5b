#include <gdk/gdkkeysyms.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/Frame.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"

using namespace Platform::Ui;

namespace {

struct Seen {
    uint32_t message;
    WParam wParam;
    LParam lParam;
};

class HeadlessWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        setHeadless(true);
        hwnd = createWindow(L"test", {10, 20, 320, 240}, [this](Hwnd h, uint32_t m, WParam w, LParam l) -> LResult {
            seen.push_back({m, w, l});
            if (m == WmRButtonUp || m == WmClose) return defWindowProc(h, m, w, l);
            return 0;
        });
        ASSERT_NE(hwnd, 0u);
        showWindow(hwnd, SwShow);
        Msg msg;
        while (peekMessage(msg, true)) dispatchMessage(msg);
        seen.clear();
    }
    void TearDown() override
    {
        if (isWindow(hwnd)) destroyWindow(hwnd);
    }
    // Drains the queue as the loop does, translating keys.
    void drain()
    {
        Msg msg;
        while (peekMessage(msg, true)) {
            translateMessage(msg);
            dispatchMessage(msg);
        }
    }
    std::vector<uint32_t> messages() const
    {
        std::vector<uint32_t> m;
        for (const auto& s : seen) m.push_back(s.message);
        return m;
    }
    Hwnd hwnd = 0;
    std::vector<Seen> seen;
};

}  // namespace

TEST(WindowLParam, PacksSignedClientPoints)
{
    struct Case {
        int x, y;
    } cases[] = {{0, 0}, {5, 7}, {-3, -9}, {32767, -32768}, {1919, 1079}};
    for (const auto& c : cases) {
        const LParam l = makeLParam(c.x, c.y);
        EXPECT_EQ(pointX(l), c.x);
        EXPECT_EQ(pointY(l), c.y);
        EXPECT_LE(static_cast<uint64_t>(l), 0xFFFFFFFFu);
    }
}

TEST_F(HeadlessWindow, CreateSendsCreateAndShowSizesThenPaintsOnce)
{
    std::vector<uint32_t> order;
    const Hwnd w = createWindow(L"t", {0, 0, 100, 50}, [&](Hwnd, uint32_t m, WParam, LParam l) -> LResult {
        order.push_back(m);
        if (m == WmSize) {
            EXPECT_EQ(pointX(l), 100);
            EXPECT_EQ(pointY(l), 50);
        }
        return 0;
    });
    EXPECT_EQ(order, std::vector<uint32_t>{WmCreate});
    showWindow(w, SwShow);
    drain();
    EXPECT_EQ(order, (std::vector<uint32_t>{WmCreate, WmSize, WmWindowPosChanged, WmPaint}));
    // Showing again or presenting draws no new image.
    order.clear();
    showWindow(w, SwShow);
    presentRect(w, {0, 0, 10, 10});
    drain();
    EXPECT_TRUE(std::find(order.begin(), order.end(), WmPaint) == order.end());
    EXPECT_EQ(takePresentCount(w), 1u);
    destroyWindow(w);
    EXPECT_EQ(order.back(), WmDestroy);
}

TEST_F(HeadlessWindow, MaximisedKeepsTheRestoredFrame)
{
    showWindow(hwnd, SwMaximize);
    drain();
    const WindowPlacement p = getWindowPlacement(hwnd);
    EXPECT_TRUE(p.maximized);
    EXPECT_EQ(p.restored.x, 10);
    EXPECT_EQ(p.restored.y, 20);
    EXPECT_EQ(p.restored.width, 320);
    EXPECT_EQ(p.restored.height, 240);
    EXPECT_EQ(getClientRect(hwnd).width, 1920);
}

TEST_F(HeadlessWindow, MouseMessagesCarryButtonsAndPoints)
{
    Headless::pointerMove(hwnd, 5, 6);
    Headless::button(hwnd, 1, true, 5, 6);
    Headless::pointerMove(hwnd, -4, 300);  // outside, as under a grab
    Headless::button(hwnd, 1, false, -4, 300);
    drain();
    ASSERT_EQ(messages(), (std::vector<uint32_t>{WmMouseMove, WmLButtonDown, WmMouseMove, WmLButtonUp}));
    EXPECT_EQ(seen[1].wParam, MkLButton);
    EXPECT_EQ(seen[2].wParam, MkLButton);
    EXPECT_EQ(pointX(seen[2].lParam), -4);
    EXPECT_EQ(pointY(seen[2].lParam), 300);
    EXPECT_EQ(seen[3].wParam, 0u);
}

TEST_F(HeadlessWindow, WheelIs120ANotchWithAScreenPoint)
{
    Headless::scroll(hwnd, 3, 4, -1);  // one notch away from the user
    Headless::scroll(hwnd, 3, 4, 0.5);
    Headless::scroll(hwnd, 3, 4, 0.5);
    drain();
    ASSERT_EQ(messages(), (std::vector<uint32_t>{WmMouseWheel, WmMouseWheel, WmMouseWheel}));
    EXPECT_EQ(static_cast<int16_t>(seen[0].wParam >> 16), 120);
    EXPECT_EQ(static_cast<int16_t>(seen[1].wParam >> 16), -60);
    const ScreenPoint s = clientToScreen(hwnd, {3, 4});
    EXPECT_EQ(pointX(seen[0].lParam), s.x);
    EXPECT_EQ(pointY(seen[0].lParam), s.y);
}

TEST_F(HeadlessWindow, KeysGiveVirtualKeysAndTranslatedCharacters)
{
    struct Case {
        uint32_t keyval;
        uint32_t modifiers;
        uint32_t down;  // WM_KEYDOWN or WM_SYSKEYDOWN
        uint32_t vk;
        uint32_t charMessage;  // 0: none
        uint32_t ch;
    } cases[] = {
        {GDK_KEY_a, 0, WmKeyDown, 'A', WmChar, 'a'},
        {GDK_KEY_A, KeyShift, WmKeyDown, 'A', WmChar, 'A'},
        {GDK_KEY_a, KeyControl, WmKeyDown, 'A', WmChar, 1},
        {GDK_KEY_z, KeyControl, WmKeyDown, 'Z', WmChar, 26},
        {GDK_KEY_BackSpace, KeyControl, WmKeyDown, VkBack, WmChar, 127},
        {GDK_KEY_BackSpace, 0, WmKeyDown, VkBack, WmChar, 8},
        {GDK_KEY_Return, 0, WmKeyDown, VkReturn, WmChar, 13},
        {GDK_KEY_Escape, 0, WmKeyDown, VkEscape, WmChar, 27},
        {GDK_KEY_F5, 0, WmKeyDown, VkF1 + 4, 0, 0},
        {GDK_KEY_Left, 0, WmKeyDown, VkLeft, 0, 0},
        {GDK_KEY_semicolon, 0, WmKeyDown, VkOem1, WmChar, ';'},
        {GDK_KEY_bracketleft, 0, WmKeyDown, VkOem4, WmChar, '['},
        {GDK_KEY_KP_5, 0, WmKeyDown, VkNumpad0 + 5, WmChar, '5'},
        {GDK_KEY_x, KeyAlt, WmSysKeyDown, 'X', WmSysChar, 'x'},
        {GDK_KEY_F10, 0, WmSysKeyDown, VkF1 + 9, 0, 0},
    };
    for (const auto& c : cases) {
        seen.clear();
        Headless::key(hwnd, c.keyval, true, c.modifiers);
        Headless::key(hwnd, c.keyval, false, c.modifiers);
        drain();
        SCOPED_TRACE(c.keyval);
        ASSERT_GE(seen.size(), 2u);
        EXPECT_EQ(seen[0].message, c.down);
        EXPECT_EQ(seen[0].wParam, c.vk);
        if (c.charMessage) {
            ASSERT_EQ(seen.size(), 3u);
            EXPECT_EQ(seen[1].message, c.charMessage);
            EXPECT_EQ(seen[1].wParam, c.ch);
        } else {
            EXPECT_EQ(seen.size(), 2u);
        }
        EXPECT_EQ(seen.back().message, c.down + 1);
        EXPECT_NE(static_cast<uint32_t>(seen.back().lParam) & 0x80000000u, 0u);
    }
}

TEST_F(HeadlessWindow, KeyStateIsThatOfTheRetrievedMessage)
{
    Headless::key(hwnd, GDK_KEY_Control_L, true, KeyControl);
    Headless::key(hwnd, GDK_KEY_Control_L, false, 0);
    Msg msg;
    ASSERT_TRUE(peekMessage(msg, true));
    EXPECT_LT(getKeyState(VkControl), 0);
    EXPECT_TRUE(isKeyDown(KeyControl));
    // The release is queued but not yet retrieved: still held.
    EXPECT_TRUE(isKeyDown(KeyControl));
    ASSERT_TRUE(peekMessage(msg, true));
    EXPECT_FALSE(isKeyDown(KeyControl));
    EXPECT_GE(getKeyState(VkControl), 0);
}

TEST_F(HeadlessWindow, RepeatsMarkThePreviousStateAndFiltersFindThem)
{
    Headless::key(hwnd, GDK_KEY_Right, true, 0);
    Headless::key(hwnd, GDK_KEY_Right, true, 0);
    Headless::pointerMove(hwnd, 1, 1);
    Msg msg;
    ASSERT_TRUE(peekMessage(msg, hwnd, WmMouseMove, WmMouseMove, true));
    EXPECT_EQ(msg.message, WmMouseMove);
    ASSERT_TRUE(peekMessage(msg, hwnd, WmKeyDown, WmKeyDown, true));
    EXPECT_EQ(static_cast<uint32_t>(msg.lParam) & (1u << 30), 0u);
    ASSERT_TRUE(peekMessage(msg, hwnd, WmKeyDown, WmKeyDown, false));
    EXPECT_NE(static_cast<uint32_t>(msg.lParam) & (1u << 30), 0u);
    EXPECT_FALSE(peekMessage(msg, hwnd + 1, 0, 0, false));
}

TEST_F(HeadlessWindow, UnhandledRightUpSendsContextMenuWithScreenPoint)
{
    Headless::button(hwnd, 3, true, 7, 8);
    Headless::button(hwnd, 3, false, 7, 8);
    drain();
    ASSERT_EQ(messages(), (std::vector<uint32_t>{WmRButtonDown, WmRButtonUp, WmContextMenu}));
    EXPECT_EQ(seen[2].wParam, hwnd);
    EXPECT_EQ(pointX(seen[2].lParam), 17);
    EXPECT_EQ(pointY(seen[2].lParam), 28);
}

TEST_F(HeadlessWindow, DisabledWindowTakesNoInputButStillSizes)
{
    enableWindow(hwnd, false);
    Headless::pointerMove(hwnd, 1, 1);
    Headless::key(hwnd, GDK_KEY_a, true, 0);
    Headless::requestClose(hwnd);
    Headless::resize(hwnd, 200, 100);
    drain();
    EXPECT_EQ(messages(), (std::vector<uint32_t>{WmSize, WmWindowPosChanged, WmPaint}));
    enableWindow(hwnd, true);
    Headless::requestClose(hwnd);
    drain();
    EXPECT_FALSE(isWindow(hwnd));
}

TEST_F(HeadlessWindow, CaptureChangesOnReleaseAndOnAnotherCapture)
{
    std::vector<Hwnd> lost;
    const Hwnd other = createWindow(L"o", {0, 0, 10, 10}, [&](Hwnd h, uint32_t m, WParam, LParam) -> LResult {
        if (m == WmCaptureChanged) lost.push_back(h);
        return 0;
    });
    setCapture(other);
    EXPECT_EQ(getCapture(), other);
    setCapture(hwnd);
    EXPECT_EQ(lost, std::vector<Hwnd>{other});
    releaseCapture();
    EXPECT_EQ(getCapture(), 0u);
    EXPECT_EQ(messages(), std::vector<uint32_t>{WmCaptureChanged});
    destroyWindow(other);
}

TEST_F(HeadlessWindow, HoverAndLeaveOnlyWhileTracked)
{
    Headless::pointerMove(hwnd, 50, 50);
    Headless::leave(hwnd);
    drain();
    EXPECT_EQ(messages(), std::vector<uint32_t>{WmMouseMove});
    seen.clear();
    Headless::pointerMove(hwnd, 50, 50);
    trackMouseEvent(hwnd, TmeHover | TmeLeave);
    Headless::pointerMove(hwnd, 53, 52);  // within 4 px: the hover still comes
    const uint32_t start = messageTime();
    while (messageTime() - start < 2000) {
        g_main_context_iteration(nullptr, FALSE);
        drain();
        if (!seen.empty() && seen.back().message == WmMouseHover) break;
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().message, WmMouseHover);
    EXPECT_GE(messageTime() - start, 390u);
    Headless::leave(hwnd);
    Headless::leave(hwnd);
    seen.clear();
    drain();
    EXPECT_EQ(messages(), std::vector<uint32_t>{WmMouseLeave});
}

TEST_F(HeadlessWindow, CursorsByNameAndFromPng)
{
    const Cursor arrow = loadNamedCursor("default");
    ASSERT_NE(arrow, 0u);
    setWindowCursor(hwnd, arrow);
    EXPECT_EQ(Headless::appliedCursor(hwnd), arrow);
    const uint8_t notPng[] = {1, 2, 3};
    EXPECT_EQ(loadPngCursor(notPng, sizeof notPng, 0, 0), 0u);
}

TEST(HeadlessFrame, TheSizeLoopKeepsTheTrackingSizesTheProcedureAnswers)
{
    setHeadless(true);
    const Hwnd w = createWindow(L"frame", {0, 0, 500, 400}, [](Hwnd h, uint32_t m, WParam wp, LParam l) -> LResult {
        if (m == WmGetMinMaxInfo) {
            auto* info = reinterpret_cast<MinMaxInfo*>(l);
            info->minTrackSize = {300, 350};
            info->maxTrackSize = {600, 600};
            return 0;
        }
        return defWindowProc(h, m, wp, l);
    });
    showWindow(w, SwShow);
    struct Case {
        int dx, dy, width, height;
    };
    // The bottom right corner dragged in and out: clamped both ways.
    for (const Case& k : {Case{-400, -10, 300, 390}, Case{300, -200, 600, 350}, Case{-50, 50, 450, 450}}) {
        moveWindow(w, {0, 0, 500, 400});
        const ScreenPoint from = getCursorPos();
        int passes = 0;
        Headless::button(w, 1, true, 10, 10);
        Headless::setMoveSizeLoopStep([&] {
            if (++passes == 1) setCursorPos(from.x + k.dx, from.y + k.dy);
            if (passes == 3) Headless::button(w, 1, false, 10, 10);
        });
        systemCommand(w, ScSize | 8);
        EXPECT_EQ(getClientRect(w).width, k.width) << k.dx;
        EXPECT_EQ(getClientRect(w).height, k.height) << k.dy;
    }
    Headless::setMoveSizeLoopStep({});
    destroyWindow(w);
}
