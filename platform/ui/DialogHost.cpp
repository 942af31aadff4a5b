#include "platform/ui/DialogHost.h"

#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <map>
#include <memory>

#include "platform/os/Error.h"
#include "platform/ui/DialogHostInternal.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Utf8.h"
#include "platform/ui/WindowGtk.h"

namespace Platform::Ui {

namespace Host {

std::wstring wide(const char* text)
{
    std::wstring out;
    if (!text) return out;
    for (const char* p = text; *p;) {
        const gunichar c = g_utf8_get_char_validated(p, -1);
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            out += L'\xFFFD';
            ++p;
            continue;
        }
        out += static_cast<wchar_t>(c);
        p = g_utf8_next_char(p);
    }
    return out;
}

struct State {
    std::map<Hwnd, std::unique_ptr<Dialog>> dialogs;
    std::map<Hwnd, std::unique_ptr<Control>> controls;
    std::function<void(Hwnd)> script;
    const std::wstring empty;
};

State& state()
{
    static State s;
    return s;
}

bool useGtk()
{
    return hasDisplay();
}

Dialog* findDialog(Hwnd hwnd)
{
    auto& m = state().dialogs;
    const auto it = m.find(hwnd);
    return it == m.end() ? nullptr : it->second.get();
}

Control* findControl(Hwnd hwnd)
{
    auto& m = state().controls;
    const auto it = m.find(hwnd);
    return it == m.end() ? nullptr : it->second.get();
}

// One message on its way down a control's subclass chain.
struct ChainCall {
    Hwnd hwnd;
    std::vector<SubclassEntry> chain;
    size_t next;
    bool reachedDefault = false;
};
std::vector<ChainCall*> chainCalls;

// What a control does with a message no subclass took; the GTK widget then
// handles keys and pointer input itself.
LResult controlDefault(Control&, uint32_t, WParam, LParam)
{
    return 0;
}

// Runs the message down the chain; passed tells whether it reached the
// control's own handling.
LResult callControl(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam, bool* passed)
{
    Control* c = findControl(hwnd);
    if (!c) {
        if (passed) *passed = false;
        return 0;
    }
    ChainCall call{hwnd, c->chain, c->chain.size()};
    chainCalls.push_back(&call);
    struct Pop {
        ~Pop() { chainCalls.pop_back(); }
    } pop;
    const LResult r = defSubclassProc(hwnd, message, wParam, lParam);
    if (passed) *passed = call.reachedDefault;
    return r;
}

void notifyParent(const Control& c, uint32_t code)
{
    const Hwnd parent = c.parent;
    const WParam w = (static_cast<WParam>(code) << 16) | (static_cast<uint32_t>(c.id) & 0xFFFF);
    sendMessage(parent, WmCommand, w, static_cast<LParam>(c.hwnd));
}

void command(Hwnd dialog, int id)
{
    if (isWindow(dialog)) sendMessage(dialog, WmCommand, static_cast<WParam>(id & 0xFFFF), 0);
}

bool takesFocus(const Control& c)
{
    if (!c.visible || !c.enabled) return false;
    if (c.kind == Kind::Edit || c.kind == Kind::Combo || c.kind == Kind::ComboList) return true;
    return c.kind == Kind::Button && (c.style & WsTabStop);
}

void changeFocus(Dialog& d, Hwnd to)
{
    if (d.focus == to) return;
    const Hwnd from = d.focus;
    d.focus = to;
    if (Control* old = findControl(from)) {
        callControl(from, WmKillFocus, to, 0);
        if (old->kind == Kind::Edit) notifyParent(*old, EnKillFocus);
        if (old->kind == Kind::Combo || old->kind == Kind::ComboList) notifyParent(*old, CbnKillFocus);
    }
    if (Control* now = findControl(to)) {
        callControl(to, WmSetFocus, from, 0);
        if (now->kind == Kind::Edit) notifyParent(*now, EnSetFocus);
    }
}

void destroyDialog(Dialog& d)
{
    State& s = state();
    // Controls first, newest first (a list view's editors before it).
    const std::vector<Hwnd> controls = d.controls;
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) callControl(*it, WmDestroy, 0, 0);
    for (Hwnd h : controls) {
        if (Control* c = findControl(h)) {
            if (c->font) g_object_unref(c->font);
            c->font = nullptr;
        }
        s.controls.erase(h);
        destroyWindow(h);
    }
    if (d.window) gtk_widget_destroy(d.window);
    d.window = nullptr;
    if (d.css) g_object_unref(d.css);
    d.css = nullptr;
}

}  // namespace Host

