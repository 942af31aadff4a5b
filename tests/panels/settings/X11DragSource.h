#pragma once
// A window of the test that drags one file (a URI) when pressed and moved,
// as a file manager would.
#include <gtk/gtk.h>

#include <string>

namespace PanelTest {

struct DragSource {
    GtkWidget* window = nullptr;
    std::string uri;
    bool ended = false;
    DragSource(int sx, int sy, std::string uri_) : uri(std::move(uri_))
    {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_move(GTK_WINDOW(window), sx, sy);
        gtk_window_set_default_size(GTK_WINDOW(window), 100, 100);
        GtkWidget* box = gtk_event_box_new();
        gtk_container_add(GTK_CONTAINER(window), box);
        static GtkTargetEntry files{const_cast<gchar*>("text/uri-list"), 0, 0};
        gtk_drag_source_set(box, GDK_BUTTON1_MASK, &files, 1, GDK_ACTION_COPY);
        g_signal_connect(box, "drag-data-get", G_CALLBACK(dataGet), this);
        g_signal_connect(box, "drag-end", G_CALLBACK(dragEnd), this);
        gtk_widget_show_all(window);
    }
    ~DragSource() { gtk_widget_destroy(window); }
    DragSource(const DragSource&) = delete;
    DragSource& operator=(const DragSource&) = delete;
    static void dataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint, guint, gpointer data)
    {
        const gchar* list[] = {static_cast<DragSource*>(data)->uri.c_str(), nullptr};
        gtk_selection_data_set_uris(selection, const_cast<gchar**>(list));
    }
    static void dragEnd(GtkWidget*, GdkDragContext*, gpointer data) { static_cast<DragSource*>(data)->ended = true; }
};

}  // namespace PanelTest
