#include "platform/ui/Menu.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/os/Error.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Utf8.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowGtk.h"

namespace Platform::Ui {

namespace {

constexpr uint32_t invalidMenuHandle = 1401;
constexpr uint32_t menuItemNotFound = 1456;

struct Item {
    uint32_t flags = 0;  // MfGrayed, MfDisabled, MfChecked, MfPopup, MfSeparator
    uint32_t id = 0;
    Hmenu sub = 0;
    uint32_t type = 0;  // MftRadioCheck
    std::wstring text;
    uint64_t version = 0;   // changes with the text: widgets compare it
    bool keyLabel = false;  // the text holds a tab: a key label follows it
};

// The only way an item's text changes.
void setItemText(Item& item, const std::wstring& text)
{
    item.text = text;
    item.keyLabel = item.text.find(L'\t') != std::wstring::npos;
}

// Moves on with every change to any menu's items: a text keeps the value of
// its last change, a GTK menu the value it was last brought to the model at.
uint64_t changeCount = 1;

uint64_t nextVersion()
{
    return ++changeCount;
}

struct MenuData {
    bool bar = false;
    std::vector<Item> items;
    // (command id, position) sorted by id, made again after the items
    // changed; the vector keeps its room, so a remake allocates nothing.
    std::vector<std::pair<uint32_t, size_t>> byId;
    bool indexed = false;
    Hwnd window = 0;                   // a bar: the window it is set on
    GtkWidget* widget = nullptr;       // a bar: its GtkMenuBar
    std::vector<GtkWidget*> barItems;  // a bar: its items' widgets, by position
};

struct MenuState {
    std::unordered_map<Hmenu, std::unique_ptr<MenuData>> menus;
    // The menu found last: a refresh asks for one menu's items in a row.
    Hmenu lastFound = 0;
    MenuData* lastData = nullptr;
    std::map<Hwnd, Hmenu> bars;
    Hmenu next = 0x10000;
    std::function<uint32_t(Hmenu)> answer;
    int tracking = 0;
    // The popup being tracked: the chosen id and whether it has closed.
    uint32_t chosen = 0;
    bool closed = false;
    // The bar item a key or a press opens, refreshed before GTK pops its
    // menu up: the "select" that follows refreshes it no more.
    GtkWidget* keyOpened = nullptr;
    GtkWidget* pressed = nullptr;
    guint32 pressTime = 0;
};

MenuState& state()
{
    static MenuState s;
    return s;
}

MenuData* find(Hmenu menu)
{
    MenuState& s = state();
    if (menu == s.lastFound && s.lastData) return s.lastData;
    const auto it = s.menus.find(menu);
    if (it == s.menus.end()) {
        Os::setLastError(invalidMenuHandle);
        return nullptr;
    }
    s.lastFound = menu;
    s.lastData = it->second.get();
    return s.lastData;
}

Hmenu make(bool bar)
{
    MenuState& s = state();
    const Hmenu h = s.next++;
    auto data = std::make_unique<MenuData>();
    data->bar = bar;
    s.menus[h] = std::move(data);
    return h;
}

struct Found {
    MenuData* menu = nullptr;
    size_t index = 0;
};

Found findCommand(MenuData& m, uint32_t id)
{
    if (!m.indexed) {
        m.byId.clear();
        for (size_t i = 0; i < m.items.size(); ++i) {
            const Item& item = m.items[i];
            if (!(item.flags & (MfPopup | MfSeparator))) m.byId.emplace_back(item.id, i);
        }
        // By id, then by position: of two items with one id the first counts.
        std::sort(m.byId.begin(), m.byId.end());
        m.indexed = true;
    }
    const auto it = std::lower_bound(m.byId.begin(), m.byId.end(), id,
                                     [](const std::pair<uint32_t, size_t>& e, uint32_t key) { return e.first < key; });
    if (it != m.byId.end() && it->first == id) return {&m, it->second};
    for (Item& item : m.items) {
        if (!(item.flags & MfPopup)) continue;
        if (MenuData* sub = find(item.sub)) {
            const Found f = findCommand(*sub, id);
            if (f.menu) return f;
        }
    }
    return {};
}

Found findItem(Hmenu menu, uint32_t item, uint32_t flags)
{
    MenuData* m = find(menu);
    if (!m) return {};
    Found f;
    if (flags & MfByPosition) {
        if (item < m->items.size()) f = {m, item};
    } else {
        f = findCommand(*m, item);
    }
    if (!f.menu) Os::setLastError(menuItemNotFound);
    return f;
}

void destroyTree(Hmenu menu)
{
    MenuState& s = state();
    const auto it = s.menus.find(menu);
    if (it == s.menus.end()) return;
    std::unique_ptr<MenuData> data = std::move(it->second);
    s.menus.erase(it);
    if (s.lastFound == menu) s.lastData = nullptr;
    nextVersion();
    for (const Item& item : data->items)
        if (item.flags & MfPopup) destroyTree(item.sub);
    if (data->window) {
        s.bars.erase(data->window);
        Gtk::setMenuBarWidget(data->window, nullptr);
    }
}

// --- GTK ---------------------------------------------------------------------

// "&" marks the mnemonic and "&&" is an ampersand; GTK marks with "_".
std::string mnemonicText(const std::wstring& text)
{
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'&') {
            if (i + 1 < text.size() && text[i + 1] == L'&') {
                out += L'&';
                ++i;
            } else {
                out += L'_';
            }
        } else if (c == L'_') {
            out += L"__";
        } else {
            out += c;
        }
    }
    return utf8(out);
}

