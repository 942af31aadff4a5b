#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <string>

#include "platform/ui/DialogHostInternal.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/WindowGtk.h"

// The GTK widgets of dialogs and their controls, and the signals that turn
// their input into the messages of the dialog host.
namespace Platform::Ui::Host {

void ensureTheme()
{
    static bool done = false;
    if (done) return;
    done = true;
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
    // Rows as compact as the dialogs' pixel layout: entries, buttons and
    // combo boxes about as tall as a line of their text.
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css,
                                    ".toriva-dialog entry { min-height: 0; padding-top: 1px; padding-bottom: 1px; }"
                                    ".toriva-dialog button { min-height: 0; padding: 1px 8px; }"
                                    ".toriva-dialog combobox button { padding-top: 0; padding-bottom: 0; }"
                                    ".toriva-dialog combobox entry { padding-top: 0; padding-bottom: 0; }"
                                    ".toriva-dialog .toriva-framed { border: 1px solid alpha(currentColor, 0.35); }",
                                    -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
}

std::string fontCss(const char* selector, const DialogFont& font)
{
    std::string css = selector;
    css += " { font-family: \"" + font.family + "\"; font-size: " + std::to_string(font.pixelSize) +
           "px; font-weight: " + std::to_string(font.weight) + "; }";
    return css;
}

void applyFont(GtkWidget* widget, GtkCssProvider*& provider, const char* selector, const DialogFont& font)
{
    if (!provider) {
        provider = gtk_css_provider_new();
        gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(provider),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    }
    const std::string css = fontCss(selector, font);
    gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
}

Hwnd hwndOf(gpointer data)
{
    return reinterpret_cast<Hwnd>(data);
}

gboolean dialogDelete(GtkWidget*, GdkEvent*, gpointer data)
{
    command(hwndOf(data), IdCancelCommand);
    return TRUE;
}

// After the focused control's own handling: what it did not take.
gboolean dialogKey(GtkWidget*, GdkEventKey* e, gpointer data)
{
    const Hwnd dialog = hwndOf(data);
    if (e->keyval == GDK_KEY_Escape) {
        command(dialog, IdCancelCommand);
        return TRUE;
    }
    if (e->keyval == GDK_KEY_Return || e->keyval == GDK_KEY_KP_Enter || e->keyval == GDK_KEY_ISO_Enter) {
        command(dialog, IdOkCommand);
        return TRUE;
    }
    return FALSE;
}

uint32_t modifiersOf(guint state)
{
    uint32_t m = 0;
    if (state & GDK_SHIFT_MASK) m |= KeyShift;
    if (state & GDK_CONTROL_MASK) m |= KeyControl;
    if (state & GDK_MOD1_MASK) m |= KeyAlt;
    return m;
}

gboolean controlKey(GtkWidget*, GdkEventKey* e, gpointer data)
{
    const Hwnd hwnd = hwndOf(data);
    const bool press = e->type == GDK_KEY_PRESS;
    guint unshifted = e->keyval;
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
    gdk_keymap_translate_keyboard_state(keymap, e->hardware_keycode,
                                        static_cast<GdkModifierType>(e->state & GDK_MOD2_MASK), e->group, &unshifted,
                                        nullptr, nullptr, nullptr);
    const uint32_t vk = Gtk::virtualKeyOf(unshifted);
    uint32_t modifiers = modifiersOf(e->state);
    // The state after this key: a modifier pressed alone counts as held.
    if (vk == VkShift) modifiers = press ? modifiers | KeyShift : modifiers & ~KeyShift;
    if (vk == VkControl) modifiers = press ? modifiers | KeyControl : modifiers & ~KeyControl;
    if (vk == VkMenu) modifiers = press ? modifiers | KeyAlt : modifiers & ~KeyAlt;
    Gtk::setModifierKeyState(modifiers);
    if (vk == 0) return FALSE;
    const bool alt = (modifiers & KeyAlt) != 0;
    const uint32_t message = alt ? (press ? WmSysKeyDown : WmSysKeyUp) : (press ? WmKeyDown : WmKeyUp);
    bool passed = true;
    callControl(hwnd, message, vk, 1, &passed);
    if (!passed) return TRUE;
    const gunichar ch = gdk_keyval_to_unicode(e->keyval);
    if (press && ch >= 0x20 && !(modifiers & KeyControl)) {
        callControl(hwnd, alt ? WmSysChar : WmChar, ch, 1, &passed);
        if (!passed) return TRUE;
    }
    return FALSE;
}

gboolean controlFocus(GtkWidget*, GdkEventFocus* e, gpointer data)
{
    Control* c = findControl(hwndOf(data));
    if (!c) return FALSE;
    Dialog* d = findDialog(c->dialog);
    if (!d) return FALSE;
    if (e->in)
        changeFocus(*d, c->hwnd);
    else if (d->focus == c->hwnd)
        changeFocus(*d, 0);
    return FALSE;
}

WParam buttonFlags(guint state)
{
    WParam w = 0;
    if (state & GDK_BUTTON1_MASK) w |= MkLButton;
    if (state & GDK_BUTTON3_MASK) w |= MkRButton;
    if (state & GDK_SHIFT_MASK) w |= MkShift;
    if (state & GDK_CONTROL_MASK) w |= MkControl;
    return w;
}

gboolean controlButton(GtkWidget* widget, GdkEventButton* e, gpointer data)
{
    if (e->type != GDK_BUTTON_PRESS && e->type != GDK_BUTTON_RELEASE) return FALSE;
    const bool press = e->type == GDK_BUTTON_PRESS;
    uint32_t message = 0;
    if (e->button == 1) message = press ? WmLButtonDown : WmLButtonUp;
    if (e->button == 3) message = press ? WmRButtonDown : WmRButtonUp;
    if (!message) return FALSE;
    // Points relative to the control's own rectangle, as Win32 gives them.
    int x = 0, y = 0;
    GtkWidget* placed = findControl(hwndOf(data)) ? findControl(hwndOf(data))->widget : widget;
    gtk_widget_translate_coordinates(widget, placed, static_cast<int>(e->x), static_cast<int>(e->y), &x, &y);
    bool passed = true;
    callControl(hwndOf(data), message, buttonFlags(e->state), makeLParam(x, y), &passed);
    return !passed;
}

gboolean controlMotion(GtkWidget* widget, GdkEventMotion* e, gpointer data)
{
    int x = 0, y = 0;
    GtkWidget* placed = findControl(hwndOf(data)) ? findControl(hwndOf(data))->widget : widget;
    gtk_widget_translate_coordinates(widget, placed, static_cast<int>(e->x), static_cast<int>(e->y), &x, &y);
    bool passed = true;
    callControl(hwndOf(data), WmMouseMove, buttonFlags(e->state), makeLParam(x, y), &passed);
    return !passed;
}

void buttonClicked(GtkButton*, gpointer data)
{
    if (Control* c = findControl(hwndOf(data))) notifyParent(*c, BnClicked);
}

void entryChanged(GtkEditable*, gpointer data)
{
    Control* c = findControl(hwndOf(data));
    if (!c || c->blockChanged) return;
    c->text = wide(gtk_entry_get_text(GTK_ENTRY(c->entry)));
    notifyParent(*c, EnUpdate);
}

void comboChanged(GtkComboBox* box, gpointer data)
{
    Control* c = findControl(hwndOf(data));
    if (!c || c->blockChanged) return;
    c->current = gtk_combo_box_get_active(box);
    if (c->current >= 0) notifyParent(*c, CbnSelChange);
}

void entryActivated(GtkEntry*, gpointer data)
{
    if (Control* c = findControl(hwndOf(data))) command(c->dialog, IdOkCommand);
}

void digitsOnly(GtkEditable* editable, const gchar* text, gint length, gint*, gpointer data)
{
    Control* c = findControl(hwndOf(data));
    if (!c || c->blockChanged) return;
    for (gint i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            g_signal_stop_emission_by_name(editable, "insert-text");
            gtk_widget_error_bell(GTK_WIDGET(editable));
            return;
        }
    }
}

