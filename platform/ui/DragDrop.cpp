#include "platform/ui/DragDrop.h"

#include <gtk/gtk.h>

#include <map>

#include "platform/os/Error.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowInternal.h"

namespace Platform::Ui {

namespace {

struct DropState {
    Hwnd hwnd = 0;
    std::unique_ptr<DropTargetHandler> handler;
    GtkWidget* area = nullptr;
    GtkWidget* layer = nullptr;  // the child views' layer, which drops reach too
    bool entered = false;
    bool dataKnown = false;  // the handler has heard enter
    bool hasFiles = false;
    std::vector<std::wstring> files;
    ScreenPoint last;
    guint leaveSource = 0;
    bool leavePending = false;
};

std::map<Hwnd, std::unique_ptr<DropState>>& states()
{
    static std::map<Hwnd, std::unique_ptr<DropState>> s;
    return s;
}

DropState* stateOf(Hwnd hwnd)
{
    const auto it = states().find(hwnd);
    return it == states().end() ? nullptr : it->second.get();
}

std::wstring wide(const char* utf8)
{
    std::wstring out;
    glong n = 0;
    gunichar* u = g_utf8_to_ucs4_fast(utf8, -1, &n);
    for (glong i = 0; i < n; ++i) out.push_back(static_cast<wchar_t>(u[i]));
    g_free(u);
    return out;
}

void cancelLeave(DropState& s)
{
    if (s.leaveSource) g_source_remove(s.leaveSource);
    s.leaveSource = 0;
    s.leavePending = false;
}

void endDrag(DropState& s)
{
    s.entered = false;
    s.dataKnown = false;
    s.hasFiles = false;
    s.files.clear();
}

void finishLeave(DropState& s)
{
    s.leaveSource = 0;
    s.leavePending = false;
    const bool heard = s.dataKnown;
    endDrag(s);
    if (heard) s.handler->dragLeave();
}

uint32_t enter(DropState& s, ScreenPoint p)
{
    s.dataKnown = true;
    s.last = p;
    return s.handler->dragEnter(s.hasFiles ? &s.files : nullptr, p);
}

// GTK sends its leave before the drop: the leave waits for an idle call so
// that a drop following it cancels it.
gboolean leaveIdle(gpointer data)
{
    if (DropState* s = stateOf(reinterpret_cast<Hwnd>(data))) {
        s->leaveSource = 0;
        finishLeave(*s);
    }
    return G_SOURCE_REMOVE;
}

void scheduleLeave(DropState& s)
{
    if (!s.entered || s.leavePending) return;
    s.leavePending = true;
    if (hasDisplay()) s.leaveSource = g_idle_add(leaveIdle, reinterpret_cast<gpointer>(s.hwnd));
}

void status(GdkDragContext* context, uint32_t effect, guint time)
{
    gdk_drag_status(context, effect == DropEffectCopy ? GDK_ACTION_COPY : static_cast<GdkDragAction>(0), time);
}

GdkAtom uriList()
{
    return gdk_atom_intern_static_string("text/uri-list");
}

gboolean gtkMotion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data)
{
    DropState* s = stateOf(reinterpret_cast<Hwnd>(data));
    if (!s) return FALSE;
    cancelLeave(*s);
    const ScreenPoint p = clientToScreen(s->hwnd, {x, y});
    s->last = p;
    if (!s->entered) {
        s->entered = true;
        const GdkAtom target = gtk_drag_dest_find_target(widget, context, nullptr);
        if (target == uriList()) {
            // The answer comes with the data.
            gtk_drag_get_data(widget, context, target, time);
            status(context, DropEffectNone, time);
            return TRUE;
        }
        status(context, enter(*s, p), time);
        return TRUE;
    }
    status(context, s->dataKnown ? s->handler->dragOver(p) : DropEffectNone, time);
    return TRUE;
}

void gtkReceived(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint, guint time,
                 gpointer data)
{
    DropState* s = stateOf(reinterpret_cast<Hwnd>(data));
    if (!s || !s->entered || s->dataKnown) return;
    s->files.clear();
    if (gchar** uris = gtk_selection_data_get_uris(selection)) {
        for (gchar** u = uris; *u; ++u) {
            gchar* path = g_filename_from_uri(*u, nullptr, nullptr);
            if (!path) continue;
            if (gchar* text = g_filename_to_utf8(path, -1, nullptr, nullptr, nullptr)) {
                s->files.push_back(wide(text));
                g_free(text);
            }
            g_free(path);
        }
        g_strfreev(uris);
    }
    s->hasFiles = !s->files.empty();
    status(context, enter(*s, s->last), time);
}

void gtkLeave(GtkWidget*, GdkDragContext*, guint, gpointer data)
{
    if (DropState* s = stateOf(reinterpret_cast<Hwnd>(data))) scheduleLeave(*s);
}

uint32_t dropAt(DropState& s, ScreenPoint p)
{
    cancelLeave(s);
    if (!s.dataKnown) enter(s, p);
    const uint32_t effect = s.handler->drop(p);
    endDrag(s);
    return effect;
}

gboolean gtkDrop(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time, gpointer data)
{
    DropState* s = stateOf(reinterpret_cast<Hwnd>(data));
    if (!s) return FALSE;
    const uint32_t effect = dropAt(*s, clientToScreen(s->hwnd, {x, y}));
    // Done only when accepted, and never as a move: the source keeps its files.
    gtk_drag_finish(context, effect == DropEffectCopy, FALSE, time);
    return TRUE;
}

// The layer lies exactly over the area, so its coordinates are the area's.
void connectDropTarget(GtkWidget* widget, Hwnd hwnd)
{
    static GtkTargetEntry entry{const_cast<gchar*>("text/uri-list"), 0, 0};
    gtk_drag_dest_set(widget, static_cast<GtkDestDefaults>(0), &entry, 1, GDK_ACTION_COPY);
    const gpointer data = reinterpret_cast<gpointer>(hwnd);
    g_signal_connect(widget, "drag-motion", G_CALLBACK(gtkMotion), data);
    g_signal_connect(widget, "drag-data-received", G_CALLBACK(gtkReceived), data);
    g_signal_connect(widget, "drag-leave", G_CALLBACK(gtkLeave), data);
    g_signal_connect(widget, "drag-drop", G_CALLBACK(gtkDrop), data);
}

}  // namespace

