#include "platform/ui/FolderView.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <cwctype>
#include <map>
#include <numeric>

#include "platform/os/Error.h"
#include "platform/ui/Collate.h"
#include "platform/ui/DialogHostInternal.h"
#include "platform/ui/Utf8.h"
#include "platform/ui/WindowGtk.h"

namespace Platform::Ui {

namespace {

constexpr const wchar_t* storageFormat = L"{B725F130-47EF-101A-A5F1-02608C9EEBAC}";
// The storage property ids of the three columns, in FolderColumn order.
constexpr int32_t columnIds[] = {10, 12, 14};
constexpr const char* columnTitles[] = {"名前", "サイズ", "更新日時"};
constexpr uint32_t defaultWidths[] = {260, 90, 140};
constexpr int smallIcon = 16;
constexpr const char* listedAttributes =
    "standard::name,standard::display-name,standard::type,standard::size,standard::is-hidden,"
    "standard::is-backup,standard::fast-content-type,time::modified";

enum StoreColumn : int { StoreSmallIcon, StoreName, StoreSize, StoreDate, StoreIndex, StoreIcon, StoreCount };

int32_t pathNotFound()
{
    return Os::hresultFromWin32(Os::ErrorPathNotFound);
}

std::wstring wideOf(const char* text)
{
    std::wstring out;
    if (!text) return out;
    glong n = 0;
    gunichar* u = g_utf8_to_ucs4_fast(text, -1, &n);
    out.reserve(static_cast<size_t>(n));
    for (glong i = 0; i < n; ++i) out.push_back(static_cast<wchar_t>(u[i]));
    g_free(u);
    return out;
}

// A local path (either separator) or a URI.
GFile* fileOf(const std::wstring& location)
{
    std::string text = utf8(location);
    char* scheme = g_uri_parse_scheme(text.c_str());
    const bool isUri = scheme != nullptr;
    g_free(scheme);
    if (isUri) return g_file_new_for_uri(text.c_str());
    std::replace(text.begin(), text.end(), '\\', '/');
    return g_file_new_for_path(text.c_str());
}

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

std::wstring desktopFolder()
{
    const char* desktop = g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP);
    if (desktop && g_file_test(desktop, G_FILE_TEST_IS_DIR)) return wideOf(desktop);
    return wideOf(g_get_home_dir());
}

std::wstring folderColumnKey(FolderColumn column)
{
    return std::wstring(storageFormat) + L" " + std::to_wstring(columnIds[static_cast<int>(column)]);
}

int32_t folderColumnFromKey(const std::wstring& key, FolderColumn& column)
{
    const size_t space = key.find(L' ');
    if (space == std::wstring::npos) return Os::EInvalidArg;
    std::wstring format = key.substr(0, space);
    for (wchar_t& c : format) c = static_cast<wchar_t>(std::towupper(c));
    const std::wstring id = key.substr(space + 1);
    if (format != storageFormat || id.empty() || id.size() > 9 ||
        !std::all_of(id.begin(), id.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
        return Os::EInvalidArg;
    const int32_t n = std::stoi(id);
    for (int i = 0; i < 3; ++i) {
        if (columnIds[i] != n) continue;
        column = static_cast<FolderColumn>(i);
        return Os::SOk;
    }
    return Os::EInvalidArg;
}

struct FolderView::Impl {
    struct Column {
        FolderColumn id;
        uint32_t width;
        bool visible = true;
        GtkTreeViewColumn* gtk = nullptr;
    };

    Impl(FolderView& owner_, Hwnd parent_) : owner(owner_), parent(parent_) {}

    FolderView& owner;
    Hwnd parent;
    WindowRect rect;
    bool visible = false;
    GFile* folder = nullptr;
    std::string uri;
    std::wstring path, displayName;
    std::vector<std::string> back, forward;
    int32_t mode = FolderModeDetails, iconSize = 48;
    bool sorted = false;
    FolderSort sort;
    std::vector<Column> columns = {{FolderColumn::Name, defaultWidths[0]},
                                   {FolderColumn::Size, defaultWidths[1]},
                                   {FolderColumn::Modified, defaultWidths[2]}};
    std::vector<FolderItem> items;
    std::vector<std::string> fileNames, keys;  // by item
    std::vector<std::string> contentTypes;
    std::vector<bool> selected;
    GFileMonitor* monitor = nullptr;
    guint refreshSource = 0;

    GtkWidget* scrolled = nullptr;
    GtkWidget* tree = nullptr;
    GtkWidget* icons = nullptr;
    GtkListStore* store = nullptr;
    std::map<std::string, GdkPixbuf*> iconCache;

    ~Impl()
    {
        if (refreshSource) g_source_remove(refreshSource);
        if (monitor) {
            g_file_monitor_cancel(monitor);
            g_object_unref(monitor);
        }
        if (scrolled) gtk_widget_destroy(scrolled);
        if (tree) g_object_unref(tree);
        if (icons) g_object_unref(icons);
        if (store) g_object_unref(store);
        for (auto& [key, pixbuf] : iconCache)
            if (pixbuf) g_object_unref(pixbuf);
        if (folder) g_object_unref(folder);
    }

    Column& column(FolderColumn id)
    {
        for (Column& c : columns)
            if (c.id == id) return c;
        return columns.front();
    }

    // --- listing -----------------------------------------------------------

    bool list(GFile* file)
    {
        GFileEnumerator* e =
            g_file_enumerate_children(file, listedAttributes, G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
        if (!e) return false;
        items.clear();
        fileNames.clear();
        contentTypes.clear();
        while (GFileInfo* info = g_file_enumerator_next_file(e, nullptr, nullptr)) {
            if (!g_file_info_get_is_hidden(info) && !g_file_info_get_is_backup(info)) {
                FolderItem item;
                const bool isFolder = g_file_info_get_file_type(info) == G_FILE_TYPE_DIRECTORY;
                item.name = wideOf(g_file_info_get_display_name(info));
                item.folder = isFolder;
                item.size = g_file_info_get_size(info);
                item.modified =
                    static_cast<int64_t>(g_file_info_get_attribute_uint64(info, G_FILE_ATTRIBUTE_TIME_MODIFIED));
                items.push_back(std::move(item));
                fileNames.emplace_back(g_file_info_get_name(info));
                const char* type = g_file_info_get_attribute_string(info, G_FILE_ATTRIBUTE_STANDARD_FAST_CONTENT_TYPE);
                contentTypes.emplace_back(isFolder ? "inode/directory" : type ? type : "");
            }
            g_object_unref(info);
        }
        g_object_unref(e);
        keys.resize(items.size());
        for (size_t i = 0; i < items.size(); ++i) keys[i] = naturalSortKey(utf8(items[i].name));
        order();
        return true;
    }

    // Folders first, then by the sort column, names breaking ties; the
    // listing itself has no order, so without a sort column it is by name.
    void order()
    {
        std::vector<uint32_t> index(items.size());
        std::iota(index.begin(), index.end(), 0u);
        const FolderColumn by = sorted ? sort.column : FolderColumn::Name;
        const bool descending = sorted && sort.direction < 0;
        std::sort(index.begin(), index.end(), [&](uint32_t a, uint32_t b) {
            const FolderItem &x = items[a], &y = items[b];
            int c = 0;
            if (x.folder != y.folder) c = x.folder ? -1 : 1;
            if (!c && by == FolderColumn::Size) c = x.size < y.size ? -1 : x.size > y.size ? 1 : 0;
            if (!c && by == FolderColumn::Modified) c = x.modified < y.modified ? -1 : x.modified > y.modified ? 1 : 0;
            if (!c) c = keys[a].compare(keys[b]);
            if (!c) c = fileNames[a].compare(fileNames[b]);
            return descending ? c > 0 : c < 0;
        });
        auto permute = [&index](auto& v) {
            std::remove_reference_t<decltype(v)> out;
            out.reserve(v.size());
            for (uint32_t i : index) out.push_back(std::move(v[i]));
            v.swap(out);
        };
        permute(items);
        permute(fileNames);
        permute(keys);
        permute(contentTypes);
        selected.assign(items.size(), false);
    }

    void watch()
    {
        if (monitor) {
            g_file_monitor_cancel(monitor);
            g_object_unref(monitor);
        }
        monitor = g_file_monitor_directory(folder, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
        if (monitor) g_signal_connect(monitor, "changed", G_CALLBACK(changed), this);
    }

    static void changed(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer data)
    {
        Impl* impl = static_cast<Impl*>(data);
        // A burst of changes is listed once.
        if (!impl->refreshSource) impl->refreshSource = g_timeout_add(100, refreshLater, impl);
    }

    static gboolean refreshLater(gpointer data)
    {
        Impl* impl = static_cast<Impl*>(data);
        impl->refreshSource = 0;
        impl->owner.refresh();
        return G_SOURCE_REMOVE;
    }

    int32_t enter(GFile* file, bool record)
    {
        GFileInfo* info =
            g_file_query_info(file, "standard::type,standard::display-name", G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
        const bool isFolder = info && g_file_info_get_file_type(info) == G_FILE_TYPE_DIRECTORY;
        if (!isFolder) {
            if (info) g_object_unref(info);
            g_object_unref(file);
            if (owner.events.failed) owner.events.failed();
            return pathNotFound();
        }
        if (folder && owner.events.pending) owner.events.pending();
        if (!list(file)) {
            g_object_unref(info);
            g_object_unref(file);
            if (owner.events.failed) owner.events.failed();
            return pathNotFound();
        }
        char* newUri = g_file_get_uri(file);
        if (record && folder && uri != newUri) {
            back.push_back(uri);
            forward.clear();
        }
        uri = newUri;
        g_free(newUri);
        if (folder) g_object_unref(folder);
        folder = file;
        char* native = g_file_get_path(folder);
        path = native ? wideOf(native) : std::wstring();
        g_free(native);
        displayName = wideOf(g_file_info_get_display_name(info));
        g_object_unref(info);
        watch();
        fill();
        if (owner.events.complete) owner.events.complete();
        return Os::SOk;
    }

    // --- widgets -----------------------------------------------------------

    bool hasWidgets() const { return scrolled != nullptr; }

    void ensureWidgets()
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

    GtkWidget* view() const { return mode == FolderModeDetails ? tree : icons; }

    void applyMode()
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

    void applyColumns()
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

    void applySortIndicator()
    {
        if (!tree) return;
        for (Column& c : columns) {
            const bool on = sorted && c.id == sort.column;
            gtk_tree_view_column_set_sort_indicator(c.gtk, on);
            if (on)
                gtk_tree_view_column_set_sort_order(c.gtk,
                                                    sort.direction < 0 ? GTK_SORT_DESCENDING : GTK_SORT_ASCENDING);
        }
    }

    // The widths and the order the user gave the tree's columns.
    void readColumns()
    {
        if (!tree) return;
        GList* list = gtk_tree_view_get_columns(GTK_TREE_VIEW(tree));
        std::vector<Column> now;
        for (GList* l = list; l; l = l->next) {
            auto* gtk = static_cast<GtkTreeViewColumn*>(l->data);
            const auto id =
                static_cast<FolderColumn>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(gtk), "toriva-column")));
            Column c = column(id);
            const int w = gtk_tree_view_column_get_width(gtk);
            if (w > 0 && gtk_widget_get_realized(tree)) c.width = static_cast<uint32_t>(w);
            now.push_back(c);
        }
        g_list_free(list);
        if (now.size() == columns.size()) columns = now;
    }

    GdkPixbuf* iconFor(const std::string& contentType, int size)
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

    void fill()
    {
        if (!store) return;
        GtkWidget* shown = view();
        // Detached while it fills, so that the view does not follow each row.
        gtk_tree_view_set_model(GTK_TREE_VIEW(tree), nullptr);
        gtk_icon_view_set_model(GTK_ICON_VIEW(icons), nullptr);
        gtk_list_store_clear(store);
        for (size_t i = 0; i < items.size(); ++i) {
            const FolderItem& item = items[i];
            const std::string name = utf8(item.name);
            gtk_list_store_insert_with_values(store, nullptr, -1, StoreSmallIcon, iconFor(contentTypes[i], smallIcon),
                                              StoreName, name.c_str(), StoreSize, sizeText(item).c_str(), StoreDate,
                                              dateText(item.modified).c_str(), StoreIndex, static_cast<int>(i),
                                              StoreIcon, iconFor(contentTypes[i], iconSize), -1);
        }
        gtk_tree_view_set_model(GTK_TREE_VIEW(tree), GTK_TREE_MODEL(store));
        gtk_icon_view_set_model(GTK_ICON_VIEW(icons), GTK_TREE_MODEL(store));
        gtk_icon_view_set_pixbuf_column(GTK_ICON_VIEW(icons), StoreIcon);
        gtk_icon_view_set_text_column(GTK_ICON_VIEW(icons), StoreName);
        (void)shown;
    }

    void selectInWidgets()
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

    std::vector<size_t> selectedIndices() const
    {
        std::vector<size_t> out;
        if (!store) {
            for (size_t i = 0; i < selected.size(); ++i)
                if (selected[i]) out.push_back(i);
            return out;
        }
        GList* rows = mode == FolderModeDetails ? gtk_tree_selection_get_selected_rows(
                                                      gtk_tree_view_get_selection(GTK_TREE_VIEW(tree)), nullptr)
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

    std::string uriOf(size_t index) const
    {
        GFile* child = g_file_get_child(folder, fileNames[index].c_str());
        char* text = g_file_get_uri(child);
        std::string out = text ? text : "";
        g_free(text);
        g_object_unref(child);
        return out;
    }

    static void dragDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer user)
    {
        Impl* impl = static_cast<Impl*>(user);
        const std::vector<std::string> uris = impl->owner.selectedUris();
        std::vector<gchar*> list;
        for (const std::string& u : uris) list.push_back(const_cast<gchar*>(u.c_str()));
        list.push_back(nullptr);
        gtk_selection_data_set_uris(data, list.data());
    }

    static void rowActivated(GtkTreeView*, GtkTreePath* path, GtkTreeViewColumn*, gpointer user)
    {
        const int* indices = gtk_tree_path_get_indices(path);
        if (indices) static_cast<Impl*>(user)->activateLater(indices[0]);
    }

    static void itemActivated(GtkIconView*, GtkTreePath* path, gpointer user)
    {
        const int* indices = gtk_tree_path_get_indices(path);
        if (indices) static_cast<Impl*>(user)->activateLater(indices[0]);
    }

    // Entering a folder refills the model the activating view is iterating.
    void activateLater(int index)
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
    int pendingActivation = -1;

    static void headerClicked(GtkTreeViewColumn* column, gpointer user)
    {
        Impl* impl = static_cast<Impl*>(user);
        const auto id =
            static_cast<FolderColumn>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(column), "toriva-column")));
        FolderSort s{id, 1};
        if (impl->sorted && impl->sort.column == id) s.direction = -impl->sort.direction;
        impl->owner.setSortColumns(&s, 1);
    }
};

