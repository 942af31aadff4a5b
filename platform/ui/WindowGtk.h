#pragma once
// What the other GTK parts of the layer (menus, popups, the input method)
// need of a window's widgets. Internal to platform/ui.
#include "platform/ui/MessageQueue.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkWindow GdkWindow;
typedef union _GdkEvent GdkEvent;

namespace Platform::Ui::Gtk {

// The virtual key of a GDK keyval (unshifted), 0 for none.
uint32_t virtualKeyOf(unsigned keyval);
// What getKeyState reports for Shift, Ctrl and Alt until the next input
// message: a ModifierKey set (the keys of controls outside our windows).
void setModifierKeyState(uint32_t modifiers);
// The window's GtkWindow; null headless.
GtkWidget* toplevel(uintptr_t hwnd);
// False headless and for windows without a screen presence.
bool hasWidgets(Hwnd hwnd);
// Packs the bar above the drawing area (null removes the present one).
void setMenuBarWidget(Hwnd hwnd, GtkWidget* bar);
// A GtkFixed over the drawing area for child views in client pixels, made
// on the first call; null headless.
GtkWidget* childLayer(Hwnd hwnd);
GdkWindow* areaWindow(Hwnd hwnd);
// The last button or key event the window took (null before any), for
// popups that GTK wants started by an event.
GdkEvent* lastInputEvent(Hwnd hwnd);

}  // namespace Platform::Ui::Gtk
