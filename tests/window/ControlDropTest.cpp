// Controls placed by the layout rule inside a panel, and file drops reaching
// the target under the pointer through the window's drop target (headless:
// the drag as GTK delivers it).
#include "platform/ui/DragDrop.h"
#include "tests/window/DockFixture.h"
#include "window/DropTarget.h"
#include "window/ToolTips.h"
#include "window/WindowControl.h"

using namespace DockTest;
using Window::MouseRect;

namespace {

struct Probe : Window::WindowControl {
    using WindowControl::WindowControl;
    void paint() override {}
};

struct Rect {
    int x, y, w, h;
};

class Controls : public DockFixture {};
class Drops : public DockFixture {};

struct DropProbe : Window::WindowMouse {
    DropProbe(Window::WindowMouseService& s, Hwnd w, MouseRect r, bool take)
        : WindowMouse(s, w, &area, 150), area(r), accept(take)
    {
        dropFlag = true;
    }
    bool dragOver(int, int, Window::DropData& d) override
    {
        log += "over ";
        files = d.files;
        return accept;
    }
    bool drop(int, int, Window::DropData&) override
    {
        log += "drop ";
        return accept;
    }
    void dragLeave() override { log += "leave "; }
    MouseRect area;
    bool accept;
    std::string log;
    std::vector<std::wstring> files;
};

}  // namespace

TEST_F(Controls, TheLayoutRulePlacesAndClipsAgainstTheParent)
{
    open(1000, 600);
    Panel& panel = add(L"panel", at(0, 0, 1, 1, 4));
    layout();
    const MouseRect p = panel.clientRect;  // (1, 0, 995, 595)
    Window::WindowControlHost host(&panel, 200);
    host.updateLayout();
    struct Case {
        Rect asked;
        Rect full;
        Rect visible;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {p.x, p.y, p.width, p.height}, {p.x, p.y, p.width, p.height}},
        {{-20, 0, 20, 0}, {p.x + p.width - 20, 0, 20, p.height}, {p.x + p.width - 20, 0, 20, p.height}},
        {{0, 0, -20, -20}, {p.x, 0, p.width - 20, p.height - 20}, {p.x, 0, p.width - 20, p.height - 20}},
        // Larger than the parent: the full rectangle goes beyond, the visible one stays inside.
        {{10, 10, 2000, 2000}, {p.x + 10, 10, 2000, 2000}, {p.x + 10, 10, p.width - 10, p.height - 10}},
        // A negative width wider than the parent: width 0, never negative.
        {{0, 0, -5000, 30}, {p.x, 0, 0, 30}, {p.x, 0, 0, 30}},
        // Negative x and y count from the far edges.
        {{-10, -10, 5, 5}, {p.x + p.width - 10, p.height - 10, 5, 5}, {p.x + p.width - 10, p.height - 10, 5, 5}},
        // Wholly outside the clip: nothing visible.
        {{2000, 0, 50, 50}, {p.x + 2000, 0, 50, 50}, {p.x + p.width, 0, 0, 50}},
    };
    for (const Case& k : cases) {
        Probe c(host, k.asked.x, k.asked.y, k.asked.w, k.asked.h);
        const Rect got{c.controlRect.x, c.controlRect.y, c.controlRect.width, c.controlRect.height};
        const Rect vis{c.visibleRect.x, c.visibleRect.y, c.visibleRect.width, c.visibleRect.height};
        SCOPED_TRACE(testing::Message() << k.asked.x << "," << k.asked.y << "," << k.asked.w << "," << k.asked.h);
        EXPECT_EQ(got.x, k.full.x);
        EXPECT_EQ(got.y, k.full.y);
        EXPECT_EQ(got.w, k.full.w);
        EXPECT_EQ(got.h, k.full.h);
        EXPECT_EQ(vis.x, k.visible.x);
        EXPECT_EQ(vis.y, k.visible.y);
        EXPECT_EQ(vis.w, k.visible.w);
        EXPECT_EQ(vis.h, k.visible.h);
        EXPECT_EQ(c.depth, 201);
    }
    EXPECT_TRUE(host.controls.empty());
    // A control with nothing visible is never hit; the panel is.
    Probe outside(host, 2000, 0, 50, 50);
    EXPECT_EQ(mouse->hitTest(hwnd(), p.x + p.width - 1, 10), &panel);
    mouse->releaseLatch();
}