bool registerDragDrop(Hwnd hwnd, std::unique_ptr<DropTargetHandler> handler)
{
    if (!isTopLevelWindow(hwnd) || !handler) {
        Os::setLastError(Os::ErrorInvalidWindowHandle);
        return false;
    }
    if (stateOf(hwnd)) {
        Os::setLastError(183);
        return false;
    }
    auto s = std::make_unique<DropState>();
    s->hwnd = hwnd;
    s->handler = std::move(handler);
    s->area = gtkAreaOf(hwnd);
    if (s->area) connectDropTarget(s->area, hwnd);
    states()[hwnd] = std::move(s);
    if (GtkWidget* layer = gtkLayerOf(hwnd)) shareDropTarget(hwnd, layer);
    return true;
}

void shareDropTarget(Hwnd hwnd, GtkWidget* layer)
{
    DropState* s = stateOf(hwnd);
    if (!s || !layer || s->layer == layer) return;
    s->layer = layer;
    connectDropTarget(layer, hwnd);
}

bool revokeDragDrop(Hwnd hwnd)
{
    DropState* s = stateOf(hwnd);
    if (!s) return false;
    cancelLeave(*s);
    for (GtkWidget* w : {s->area, s->layer}) {
        if (!w) continue;
        g_signal_handlers_disconnect_by_data(w, reinterpret_cast<gpointer>(hwnd));
        gtk_drag_dest_unset(w);
    }
    // The handler may revoke nothing further while it goes.
    std::unique_ptr<DropState> gone = std::move(states()[hwnd]);
    states().erase(hwnd);
    return true;
}

void forgetDropTarget(Hwnd hwnd)
{
    revokeDragDrop(hwnd);
}

namespace Headless {

uint32_t dragMotion(Hwnd hwnd, const std::vector<std::wstring>* files, int x, int y)
{
    DropState* s = stateOf(hwnd);
    if (!s) return DropEffectNone;
    cancelLeave(*s);
    const ScreenPoint p = clientToScreen(hwnd, {x, y});
    if (!s->entered) {
        s->entered = true;
        s->hasFiles = files && !files->empty();
        s->files = files ? *files : std::vector<std::wstring>{};
        return enter(*s, p);
    }
    s->last = p;
    return s->handler->dragOver(p);
}

void dragLeave(Hwnd hwnd)
{
    if (DropState* s = stateOf(hwnd)) scheduleLeave(*s);
}

bool dragDrop(Hwnd hwnd, int x, int y)
{
    DropState* s = stateOf(hwnd);
    if (!s) return false;
    scheduleLeave(*s);
    return dropAt(*s, clientToScreen(hwnd, {x, y})) == DropEffectCopy;
}

void runPendingLeaves()
{
    for (auto& [hwnd, s] : states())
        if (s->leavePending) finishLeave(*s);
}

}  // namespace Headless

}  // namespace Platform::Ui
