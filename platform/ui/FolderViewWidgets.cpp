// The folder view's widgets: the details tree and the icon view on one
// model, over the parent's child layer.
#include <algorithm>
#include <ctime>

#include "platform/ui/DialogHostInternal.h"
#include "platform/ui/FolderViewImpl.h"
#include "platform/ui/WindowGtk.h"

namespace Platform::Ui {

namespace {

constexpr const char* columnTitles[] = {"名前", "サイズ", "更新日時"};
constexpr int smallIcon = 16;

enum StoreColumn : int { StoreSmallIcon, StoreName, StoreSize, StoreDate, StoreIndex, StoreIcon, StoreCount };

std::string sizeText(const FolderItem& item)
{
    if (item.folder) return {};
    std::string digits = std::to_string((item.size + 1023) / 1024);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<size_t>(i), ",");
    return digits + " KB";
}

std::string dateText(int64_t seconds)
{
    const time_t t = static_cast<time_t>(seconds);
    tm local{};
    if (!localtime_r(&t, &local)) return {};
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M", &local);
    return buffer;
}

}  // namespace

void FolderView::Impl::ensureWidgets()
{
    if (scrolled || !Gtk::hasWidgets(parent)) return;
    GtkWidget* layer = Gtk::childLayer(parent);
    if (!layer) return;
    Host::ensureTheme();
    store = gtk_list_store_new(StoreCount, GDK_TYPE_PIXBUF, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_INT,
                               GDK_TYPE_PIXBUF);
    scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_widget_set_no_show_all(scrolled, TRUE);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_NONE);
    g_signal_connect(scrolled, "destroy",
                     G_CALLBACK(+[](GtkWidget*, gpointer data) { static_cast<Impl*>(data)->scrolled = nullptr; }),
                     this);
    static GtkTargetEntry target{const_cast<gchar*>("text/uri-list"), 0, 0};

    tree = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
    g_object_ref_sink(tree);
    gtk_tree_selection_set_mode(gtk_tree_view_get_selection(GTK_TREE_VIEW(tree)), GTK_SELECTION_MULTIPLE);
    // A press on a row that is not selected would start a rubber band, not a drag.
    gtk_tree_view_set_rubber_banding(GTK_TREE_VIEW(tree), FALSE);
    gtk_tree_view_set_fixed_height_mode(GTK_TREE_VIEW(tree), TRUE);
    for (Column& c : columns) {
        GtkTreeViewColumn* column = gtk_tree_view_column_new();
        gtk_tree_view_column_set_title(column, columnTitles[static_cast<int>(c.id)]);
        if (c.id == FolderColumn::Name) {
            GtkCellRenderer* pixbuf = gtk_cell_renderer_pixbuf_new();
            gtk_tree_view_column_pack_start(column, pixbuf, FALSE);
            gtk_tree_view_column_add_attribute(column, pixbuf, "pixbuf", StoreSmallIcon);
        }
        GtkCellRenderer* text = gtk_cell_renderer_text_new();
        if (c.id == FolderColumn::Size) g_object_set(text, "xalign", 1.0, nullptr);
        if (c.id == FolderColumn::Name) g_object_set(text, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
        gtk_tree_view_column_pack_start(column, text, TRUE);
        gtk_tree_view_column_add_attribute(column, text, "text",
                                           c.id == FolderColumn::Name   ? StoreName
                                           : c.id == FolderColumn::Size ? StoreSize
                                                                        : StoreDate);
        gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
        gtk_tree_view_column_set_fixed_width(column, static_cast<int>(c.width));
        gtk_tree_view_column_set_resizable(column, TRUE);
        gtk_tree_view_column_set_reorderable(column, TRUE);
        gtk_tree_view_column_set_clickable(column, TRUE);
        g_object_set_data(G_OBJECT(column), "toriva-column", GINT_TO_POINTER(static_cast<int>(c.id)));
        g_signal_connect(column, "clicked", G_CALLBACK(headerClicked), this);
        gtk_tree_view_append_column(GTK_TREE_VIEW(tree), column);
        c.gtk = column;
    }
    gtk_tree_view_enable_model_drag_source(GTK_TREE_VIEW(tree), GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
    g_signal_connect(tree, "drag-data-get", G_CALLBACK(dragDataGet), this);
    g_signal_connect(tree, "row-activated", G_CALLBACK(rowActivated), this);

    icons = gtk_icon_view_new_with_model(GTK_TREE_MODEL(store));
    g_object_ref_sink(icons);
    gtk_icon_view_set_pixbuf_column(GTK_ICON_VIEW(icons), StoreIcon);
    gtk_icon_view_set_text_column(GTK_ICON_VIEW(icons), StoreName);
    gtk_icon_view_set_selection_mode(GTK_ICON_VIEW(icons), GTK_SELECTION_MULTIPLE);
    gtk_icon_view_enable_model_drag_source(GTK_ICON_VIEW(icons), GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
    g_signal_connect(icons, "drag-data-get", G_CALLBACK(dragDataGet), this);
    g_signal_connect(icons, "item-activated", G_CALLBACK(itemActivated), this);

    gtk_fixed_put(GTK_FIXED(layer), scrolled, rect.x, rect.y);
    applyColumns();
    applyMode();
    fill();
}

void FolderView::Impl::applyMode()
{
    if (!scrolled) return;
    GtkWidget* wanted = view();
    GtkWidget* present = gtk_bin_get_child(GTK_BIN(scrolled));
    if (present != wanted) {
        if (present) gtk_container_remove(GTK_CONTAINER(scrolled), present);
        gtk_container_add(GTK_CONTAINER(scrolled), wanted);
        gtk_widget_show(wanted);
    }
    gtk_icon_view_set_item_width(GTK_ICON_VIEW(icons), std::max(iconSize + 24, 72));
}

void FolderView::Impl::applyColumns()
{
    if (!tree) return;
    GtkTreeViewColumn* previous = nullptr;
    for (Column& c : columns) {
        gtk_tree_view_column_set_visible(c.gtk, c.visible);
        gtk_tree_view_move_column_after(GTK_TREE_VIEW(tree), c.gtk, previous);
        previous = c.gtk;
    }
    applySortIndicator();
}

void FolderView::Impl::applySortIndicator()
{
    if (!tree) return;
    for (Column& c : columns) {
        const bool on = sorted && c.id == sort.column;
        gtk_tree_view_column_set_sort_indicator(c.gtk, on);
        if (on)
            gtk_tree_view_column_set_sort_order(c.gtk, sort.direction < 0 ? GTK_SORT_DESCENDING : GTK_SORT_ASCENDING);
    }
}

void FolderView::Impl::readColumns()
{
    if (!tree) return;
    GList* list = gtk_tree_view_get_columns(GTK_TREE_VIEW(tree));
    std::vector<Column> now;
    for (GList* l = list; l; l = l->next) {
        auto* gtk = static_cast<GtkTreeViewColumn*>(l->data);
        const auto id = static_cast<FolderColumn>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(gtk), "toriva-column")));
        Column c = column(id);
        const int w = gtk_tree_view_column_get_width(gtk);
        if (w > 0 && gtk_widget_get_realized(tree)) c.width = static_cast<uint32_t>(w);
        now.push_back(c);
    }
    g_list_free(list);
    if (now.size() == columns.size()) columns = now;
}