constexpr const char* idKey = "toriva-menu-id";
constexpr const char* ownerKey = "toriva-menu-owner";

// What a widget shows of its item: a plain item, a checked one, a submenu or
// a separator; a change of kind needs a new widget.
int kindOf(const Item& item)
{
    if (item.flags & MfSeparator) return 4;
    if (item.flags & MfPopup) return 3;
    // An item with a key label holds two labels in a box, one without holds
    // its label alone (fewer widgets to restyle as it greys).
    return item.keyLabel ? 5 : 1;
}

// GTK themes draw an empty box for an unchecked item, which Windows menus
// do not: the mark shows only when checked.
void hideUncheckedMarks()
{
    static bool done = false;
    if (done) return;
    done = true;
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css,
                                    "menuitem check:not(:checked), menuitem radio:not(:checked) {"
                                    " border-color: transparent; background: none; box-shadow: none;"
                                    " -gtk-icon-source: none; }",
                                    -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
}

// Set while a refresh sets check marks: GTK sets one by activating the item,
// which is no choice of the user.
bool settingMarks = false;

void itemActivated(GtkMenuItem* widget, gpointer)
{
    if (settingMarks) return;
    // GTK flipped the mark as it activated the item: the model, which the
    // widgets' records follow, keeps the marks.
    if (GTK_IS_CHECK_MENU_ITEM(widget)) {
        GtkCheckMenuItem* check = GTK_CHECK_MENU_ITEM(widget);
        settingMarks = true;
        gtk_check_menu_item_set_active(check, !gtk_check_menu_item_get_active(check));
        settingMarks = false;
    }
    const uint32_t id = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(widget), idKey));
    const Hwnd owner = reinterpret_cast<Hwnd>(g_object_get_data(G_OBJECT(widget), ownerKey));
    if (owner)
        postMessage(owner, WmCommand, id & 0xFFFF, 0);
    else
        state().chosen = id;
}

struct ShellWidgets;

// One item's widgets as they were last set, kept beside the GTK menu so that
// a refresh compares with them instead of asking the widgets.
struct Shown {
    GtkWidget* widget = nullptr;
    GtkWidget* label = nullptr;  // the text before the tab
    GtkWidget* key = nullptr;    // the key label after it
    int kind = 0;
    uint32_t id = 0;
    Hmenu sub = 0;                  // a submenu item's menu
    GtkWidget* subShell = nullptr;  // and its GTK menu, while the item holds it
    ShellWidgets* subWidgets = nullptr;
    uint64_t version = 0;
    bool sensitive = true;
    bool checked = false;
    bool radio = false;
};

struct ShellWidgets {
    std::vector<Shown> items;
    // Its submenus' widgets are as current as its own.
    uint64_t syncedAt = 0;
};

GQuark shellQuark()
{
    static const GQuark quark = g_quark_from_static_string("toriva-menu-shell");
    return quark;
}