FolderView::FolderView(Hwnd parent) : impl_(std::make_unique<Impl>(*this, parent)) {}

FolderView::~FolderView() = default;

void FolderView::setRect(const WindowRect& r)
{
    Impl& d = *impl_;
    d.rect = r;
    d.visible = r.width > 0 && r.height > 0;
    if (d.visible) d.ensureWidgets();
    if (!d.scrolled) return;
    if (!d.visible) {
        gtk_widget_hide(d.scrolled);
        return;
    }
    if (GtkWidget* layer = gtk_widget_get_parent(d.scrolled)) gtk_fixed_move(GTK_FIXED(layer), d.scrolled, r.x, r.y);
    gtk_widget_set_size_request(d.scrolled, r.width, r.height);
    gtk_widget_show(d.scrolled);
}

const WindowRect& FolderView::rect() const
{
    return impl_->rect;
}

bool FolderView::shown() const
{
    return impl_->visible;
}

int32_t FolderView::browseTo(const std::wstring& location)
{
    if (location.empty()) return pathNotFound();
    return impl_->enter(fileOf(location), true);
}

bool FolderView::canBrowse(uint32_t flags) const
{
    const Impl& d = *impl_;
    if (flags == BrowseBack) return !d.back.empty();
    if (flags == BrowseForward) return !d.forward.empty();
    if (flags == BrowseParent) {
        if (!d.folder) return false;
        GFile* up = g_file_get_parent(d.folder);
        if (up) g_object_unref(up);
        return up != nullptr;
    }
    return false;
}