using namespace Host;

TextExtent measureDialogText(const DialogFont& font, const std::wstring& text)
{
    PangoLayout* layout = pango_layout_new(measureContext());
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, font.family.c_str());
    pango_font_description_set_absolute_size(desc, font.pixelSize * PANGO_SCALE);
    pango_font_description_set_weight(desc, static_cast<PangoWeight>(font.weight));
    pango_layout_set_font_description(layout, desc);
    const std::string bytes = utf8(text);
    pango_layout_set_text(layout, bytes.c_str(), static_cast<int>(bytes.size()));
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    pango_font_description_free(desc);
    g_object_unref(layout);
    return {w, h};
}

int controlRowHeight(const std::wstring& className, const DialogFont& font)
{
    if (!useGtk()) return 0;
    static std::map<std::string, int> known;
    const std::string key = utf8(className) + "/" + font.family + "/" + std::to_string(font.pixelSize);
    if (const auto it = known.find(key); it != known.end()) return it->second;
    ensureTheme();
    GtkWidget* window = gtk_offscreen_window_new();
    gtk_style_context_add_class(gtk_widget_get_style_context(window), "toriva-dialog");
    GtkCssProvider* css = nullptr;
    applyFont(window, css, "window", font);
    GtkWidget* widget = className == L"Button"     ? gtk_button_new_with_label("!#@/")
                        : className == L"ComboBox" ? gtk_combo_box_text_new_with_entry()
                                                   : gtk_entry_new();
    gtk_container_add(GTK_CONTAINER(window), widget);
    gtk_widget_show_all(window);
    int minimum = 0, natural = 0;
    gtk_widget_get_preferred_height(widget, &minimum, &natural);
    gtk_widget_destroy(window);
    if (css) g_object_unref(css);
    known[key] = minimum;
    return minimum;
}