ShellWidgets& shellWidgets(GtkWidget* shell)
{
    auto* w = static_cast<ShellWidgets*>(g_object_get_qdata(G_OBJECT(shell), shellQuark()));
    if (!w) {
        w = new ShellWidgets;
        g_object_set_qdata_full(G_OBJECT(shell), shellQuark(), w,
                                [](gpointer p) { delete static_cast<ShellWidgets*>(p); });
    }
    return *w;
}

GtkWidget* buildMenu(const MenuData& m, Hwnd owner);

// The first n characters of text on the label.
void setLabelText(GtkWidget* label, const std::wstring& text, size_t n)
{
    n = std::min(n, text.size());
    const wchar_t* begin = text.data();
    // Without a mark the plain setter does: it parses nothing.
    if (std::find_if(begin, begin + n, [](wchar_t c) { return c == L'&' || c == L'_'; }) == begin + n) {
        thread_local std::string bytes;
        bytes.clear();
        for (size_t i = 0; i < n; ++i) {
            char buf[8];
            bytes.append(buf, g_unichar_to_utf8(static_cast<gunichar>(begin[i]), buf));
        }
        gtk_label_set_text(GTK_LABEL(label), bytes.c_str());
    } else {
        gtk_label_set_text_with_mnemonic(GTK_LABEL(label), mnemonicText(text.substr(0, n)).c_str());
    }
}

// The labels of a new item: its text alone, or with the key label in a box.
void makeLabels(Shown& shown, const std::wstring& text)
{
    const size_t tab = text.find(L'\t');
    GtkWidget* label = gtk_label_new_with_mnemonic(mnemonicText(text.substr(0, tab)).c_str());
    gtk_label_set_mnemonic_widget(GTK_LABEL(label), shown.widget);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    shown.label = label;
    if (tab == std::wstring::npos) {
        gtk_container_add(GTK_CONTAINER(shown.widget), label);
        return;
    }
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 24);
    GtkWidget* key = gtk_label_new(utf8(text.substr(tab + 1)).c_str());
    gtk_widget_set_sensitive(key, FALSE);  // drawn dim, as key labels are
    gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
    gtk_box_pack_end(GTK_BOX(box), key, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(shown.widget), box);
    shown.key = key;
}

// The kind stays: only the texts change.
void updateLabels(const Shown& shown, const std::wstring& text)
{
    const size_t tab = text.find(L'\t');
    setLabelText(shown.label, text, tab);
    if (shown.key) gtk_label_set_text(GTK_LABEL(shown.key), utf8(text.substr(tab + 1)).c_str());
}

Shown buildItem(const Item& item, Hwnd owner, bool onBar)
{
    Shown shown;
    shown.kind = kindOf(item);
    shown.id = item.id;
    shown.sub = item.flags & MfPopup ? item.sub : 0;
    shown.version = item.version;
    GtkWidget*& w = shown.widget;
    if (item.flags & MfSeparator) {
        w = gtk_separator_menu_item_new();
        return shown;
    }
    if ((item.flags & MfPopup) || onBar) {
        w = gtk_menu_item_new();
    } else {
        hideUncheckedMarks();
        w = gtk_check_menu_item_new();
        shown.radio = (item.type & MftRadioCheck) != 0;
        shown.checked = (item.flags & MfChecked) != 0;
        gtk_check_menu_item_set_draw_as_radio(GTK_CHECK_MENU_ITEM(w), shown.radio);
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(w), shown.checked);
    }
    if (onBar) {
        gtk_menu_item_set_use_underline(GTK_MENU_ITEM(w), TRUE);
        gtk_menu_item_set_label(GTK_MENU_ITEM(w), mnemonicText(item.text).c_str());
    } else {
        makeLabels(shown, item.text);
    }
    shown.sensitive = !(item.flags & (MfGrayed | MfDisabled));
    gtk_widget_set_sensitive(w, shown.sensitive);
    if (item.flags & MfPopup) {
        if (const MenuData* sub = find(item.sub)) {
            shown.subShell = buildMenu(*sub, owner);
            shown.subWidgets = &shellWidgets(shown.subShell);
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), shown.subShell);
        }
    } else {
        g_object_set_data(G_OBJECT(w), idKey, GUINT_TO_POINTER(item.id));
        g_object_set_data(G_OBJECT(w), ownerKey, reinterpret_cast<gpointer>(owner));
        g_signal_connect(w, "activate", G_CALLBACK(itemActivated), nullptr);
    }
    return shown;
}

