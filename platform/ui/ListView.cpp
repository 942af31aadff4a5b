#include <algorithm>

#include "platform/ui/DialogHostInternal.h"

namespace Platform::Ui {

namespace Host {

// Headless geometry: the header, the lines and the check box.
constexpr int headerHeight = 24, lineHeight = 20, checkWidth = 20;

struct ListLine {
    LParam param = 0;
    bool checked = false;
};

struct ListData {
    struct Column {
        std::wstring title;
        int width = 0;
        GtkTreeViewColumn* gtk = nullptr;
    };
    std::vector<Column> columns;
    std::vector<ListLine> lines;
    bool checkBoxes = false;
    ListTextProvider provider;
    int selected = -1;
    int scroll = 0;
    std::string cursor = "default";
    GtkWidget* tree = nullptr;
    GtkListStore* store = nullptr;
    GtkCellRenderer* toggle = nullptr;
};

}  // namespace Host

using namespace Host;

namespace {

ListData* listOf(Hwnd hwnd)
{
    Control* c = findControl(hwnd);
    return c && c->kind == Kind::ListView ? c->list.get() : nullptr;
}

int lineOf(GtkTreeModel* model, GtkTreeIter* iter)
{
    gint line = -1;
    gtk_tree_model_get(model, iter, 0, &line, -1);
    return line;
}

void cellText(GtkTreeViewColumn*, GtkCellRenderer* cell, GtkTreeModel* model, GtkTreeIter* iter, gpointer data)
{
    Control* c = findControl(reinterpret_cast<Hwnd>(data));
    ListData* l = c ? c->list.get() : nullptr;
    const int line = lineOf(model, iter);
    const int column = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(cell), "toriva-column"));
    std::string text;
    if (l && l->provider && line >= 0 && line < static_cast<int>(l->lines.size()))
        text = utf8(l->provider(l->lines[static_cast<size_t>(line)].param, column));
    g_object_set(cell, "text", text.c_str(), nullptr);
}

void cellCheck(GtkTreeViewColumn*, GtkCellRenderer* cell, GtkTreeModel* model, GtkTreeIter* iter, gpointer data)
{
    Control* c = findControl(reinterpret_cast<Hwnd>(data));
    ListData* l = c ? c->list.get() : nullptr;
    const int line = lineOf(model, iter);
    const bool on =
        l && line >= 0 && line < static_cast<int>(l->lines.size()) && l->lines[static_cast<size_t>(line)].checked;
    g_object_set(cell, "active", on ? TRUE : FALSE, "visible", l && l->checkBoxes ? TRUE : FALSE, nullptr);
}

void sendNotify(const Control& c, int code, int item, int subItem)
{
    NmHeader h{c.hwnd, c.id, code, item, subItem};
    sendMessage(c.parent, WmNotify, static_cast<WParam>(c.id), reinterpret_cast<LParam>(&h));
}

void columnClicked(GtkTreeViewColumn* column, gpointer data)
{
    Control* c = findControl(reinterpret_cast<Hwnd>(data));
    if (!c || !c->list) return;
    const auto& cols = c->list->columns;
    for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i].gtk == column) sendNotify(*c, LvnColumnClick, -1, static_cast<int>(i));
}

// A point of the tree's bin window in the control's own pixels.
void toControl(Control& c, double bx, double by, int& x, int& y)
{
    GtkTreeView* tree = GTK_TREE_VIEW(c.list->tree);
    int wx = 0, wy = 0;
    gtk_tree_view_convert_bin_window_to_widget_coords(tree, static_cast<int>(bx), static_cast<int>(by), &wx, &wy);
    gtk_widget_translate_coordinates(c.list->tree, c.widget, wx, wy, &x, &y);
}

gboolean treeButton(GtkWidget* widget, GdkEventButton* e, gpointer data)
{
    Control* c = findControl(reinterpret_cast<Hwnd>(data));
    if (!c || e->window != gtk_tree_view_get_bin_window(GTK_TREE_VIEW(widget))) return FALSE;
    if (e->type != GDK_BUTTON_PRESS && e->type != GDK_BUTTON_RELEASE) return TRUE;
    const bool press = e->type == GDK_BUTTON_PRESS;
    uint32_t message = 0;
    if (e->button == 1) message = press ? WmLButtonDown : WmLButtonUp;
    if (e->button == 3) message = press ? WmRButtonDown : WmRButtonUp;
    if (!message) return TRUE;
    int x = 0, y = 0;
    toControl(*c, e->x, e->y, x, y);
    const Hwnd hwnd = c->hwnd;
    bool passed = true;
    callControl(hwnd, message, buttonFlags(e->state), makeLParam(x, y), &passed);
    if (!press && e->button == 1 && findControl(hwnd)) callControl(hwnd, WmCaptureChanged, 0, 0);
    return !passed;
}