GdkPixbuf* FolderView::Impl::iconFor(const std::string& contentType, int size)
{
    const std::string key = contentType + "@" + std::to_string(size);
    const auto it = iconCache.find(key);
    if (it != iconCache.end()) return it->second;
    GdkPixbuf* pixbuf = nullptr;
    GIcon* icon = g_content_type_get_icon(contentType.empty() ? "application/octet-stream" : contentType.c_str());
    if (icon) {
        GtkIconTheme* theme = gtk_icon_theme_get_default();
        if (GtkIconInfo* info = gtk_icon_theme_lookup_by_gicon(theme, icon, size, GTK_ICON_LOOKUP_FORCE_SIZE)) {
            pixbuf = gtk_icon_info_load_icon(info, nullptr);
            g_object_unref(info);
        }
        g_object_unref(icon);
    }
    iconCache[key] = pixbuf;
    return pixbuf;
}

void FolderView::Impl::fill()
{
    if (!store) return;
    // Detached while it fills, so that the view does not follow each row.
    gtk_tree_view_set_model(GTK_TREE_VIEW(tree), nullptr);
    gtk_icon_view_set_model(GTK_ICON_VIEW(icons), nullptr);
    gtk_list_store_clear(store);
    // Folders of one kind of file: the icons of the row before mostly serve.
    const std::string* lastType = nullptr;
    GdkPixbuf *small = nullptr, *large = nullptr;
    for (size_t i = 0; i < items.size(); ++i) {
        const FolderItem& item = items[i];
        if (!lastType || *lastType != contentTypes[i]) {
            lastType = &contentTypes[i];
            small = iconFor(contentTypes[i], smallIcon);
            large = iconFor(contentTypes[i], iconSize);
        }
        gtk_list_store_insert_with_values(store, nullptr, -1, StoreSmallIcon, small, StoreName, shownNames[i].c_str(),
                                          StoreSize, sizeText(item).c_str(), StoreDate, dateText(item.modified).c_str(),
                                          StoreIndex, static_cast<int>(i), StoreIcon, large, -1);
    }
    gtk_tree_view_set_model(GTK_TREE_VIEW(tree), GTK_TREE_MODEL(store));
    gtk_icon_view_set_model(GTK_ICON_VIEW(icons), GTK_TREE_MODEL(store));
    gtk_icon_view_set_pixbuf_column(GTK_ICON_VIEW(icons), StoreIcon);
    gtk_icon_view_set_text_column(GTK_ICON_VIEW(icons), StoreName);
}