void fillShell(GtkWidget* shell, const MenuData& m, Hwnd owner)
{
    ShellWidgets& widgets = shellWidgets(shell);
    for (const Item& item : m.items) {
        widgets.items.push_back(buildItem(item, owner, false));
        gtk_menu_shell_append(GTK_MENU_SHELL(shell), widgets.items.back().widget);
    }
    gtk_widget_show_all(shell);
    widgets.syncedAt = changeCount;
}

GtkWidget* buildMenu(const MenuData& m, Hwnd owner)
{
    GtkWidget* menu = gtk_menu_new();
    fillShell(menu, m, owner);
    return menu;
}

void clearShell(GtkWidget* shell)
{
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* c = children; c; c = c->next) gtk_widget_destroy(GTK_WIDGET(c->data));
    g_list_free(children);
}

// An item's text (when the model's changed) and greying onto its widget.
void syncTextAndGreying(Shown& s, const Item& item)
{
    if (s.version != item.version) {
        updateLabels(s, item.text);
        s.version = item.version;
    }
    const bool sensitive = !(item.flags & (MfGrayed | MfDisabled));
    if (s.sensitive != sensitive) gtk_widget_set_sensitive(s.widget, s.sensitive = sensitive);
}

// The GTK menu brought to the model in place: widgets whose kind still fits
// only take what changed of text, greying and mark; the others are made anew.
void syncShell(GtkWidget* shell, ShellWidgets& widgets, const MenuData& m, Hwnd owner)
{
    std::vector<Shown>& shown = widgets.items;
    size_t position = 0;
    for (const Item& item : m.items) {
        const int kind = kindOf(item);
        Shown* s = position < shown.size() ? &shown[position] : nullptr;
        // A submenu of the same items follows its model in place: made anew
        // on every opening, each of its items would be made again too.
        const bool sameSub = s && kind == 3 && s->kind == 3 && s->sub == item.sub && s->subShell;
        const MenuData* subData = sameSub ? find(item.sub) : nullptr;
        if (subData && s->subWidgets->items.size() == subData->items.size()) {
            syncTextAndGreying(*s, item);
            syncShell(s->subShell, *s->subWidgets, *subData, owner);
        } else if (s && s->kind == kind && kind != 3 && (kind == 4 || s->id == item.id)) {
            if (kind != 4) {
                syncTextAndGreying(*s, item);
                const bool radio = (item.type & MftRadioCheck) != 0;
                if (s->radio != radio)
                    gtk_check_menu_item_set_draw_as_radio(GTK_CHECK_MENU_ITEM(s->widget), s->radio = radio);
                const bool checked = (item.flags & MfChecked) != 0;
                if (s->checked != checked) {
                    settingMarks = true;
                    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(s->widget), s->checked = checked);
                    settingMarks = false;
                }
            }
        } else {
            if (s) gtk_widget_destroy(s->widget);
            Shown made = buildItem(item, owner, false);
            gtk_menu_shell_insert(GTK_MENU_SHELL(shell), made.widget, static_cast<gint>(position));
            gtk_widget_show_all(made.widget);
            if (s)
                *s = made;
            else
                shown.push_back(made);
        }
        ++position;
    }
    for (size_t i = position; i < shown.size(); ++i) gtk_widget_destroy(shown[i].widget);
    shown.resize(std::min(shown.size(), position));
}