void connectInput(Control& c, GtkWidget* widget)
{
    const gpointer data = reinterpret_cast<gpointer>(c.hwnd);
    gtk_widget_add_events(widget, GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK);
    g_signal_connect(widget, "key-press-event", G_CALLBACK(controlKey), data);
    g_signal_connect(widget, "key-release-event", G_CALLBACK(controlKey), data);
    g_signal_connect(widget, "focus-in-event", G_CALLBACK(controlFocus), data);
    g_signal_connect(widget, "focus-out-event", G_CALLBACK(controlFocus), data);
}

void connectPointer(Control& c, GtkWidget* widget)
{
    const gpointer data = reinterpret_cast<gpointer>(c.hwnd);
    gtk_widget_add_events(widget, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
    g_signal_connect(widget, "button-press-event", G_CALLBACK(controlButton), data);
    g_signal_connect(widget, "button-release-event", G_CALLBACK(controlButton), data);
    g_signal_connect(widget, "motion-notify-event", G_CALLBACK(controlMotion), data);
}

void setEntryText(Control& c, const std::wstring& text)
{
    c.blockChanged = true;
    gtk_entry_set_text(GTK_ENTRY(c.entry), utf8(text).c_str());
    c.blockChanged = false;
}

GtkWidget* makeWidget(Control& c, Dialog& d)
{
    const std::string text = utf8(c.text);
    const gpointer data = reinterpret_cast<gpointer>(c.hwnd);
    GtkWidget* w = nullptr;
    switch (c.kind) {
        case Kind::Static: {
            if ((c.style & 0xF) == SsIcon) {
                w = gtk_image_new();
                break;
            }
            c.label = gtk_label_new(text.c_str());
            const bool right = (c.style & 0xF) == SsRight;
            gtk_label_set_xalign(GTK_LABEL(c.label), right ? 1.0f : 0.0f);
            gtk_label_set_yalign(GTK_LABEL(c.label), (c.style & SsCenterImage) ? 0.5f : 0.0f);
            if (c.style & SsEndEllipsis) gtk_label_set_ellipsize(GTK_LABEL(c.label), PANGO_ELLIPSIZE_END);
            w = c.label;
            if (c.style & WsBorder) {
                w = gtk_event_box_new();
                gtk_style_context_add_class(gtk_widget_get_style_context(w), "toriva-framed");
                gtk_widget_set_margin_start(c.label, 6);
                gtk_widget_set_margin_end(c.label, 6);
                gtk_container_add(GTK_CONTAINER(w), c.label);
                gtk_widget_show(c.label);
            }
            break;
        }
        case Kind::Button:
            w = gtk_button_new_with_label(text.c_str());
            gtk_widget_set_can_focus(w, (c.style & WsTabStop) != 0);
            g_signal_connect(w, "clicked", G_CALLBACK(buttonClicked), data);
            connectInput(c, w);
            break;
        case Kind::Edit:
            w = c.entry = gtk_entry_new();
            // The box is as wide as it is placed: GTK's own minimum of some
            // twenty characters would push a half-width box past its row.
            gtk_entry_set_width_chars(GTK_ENTRY(w), 1);
            gtk_entry_set_has_frame(GTK_ENTRY(w), (c.style & WsBorder) != 0);
            setEntryText(c, c.text);
            if (c.style & EsNumber) {
                gtk_entry_set_input_purpose(GTK_ENTRY(w), GTK_INPUT_PURPOSE_DIGITS);
                g_signal_connect(w, "insert-text", G_CALLBACK(digitsOnly), data);
            }
            g_signal_connect(w, "changed", G_CALLBACK(entryChanged), data);
            g_signal_connect(w, "activate", G_CALLBACK(entryActivated), data);
            connectInput(c, w);
            break;
        case Kind::Combo:
            w = gtk_combo_box_text_new_with_entry();
            c.entry = gtk_bin_get_child(GTK_BIN(w));
            setEntryText(c, c.text);
            g_signal_connect(c.entry, "changed", G_CALLBACK(entryChanged), data);
            g_signal_connect(c.entry, "activate", G_CALLBACK(entryActivated), data);
            connectInput(c, c.entry);
            break;
        case Kind::ComboList:
            w = gtk_combo_box_text_new();
            g_signal_connect(w, "changed", G_CALLBACK(comboChanged), data);
            connectInput(c, w);
            break;
        case Kind::ListView:
            w = makeListWidget(c);
            break;
    }
    (void)d;
    return w;
}

void placeWidget(Dialog& d, Control& c)
{
    if (!c.widget) return;
    int x = c.rect.x, y = c.rect.y;
    for (Control* p = findControl(c.parent); p; p = findControl(p->parent)) {
        x += p->rect.x;
        y += p->rect.y;
    }
    if (gtk_widget_get_parent(c.widget) == d.fixed)
        gtk_fixed_move(GTK_FIXED(d.fixed), c.widget, x, y);
    else
        gtk_fixed_put(GTK_FIXED(d.fixed), c.widget, x, y);
    gtk_widget_set_size_request(c.widget, std::max(0, c.rect.width), std::max(0, c.rect.height));
}

PangoContext* measureContext()
{
    static PangoContext* context = nullptr;
    if (!context) {
        context = pango_font_map_create_context(pango_cairo_font_map_get_default());
        // Whole pixels, as the labels GTK draws measure.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
    }
    return context;
}

}  // namespace Platform::Ui::Host
