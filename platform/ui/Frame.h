#pragma once
// What the system does for a window's frame, in the shape of Win32's: the
// system commands (move, size, maximise, restore, close) and the window's
// system menu. Moving and sizing run our own nested loop that follows the
// pointer until the button is released, as the Windows modal loop does, so
// that the caller sees the new rectangle when the command returns (GTK's
// own move and resize drags return at once, and a window without frame has
// none to offer).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"

namespace Platform::Ui {

enum : uint32_t {
    ScSize = 0xF000,
    ScMove = 0xF010,
    ScMinimize = 0xF020,
    ScMaximize = 0xF030,
    ScClose = 0xF060,
    ScKeyMenu = 0xF100,
    ScRestore = 0xF120,
};

// WM_SYSCOMMAND: SC_MOVE (also 61458, the caption drag), SC_SIZE with the
// WMSZ edge in the low bits (0: the bottom right corner), SC_MAXIMIZE,
// SC_RESTORE, SC_MINIMIZE, SC_CLOSE (sends WM_CLOSE), SC_KEYMENU (the menu
// bar from the keyboard: lParam 0 its first menu, else the menu whose
// caption marks that character). Others do nothing.
void systemCommand(Hwnd hwnd, uint32_t command, LParam lParam = 0);

// WM_GETMINMAXINFO, sent by the size loop once before it starts with the
// system's values filled in; the procedure may raise the minimum.
struct MinMaxInfo {
    ScreenPoint maxSize, maxPosition, minTrackSize{1, 1}, maxTrackSize{32767, 32767};
};

// Edges the loop moves: bits of left 1, top 2, right 4, bottom 8; 0 moves
// the whole window. Runs while the primary button is held; true when the
// rectangle changed. The size stays within the tracking sizes the window's
// procedure answers to WM_GETMINMAXINFO (the window service's: 256 x 256).
bool runMoveSizeLoop(Hwnd hwnd, uint32_t edges);

// The window's system menu (GetSystemMenu, not reverted), made on first
// use: restore, move, size, maximise, a separator and close, greyed as the
// window's state allows each time it is asked for. The window manager's own
// menu cannot hold the program's items, so the title bar shows this one.
Hmenu getSystemMenu(Hwnd hwnd);
void forgetSystemMenu(Hwnd hwnd);

namespace Headless {
// Called on every pass of the move and size loop, for a test to move the
// pointer and let the button go; empty: the loop ends at once.
void setMoveSizeLoopStep(std::function<void()> step);
}  // namespace Headless

}  // namespace Platform::Ui