int dialogBox(const std::wstring& title, Hwnd owner, const DialogProc& proc, LParam param)
{
    State& s = state();
    auto owned = std::make_unique<Dialog>();
    Dialog& d = *owned;
    d.owner = owner;
    d.proc = proc;
    d.title = title;
    d.hwnd = createMessageWindow([](Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam) -> LResult {
        Dialog* dialog = findDialog(hwnd);
        if (!dialog || !dialog->proc) return 0;
        const DialogProc call = dialog->proc;  // the procedure may end the dialog
        return call(hwnd, message, wParam, lParam);
    });
    if (!d.hwnd) return -1;
    const Hwnd hwnd = d.hwnd;
    s.dialogs[hwnd] = std::move(owned);
    const bool gtk = useGtk();
    if (gtk) {
        ensureTheme();
        d.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(d.window), utf8(title).c_str());
        gtk_window_set_type_hint(GTK_WINDOW(d.window), GDK_WINDOW_TYPE_HINT_DIALOG);
        // The size is ours (set as equal minimum and maximum): a window
        // that may not resize would take its labels' natural widths instead.
        gtk_window_set_resizable(GTK_WINDOW(d.window), TRUE);
        gtk_window_set_modal(GTK_WINDOW(d.window), TRUE);
        gtk_style_context_add_class(gtk_widget_get_style_context(d.window), "toriva-dialog");
        GtkWidget* parent = findDialog(owner) ? findDialog(owner)->window : Gtk::toplevel(owner);
        if (parent)
            gtk_window_set_transient_for(GTK_WINDOW(d.window), GTK_WINDOW(parent));
        else
            gtk_window_set_keep_above(GTK_WINDOW(d.window), TRUE);
        d.fixed = gtk_fixed_new();
        gtk_container_add(GTK_CONTAINER(d.window), d.fixed);
        const gpointer data = reinterpret_cast<gpointer>(hwnd);
        g_signal_connect(d.window, "delete-event", G_CALLBACK(dialogDelete), data);
        g_signal_connect_after(d.window, "key-press-event", G_CALLBACK(dialogKey), data);
    }
    sendMessage(hwnd, WmInitDialog, 0, param);
    if (Dialog* now = findDialog(hwnd); now && !now->ended) {
        if (gtk) {
            gtk_widget_show_all(now->window);
            for (Hwnd h : now->controls)
                if (Control* c = findControl(h); c && !c->visible && c->widget) gtk_widget_hide(c->widget);
            for (Hwnd h : now->controls) {
                Control* c = findControl(h);
                if (c && takesFocus(*c)) {
                    gtk_widget_grab_focus(c->entry ? c->entry : c->widget);
                    break;
                }
            }
            gtk_window_present(GTK_WINDOW(now->window));
            while (findDialog(hwnd) && !findDialog(hwnd)->ended) g_main_context_iteration(nullptr, TRUE);
        } else {
            for (Hwnd h : now->controls) {
                Control* c = findControl(h);
                if (c && takesFocus(*c)) {
                    changeFocus(*now, h);
                    break;
                }
            }
            const auto script = s.script;
            if (script) script(hwnd);
        }
    }
    Dialog* done = findDialog(hwnd);
    const int result = done && done->ended ? done->result : 0;
    if (done) {
        destroyDialog(*done);
        sendMessage(hwnd, WmDestroy, 0, 0);
    }
    destroyWindow(hwnd);
    s.dialogs.erase(hwnd);
    return result;
}

bool endDialog(Hwnd dialog, int result)
{
    Dialog* d = findDialog(dialog);
    if (!d) {
        Os::setLastError(Os::ErrorInvalidWindowHandle);
        return false;
    }
    if (!d->ended) d->result = result;
    d->ended = true;
    if (d->window) gtk_widget_hide(d->window);
    return true;
}

Hwnd currentDialog()
{
    const auto& dialogs = state().dialogs;
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
        if (!it->second->ended) return it->first;
    return 0;
}

bool isDialogShown(Hwnd dialog)
{
    const Dialog* d = findDialog(dialog);
    if (!d || d->ended) return false;
    return !d->window || (gtk_widget_get_mapped(d->window) && gtk_widget_get_window(d->window) &&
                          gdk_window_is_viewable(gtk_widget_get_window(d->window)));
}

bool isDialog(Hwnd dialog)
{
    return findDialog(dialog) != nullptr;
}

Hwnd getDialogOwner(Hwnd dialog)
{
    const Dialog* d = findDialog(dialog);
    return d ? d->owner : 0;
}

