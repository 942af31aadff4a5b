#include "window/WindowFloating.h"

#include <algorithm>

#include "core/Failure.h"
#include "core/TranslateService.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Window.h"
#include "window/WindowClient.h"

namespace Window {

using namespace Platform::Ui;

namespace {

// The smallest frame the window procedures allow.
constexpr int minimumFrame = 256;

std::wstring menuText(const wchar_t* text)
{
    if (!Translate::translationActive) return text;
    const Translate::TranslateService* t = Translate::translateService();
    return t ? t->translateMenu(text) : std::wstring(text);
}

}  // namespace

WindowFloating::WindowFloating(WindowClient& panel_) : panel(&panel_) {}

WindowFloating::~WindowFloating()
{
    const Hwnd hwnd = getWindow();
    if (hwnd && isWindow(hwnd)) {
        if (panel->windowService) setFocus(panel->windowService->getManagerWindow());
        destroyWindow(hwnd);
    }
}

void WindowFloating::createWindow()
{
    WindowService& service = *panel->windowService;
    const WindowClientLayoutValues& l = panel->layout;
    WindowStyle style;
    style.owner = service.getManagerWindow();
    // Mode 2 has no caption: its border is its own (moved and sized by our loop).
    style.decorated = panel->separateMode != 2;
    style.resizeBorder = panel->separateMode == 2;
    const WindowRect rect{l.x, l.y, std::max(l.w, minimumFrame), std::max(l.h, minimumFrame)};
    WindowService* s = &service;
    const Hwnd hwnd = Platform::Ui::createWindow(
        panel->getTitle(), rect,
        [this, s](Hwnd hw, uint32_t m, WParam wp, LParam lp) {
            return s->classWindowProc(hw, m, wp, lp, hookSet_ ? this : nullptr);
        },
        style);
    if (!hwnd) throw System::makeLastErrorException("CreateWindowExW", "Window::WindowFloating::createWindow");
    const Hmenu system = getSystemMenu(hwnd);
    if (!insertMenu(system, 0, MfByPosition | MfString, mergeCommand, menuText(L"ウィンドウを統合")) ||
        !insertMenu(system, 1, MfByPosition | MfSeparator, 0, L""))
        throw System::makeLastErrorException("InsertMenu", "Window::WindowFloating::createWindow");
    hookSet_ = true;
    createRenderTarget(hwnd);
}

LResult WindowFloating::windowProc(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam)
{
    switch (message) {
        case WmSize: {
            const int w = pointX(lParam) & 0xFFFF, h = pointY(lParam) & 0xFFFF;
            Media::RenderTargetWindow::resize(w, h);
            if (!panel->isHidden()) panel->updateLayout(true);
            return 0;
        }
        case WmPaint:
            if (!panel->isHidden()) panel->paint();
            return 0;
        case WmClose:
            if (!panel->isHidden()) panel->toggleVisible();
            return 0;
        case WmWindowPosChanged: {
            const WindowPlacement p = getWindowPlacement(hwnd);
            WindowClientLayoutValues& l = panel->layout;
            if (p.maximized) {
                l.zoom = 1;
            } else if (!p.minimized) {
                l.zoom = 0;
                l.x = p.restored.x;
                l.y = p.restored.y;
                l.w = p.restored.width;
                l.h = p.restored.height;
            }
            return panel->windowService->defaultWindowProc(hwnd, message, wParam, lParam);
        }
        case WmSysCommand:
            if ((wParam & 0xFFFF) == mergeCommand) {
                // Deletes the panel and this frame: nothing may follow.
                panel->setFloating(false);
                return 0;
            }
            break;
    }
    return panel->windowService->defaultWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace Window