gboolean treeMotion(GtkWidget* widget, GdkEventMotion* e, gpointer data)
{
    Control* c = findControl(reinterpret_cast<Hwnd>(data));
    if (!c || e->window != gtk_tree_view_get_bin_window(GTK_TREE_VIEW(widget))) return FALSE;
    int x = 0, y = 0;
    toControl(*c, e->x, e->y, x, y);
    bool passed = true;
    callControl(c->hwnd, WmMouseMove, buttonFlags(e->state), makeLParam(x, y), &passed);
    return !passed;
}

gboolean treeScroll(GtkWidget*, GdkEventScroll*, gpointer data)
{
    if (Control* c = findControl(reinterpret_cast<Hwnd>(data))) sendNotify(*c, LvnBeginScroll, -1, -1);
    return FALSE;
}

void addGtkColumn(Control& c, ListData::Column& column, int index)
{
    ListData& l = *c.list;
    const gpointer data = reinterpret_cast<gpointer>(c.hwnd);
    GtkTreeViewColumn* col = gtk_tree_view_column_new();
    gtk_tree_view_column_set_title(col, utf8(column.title).c_str());
    gtk_tree_view_column_set_sizing(col, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_column_set_fixed_width(col, column.width);
    gtk_tree_view_column_set_resizable(col, TRUE);
    gtk_tree_view_column_set_clickable(col, TRUE);
    if (index == 0) {
        l.toggle = gtk_cell_renderer_toggle_new();
        gtk_tree_view_column_pack_start(col, l.toggle, FALSE);
        gtk_tree_view_column_set_cell_data_func(col, l.toggle, cellCheck, data, nullptr);
    }
    GtkCellRenderer* text = gtk_cell_renderer_text_new();
    g_object_set(text, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
    g_object_set_data(G_OBJECT(text), "toriva-column", GINT_TO_POINTER(index));
    gtk_tree_view_column_pack_start(col, text, TRUE);
    gtk_tree_view_column_set_cell_data_func(col, text, cellText, data, nullptr);
    g_signal_connect(col, "clicked", G_CALLBACK(columnClicked), data);
    gtk_tree_view_append_column(GTK_TREE_VIEW(l.tree), col);
    column.gtk = col;
}

void changedLine(ListData& l, int line)
{
    if (!l.store) return;
    GtkTreeIter iter;
    if (!gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(l.store), &iter, nullptr, line)) return;
    GtkTreePath* path = gtk_tree_model_get_path(GTK_TREE_MODEL(l.store), &iter);
    gtk_tree_model_row_changed(GTK_TREE_MODEL(l.store), path, &iter);
    gtk_tree_path_free(path);
}

}  // namespace

namespace Host {

std::shared_ptr<ListData> newListData()
{
    return std::make_shared<ListData>();
}

GtkWidget* makeListWidget(Control& c)
{
    ListData& l = *c.list;
    l.store = gtk_list_store_new(1, G_TYPE_INT);
    l.tree = gtk_tree_view_new_with_model(GTK_TREE_MODEL(l.store));
    g_object_unref(l.store);
    gtk_tree_view_set_grid_lines(GTK_TREE_VIEW(l.tree), GTK_TREE_VIEW_GRID_LINES_BOTH);
    gtk_tree_view_set_headers_clickable(GTK_TREE_VIEW(l.tree), TRUE);
    gtk_widget_set_can_focus(l.tree, FALSE);
    gtk_tree_selection_set_mode(gtk_tree_view_get_selection(GTK_TREE_VIEW(l.tree)), GTK_SELECTION_SINGLE);
    const gpointer data = reinterpret_cast<gpointer>(c.hwnd);
    gtk_widget_add_events(l.tree,
                          GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK | GDK_SCROLL_MASK);
    g_signal_connect(l.tree, "button-press-event", G_CALLBACK(treeButton), data);
    g_signal_connect(l.tree, "button-release-event", G_CALLBACK(treeButton), data);
    g_signal_connect(l.tree, "motion-notify-event", G_CALLBACK(treeMotion), data);
    g_signal_connect(l.tree, "scroll-event", G_CALLBACK(treeScroll), data);
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
    gtk_container_add(GTK_CONTAINER(scrolled), l.tree);
    return scrolled;
}

}  // namespace Host