int32_t FolderView::browse(uint32_t flags)
{
    Impl& d = *impl_;
    if (!canBrowse(flags)) return Os::EFail;
    if (flags == BrowseParent) return d.enter(g_file_get_parent(d.folder), true);
    std::vector<std::string>& from = flags == BrowseBack ? d.back : d.forward;
    std::vector<std::string>& to = flags == BrowseBack ? d.forward : d.back;
    const std::string target = from.back();
    const std::string leaving = d.uri;
    const int32_t hr = d.enter(g_file_new_for_uri(target.c_str()), false);
    if (hr == Os::SOk) {
        from.pop_back();
        to.push_back(leaving);
    }
    return hr;
}

std::wstring FolderView::path() const
{
    return impl_->path;
}

std::wstring FolderView::displayName() const
{
    return impl_->displayName;
}

std::string FolderView::uri() const
{
    return impl_->uri;
}

int32_t FolderView::viewMode() const
{
    return impl_->mode;
}

int32_t FolderView::iconSize() const
{
    return impl_->iconSize;
}

int32_t FolderView::setViewModeAndIconSize(int32_t mode, int32_t size)
{
    Impl& d = *impl_;
    if (mode < FolderModeIcon || mode > FolderModeContent || size < 1 || size > 256) return Os::EInvalidArg;
    const bool resized = size != d.iconSize;
    d.mode = mode;
    d.iconSize = size;
    d.applyMode();
    if (resized) d.fill();
    return Os::SOk;
}