// A bar menu about to open: the window refreshes the model, then the GTK
// menu follows it.
void barItemSelected(GtkMenuItem* widget, gpointer data)
{
    const Hwnd hwnd = reinterpret_cast<Hwnd>(data);
    MenuState& s = state();
    if (s.keyOpened == GTK_WIDGET(widget)) return;
    if (s.pressed == GTK_WIDGET(widget) && s.pressTime == gtk_get_current_event_time()) return;
    const auto bar = s.bars.find(hwnd);
    if (bar == s.bars.end()) return;
    const Hmenu sub = reinterpret_cast<Hmenu>(g_object_get_data(G_OBJECT(widget), idKey));
    const MenuData* barData = find(bar->second);
    int position = 0;
    if (barData)
        for (size_t i = 0; i < barData->items.size(); ++i)
            if (barData->items[i].sub == sub) position = static_cast<int>(i);
    sendMessage(hwnd, WmInitMenuPopup, sub, position);
    GtkWidget* menu = gtk_menu_item_get_submenu(widget);
    const MenuData* m = find(sub);
    if (!menu || !m) return;
    // A menu whose items came or went is made anew: a GTK menu keeps the
    // size it was first shown at. GTK may have popped the old one up
    // already: detached while it holds the input grab, it would take every
    // later event, so it closes first and the new one opens in its place.
    ShellWidgets& widgets = shellWidgets(menu);
    if (widgets.items.size() != m->items.size()) {
        const bool shown = gtk_widget_get_mapped(menu);
        if (shown) gtk_menu_popdown(GTK_MENU(menu));
        GtkWidget* made = buildMenu(*m, hwnd);
        gtk_menu_item_set_submenu(widget, made);
        if (shown)
            gtk_menu_popup_at_widget(GTK_MENU(made), GTK_WIDGET(widget), GDK_GRAVITY_SOUTH_WEST, GDK_GRAVITY_NORTH_WEST,
                                     nullptr);
        return;
    }
    // Nothing of any menu changed since: its widgets show the model already.
    if (widgets.syncedAt == changeCount) return;
    syncShell(menu, widgets, *m, hwnd);
    widgets.syncedAt = changeCount;
}

constexpr const char* barWindowKey = "toriva-bar-window";

// A click pops a bar item's menu up in the class handler of "select", which
// runs before any handler connected to the item: a menu refreshed there
// would already be measured and placed for what it held before. The
// emission hook runs after that class handler: a press on the bar refreshes
// the item's menu first, and the hook catches the other ways in.
gboolean barPressed(GtkWidget*, GdkEventButton* event, gpointer)
{
    GtkWidget* item = gtk_get_event_widget(reinterpret_cast<GdkEvent*>(event));
    while (item && !GTK_IS_MENU_ITEM(item)) item = gtk_widget_get_parent(item);
    gpointer window = item ? g_object_get_data(G_OBJECT(item), barWindowKey) : nullptr;
    if (!window || event->type != GDK_BUTTON_PRESS) return FALSE;
    MenuState& s = state();
    s.pressed = nullptr;
    barItemSelected(GTK_MENU_ITEM(item), window);
    s.pressed = item;
    s.pressTime = event->time;
    return FALSE;
}

gboolean selectHook(GSignalInvocationHint*, guint count, const GValue* values, gpointer)
{
    if (count < 1 || !G_VALUE_HOLDS_OBJECT(&values[0])) return TRUE;
    GObject* object = static_cast<GObject*>(g_value_get_object(&values[0]));
    if (!object || !GTK_IS_MENU_ITEM(object)) return TRUE;
    if (gpointer window = g_object_get_data(object, barWindowKey)) barItemSelected(GTK_MENU_ITEM(object), window);
    return TRUE;
}

void installSelectHook()
{
    static const gulong hook =
        g_signal_add_emission_hook(g_signal_lookup("select", GTK_TYPE_MENU_ITEM), 0, selectHook, nullptr, nullptr);
    (void)hook;
}

void buildBar(MenuData& m)
{
    m.barItems.clear();
    if (!m.widget) return;
    clearShell(m.widget);
    for (const Item& item : m.items) {
        GtkWidget* w = buildItem(item, m.window, true).widget;
        m.barItems.push_back(w);
        if (item.flags & MfPopup) {
            g_object_set_data(G_OBJECT(w), idKey, reinterpret_cast<gpointer>(item.sub));
            g_object_set_data(G_OBJECT(w), barWindowKey, reinterpret_cast<gpointer>(m.window));
            installSelectHook();
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(m.widget), w);
    }
    gtk_widget_show_all(m.widget);
}

gboolean popupIdle(gpointer)
{
    state().closed = true;
    return G_SOURCE_REMOVE;
}

