#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "window/Menu.h"
#include "window/WindowMouse.h"

using namespace Platform::Ui;
using Window::MouseRect;
using Window::WindowMouse;
using Window::WindowMouseService;

namespace {

std::vector<std::string>* journal = nullptr;

struct Target : WindowMouse {
    Target(WindowMouseService& s, Hwnd w, MouseRect r, int depth, std::string n)
        : WindowMouse(s, w, &area, depth), area(r), name(std::move(n))
    {
    }
    void log(const std::string& what) { journal->push_back(name + "." + what); }
    void leftDown(int x, int y) override
    {
        log("leftDown" + std::string(service->isDoubleClick() ? "2" : "") + "(" + std::to_string(x) + "," +
            std::to_string(y) + ")");
        if (drags) service->beginDrag(x, y, dragCursor);
        if (onLeftDown) onLeftDown();
    }
    void leftUp(int, int) override { log("leftUp"); }
    void rightDown(int, int) override { log("rightDown"); }
    void rightUp(int, int) override { log("rightUp"); }
    void mouseDrag(int dx, int dy) override { log("drag(" + std::to_string(dx) + "," + std::to_string(dy) + ")"); }
    void pressCancel() override { log("pressCancel"); }
    void mouseEnter() override { log("enter"); }
    void mouseLeave() override { log("leave"); }
    void wheel(int, int, int delta) override { log("wheel" + std::to_string(delta)); }
    bool keyDown(uint32_t vk) override
    {
        log("key" + std::to_string(vk));
        return true;
    }
    void killFocus(WindowMouse*) override { log("killFocus"); }
    void contextMenu(int, int) override { log("contextMenu"); }
    bool charInput(wchar_t c) override
    {
        log("char" + std::to_string(static_cast<int>(c)));
        return true;
    }
    void textInput(const std::wstring& text) override { log("text" + std::to_string(text.size())); }
    bool imeStart(Window::ImeState&) override
    {
        log("imeStart");
        return takesIme;
    }
    MouseRect area;
    bool takesIme = false;
    std::string name;
    bool drags = false;
    WindowMouseService::CursorResource* dragCursor = &WindowMouseService::arrow;
    std::function<void()> onLeftDown;
};

class MouseDispatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        setHeadless(true);
        journal = &calls;
        makeService(1000);
    }
    void makeService(uint32_t doubleClickTime)
    {
        targets.clear();
        if (hwnd) destroyWindow(hwnd);
        service = std::make_unique<WindowMouseService>(4, 4, doubleClickTime);
        service->hooks.executeShortcut = [this](Hwnd, uint32_t vk, uint32_t) {
            calls.push_back("shortcut" + std::to_string(vk));
            return true;
        };
        hwnd = createWindow(L"mouse", {100, 100, 400, 300}, [this](Hwnd h, uint32_t m, WParam w, LParam l) -> LResult {
            if (service && service->dispatchMessage(h, m, w, l)) return 0;
            if (m == WmRButtonUp) calls.push_back("defaultRightUp");
            return 0;
        });
        showWindow(hwnd, SwShow);
        service->cursor.window = hwnd;
        drain();
    }
    void TearDown() override
    {
        targets.clear();
        service.reset();
        destroyWindow(hwnd);
        hwnd = 0;
        journal = nullptr;
    }
    Target& add(MouseRect r, int depth, const std::string& name)
    {
        targets.push_back(std::make_unique<Target>(*service, hwnd, r, depth, name));
        return *targets.back();
    }
    bool send(uint32_t message, int x, int y, WParam w = 0)
    {
        return service->dispatchMessage(hwnd, message, w, makeLParam(x, y));
    }
    void click(int x, int y)
    {
        send(WmMouseMove, x, y);
        send(WmLButtonDown, x, y, MkLButton);
        send(WmLButtonUp, x, y);
    }
    void drain()
    {
        Msg msg;
        while (peekMessage(msg, true)) dispatchMessage(msg);
    }
    Hwnd hwnd = 0;
    std::unique_ptr<WindowMouseService> service;
    std::vector<std::unique_ptr<Target>> targets;
    std::vector<std::string> calls;
};

}  // namespace

