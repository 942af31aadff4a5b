#include "window/WindowInput.h"

#include "platform/ui/Window.h"

namespace Window {

namespace {

bool enabled = true;
InputHook hook;
std::function<void(bool)> menuHook;

}  // namespace

void setWindowInput(bool on, InputHook h)
{
    enabled = on;
    hook = std::move(h);
    if (menuHook) menuHook(on);
}

void setWindowInputMenuHook(std::function<void(bool)> h)
{
    menuHook = std::move(h);
}

bool windowInputEnabled()
{
    return enabled;
}

bool windowInputBlocks(Platform::Ui::Hwnd hwnd, uint32_t message, Platform::Ui::WParam wParam,
                       Platform::Ui::LParam lParam)
{
    using namespace Platform::Ui;
    if (enabled) return false;
    if (hook) {
        // The hook works on copies: what it changes does not reach the window.
        Hwnd h = hwnd;
        uint32_t m = message;
        WParam w = wParam;
        LParam l = lParam;
        if (hook(h, m, w, l)) return true;
    }
    return message == WmClose || (message >= WmKeyDown && message <= 0x109) || message == WmCommand ||
           (message >= WmMouseMove && message <= WmMouseHWheel) || (message >= WmUser + 1 && message <= WmUser + 3);
}

}  // namespace Window