int32_t FolderView::sortColumnCount() const
{
    return impl_->sorted ? 1 : 0;
}

FolderSort FolderView::sortColumn() const
{
    return impl_->sort;
}

int32_t FolderView::setSortColumns(const FolderSort* sortColumns, int32_t count)
{
    Impl& d = *impl_;
    if (count < 0 || (count > 0 && !sortColumns)) return Os::EInvalidArg;
    const std::vector<size_t> keep = d.selectedIndices();
    std::vector<std::string> names;
    for (size_t i : keep) names.push_back(d.fileNames[i]);
    d.sorted = count > 0;
    if (d.sorted) d.sort = {sortColumns[0].column, sortColumns[0].direction < 0 ? -1 : 1};
    d.order();
    for (size_t i = 0; i < d.fileNames.size(); ++i)
        d.selected[i] = std::find(names.begin(), names.end(), d.fileNames[i]) != names.end();
    d.fill();
    d.selectInWidgets();
    d.applySortIndicator();
    return Os::SOk;
}

std::vector<FolderColumn> FolderView::columns() const
{
    impl_->readColumns();
    std::vector<FolderColumn> out;
    for (const Impl::Column& c : impl_->columns)
        if (c.visible) out.push_back(c.id);
    return out;
}

int32_t FolderView::setColumns(const std::vector<FolderColumn>& wanted)
{
    Impl& d = *impl_;
    if (wanted.empty()) return Os::EInvalidArg;
    for (size_t i = 0; i < wanted.size(); ++i)
        if (std::find(wanted.begin() + static_cast<std::ptrdiff_t>(i) + 1, wanted.end(), wanted[i]) != wanted.end())
            return Os::EInvalidArg;
    d.readColumns();
    std::vector<Impl::Column> now;
    for (FolderColumn id : wanted) {
        Impl::Column c = d.column(id);
        c.visible = true;
        now.push_back(c);
    }
    for (const Impl::Column& c : d.columns) {
        if (std::find(wanted.begin(), wanted.end(), c.id) != wanted.end()) continue;
        Impl::Column hidden = c;
        hidden.visible = false;
        now.push_back(hidden);
    }
    d.columns = now;
    d.applyColumns();
    return Os::SOk;
}