TEST_F(MouseDispatch, HitTestTakesDepthThenNearestCentreAndADisabledTopBlocks)
{
    add({0, 0, 100, 100}, 100, "a");    // centre 50,50
    add({40, 40, 100, 100}, 100, "b");  // centre 90,90
    Target& low = add({0, 0, 400, 300}, 0, "low");
    struct Case {
        int x, y;
        const char* winner;
    } cases[] = {{45, 45, "a"}, {80, 80, "b"},     {72, 72, "b"},   {68, 68, "a"},
                 {10, 10, "a"}, {300, 250, "low"}, {-1, 5, nullptr}};
    for (const auto& c : cases) {
        WindowMouse* t = service->hitTest(hwnd, c.x, c.y);
        service->releaseLatch();
        EXPECT_EQ(t ? static_cast<Target*>(t)->name : std::string(), c.winner ? c.winner : "") << c.x << "," << c.y;
    }
    targets[0]->enabled = false;
    EXPECT_EQ(service->hitTest(hwnd, 10, 10), nullptr);
    (void)low;
}

TEST_F(MouseDispatch, LatchKeepsReentrantMessagesFromTargets)
{
    Target& t = add({0, 0, 100, 100}, 100, "t");
    int nested = 0;
    t.onLeftDown = [&] {
        // A modal loop inside the handler: its input reaches nobody.
        EXPECT_EQ(service->hitTest(hwnd, 10, 10), nullptr);
        ++nested;
    };
    click(10, 10);
    EXPECT_EQ(nested, 1);
    calls.clear();
    send(WmMouseMove, 11, 11);
    EXPECT_EQ(service->getHovered(), &t);
}