void listInsertColumn(Hwnd list, const std::wstring& title, int width)
{
    Control* c = findControl(list);
    if (!c || !c->list) return;
    ListData& l = *c->list;
    l.columns.push_back({title, width, nullptr});
    if (l.tree) addGtkColumn(*c, l.columns.back(), static_cast<int>(l.columns.size()) - 1);
}

int listColumnCount(Hwnd list)
{
    const ListData* l = listOf(list);
    return l ? static_cast<int>(l->columns.size()) : 0;
}

void listSetCheckBoxes(Hwnd list, bool on)
{
    if (ListData* l = listOf(list)) l->checkBoxes = on;
}

void listSetTextProvider(Hwnd list, ListTextProvider provider)
{
    if (ListData* l = listOf(list)) l->provider = std::move(provider);
}

int listInsertItem(Hwnd list, LParam param)
{
    ListData* l = listOf(list);
    if (!l) return -1;
    const int line = static_cast<int>(l->lines.size());
    l->lines.push_back({param, false});
    if (l->store) {
        GtkTreeIter iter;
        gtk_list_store_insert_with_values(l->store, &iter, -1, 0, line, -1);
    }
    return line;
}

int listItemCount(Hwnd list)
{
    const ListData* l = listOf(list);
    return l ? static_cast<int>(l->lines.size()) : 0;
}

LParam listGetParam(Hwnd list, int line)
{
    const ListData* l = listOf(list);
    if (!l || line < 0 || line >= static_cast<int>(l->lines.size())) return 0;
    return l->lines[static_cast<size_t>(line)].param;
}

bool listSetParam(Hwnd list, int line, LParam param)
{
    ListData* l = listOf(list);
    if (!l || line < 0 || line >= static_cast<int>(l->lines.size())) return false;
    l->lines[static_cast<size_t>(line)].param = param;
    changedLine(*l, line);
    return true;
}

void listSetCheck(Hwnd list, int line, bool checked)
{
    ListData* l = listOf(list);
    if (!l || line < 0 || line >= static_cast<int>(l->lines.size())) return;
    if (l->lines[static_cast<size_t>(line)].checked == checked) return;
    l->lines[static_cast<size_t>(line)].checked = checked;
    changedLine(*l, line);
}

bool listGetCheck(Hwnd list, int line)
{
    const ListData* l = listOf(list);
    return l && line >= 0 && line < static_cast<int>(l->lines.size()) && l->lines[static_cast<size_t>(line)].checked;
}

void listRedraw(Hwnd list, int line)
{
    ListData* l = listOf(list);
    if (!l) return;
    if (line >= 0) {
        changedLine(*l, line);
        return;
    }
    if (l->tree) gtk_widget_queue_draw(l->tree);
}

void listSelectLine(Hwnd list, int line)
{
    ListData* l = listOf(list);
    if (!l || line < 0 || line >= static_cast<int>(l->lines.size())) return;
    l->selected = line;
    if (l->tree) {
        GtkTreePath* path = gtk_tree_path_new_from_indices(line, -1);
        gtk_tree_selection_select_path(gtk_tree_view_get_selection(GTK_TREE_VIEW(l->tree)), path);
        gtk_tree_path_free(path);
    }
}

int listSelectedLine(Hwnd list)
{
    const ListData* l = listOf(list);
    return l ? l->selected : -1;
}

