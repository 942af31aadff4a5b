#pragma once
// The folder view's state and its GTK widgets, shared by the listing
// (FolderView.cpp) and the widgets (FolderViewWidgets.cpp). Internal to
// platform/ui.
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <map>
#include <string>
#include <vector>

#include "platform/ui/FolderView.h"

namespace Platform::Ui {

// The widths the columns start with, in FolderColumn order.
constexpr uint32_t folderDefaultWidths[] = {260, 90, 140};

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
    std::vector<Column> columns = {{FolderColumn::Name, folderDefaultWidths[0]},
                                   {FolderColumn::Size, folderDefaultWidths[1]},
                                   {FolderColumn::Modified, folderDefaultWidths[2]}};
    std::vector<FolderItem> items;
    std::vector<std::string> fileNames, shownNames, keys;  // by item; the display names as UTF-8
    std::vector<std::string> contentTypes;
    std::vector<bool> selected;
    GFileMonitor* monitor = nullptr;
    guint refreshSource = 0;
    GtkWidget* scrolled = nullptr;
    GtkWidget* tree = nullptr;
    GtkWidget* icons = nullptr;
    GtkListStore* store = nullptr;
    std::map<std::string, GdkPixbuf*> iconCache;
    ~Impl();
    Column& column(FolderColumn id);

    // --- listing -----------------------------------------------------------

    bool list(GFile* file);

    // Folders first, then by the sort column, names breaking ties; the
    // listing itself has no order, so without a sort column it is by name.
    void order();
    void watch();
    static void changed(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer data);
    static gboolean refreshLater(gpointer data);
    int32_t enter(GFile* file, bool record);

    // --- widgets -----------------------------------------------------------

    bool hasWidgets() const { return scrolled != nullptr; }

    void ensureWidgets();

    GtkWidget* view() const { return mode == FolderModeDetails ? tree : icons; }

    void applyMode();
    void applyColumns();
    void applySortIndicator();

    // The widths and the order the user gave the tree's columns.
    void readColumns();
    GdkPixbuf* iconFor(const std::string& contentType, int size);
    void fill();
    void selectInWidgets();
    std::vector<size_t> selectedIndices() const;
    std::string uriOf(size_t index) const;
    static void dragDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer user);
    static void rowActivated(GtkTreeView*, GtkTreePath* path, GtkTreeViewColumn*, gpointer user);
    static void itemActivated(GtkIconView*, GtkTreePath* path, gpointer user);

    // Entering a folder refills the model the activating view is iterating.
    void activateLater(int index);
    int pendingActivation = -1;
    static void headerClicked(GtkTreeViewColumn* column, gpointer user);
};

}  // namespace Platform::Ui