void placeDialog(Hwnd dialog, int x, int y, int clientWidth, int clientHeight)
{
    Dialog* d = findDialog(dialog);
    if (!d) return;
    d->rect = {x, y, clientWidth, clientHeight};
    if (!d->window) return;
    gtk_widget_set_size_request(d->fixed, clientWidth, clientHeight);
    GdkGeometry hints{};
    hints.min_width = hints.max_width = std::max(1, clientWidth);
    hints.min_height = hints.max_height = std::max(1, clientHeight);
    gtk_window_set_geometry_hints(GTK_WINDOW(d->window), nullptr, &hints,
                                  static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
    gtk_window_resize(GTK_WINDOW(d->window), std::max(1, clientWidth), std::max(1, clientHeight));
    gtk_window_move(GTK_WINDOW(d->window), x, y);
}

WindowRect getDialogRect(Hwnd dialog)
{
    const Dialog* d = findDialog(dialog);
    if (!d) return {};
    WindowRect r = d->rect;
    if (d->window && gtk_widget_get_realized(d->window)) gtk_window_get_position(GTK_WINDOW(d->window), &r.x, &r.y);
    return r;
}

WindowRect getOwnerRect(Hwnd owner)
{
    if (isDialog(owner)) return getDialogRect(owner);
    return getWindowRect(owner);
}

void setDialogFont(Hwnd dialog, const DialogFont& font)
{
    Dialog* d = findDialog(dialog);
    if (!d) return;
    d->font = font;
    if (d->window) applyFont(d->window, d->css, "window", font);
}

Hwnd createControl(Hwnd parent, const std::wstring& className, uint32_t style, const std::wstring& text, int id,
                   const WindowRect& rect)
{
    Control* parentControl = findControl(parent);
    const Hwnd dialogHwnd = parentControl ? parentControl->dialog : parent;
    Dialog* d = findDialog(dialogHwnd);
    if (!d) {
        Os::setLastError(Os::ErrorInvalidWindowHandle);
        return 0;
    }
    Kind kind;
    if (className == L"Static")
        kind = Kind::Static;
    else if (className == L"Button")
        kind = Kind::Button;
    else if (className == L"Edit")
        kind = Kind::Edit;
    else if (className == L"ComboBox")
        kind = (style & 0x3) == CbsDropDownList ? Kind::ComboList : Kind::Combo;
    else if (className == L"SysListView32")
        kind = Kind::ListView;
    else {
        Os::setLastError(1407);  // ERROR_CANNOT_FIND_WND_CLASS
        return 0;
    }
    auto owned = std::make_unique<Control>();
    Control& c = *owned;
    c.hwnd = createMessageWindow([](Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam) -> LResult {
        return callControl(hwnd, message, wParam, lParam);
    });
    if (!c.hwnd) return 0;
    c.parent = parent;
    c.dialog = dialogHwnd;
    c.id = id;
    c.className = className;
    c.kind = kind;
    c.style = style;
    c.text = text;
    c.rect = rect;
    if (kind == Kind::ListView) c.list = newListData();
    const Hwnd hwnd = c.hwnd;
    state().controls[hwnd] = std::move(owned);
    d->controls.push_back(hwnd);
    if (d->fixed) {
        c.widget = makeWidget(c, *d);
        if (c.widget) {
            placeWidget(*d, c);
            if (c.kind != Kind::ListView) connectPointer(c, c.widget);
            gtk_widget_show_all(c.widget);
        }
    }
    return hwnd;
}

void setControlFont(Hwnd control, const DialogFont& font)
{
    Control* c = findControl(control);
    if (!c || !c->widget) return;
    GtkWidget* target = c->label ? c->label : c->widget;
    applyFont(target, c->font, c->label ? "label" : "*", font);
    if (c->kind == Kind::Button)
        if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(c->widget))) applyFont(child, c->font, "label", font);
}

Hwnd getParent(Hwnd control)
{
    const Control* c = findControl(control);
    return c ? c->parent : 0;
}

Hwnd getParentDialog(Hwnd control)
{
    const Control* c = findControl(control);
    return c ? c->dialog : 0;
}

int getDlgCtrlId(Hwnd control)
{
    const Control* c = findControl(control);
    return c ? c->id : 0;
}

Hwnd getDlgItem(Hwnd dialog, int id)
{
    const Dialog* d = findDialog(dialog);
    if (!d) return 0;
    for (Hwnd h : d->controls)
        if (const Control* c = findControl(h); c && c->id == id && c->parent == dialog) return h;
    return 0;
}

const std::wstring& getControlClass(Hwnd control)
{
    const Control* c = findControl(control);
    return c ? c->className : state().empty;
}