// GTK deactivates a menu before the chosen item's activate: the loop ends
// only once both have run.
void popupDeactivated(GtkMenuShell*, gpointer)
{
    g_idle_add(popupIdle, nullptr);
}

}  // namespace

Hmenu createMenu()
{
    return make(true);
}

Hmenu createPopupMenu()
{
    return make(false);
}

bool destroyMenu(Hmenu menu)
{
    if (!find(menu)) return false;
    destroyTree(menu);
    return true;
}

bool isMenu(Hmenu menu)
{
    return state().menus.count(menu) != 0;
}

bool insertMenu(Hmenu menu, uint32_t position, uint32_t flags, uintptr_t item, const std::wstring& text)
{
    MenuData* m = find(menu);
    if (!m) return false;
    Item made;
    made.flags = flags & (MfGrayed | MfDisabled | MfChecked | MfPopup | MfSeparator);
    if (flags & MfPopup) {
        if (!find(static_cast<Hmenu>(item)) || static_cast<Hmenu>(item) == menu) return false;
        made.sub = static_cast<Hmenu>(item);
    } else {
        made.id = static_cast<uint32_t>(item);
    }
    if (!(flags & MfSeparator)) setItemText(made, text);
    made.version = nextVersion();
    MenuData* into = m;
    size_t at = m->items.size();
    if (flags & MfByPosition) {
        if (position < m->items.size()) at = position;
    } else {
        const Found f = findCommand(*m, position);
        if (f.menu) {
            into = f.menu;
            at = f.index;
        }
    }
    into->items.insert(into->items.begin() + static_cast<ptrdiff_t>(at), std::move(made));
    into->indexed = false;
    return true;
}

bool appendMenu(Hmenu menu, uint32_t flags, uintptr_t item, const std::wstring& text)
{
    return insertMenu(menu, 0xFFFFFFFFu, flags | MfByPosition, item, text);
}

bool deleteMenu(Hmenu menu, uint32_t position, uint32_t flags)
{
    const Found f = findItem(menu, position, flags);
    if (!f.menu) return false;
    const Item item = f.menu->items[f.index];
    f.menu->items.erase(f.menu->items.begin() + static_cast<ptrdiff_t>(f.index));
    f.menu->indexed = false;
    nextVersion();
    if (item.flags & MfPopup) destroyTree(item.sub);
    return true;
}