TEST_F(MouseDispatch, APopupMenuKeepsQueuedPointerInputFromTargetsWhereverItOpens)
{
    Target& t = add({0, 0, 100, 100}, 100, "t");
    t.rightButton = t.contextMenuFlag = t.wheelFlag = true;
    Headless::setPopupMenuAnswer([&](Hmenu) -> uint32_t {
        // What the queue still held as the loop began, a right press among it.
        send(WmRButtonDown, 20, 20, MkRButton);
        send(WmRButtonUp, 20, 20);
        send(WmMouseMove, 30, 30);
        send(WmLButtonDown, 30, 30, MkLButton);
        send(WmLButtonUp, 30, 30);
        send(WmMouseWheel, 130, 130, static_cast<WParam>(-120) << 16);
        send(WmMouseMove, 300, 250);  // off the target: no leave either
        return 0;
    });
    auto openPopup = [] {
        Window::PopupMenu popup;
        popup.insertItem(L"項目", {});
        popup.show();
    };
    struct Case {
        const char* name;
        bool fromPress;
        std::vector<std::string> expected;
    } cases[] = {
        // The press loses the pointer to the menu; nothing else reaches the target.
        {"from a target's press", true, {"t.enter", "t.leftDown(10,10)", "t.pressCancel"}},
        {"from an event command", false, {"t.enter"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        send(WmMouseMove, 10, 10);
        if (c.fromPress) {
            t.onLeftDown = [&] {
                service->beginClick();
                openPopup();
            };
            send(WmLButtonDown, 10, 10, MkLButton);
            t.onLeftDown = {};
        } else {
            openPopup();
        }
        EXPECT_EQ(calls, c.expected);
        EXPECT_EQ(service->getHovered(), &t);
        // Afterwards the input reaches targets again.
        const int at = c.fromPress ? 50 : 60;  // no double click across the cases
        send(WmMouseMove, at, at);
        send(WmLButtonDown, at, at, MkLButton);
        EXPECT_EQ(calls.back(), "t.leftDown(" + std::to_string(at) + "," + std::to_string(at) + ")");
        send(WmLButtonUp, at, at);
        send(WmMouseMove, 300, 250);
    }
    Headless::setPopupMenuAnswer({});
}

TEST_F(MouseDispatch, DoubleClickOnlyOnTheSamePixelWithinTheTime)
{
    add({0, 0, 100, 100}, 100, "t");
    click(10, 10);
    click(10, 10);
    click(30, 30);
    click(31, 30);
    const std::vector<std::string> downs = {"t.leftDown(10,10)", "t.leftDown2(10,10)", "t.leftDown(30,30)",
                                            "t.leftDown(31,30)"};
    std::vector<std::string> seen;
    for (const auto& c : calls)
        if (c.find("leftDown") != std::string::npos) seen.push_back(c);
    EXPECT_EQ(seen, downs);
}

TEST_F(MouseDispatch, PressesWithoutDragGetNoUpAndDragsPassTheThreshold)
{
    Target& plain = add({0, 0, 100, 100}, 100, "plain");
    Target& dragger = add({200, 0, 100, 100}, 100, "drag");
    dragger.drags = true;
    click(10, 10);
    EXPECT_EQ(calls, (std::vector<std::string>{"plain.enter", "plain.leftDown(10,10)"}));
    calls.clear();
    send(WmMouseMove, 210, 10);
    EXPECT_FALSE(send(WmLButtonDown, 210, 10, MkLButton) == false);
    send(WmMouseMove, 211, 10, MkLButton);  // one pixel, quickly: no drag
    EXPECT_FALSE(service->isDragStarted());
    send(WmMouseMove, 230, 40, MkLButton);
    EXPECT_TRUE(service->isDragStarted());
    send(WmMouseMove, 500, -50, MkLButton);  // outside the window: the capture keeps it
    EXPECT_TRUE(send(WmLButtonUp, 500, -50));
    EXPECT_EQ(calls, (std::vector<std::string>{"plain.leave", "drag.enter", "drag.leftDown(10,10)", "drag.drag(20,30)",
                                               "drag.drag(290,-60)", "drag.leftUp", "drag.pressCancel"}));
    EXPECT_EQ(service->getPressed(), nullptr);
    (void)plain;
    // After the double-click time a one-pixel move starts the drag.
    makeService(0);
    Target& late = add({0, 0, 100, 100}, 100, "late");
    late.drags = true;
    send(WmMouseMove, 10, 10);
    send(WmLButtonDown, 10, 10, MkLButton);
    send(WmMouseMove, 11, 10, MkLButton);
    EXPECT_TRUE(service->isDragStarted());
    send(WmLButtonUp, 11, 10);
}

TEST_F(MouseDispatch, TargetDeletingItselfInLeftDown)
{
    Target& t = add({0, 0, 100, 100}, 100, "t");
    t.drags = true;
    t.onLeftDown = [&] { targets.clear(); };
    send(WmMouseMove, 10, 10);
    EXPECT_FALSE(send(WmLButtonDown, 10, 10, MkLButton));
    EXPECT_EQ(service->getPressed(), nullptr);
    EXPECT_EQ(service->getHovered(), nullptr);
    EXPECT_TRUE(send(WmMouseMove, 20, 20, MkLButton));
    send(WmLButtonUp, 20, 20);
    EXPECT_EQ(service->targetCount(), 0u);
}

TEST_F(MouseDispatch, KeysGoToTheFocusElseShortcutsAndRepeatBurstsRunOnce)
{
    Target& edit = add({0, 0, 100, 100}, 100, "edit");
    // Three repeats queued: only the last one runs.
    for (int i = 0; i < 3; ++i) Headless::key(hwnd, GDK_KEY_Right, true, 0);
    drain();
    EXPECT_EQ(calls, std::vector<std::string>{"shortcut39"});
    calls.clear();
    service->setFocus(edit);
    EXPECT_TRUE(service->dispatchMessage(hwnd, WmKeyDown, 'A', 0));
    EXPECT_TRUE(service->dispatchMessage(hwnd, WmSysKeyDown, 'A', 0));
    EXPECT_TRUE(service->dispatchMessage(hwnd, WmSysChar, 'a', 0));
    EXPECT_EQ(calls, (std::vector<std::string>{"edit.key65", "shortcut65"}));
}

TEST_F(MouseDispatch, RightClickThatEndsAnEditMakesNoContextMenu)
{
    Target& edit = add({0, 0, 100, 100}, 100, "edit");
    Target& list = add({200, 0, 100, 100}, 100, "list");
    list.rightButton = true;
    list.contextMenuFlag = true;
    service->setFocus(edit);
    send(WmMouseMove, 210, 10);
    send(WmRButtonDown, 210, 10, MkRButton);
    EXPECT_TRUE(send(WmRButtonUp, 210, 10));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "edit.killFocus"), 1);
    calls.clear();
    // Without a focus change the default procedure sees the release.
    send(WmRButtonDown, 220, 20, MkRButton);
    EXPECT_FALSE(send(WmRButtonUp, 220, 20));
}

