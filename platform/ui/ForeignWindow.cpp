#include "platform/ui/ForeignWindow.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <map>

#include "platform/ui/WindowGtk.h"
#include "platform/ui/WindowInternal.h"

namespace Platform::Ui {

namespace {

std::map<ForeignWindow, ForeignWindowState>& windows()
{
    static std::map<ForeignWindow, ForeignWindowState> w;
    return w;
}

// The X display when the parent lives on one.
Display* displayOf(Hwnd parent)
{
    GtkWidget* top = Gtk::toplevel(parent);
    if (!top) return nullptr;
    GdkDisplay* d = gtk_widget_get_display(top);
    return GDK_IS_X11_DISPLAY(d) ? GDK_DISPLAY_XDISPLAY(d) : nullptr;
}

// The top-level's own X window: the drawing area has none of its own
// (making it native leaves it undrawn), so children go into the top-level
// at the area's offset.
::Window topXid(Hwnd parent)
{
    GtkWidget* top = Gtk::toplevel(parent);
    if (!top) return 0;
    if (!gtk_widget_get_realized(top)) gtk_widget_realize(top);
    GdkWindow* w = gtk_widget_get_window(top);
    return w && GDK_IS_X11_WINDOW(w) ? GDK_WINDOW_XID(w) : 0;
}

// Where the client area's origin lies in the top-level.
void areaOffset(Hwnd parent, int& x, int& y)
{
    x = y = 0;
    GtkWidget* top = Gtk::toplevel(parent);
    GtkWidget* area = gtkAreaOf(parent);
    if (top && area && gtk_widget_get_realized(area)) gtk_widget_translate_coordinates(area, top, 0, 0, &x, &y);
}

// X errors of a window that went meanwhile are the owner's business, not ours.
template <class F>
bool trapped(Display* display, F&& f)
{
    GdkDisplay* d = gdk_x11_lookup_xdisplay(display);
    gdk_x11_display_error_trap_push(d);
    f();
    XSync(display, False);
    return gdk_x11_display_error_trap_pop(d) == 0;
}

}  // namespace

bool embedForeignWindow(ForeignWindow window, Hwnd parent)
{
    if (!window || !isWindow(parent)) return false;
    if (Gtk::hasWidgets(parent)) {
        Display* display = displayOf(parent);
        const ::Window area = display ? topXid(parent) : 0;
        if (!area) return false;
        int ox, oy;
        areaOffset(parent, ox, oy);
        XWindowAttributes attributes;
        bool exists = false;
        const bool ok = trapped(display, [&] {
            exists = XGetWindowAttributes(display, window, &attributes) != 0;
            if (!exists) return;
            // A child is no business of the window manager's: withdraw it first.
            XWithdrawWindow(display, window, XScreenNumberOfScreen(attributes.screen));
            XUnmapWindow(display, window);
            XReparentWindow(display, window, area, ox, oy);
        });
        if (!ok || !exists) return false;
    }
    windows()[window] = {parent, {0, 0, 0, 0}, false};
    return true;
}

void placeForeignWindow(ForeignWindow window, const WindowRect& rect)
{
    auto it = windows().find(window);
    if (it == windows().end()) return;
    it->second.rect = rect;
    const Hwnd parent = it->second.parent;
    if (Display* display = Gtk::hasWidgets(parent) ? displayOf(parent) : nullptr) {
        int ox, oy;
        areaOffset(parent, ox, oy);
        trapped(display, [&] {
            XMoveResizeWindow(display, window, ox + rect.x, oy + rect.y, static_cast<unsigned>(std::max(1, rect.width)),
                              static_cast<unsigned>(std::max(1, rect.height)));
        });
    }
}

void showForeignWindow(ForeignWindow window, bool show)
{
    auto it = windows().find(window);
    if (it == windows().end()) return;
    it->second.shown = show;
    if (Display* display = Gtk::hasWidgets(it->second.parent) ? displayOf(it->second.parent) : nullptr)
        trapped(display, [&] {
            if (show)
                XMapRaised(display, window);
            else
                XUnmapWindow(display, window);
        });
}

void releaseForeignWindow(ForeignWindow window)
{
    auto it = windows().find(window);
    if (it == windows().end()) return;
    const Hwnd parent = it->second.parent;
    windows().erase(it);
    Display* display = Gtk::hasWidgets(parent) ? displayOf(parent) : nullptr;
    if (!display) return;
    trapped(display, [&] {
        XUnmapWindow(display, window);
        XReparentWindow(display, window, DefaultRootWindow(display), 0, 0);
    });
}

bool foreignWindowState(ForeignWindow window, ForeignWindowState& state)
{
    const auto it = windows().find(window);
    if (it == windows().end()) return false;
    state = it->second;
    return true;
}

}  // namespace Platform::Ui