std::vector<Hwnd> getDialogControls(Hwnd dialog)
{
    const Dialog* d = findDialog(dialog);
    return d ? d->controls : std::vector<Hwnd>{};
}

std::wstring getWindowText(Hwnd control)
{
    const Control* c = findControl(control);
    if (!c) {
        const Dialog* d = findDialog(control);
        return d ? d->title : std::wstring();
    }
    if (c->entry) return wide(gtk_entry_get_text(GTK_ENTRY(c->entry)));
    if (c->kind == Kind::ComboList)
        return c->current >= 0 && c->current < static_cast<int>(c->entries.size())
                   ? c->entries[static_cast<size_t>(c->current)]
                   : std::wstring();
    return c->text;
}

bool setWindowText(Hwnd control, const std::wstring& text)
{
    Control* c = findControl(control);
    if (!c) {
        Os::setLastError(Os::ErrorInvalidWindowHandle);
        return false;
    }
    const bool changed = getWindowText(control) != text;
    c->text = text;
    if (c->entry) setEntryText(*c, text);
    if (c->label) gtk_label_set_text(GTK_LABEL(c->label), utf8(text).c_str());
    if (c->kind == Kind::Button && c->widget) gtk_button_set_label(GTK_BUTTON(c->widget), utf8(text).c_str());
    if (changed && (c->kind == Kind::Edit || c->kind == Kind::Combo)) notifyParent(*c, EnUpdate);
    return true;
}

void moveControl(Hwnd control, const WindowRect& rect)
{
    Control* c = findControl(control);
    if (!c) return;
    c->rect = rect;
    if (Dialog* d = findDialog(c->dialog); d && c->widget) placeWidget(*d, *c);
}

WindowRect getControlRect(Hwnd control)
{
    const Control* c = findControl(control);
    return c ? c->rect : WindowRect{};
}

WindowRect getControlScreenRect(Hwnd control)
{
    const Control* c = findControl(control);
    if (!c) return {};
    WindowRect r = c->rect;
    for (const Control* p = findControl(c->parent); p; p = findControl(p->parent)) {
        r.x += p->rect.x;
        r.y += p->rect.y;
    }
    const Dialog* d = findDialog(c->dialog);
    if (!d) return r;
    if (d->window && gtk_widget_get_realized(d->fixed)) {
        int ox = 0, oy = 0;
        gdk_window_get_origin(gtk_widget_get_window(d->fixed), &ox, &oy);
        GtkAllocation a;
        gtk_widget_get_allocation(d->fixed, &a);
        r.x += ox + (gtk_widget_get_has_window(d->fixed) ? 0 : a.x);
        r.y += oy + (gtk_widget_get_has_window(d->fixed) ? 0 : a.y);
        return r;
    }
    r.x += d->rect.x;
    r.y += d->rect.y;
    return r;
}

void showControl(Hwnd control, bool show)
{
    Control* c = findControl(control);
    if (!c) return;
    c->visible = show;
    if (c->widget) gtk_widget_set_visible(c->widget, show);
}

bool isControlVisible(Hwnd control)
{
    const Control* c = findControl(control);
    return c && c->visible;
}

void enableControl(Hwnd control, bool enable)
{
    Control* c = findControl(control);
    if (!c) return;
    c->enabled = enable;
    if (c->widget) gtk_widget_set_sensitive(c->widget, enable);
}

void focusControl(Hwnd control)
{
    Control* c = findControl(control);
    Dialog* d = c ? findDialog(c->dialog) : findDialog(control);
    if (!d) return;
    if (d->window) {
        if (c && c->widget)
            gtk_widget_grab_focus(c->entry ? c->entry : c->widget);
        else
            gtk_window_set_focus(GTK_WINDOW(d->window), nullptr);
        return;
    }
    changeFocus(*d, c ? control : 0);
}

