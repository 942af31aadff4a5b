#pragma once
// A folder's files shown in a real child window of one of our windows, in
// the manner of the Shell's explorer browser: placed at a rectangle of the
// parent's client area (an empty one hides it), browsing with a history,
// following the folder's changes, and carrying a view state of mode, icon
// size, sort column and visible columns with their widths. The details mode
// is a tree view with resizable, sortable columns; every other mode an icon
// view. Selected files drag out as a file list. Headless, the listing, the
// history and the view state work the same without widgets.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Window.h"

namespace Platform::Ui {

// The Shell's folder view modes.
enum : int32_t {
    FolderModeIcon = 1,
    FolderModeSmallIcon = 2,
    FolderModeList = 3,
    FolderModeDetails = 4,
    FolderModeThumbnail = 5,
    FolderModeTile = 6,
    FolderModeThumbStrip = 7,
    FolderModeContent = 8,
};

// How browse moves, by the Shell's numbers.
enum : uint32_t { BrowseParent = 0x2000, BrowseBack = 0x4000, BrowseForward = 0x8000 };

// The columns the view can show.
enum class FolderColumn : int32_t { Name, Size, Modified };

// A column as its property-key string ("{B725F130-...} 10" and so on).
std::wstring folderColumnKey(FolderColumn column);
// S_OK; E_INVALIDARG for a text that is no key string or a key the view has
// no column for.
int32_t folderColumnFromKey(const std::wstring& key, FolderColumn& column);

// The user's desktop folder when it exists, else the home folder.
std::wstring desktopFolder();

struct FolderItem {
    std::wstring name;  // display name
    std::string uri;
    bool folder = false;
    int64_t size = 0;
    int64_t modified = 0;  // seconds since 1970
};

struct FolderSort {
    FolderColumn column = FolderColumn::Name;
    int32_t direction = 1;  // 1 ascending, -1 descending
};

class FolderView {
public:
    struct Events {
        std::function<void()> pending;   // before the folder shown is left
        std::function<void()> complete;  // after another has been entered
        std::function<void()> failed;
    };

    // A child of the parent's client area (no widgets headless), hidden.
    explicit FolderView(Hwnd parent);
    ~FolderView();
    FolderView(const FolderView&) = delete;
    FolderView& operator=(const FolderView&) = delete;

    // In the parent's client pixels; an empty rectangle hides the view.
    void setRect(const WindowRect& rect);
    const WindowRect& rect() const;
    bool shown() const;

    // A local path or a URI. S_OK once entered; a location that names no
    // folder gives the HRESULT of ERROR_PATH_NOT_FOUND and the failed event.
    int32_t browseTo(const std::wstring& location);
    // Back, forward or parent (one of the Browse flags).
    int32_t browse(uint32_t flags);
    bool canBrowse(uint32_t flags) const;

    // The folder's native path; empty when it has none (trash:///).
    std::wstring path() const;
    std::wstring displayName() const;
    std::string uri() const;

    int32_t viewMode() const;
    int32_t iconSize() const;
    int32_t setViewModeAndIconSize(int32_t mode, int32_t size);
    // 0 or 1 sort columns.
    int32_t sortColumnCount() const;
    FolderSort sortColumn() const;
    // At most the first of count is used; 0 leaves the listing order.
    int32_t setSortColumns(const FolderSort* columns, int32_t count);
    // The visible columns in view order.
    std::vector<FolderColumn> columns() const;
    // E_INVALIDARG for an empty list or one naming a column twice.
    int32_t setColumns(const std::vector<FolderColumn>& columns);
    uint32_t columnWidth(FolderColumn column) const;
    // 0 leaves the width as it is.
    int32_t setColumnWidth(FolderColumn column, uint32_t width);

    // The items in view order.
    const std::vector<FolderItem>& items() const;
    void select(const std::vector<size_t>& indices);
    // The selected items' URIs, in view order.
    std::vector<std::string> selectedUris() const;
    // A folder is entered; a file is left alone.
    void activate(size_t index);
    // Lists the folder again (its monitor's changes arrive through this).
    void refresh();
    // Where an item is drawn, in the parent's client pixels; false when it is
    // not on the screen.
    bool itemRect(size_t index, WindowRect& rect) const;

    Events events;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace Platform::Ui