void FolderView::Impl::selectInWidgets()
{
    if (!store) return;
    GtkTreeSelection* treeSelection = gtk_tree_view_get_selection(GTK_TREE_VIEW(tree));
    gtk_tree_selection_unselect_all(treeSelection);
    gtk_icon_view_unselect_all(GTK_ICON_VIEW(icons));
    for (size_t i = 0; i < selected.size(); ++i) {
        if (!selected[i]) continue;
        GtkTreePath* p = gtk_tree_path_new_from_indices(static_cast<int>(i), -1);
        gtk_tree_selection_select_path(treeSelection, p);
        gtk_icon_view_select_path(GTK_ICON_VIEW(icons), p);
        gtk_tree_path_free(p);
    }
}

std::vector<size_t> FolderView::Impl::selectedIndices() const
{
    std::vector<size_t> out;
    if (!store) {
        for (size_t i = 0; i < selected.size(); ++i)
            if (selected[i]) out.push_back(i);
        return out;
    }
    GList* rows = mode == FolderModeDetails
                      ? gtk_tree_selection_get_selected_rows(gtk_tree_view_get_selection(GTK_TREE_VIEW(tree)), nullptr)
                      : gtk_icon_view_get_selected_items(GTK_ICON_VIEW(icons));
    for (GList* l = rows; l; l = l->next) {
        const int* indices = gtk_tree_path_get_indices(static_cast<GtkTreePath*>(l->data));
        if (indices && indices[0] >= 0 && static_cast<size_t>(indices[0]) < items.size())
            out.push_back(static_cast<size_t>(indices[0]));
    }
    g_list_free_full(rows, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
    std::sort(out.begin(), out.end());
    return out;
}

void FolderView::Impl::dragDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer user)
{
    Impl* impl = static_cast<Impl*>(user);
    const std::vector<std::string> uris = impl->owner.selectedUris();
    std::vector<gchar*> list;
    for (const std::string& u : uris) list.push_back(const_cast<gchar*>(u.c_str()));
    list.push_back(nullptr);
    gtk_selection_data_set_uris(data, list.data());
}

void FolderView::Impl::rowActivated(GtkTreeView*, GtkTreePath* path, GtkTreeViewColumn*, gpointer user)
{
    const int* indices = gtk_tree_path_get_indices(path);
    if (indices) static_cast<Impl*>(user)->activateLater(indices[0]);
}

void FolderView::Impl::itemActivated(GtkIconView*, GtkTreePath* path, gpointer user)
{
    const int* indices = gtk_tree_path_get_indices(path);
    if (indices) static_cast<Impl*>(user)->activateLater(indices[0]);
}

void FolderView::Impl::activateLater(int index)
{
    pendingActivation = index;
    g_idle_add(
        [](gpointer user) -> gboolean {
            Impl* impl = static_cast<Impl*>(user);
            const int i = impl->pendingActivation;
            impl->pendingActivation = -1;
            if (i >= 0) impl->owner.activate(static_cast<size_t>(i));
            return G_SOURCE_REMOVE;
        },
        this);
}

void FolderView::Impl::headerClicked(GtkTreeViewColumn* column, gpointer user)
{
    Impl* impl = static_cast<Impl*>(user);
    const auto id = static_cast<FolderColumn>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(column), "toriva-column")));
    FolderSort s{id, 1};
    if (impl->sorted && impl->sort.column == id) s.direction = -impl->sort.direction;
    impl->owner.setSortColumns(&s, 1);
}

bool FolderView::itemRect(size_t index, WindowRect& out) const
{
    const Impl& d = *impl_;
    if (!d.scrolled || !d.visible || index >= d.items.size()) return false;
    GtkWidget* v = d.view();
    if (!gtk_widget_get_realized(v)) return false;
    GtkTreePath* p = gtk_tree_path_new_from_indices(static_cast<int>(index), -1);
    GdkRectangle r{};
    bool ok = true;
    if (v == d.tree) {
        gtk_tree_view_get_cell_area(GTK_TREE_VIEW(d.tree), p, impl_->column(FolderColumn::Name).gtk, &r);
        int wx = 0, wy = 0;
        gtk_tree_view_convert_bin_window_to_widget_coords(GTK_TREE_VIEW(d.tree), r.x, r.y, &wx, &wy);
        r.x = wx;
        r.y = wy;
    } else {
        ok = gtk_icon_view_get_cell_rect(GTK_ICON_VIEW(d.icons), p, nullptr, &r);
    }
    gtk_tree_path_free(p);
    int lx = 0, ly = 0;
    GtkWidget* layer = gtk_widget_get_parent(d.scrolled);
    if (!ok || !layer || !gtk_widget_translate_coordinates(v, layer, r.x, r.y, &lx, &ly)) return false;
    out = {lx, ly, r.width, r.height};
    return r.height > 0;
}

}  // namespace Platform::Ui