Hwnd getFocusedControl(Hwnd dialog)
{
    const Dialog* d = findDialog(dialog);
    return d ? d->focus : 0;
}

void setCueBanner(Hwnd edit, const std::wstring& text)
{
    Control* c = findControl(edit);
    if (!c) return;
    c->cue = text;
    if (c->entry) gtk_entry_set_placeholder_text(GTK_ENTRY(c->entry), utf8(text).c_str());
}

void setControlInputMethod(Hwnd edit, bool on)
{
    Control* c = findControl(edit);
    if (!c) return;
    c->inputMethod = on;
    // The simple context composes nothing: keys arrive as they are typed.
    if (c->entry) g_object_set(c->entry, "im-module", on ? nullptr : "gtk-im-context-simple", nullptr);
}

bool controlInputMethod(Hwnd edit)
{
    const Control* c = findControl(edit);
    return c && c->inputMethod;
}

int comboAddString(Hwnd combo, const std::wstring& text)
{
    Control* c = findControl(combo);
    if (!c) return -1;
    c->entries.push_back(text);
    if (c->widget && (c->kind == Kind::Combo || c->kind == Kind::ComboList)) {
        c->blockChanged = true;
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(c->widget), utf8(text).c_str());
        c->blockChanged = false;
    }
    return static_cast<int>(c->entries.size()) - 1;
}

void comboResetContent(Hwnd combo)
{
    Control* c = findControl(combo);
    if (!c) return;
    c->entries.clear();
    c->current = -1;
    if (c->widget && (c->kind == Kind::Combo || c->kind == Kind::ComboList)) {
        c->blockChanged = true;
        gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(c->widget));
        c->blockChanged = false;
    }
}

void comboSetCurSel(Hwnd combo, int index)
{
    Control* c = findControl(combo);
    if (!c) return;
    c->current = index >= 0 && index < static_cast<int>(c->entries.size()) ? index : -1;
    if (c->widget && c->kind == Kind::ComboList) {
        c->blockChanged = true;
        gtk_combo_box_set_active(GTK_COMBO_BOX(c->widget), c->current);
        c->blockChanged = false;
    }
}

int comboGetCurSel(Hwnd combo)
{
    const Control* c = findControl(combo);
    if (!c) return -1;
    if (c->widget && c->kind == Kind::ComboList) return gtk_combo_box_get_active(GTK_COMBO_BOX(c->widget));
    return c->current;
}

std::vector<std::wstring> comboEntries(Hwnd combo)
{
    const Control* c = findControl(combo);
    return c ? c->entries : std::vector<std::wstring>{};
}

void setStaticIcon(Hwnd control, const std::string& iconName, int size)
{
    Control* c = findControl(control);
    if (!c || !c->widget || !GTK_IS_IMAGE(c->widget)) return;
    gtk_image_set_from_icon_name(GTK_IMAGE(c->widget), iconName.c_str(), GTK_ICON_SIZE_DIALOG);
    gtk_image_set_pixel_size(GTK_IMAGE(c->widget), size);
}

bool setWindowSubclass(Hwnd hwnd, SubclassProc proc, uintptr_t id, uintptr_t refData)
{
    Control* c = findControl(hwnd);
    if (!c || !proc) {
        Os::setLastError(Os::ErrorInvalidWindowHandle);
        return false;
    }
    for (auto& e : c->chain) {
        if (e.proc == proc && e.id == id) {
            e.ref = refData;
            return true;
        }
    }
    c->chain.push_back({proc, id, refData});
    return true;
}

bool removeWindowSubclass(Hwnd hwnd, SubclassProc proc, uintptr_t id)
{
    Control* c = findControl(hwnd);
    if (!c) {
        Os::setLastError(Os::ErrorInvalidWindowHandle);
        return false;
    }
    const auto it = std::find_if(c->chain.begin(), c->chain.end(),
                                 [&](const SubclassEntry& e) { return e.proc == proc && e.id == id; });
    if (it == c->chain.end()) return false;
    c->chain.erase(it);
    return true;
}