uint32_t FolderView::columnWidth(FolderColumn column) const
{
    impl_->readColumns();
    return impl_->column(column).width;
}

int32_t FolderView::setColumnWidth(FolderColumn column, uint32_t width)
{
    if (width == 0) return Os::SOk;
    if (width > 10000) return Os::EInvalidArg;
    Impl::Column& c = impl_->column(column);
    c.width = width;
    if (c.gtk) gtk_tree_view_column_set_fixed_width(c.gtk, static_cast<int>(width));
    return Os::SOk;
}

const std::vector<FolderItem>& FolderView::items() const
{
    return impl_->items;
}

void FolderView::select(const std::vector<size_t>& indices)
{
    Impl& d = *impl_;
    d.selected.assign(d.items.size(), false);
    for (size_t i : indices)
        if (i < d.selected.size()) d.selected[i] = true;
    d.selectInWidgets();
}

std::vector<std::string> FolderView::selectedUris() const
{
    std::vector<std::string> out;
    for (size_t i : impl_->selectedIndices()) out.push_back(impl_->uriOf(i));
    return out;
}

void FolderView::activate(size_t index)
{
    Impl& d = *impl_;
    if (index >= d.items.size() || !d.items[index].folder) return;
    d.enter(g_file_get_child(d.folder, d.fileNames[index].c_str()), true);
}

void FolderView::refresh()
{
    Impl& d = *impl_;
    if (!d.folder) return;
    const std::vector<size_t> keep = d.selectedIndices();
    std::vector<std::string> names;
    for (size_t i : keep) names.push_back(d.fileNames[i]);
    if (!d.list(d.folder)) return;
    for (size_t i = 0; i < d.fileNames.size(); ++i)
        d.selected[i] = std::find(names.begin(), names.end(), d.fileNames[i]) != names.end();
    d.fill();
    d.selectInWidgets();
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