TEST_F(Controls, ANestedControlOfAScrolledHostFollowsItsParent)
{
    open(1000, 600);
    Panel& panel = add(L"panel", at(0, 0, 1, 1, 4));
    layout();
    Window::WindowControlHost host(&panel, 200);
    Probe parent(host, 10, 100, 200, 100);
    Probe child(parent, 5, -30, 50, 0);
    ASSERT_EQ(host.controls.size(), 2u);
    EXPECT_EQ(child.depth, 202);
    host.scrollY = 60;
    host.updateLayout();
    EXPECT_EQ(parent.controlRect.y, 40);
    EXPECT_EQ(child.controlRect.x, parent.controlRect.x + 5);
    EXPECT_EQ(child.controlRect.y, 40 + 100 - 30);
    EXPECT_EQ(child.controlRect.height, 30);
    // Scrolled past the top: the parent is cut by the panel, the child by the parent.
    host.scrollY = 180;
    host.updateLayout();
    EXPECT_EQ(parent.visibleRect.y, 0);
    EXPECT_EQ(parent.visibleRect.height, 20);
    EXPECT_EQ(child.visibleRect.y, 0);
    EXPECT_EQ(child.visibleRect.height, 20);
    // The tooltip goes to the right edge of the full rectangle.
    Platform::Ui::ScreenPoint shown{};
    Window::WindowControl::toolTipHandler() = [&](Platform::Ui::ScreenPoint p, const std::wstring&) { shown = p; };
    child.showToolTip(L"tip");
    Window::WindowControl::toolTipHandler() = {};
    EXPECT_EQ(shown.x, child.controlRect.x + child.controlRect.width + 2);
    // Without one it is the shared tooltip, staying until dismissed.
    child.showToolTip(L"tip");
    EXPECT_TRUE(Window::ToolTips::shown());
    EXPECT_EQ(Window::ToolTips::timeOut(), 0);
    EXPECT_EQ(Window::ToolTips::text(), L"tip");
    Window::ToolTips::dismiss();
}

TEST_F(Drops, OverLeaveAndDropReachTheTargetUnderThePointer)
{
    open(400, 300);
    DropProbe refusing(*mouse, hwnd(), {0, 0, 100, 100}, false);
    DropProbe taking(*mouse, hwnd(), {200, 0, 100, 100}, true);
    const std::vector<std::wstring> files{L"/tmp/a b.png", L"/tmp/\u97f3.wav"};
    // A refusing target, then an accepting one: none switches to copy.
    EXPECT_EQ(Headless::dragMotion(hwnd(), &files, 50, 50), DropEffectNone);
    EXPECT_EQ(Headless::dragMotion(hwnd(), &files, 60, 50), DropEffectNone);
    EXPECT_EQ(Headless::dragMotion(hwnd(), &files, 250, 50), DropEffectCopy);
    EXPECT_EQ(refusing.log, "over over leave ");
    EXPECT_EQ(taking.files, files);
    // GTK's leave before the drop is dropped: the target hears the drop, then one leave.
    EXPECT_TRUE(Headless::dragDrop(hwnd(), 250, 50));
    Headless::runPendingLeaves();
    EXPECT_EQ(taking.log, "over drop leave ");
}

TEST_F(Drops, ARefusedDropIsNotDoneAndTextAloneAsksNobody)
{
    open(400, 300);
    DropProbe refusing(*mouse, hwnd(), {0, 0, 100, 100}, false);
    const std::vector<std::wstring> files{L"/tmp/x.txt"};
    EXPECT_EQ(Headless::dragMotion(hwnd(), &files, 50, 50), DropEffectNone);
    EXPECT_FALSE(Headless::dragDrop(hwnd(), 50, 50));
    EXPECT_EQ(refusing.log, "over drop leave ");
    // A drag that leaves without dropping ends with the leave once idle.
    refusing.log.clear();
    Headless::dragMotion(hwnd(), &files, 50, 50);
    Headless::dragLeave(hwnd());
    EXPECT_EQ(refusing.log, "over ");
    Headless::runPendingLeaves();
    EXPECT_EQ(refusing.log, "over leave ");
    // No file list: refused for the whole drag, nobody hears of it.
    refusing.log.clear();
    EXPECT_EQ(Headless::dragMotion(hwnd(), nullptr, 50, 50), DropEffectNone);
    EXPECT_EQ(Headless::dragMotion(hwnd(), nullptr, 55, 50), DropEffectNone);
    EXPECT_FALSE(Headless::dragDrop(hwnd(), 55, 50));
    EXPECT_EQ(refusing.log, "");
}

TEST_F(Drops, EveryWindowHasOneDropTargetFromCreationToDestruction)
{
    open(400, 300);
    // The manager window registered its target when it was created.
    const Hwnd manager = hwnd();
    EXPECT_FALSE(registerDragDrop(manager, std::make_unique<Window::DropTarget>(manager)));
    service.reset();
    EXPECT_FALSE(revokeDragDrop(manager));
}