LResult defSubclassProc(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam)
{
    ChainCall* call = nullptr;
    for (auto it = chainCalls.rbegin(); it != chainCalls.rend(); ++it)
        if ((*it)->hwnd == hwnd) {
            call = *it;
            break;
        }
    Control* c = findControl(hwnd);
    if (!c) return 0;
    if (!call || call->next == 0) {
        if (call) call->reachedDefault = true;
        return controlDefault(*c, message, wParam, lParam);
    }
    const SubclassEntry e = call->chain[--call->next];
    return e.proc(hwnd, message, wParam, lParam, e.id, e.ref);
}

namespace Headless {

void setDialogScript(std::function<void(Hwnd dialog)> script)
{
    state().script = std::move(script);
}

void typeText(Hwnd control, const std::wstring& text)
{
    Control* c = findControl(control);
    if (!c) return;
    if (c->entry) {
        gtk_entry_set_text(GTK_ENTRY(c->entry), utf8(text).c_str());
        return;
    }
    std::wstring typed = text;
    if (c->style & EsNumber)
        typed.erase(std::remove_if(typed.begin(), typed.end(), [](wchar_t ch) { return ch < L'0' || ch > L'9'; }),
                    typed.end());
    if (typed == c->text) return;
    c->text = typed;
    notifyParent(*c, EnUpdate);
}

void pressKey(Hwnd control, uint32_t virtualKey, uint32_t modifiers)
{
    Control* c = findControl(control);
    if (!c) return;
    const Hwnd dialog = c->dialog;
    Gtk::setModifierKeyState(modifiers);
    const bool alt = (modifiers & KeyAlt) != 0;
    bool passed = true;
    callControl(control, alt ? WmSysKeyDown : WmKeyDown, virtualKey, 1, &passed);
    if (passed) {
        Dialog* d = findDialog(dialog);
        if (virtualKey == VkReturn) {
            if (c->kind == Kind::Button)
                notifyParent(*c, BnClicked);
            else
                command(dialog, IdOkCommand);
        } else if (virtualKey == VkEscape) {
            command(dialog, IdCancelCommand);
        } else if (virtualKey == VkTab && d) {
            const auto& list = d->controls;
            auto at = std::find(list.begin(), list.end(), control);
            for (size_t n = 1; at != list.end() && n <= list.size(); ++n) {
                const Hwnd next = list[(static_cast<size_t>(at - list.begin()) + n) % list.size()];
                Control* nc = findControl(next);
                if (nc && takesFocus(*nc)) {
                    changeFocus(*d, next);
                    break;
                }
            }
        }
    }
    if (findControl(control)) callControl(control, alt ? WmSysKeyUp : WmKeyUp, virtualKey, 1, &passed);
    Gtk::setModifierKeyState(0);
}

void clickButton(Hwnd button)
{
    Control* c = findControl(button);
    if (!c || !c->enabled) return;
    if (c->widget) {
        gtk_button_clicked(GTK_BUTTON(c->widget));
        return;
    }
    notifyParent(*c, BnClicked);
}

void chooseEntry(Hwnd combo, int index)
{
    Control* c = findControl(combo);
    if (!c || index < 0 || index >= static_cast<int>(c->entries.size())) return;
    if (c->kind == Kind::ComboList) {
        c->current = index;
        if (c->widget) gtk_combo_box_set_active(GTK_COMBO_BOX(c->widget), index);
        notifyParent(*c, CbnSelChange);
    } else {
        typeText(combo, c->entries[static_cast<size_t>(index)]);
    }
}

void closeDialog(Hwnd dialog)
{
    command(dialog, IdCancelCommand);
}

bool dialogEnded(Hwnd dialog)
{
    const Dialog* d = findDialog(dialog);
    return !d || d->ended;
}

}  // namespace Headless

}  // namespace Platform::Ui