TEST_F(MouseDispatch, WheelStaysWithTheTargetThatTookTheLastNotch)
{
    Target& outer = add({0, 0, 300, 300}, 100, "outer");
    Target& inner = add({100, 100, 50, 50}, 101, "inner");
    outer.wheelFlag = inner.wheelFlag = true;
    const ScreenPoint a = clientToScreen(hwnd, {10, 10}), b = clientToScreen(hwnd, {120, 120}),
                      out = clientToScreen(hwnd, {350, 10});
    const WParam notch = static_cast<WParam>(120) << 16;
    service->dispatchMessage(hwnd, WmMouseWheel, notch, makeLParam(a.x, a.y));
    service->dispatchMessage(hwnd, WmMouseWheel, notch, makeLParam(b.x, b.y));
    service->dispatchMessage(hwnd, WmMouseWheel, notch, makeLParam(out.x, out.y));
    EXPECT_EQ(calls, (std::vector<std::string>{"outer.wheel120", "outer.wheel120"}));
}

TEST_F(MouseDispatch, HiddenCursorDragAddsOnlyHorizontalMotion)
{
    Target& slider = add({0, 0, 100, 100}, 100, "slider");
    slider.drags = true;
    slider.dragCursor = &WindowMouseService::hidden;
    Headless::pointerMove(hwnd, 50, 50);
    drain();
    send(WmLButtonDown, 50, 50, MkLButton);
    calls.clear();
    // Each move is put back to the saved point; the next move there delivers.
    for (int i = 0; i < 3; ++i) {
        Headless::pointerMove(hwnd, 60, 70);
        drain();
        drain();
    }
    const ScreenPoint p = getCursorPos();
    EXPECT_EQ(screenToClient(hwnd, p).x, 50);
    // The first move starts the drag as any move does; from then on the
    // pointer goes back and only x accumulates.
    EXPECT_EQ(calls, (std::vector<std::string>{"slider.drag(10,20)", "slider.drag(10,0)", "slider.drag(20,0)"}));
    EXPECT_EQ(Headless::appliedCursor(hwnd), WindowMouseService::hidden.handle);
    send(WmLButtonUp, 50, 50);
}

TEST_F(MouseDispatch, CaptureLossCancelsThePress)
{
    Target& t = add({0, 0, 100, 100}, 100, "t");
    t.drags = true;
    send(WmMouseMove, 10, 10);
    send(WmLButtonDown, 10, 10, MkLButton);
    calls.clear();
    releaseCapture();
    EXPECT_EQ(calls, std::vector<std::string>{"t.pressCancel"});
    EXPECT_FALSE(t.pressed);
    EXPECT_FALSE(service->isDrag());
}

TEST_F(MouseDispatch, EveryCursorRecordLoadsAndIsAppliedOnce)
{
    using S = WindowMouseService;
    for (S::CursorResource* c :
         {&S::arrow, &S::sizeWE, &S::sizeNS, &S::sizeAll, &S::hand, &S::ibeam, &S::no, &S::wait, &S::appStarting,
          &S::cursor129, &S::colorPick, &S::cursor143, &S::swapPanels, &S::swapGroups, &S::hidden}) {
        service->cursor.wanted = c;
        ASSERT_NO_THROW(service->cursor.updateWindowCursor()) << c->id;
        EXPECT_NE(c->handle, 0u) << c->id;
        EXPECT_EQ(Headless::appliedCursor(hwnd), c->handle);
    }
}

TEST_F(MouseDispatch, ImeResultsReachOnlyAFocusedTargetThatTakesComposition)
{
    struct Case {
        const char* name;
        bool focus, takesIme;
        std::vector<std::string> expected;
        bool attachedAfter;
    } cases[] = {
        {"edit box", true, true, {"box.imeStart", "box.text3"}, true},
        // A target that takes no composition detaches the input method; the
        // committed text then arrives typed.
        {"button", true, false, {"box.imeStart", "box.char26085", "box.char26412", "box.char35486"}, false},
        {"nothing focused", false, false, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeService(1000);
        Target& box = add({0, 0, 200, 100}, 100, "box");
        box.takesIme = c.takesIme;
        if (c.focus) {
            // Losing the focus detaches the window's context, taking it attaches it again.
            service->setFocus(box);
            service->releaseFocus(nullptr);
            EXPECT_FALSE(immContextAttached(hwnd));
            service->setFocus(box);
            EXPECT_TRUE(immContextAttached(hwnd));
        }
        calls.clear();
        Headless::imeCompose(hwnd, L"にほんご");
        drain();
        Headless::imeCommit(hwnd, L"日本語");
        drain();
        EXPECT_EQ(calls, c.expected);
        EXPECT_EQ(immContextAttached(hwnd), c.attachedAfter);
    }
}