int getMenuItemCount(Hmenu menu)
{
    const MenuData* m = find(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

Hmenu getSubMenu(Hmenu menu, int position)
{
    const MenuData* m = find(menu);
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return 0;
    const Item& item = m->items[static_cast<size_t>(position)];
    return (item.flags & MfPopup) ? item.sub : 0;
}

uint32_t getMenuItemId(Hmenu menu, int position)
{
    const MenuData* m = find(menu);
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return 0xFFFFFFFFu;
    const Item& item = m->items[static_cast<size_t>(position)];
    return (item.flags & MfPopup) ? 0xFFFFFFFFu : item.id;
}

int checkMenuItem(Hmenu menu, uint32_t item, uint32_t flags)
{
    const Found f = findItem(menu, item, flags);
    if (!f.menu) return -1;
    uint32_t& state = f.menu->items[f.index].flags;
    const int previous = static_cast<int>(state & MfChecked);
    state = (state & ~MfChecked) | (flags & MfChecked);
    if (static_cast<uint32_t>(previous) != (flags & MfChecked)) nextVersion();
    return previous;
}

int enableMenuItem(Hmenu menu, uint32_t item, uint32_t flags)
{
    const Found f = findItem(menu, item, flags);
    if (!f.menu) return -1;
    uint32_t& state = f.menu->items[f.index].flags;
    const int previous = static_cast<int>(state & (MfGrayed | MfDisabled));
    state = (state & ~(MfGrayed | MfDisabled)) | (flags & (MfGrayed | MfDisabled));
    if (static_cast<uint32_t>(previous) != (flags & (MfGrayed | MfDisabled))) nextVersion();
    if (f.menu->bar && f.menu->widget) buildBar(*f.menu);
    return previous;
}

uint32_t getMenuState(Hmenu menu, uint32_t item, uint32_t flags)
{
    const Found f = findItem(menu, item, flags);
    if (!f.menu) return 0xFFFFFFFFu;
    const Item& i = f.menu->items[f.index];
    return i.flags | (i.type & MftRadioCheck);
}

std::wstring getMenuString(Hmenu menu, uint32_t item, uint32_t flags)
{
    const Found f = findItem(menu, item, flags);
    return f.menu ? f.menu->items[f.index].text : std::wstring();
}

bool setMenuItemTextBeforeTab(Hmenu menu, uint32_t id, const std::wstring& text)
{
    const Found f = findItem(menu, id, MfByCommand);
    if (!f.menu) return false;
    Item& item = f.menu->items[f.index];
    const size_t tab = std::min(item.text.find(L'\t'), item.text.size());
    if (item.text.compare(0, tab, text) == 0 && text.size() == tab) return true;
    setItemText(item, text + item.text.substr(tab));
    item.version = nextVersion();
    return true;
}

bool setMenuItemText(Hmenu menu, uint32_t item, bool byPosition, const std::wstring& text)
{
    const Found f = findItem(menu, item, byPosition ? MfByPosition : MfByCommand);
    if (!f.menu) return false;
    if (f.menu->items[f.index].text != text) f.menu->items[f.index].version = nextVersion();
    setItemText(f.menu->items[f.index], text);
    if (f.menu->bar && f.menu->widget) buildBar(*f.menu);
    return true;
}

bool setMenuItemType(Hmenu menu, uint32_t item, bool byPosition, uint32_t type)
{
    const Found f = findItem(menu, item, byPosition ? MfByPosition : MfByCommand);
    if (!f.menu) return false;
    uint32_t& shown = f.menu->items[f.index].type;
    if (shown != (type & MftRadioCheck)) nextVersion();
    shown = type & MftRadioCheck;
    return true;
}

bool setMenu(Hwnd hwnd, Hmenu menu)
{
    if (!isTopLevelWindow(hwnd)) {
        Os::setLastError(1400);
        return false;
    }
    MenuState& s = state();
    if (menu) {
        MenuData* m = find(menu);
        if (!m) return false;
        if (m->window && m->window != hwnd) {
            s.bars.erase(m->window);
            Gtk::setMenuBarWidget(m->window, nullptr);
            m->widget = nullptr;
            m->barItems.clear();
        }
    }
    if (const auto old = s.bars.find(hwnd); old != s.bars.end()) {
        if (MenuData* m = find(old->second)) {
            m->window = 0;
            m->widget = nullptr;
            m->barItems.clear();
        }
        s.bars.erase(old);
        Gtk::setMenuBarWidget(hwnd, nullptr);
    }
    if (!menu) return true;
    MenuData* m = find(menu);
    m->window = hwnd;
    s.bars[hwnd] = menu;
    if (Gtk::hasWidgets(hwnd)) {
        m->widget = gtk_menu_bar_new();
        g_signal_connect(m->widget, "button-press-event", G_CALLBACK(barPressed), nullptr);
        Gtk::setMenuBarWidget(hwnd, m->widget);
        buildBar(*m);
    }
    return true;
}

Hmenu getMenu(Hwnd hwnd)
{
    const auto& bars = state().bars;
    const auto it = bars.find(hwnd);
    return it == bars.end() ? 0 : it->second;
}

bool drawMenuBar(Hwnd hwnd)
{
    const Hmenu bar = getMenu(hwnd);
    MenuData* m = bar ? find(bar) : nullptr;
    if (!m) {
        Os::setLastError(invalidMenuHandle);
        return false;
    }
    buildBar(*m);
    return true;
}

bool prepareMenuBarItem(Hwnd hwnd, int position)
{
    const Hmenu bar = getMenu(hwnd);
    MenuData* m = bar ? find(bar) : nullptr;
    const Hmenu sub = getSubMenu(bar, position);
    if (!m || !sub) return false;
    if (m->widget) {
        if (position < 0 || static_cast<size_t>(position) >= m->barItems.size()) return false;
        barItemSelected(GTK_MENU_ITEM(m->barItems[static_cast<size_t>(position)]), reinterpret_cast<gpointer>(hwnd));
        return true;
    }
    sendMessage(hwnd, WmInitMenuPopup, sub, position);
    return true;
}

namespace {

// The character a caption marks with "&", 0 for none.
gunichar mnemonicOf(const std::wstring& text)
{
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != L'&') continue;
        if (text[i + 1] != L'&') return g_unichar_toupper(static_cast<gunichar>(text[i + 1]));
        ++i;
    }
    return 0;
}

}  // namespace

