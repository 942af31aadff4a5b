#pragma once
// A window another part of the process made (a plug-in's X11 window) shown
// as a child of one of our windows, in the manner of SetParent with
// WS_CHILD and SetWindowPos: placed in the parent's client pixels, shown
// and hidden, and never destroyed by us. Giving it up puts it back on the
// root window, unmapped, so that our window's end does not take it along.
// Calls on a window that has gone already do nothing. Headless, the layer
// keeps the state only.
#include <cstdint>

#include "platform/ui/Window.h"

namespace Platform::Ui {

using ForeignWindow = uint64_t;  // an X11 window id

// Hidden, at (0, 0) of the parent's client area. False when the parent is
// not one of ours or the window does not exist.
bool embedForeignWindow(ForeignWindow window, Hwnd parent);
// SetWindowPos: a rectangle in the parent's client pixels; the size is at
// least 1 x 1, as X requires.
void placeForeignWindow(ForeignWindow window, const WindowRect& rect);
void showForeignWindow(ForeignWindow window, bool show);
void releaseForeignWindow(ForeignWindow window);

// What the layer last made of the window (tests; also headless).
struct ForeignWindowState {
    Hwnd parent = 0;
    WindowRect rect;
    bool shown = false;
};
bool foreignWindowState(ForeignWindow window, ForeignWindowState& state);

}  // namespace Platform::Ui
