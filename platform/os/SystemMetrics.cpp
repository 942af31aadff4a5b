#include "platform/os/SystemMetrics.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/os/Error.h"

namespace Platform::Os {

namespace {

int intSetting(GtkSettings* settings, const char* name, int fallback)
{
    if (!g_object_class_find_property(G_OBJECT_GET_CLASS(settings), name)) return fallback;
    gint value = fallback;
    g_object_get(settings, name, &value, nullptr);
    return value;
}

void queryDesktop(SystemMetrics& m)
{
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x || !*x) && (!wayland || !*wayland)) return;
    if (!gtk_init_check(nullptr, nullptr)) return;
    GtkSettings* settings = gtk_settings_get_default();
    if (settings) {
        // GTK counts a whole blink cycle; the editor counts each half.
        const int blink = intSetting(settings, "gtk-cursor-blink-time", 0);
        if (blink > 1) m.caretBlinkTime = blink / 2;
        const int click = intSetting(settings, "gtk-double-click-time", 0);
        if (click > 0) m.doubleClickTime = click;
        const int drag = intSetting(settings, "gtk-dnd-drag-threshold", 0);
        if (drag > 0) m.dragWidth = m.dragHeight = drag;
        const int xftDpi = intSetting(settings, "gtk-xft-dpi", -1);
        if (xftDpi > 0) m.systemDpi = (xftDpi + 512) / 1024;
        const int cursor = intSetting(settings, "gtk-cursor-theme-size", 0);
        if (cursor > 0) m.cursorHeight = cursor;
    }
    if (GdkDisplay* display = gdk_display_get_default()) {
        // A theme that names no size leaves the display's own.
        if (!settings || intSetting(settings, "gtk-cursor-theme-size", 0) <= 0) {
            const guint size = gdk_display_get_default_cursor_size(display);
            if (size > 0) m.cursorHeight = static_cast<int>(size);
        }
        GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
        if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
        if (monitor) {
            GdkRectangle r{};
            gdk_monitor_get_geometry(monitor, &r);
            const int scale = gdk_monitor_get_scale_factor(monitor);
            if (r.width > 0 && r.height > 0) {
                m.screenWidth = r.width * scale;
                m.screenHeight = r.height * scale;
            }
        }
    }
}

}  // namespace

SystemMetrics querySystemMetrics()
{
    SystemMetrics m;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) {
        m.memoryKnown = true;
        m.installedMemoryKb = static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / 1024;
    } else {
        setLastError(ErrorInvalidParameter);
    }
    queryDesktop(m);
    return m;
}

}  // namespace Platform::Os