ListHit listHitTest(Hwnd list, int x, int y)
{
    Control* c = findControl(list);
    ListHit hit;
    if (!c || !c->list) return hit;
    ListData& l = *c->list;
    if (!l.tree) {
        if (y < headerHeight) return hit;
        const int line = (y - headerHeight + l.scroll) / lineHeight;
        if (line < 0 || line >= static_cast<int>(l.lines.size())) return hit;
        int left = 0;
        for (size_t i = 0; i < l.columns.size(); ++i) {
            if (x >= left && x < left + l.columns[i].width) {
                hit.line = line;
                hit.column = static_cast<int>(i);
                hit.onCheck = l.checkBoxes && i == 0 && x - left < checkWidth;
                return hit;
            }
            left += l.columns[i].width;
        }
        return hit;
    }
    int tx = 0, ty = 0, bx = 0, by = 0;
    gtk_widget_translate_coordinates(c->widget, l.tree, x, y, &tx, &ty);
    gtk_tree_view_convert_widget_to_bin_window_coords(GTK_TREE_VIEW(l.tree), tx, ty, &bx, &by);
    GtkTreePath* path = nullptr;
    GtkTreeViewColumn* column = nullptr;
    int cellX = 0, cellY = 0;
    if (by < 0 || !gtk_tree_view_get_path_at_pos(GTK_TREE_VIEW(l.tree), bx, by, &path, &column, &cellX, &cellY))
        return hit;
    hit.line = gtk_tree_path_get_indices(path)[0];
    gtk_tree_path_free(path);
    for (size_t i = 0; i < l.columns.size(); ++i)
        if (l.columns[i].gtk == column) hit.column = static_cast<int>(i);
    if (hit.column < 0) hit.line = -1;
    if (hit.column == 0 && l.checkBoxes && l.toggle) {
        int start = 0, width = 0;
        if (gtk_tree_view_column_cell_get_position(column, l.toggle, &start, &width))
            hit.onCheck = cellX >= start && cellX < start + width;
    }
    return hit;
}

WindowRect listCellRect(Hwnd list, int line, int column)
{
    Control* c = findControl(list);
    if (!c || !c->list || column < 0 || column >= static_cast<int>(c->list->columns.size())) return {};
    ListData& l = *c->list;
    if (!l.tree) {
        int left = 0;
        for (int i = 0; i < column; ++i) left += l.columns[static_cast<size_t>(i)].width;
        return {left, headerHeight + line * lineHeight - l.scroll, l.columns[static_cast<size_t>(column)].width,
                lineHeight};
    }
    GtkTreePath* path = gtk_tree_path_new_from_indices(line, -1);
    GdkRectangle cell{};
    gtk_tree_view_get_cell_area(GTK_TREE_VIEW(l.tree), path, l.columns[static_cast<size_t>(column)].gtk, &cell);
    gtk_tree_path_free(path);
    int wx = 0, wy = 0, x = 0, y = 0;
    gtk_tree_view_convert_bin_window_to_widget_coords(GTK_TREE_VIEW(l.tree), cell.x, cell.y, &wx, &wy);
    gtk_widget_translate_coordinates(l.tree, c->widget, wx, wy, &x, &y);
    return {x, y, cell.width, cell.height};
}

void listScroll(Hwnd list, int dy)
{
    ListData* l = listOf(list);
    if (!l) return;
    if (!l->tree) {
        const int room = static_cast<int>(l->lines.size()) * lineHeight;
        l->scroll = std::clamp(l->scroll + dy, 0, std::max(0, room));
        return;
    }
    GtkAdjustment* a = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(l->tree));
    gtk_adjustment_set_value(a, gtk_adjustment_get_value(a) + dy);
    l->scroll = static_cast<int>(gtk_adjustment_get_value(a));
}

int listScrollOffset(Hwnd list)
{
    const ListData* l = listOf(list);
    return l ? l->scroll : 0;
}

void listSort(Hwnd list, ListCompare compare, LParam param)
{
    ListData* l = listOf(list);
    if (!l || !compare) return;
    std::stable_sort(l->lines.begin(), l->lines.end(),
                     [&](const ListLine& a, const ListLine& b) { return compare(a.param, b.param, param) < 0; });
    listRedraw(list, -1);
}

void setControlCursor(Hwnd control, const char* name)
{
    Control* c = findControl(control);
    if (!c || !c->list || c->list->cursor == name) return;
    c->list->cursor = name;
    if (!c->list->tree) return;
    GdkWindow* bin = gtk_tree_view_get_bin_window(GTK_TREE_VIEW(c->list->tree));
    if (!bin) return;
    GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(bin), name);
    gdk_window_set_cursor(bin, cursor);
    if (cursor) g_object_unref(cursor);
}

namespace Headless {

void listMouse(Hwnd list, uint32_t message, int x, int y)
{
    bool passed = true;
    const WParam flags = message == WmLButtonDown ? WParam{MkLButton} : WParam{0};
    callControl(list, message, flags, makeLParam(x, y), &passed);
    if (message == WmLButtonUp) callControl(list, WmCaptureChanged, 0, 0);
}

void clickHeader(Hwnd list, int column)
{
    Control* c = findControl(list);
    if (c && c->list) sendNotify(*c, LvnColumnClick, -1, column);
}

}  // namespace Headless

}  // namespace Platform::Ui