bool openMenuBarByKey(Hwnd hwnd, wchar_t mnemonic)
{
    const Hmenu bar = getMenu(hwnd);
    MenuData* m = bar ? find(bar) : nullptr;
    if (!m) return false;
    const gunichar wanted = g_unichar_toupper(static_cast<gunichar>(mnemonic));
    int position = -1;
    for (size_t i = 0; i < m->items.size() && position < 0; ++i) {
        const Item& item = m->items[i];
        if (!(item.flags & MfPopup) || (item.flags & (MfGrayed | MfDisabled))) continue;
        if (mnemonic == 0 || mnemonicOf(item.text) == wanted) position = static_cast<int>(i);
    }
    if (position < 0) return false;
    if (!m->widget) return Headless::openMenuBarItem(hwnd, position);
    if (static_cast<size_t>(position) >= m->barItems.size()) return false;
    // As its mnemonic would: the menu opens in keyboard mode. GTK pops it up
    // before it selects the bar item, so the window's refresh comes first.
    GtkWidget* widget = m->barItems[static_cast<size_t>(position)];
    barItemSelected(GTK_MENU_ITEM(widget), reinterpret_cast<gpointer>(hwnd));
    state().keyOpened = widget;
    gtk_widget_mnemonic_activate(widget, FALSE);
    state().keyOpened = nullptr;
    return true;
}

uint32_t trackPopupMenu(Hmenu menu, uint32_t flags, int x, int y, Hwnd owner)
{
    MenuData* m = find(menu);
    if (!m) return 0;
    // The menu takes the pointer: a press in progress hears that it lost it.
    if (getCapture()) releaseCapture();
    MenuState& s = state();
    struct Depth {
        int& d;
        explicit Depth(int& depth) : d(depth) { ++d; }
        ~Depth() { --d; }
    } depth(s.tracking);
    uint32_t chosen = 0;
    if (s.answer || !Gtk::hasWidgets(owner)) {
        chosen = s.answer ? s.answer(menu) : 0;
    } else {
        GtkWidget* popup = buildMenu(*m, 0);
        g_object_ref_sink(popup);
        g_signal_connect(popup, "deactivate", G_CALLBACK(popupDeactivated), nullptr);
        const uint32_t savedChosen = s.chosen;
        const bool savedClosed = s.closed;
        s.chosen = 0;
        s.closed = false;
        const ScreenPoint client = screenToClient(owner, {x, y});
        const GdkRectangle at{client.x, client.y, 1, 1};
        gtk_menu_popup_at_rect(GTK_MENU(popup), Gtk::areaWindow(owner), &at, GDK_GRAVITY_NORTH_WEST,
                               GDK_GRAVITY_NORTH_WEST, Gtk::lastInputEvent(owner));
        // A menu that could not take the pointer never shows and never closes.
        if (!gtk_widget_get_visible(popup)) s.closed = true;
        while (!s.closed) g_main_context_iteration(nullptr, TRUE);
        chosen = s.chosen;
        s.chosen = savedChosen;
        s.closed = savedClosed;
        gtk_widget_destroy(popup);
        g_object_unref(popup);
    }
    return (flags & TpmReturnCmd) ? chosen : (chosen != 0);
}

bool popupMenuShowing()
{
    return state().tracking > 0;
}

namespace Headless {

void setPopupMenuAnswer(std::function<uint32_t(Hmenu)> answer)
{
    state().answer = std::move(answer);
}

bool openMenuBarItem(Hwnd hwnd, int position)
{
    const Hmenu bar = getMenu(hwnd);
    const Hmenu sub = getSubMenu(bar, position);
    if (!sub) return false;
    sendMessage(hwnd, WmInitMenuPopup, sub, position);
    const uint32_t id = state().answer ? state().answer(sub) : 0;
    if (id) postMessage(hwnd, WmCommand, id & 0xFFFF, 0);
    return true;
}

}  // namespace Headless

}  // namespace Platform::Ui
