#include "platform/ui/Frame.h"

#include <glib.h>

#include <algorithm>
#include <map>

#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"

namespace Platform::Ui {

namespace {

std::map<Hwnd, Hmenu>& menus()
{
    static std::map<Hwnd, Hmenu> m;
    return m;
}

std::function<void()>& loopStep()
{
    static std::function<void()> step;
    return step;
}

// The WMSZ edges as bits of left, top, right, bottom.
uint32_t edgesOf(uint32_t wmsz)
{
    static constexpr uint32_t table[] = {12, 1, 4, 2, 3, 6, 8, 9, 12};
    return wmsz < 9 ? table[wmsz] : 12;
}

// The frame's own messages keep it drawn while the loop runs.
void serveFrame(Hwnd hwnd)
{
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    serveSentMessages();
    Msg msg;
    while (peekMessage(msg, hwnd, WmSize, WmPaint, true) ||
           peekMessage(msg, hwnd, WmWindowPosChanged, WmWindowPosChanged, true)) {
        if (msg.message == WmQuit) {
            postQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        dispatchMessage(msg);
    }
}

}  // namespace

bool runMoveSizeLoop(Hwnd hwnd, uint32_t edges)
{
    if (!isTopLevelWindow(hwnd) || getWindowPlacement(hwnd).maximized) return false;
    const WindowRect start = getWindowRect(hwnd);
    const ScreenPoint from = getCursorPos();
    WindowRect last = start;
    bool changed = false;
    MinMaxInfo limits;
    if (edges != 0) sendMessage(hwnd, WmGetMinMaxInfo, 0, reinterpret_cast<LParam>(&limits));
    const int minW = std::max(1, limits.minTrackSize.x), minH = std::max(1, limits.minTrackSize.y);
    const int maxW = std::max(minW, limits.maxTrackSize.x), maxH = std::max(minH, limits.maxTrackSize.y);
    setCapture(hwnd);
    for (;;) {
        if (!hasDisplay()) {
            if (!loopStep()) break;
            loopStep()();
        }
        if (!isWindow(hwnd) || !isPrimaryButtonHeld()) break;
        const ScreenPoint now = getCursorPos();
        const int dx = now.x - from.x, dy = now.y - from.y;
        WindowRect r = start;
        if (edges == 0) {
            r.x += dx;
            r.y += dy;
        } else {
            if (edges & 1) {
                r.width = std::clamp(start.width - dx, minW, maxW);
                r.x = start.x + start.width - r.width;
            }
            if (edges & 4) r.width = std::clamp(start.width + dx, minW, maxW);
            if (edges & 2) {
                r.height = std::clamp(start.height - dy, minH, maxH);
                r.y = start.y + start.height - r.height;
            }
            if (edges & 8) r.height = std::clamp(start.height + dy, minH, maxH);
        }
        if (r.x != last.x || r.y != last.y || r.width != last.width || r.height != last.height) {
            moveWindow(hwnd, r);
            last = r;
            changed = true;
        }
        serveFrame(hwnd);
        if (hasDisplay()) g_usleep(4000);
    }
    if (getCapture() == hwnd) releaseCapture();
    return changed;
}

void systemCommand(Hwnd hwnd, uint32_t command, LParam lParam)
{
    switch (command & 0xFFF0) {
        case ScKeyMenu:
            openMenuBarByKey(hwnd, static_cast<wchar_t>(lParam));
            break;
        case ScMove:
            runMoveSizeLoop(hwnd, 0);
            break;
        case ScSize:
            runMoveSizeLoop(hwnd, edgesOf(command & 0xF));
            break;
        case ScMaximize:
            showWindow(hwnd, SwMaximize);
            break;
        case ScRestore:
            showWindow(hwnd, SwRestore);
            break;
        case ScMinimize:
            showWindow(hwnd, SwShowMinimized);
            break;
        case ScClose:
            sendMessage(hwnd, WmClose, 0, 0);
            break;
    }
}

Hmenu getSystemMenu(Hwnd hwnd)
{
    if (!isTopLevelWindow(hwnd)) return 0;
    Hmenu& menu = menus()[hwnd];
    if (!menu) {
        menu = createPopupMenu();
        appendMenu(menu, MfString, ScRestore, L"元のサイズに戻す(&R)");
        appendMenu(menu, MfString, ScMove, L"移動(&M)");
        appendMenu(menu, MfString, ScSize, L"サイズ変更(&S)");
        appendMenu(menu, MfString, ScMaximize, L"最大化(&X)");
        appendMenu(menu, MfSeparator, 0, L"");
        appendMenu(menu, MfString, ScClose, L"閉じる(&C)\tAlt+F4");
    }
    const bool maximized = getWindowPlacement(hwnd).maximized;
    enableMenuItem(menu, ScRestore, MfByCommand | (maximized ? MfEnabled : MfGrayed));
    for (uint32_t id : {ScMove, ScSize, ScMaximize})
        enableMenuItem(menu, id, MfByCommand | (maximized ? MfGrayed : MfEnabled));
    return menu;
}

void forgetSystemMenu(Hwnd hwnd)
{
    const auto it = menus().find(hwnd);
    if (it == menus().end()) return;
    destroyMenu(it->second);
    menus().erase(it);
}

namespace Headless {

void setMoveSizeLoopStep(std::function<void()> step)
{
    loopStep() = std::move(step);
}

}  // namespace Headless

}  // namespace Platform::Ui
