#include "platform/ui/FolderView.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <numeric>

#include "platform/os/Error.h"
#include "platform/ui/Collate.h"
#include "platform/ui/FolderViewImpl.h"
#include "platform/ui/Utf8.h"

namespace Platform::Ui {

namespace {

constexpr const wchar_t* storageFormat = L"{B725F130-47EF-101A-A5F1-02608C9EEBAC}";
// The storage property ids of the three columns, in FolderColumn order.
constexpr int32_t columnIds[] = {10, 12, 14};
constexpr const char* listedAttributes =
    "standard::name,standard::display-name,standard::type,standard::size,standard::is-hidden,"
    "standard::is-backup,standard::fast-content-type,time::modified";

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

FolderView::Impl::~Impl()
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

FolderView::Impl::Column& FolderView::Impl::column(FolderColumn id)
{
    for (Column& c : columns)
        if (c.id == id) return c;
    return columns.front();
}

bool FolderView::Impl::list(GFile* file)
{
    GFileEnumerator* e = g_file_enumerate_children(file, listedAttributes, G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    if (!e) return false;
    items.clear();
    fileNames.clear();
    shownNames.clear();
    contentTypes.clear();
    while (GFileInfo* info = g_file_enumerator_next_file(e, nullptr, nullptr)) {
        if (!g_file_info_get_is_hidden(info) && !g_file_info_get_is_backup(info)) {
            FolderItem item;
            const bool isFolder = g_file_info_get_file_type(info) == G_FILE_TYPE_DIRECTORY;
            const char* shown = g_file_info_get_display_name(info);
            item.name = wideOf(shown);
            shownNames.emplace_back(shown ? shown : "");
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
    for (size_t i = 0; i < items.size(); ++i) keys[i] = naturalSortKey(shownNames[i]);
    order();
    return true;
}

void FolderView::Impl::order()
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
    permute(shownNames);
    permute(contentTypes);
    selected.assign(items.size(), false);
}

void FolderView::Impl::watch()
{
    if (monitor) {
        g_file_monitor_cancel(monitor);
        g_object_unref(monitor);
    }
    monitor = g_file_monitor_directory(folder, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
    if (monitor) g_signal_connect(monitor, "changed", G_CALLBACK(changed), this);
}

void FolderView::Impl::changed(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer data)
{
    Impl* impl = static_cast<Impl*>(data);
    // A burst of changes is listed once.
    if (!impl->refreshSource) impl->refreshSource = g_timeout_add(100, refreshLater, impl);
}

gboolean FolderView::Impl::refreshLater(gpointer data)
{
    Impl* impl = static_cast<Impl*>(data);
    impl->refreshSource = 0;
    impl->owner.refresh();
    return G_SOURCE_REMOVE;
}

int32_t FolderView::Impl::enter(GFile* file, bool record)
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

std::string FolderView::Impl::uriOf(size_t index) const
{
    GFile* child = g_file_get_child(folder, fileNames[index].c_str());
    char* text = g_file_get_uri(child);
    std::string out = text ? text : "";
    g_free(text);
    g_object_unref(child);
    return out;
}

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

}  // namespace Platform::Ui
