#include "platform/ui/TipWindow.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <map>
#include <memory>

#include "platform/ui/MessageBox.h"
#include "platform/ui/Utf8.h"

namespace Platform::Ui {

namespace {

struct Tip {
    std::wstring text;
    int x = 0, y = 0;
    bool visible = false;
    GtkWidget* window = nullptr;
    GtkWidget* label = nullptr;
};

std::map<TipWindow, std::unique_ptr<Tip>>& tips()
{
    static std::map<TipWindow, std::unique_ptr<Tip>> t;
    return t;
}

Tip* find(TipWindow tip)
{
    const auto it = tips().find(tip);
    return it == tips().end() ? nullptr : it->second.get();
}

}  // namespace

TipWindow createTipWindow()
{
    static TipWindow next = 1;
    auto tip = std::make_unique<Tip>();
    if (hasDisplay()) {
        tip->window = gtk_window_new(GTK_WINDOW_POPUP);
        g_object_ref_sink(tip->window);
        gtk_window_set_type_hint(GTK_WINDOW(tip->window), GDK_WINDOW_TYPE_HINT_TOOLTIP);
        gtk_window_set_accept_focus(GTK_WINDOW(tip->window), FALSE);
        gtk_window_set_keep_above(GTK_WINDOW(tip->window), TRUE);
        gtk_window_set_resizable(GTK_WINDOW(tip->window), FALSE);
        gtk_container_set_border_width(GTK_CONTAINER(tip->window), 4);
        tip->label = gtk_label_new("");
        gtk_label_set_line_wrap(GTK_LABEL(tip->label), FALSE);
        gtk_label_set_xalign(GTK_LABEL(tip->label), 0);
        gtk_container_add(GTK_CONTAINER(tip->window), tip->label);
        gtk_widget_show(tip->label);
    }
    const TipWindow handle = next++;
    tips()[handle] = std::move(tip);
    return handle;
}

void destroyTipWindow(TipWindow handle)
{
    Tip* tip = find(handle);
    if (!tip) return;
    if (tip->window) {
        gtk_widget_destroy(tip->window);
        g_object_unref(tip->window);
    }
    tips().erase(handle);
}

void setTipText(TipWindow handle, const std::wstring& text)
{
    Tip* tip = find(handle);
    if (!tip) return;
    tip->text = text;
    if (tip->label) {
        gtk_label_set_text(GTK_LABEL(tip->label), utf8(text).c_str());
        gtk_window_resize(GTK_WINDOW(tip->window), 1, 1);  // shrink to the new text
    }
}

void placeTip(TipWindow handle, int x, int y)
{
    Tip* tip = find(handle);
    if (!tip) return;
    tip->x = x;
    tip->y = y;
    if (tip->window) gtk_window_move(GTK_WINDOW(tip->window), x, y);
}

void showTip(TipWindow handle, bool show)
{
    Tip* tip = find(handle);
    if (!tip) return;
    tip->visible = show;
    if (!tip->window) return;
    if (show)
        gtk_widget_show(tip->window);
    else
        gtk_widget_hide(tip->window);
}

bool tipVisible(TipWindow handle)
{
    const Tip* tip = find(handle);
    return tip && tip->visible;
}

std::wstring tipText(TipWindow handle)
{
    const Tip* tip = find(handle);
    return tip ? tip->text : std::wstring();
}

WindowRect tipRect(TipWindow handle)
{
    const Tip* tip = find(handle);
    if (!tip) return {};
    if (tip->window) {
        GtkRequisition size;
        gtk_widget_get_preferred_size(tip->window, nullptr, &size);
        return {tip->x, tip->y, size.width, size.height};
    }
    int lines = 1, longest = 0, current = 0;
    for (wchar_t c : tip->text) {
        if (c == L'\n') {
            ++lines;
            current = 0;
        } else {
            longest = std::max(longest, ++current);
        }
    }
    return {tip->x, tip->y, longest * 7 + 8, lines * 16 + 8};
}

namespace {

// The right and bottom edges of all monitors together (the virtual screen).
bool virtualScreenEdges(int& right, int& bottom)
{
    GdkDisplay* display = gdk_display_get_default();
    const int count = display ? gdk_display_get_n_monitors(display) : 0;
    if (count <= 0) return false;
    right = bottom = 0;
    for (int i = 0; i < count; ++i) {
        GdkRectangle area{};
        gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
        right = std::max(right, area.x + area.width);
        bottom = std::max(bottom, area.y + area.height);
    }
    return true;
}

}  // namespace

int screenRight()
{
    int right = 1920, bottom = 1080;
    if (hasDisplay()) virtualScreenEdges(right, bottom);
    return right;
}

int screenBottom()
{
    int right = 1920, bottom = 1080;
    if (hasDisplay()) virtualScreenEdges(right, bottom);
    return bottom;
}

}  // namespace Platform::Ui
