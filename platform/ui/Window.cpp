#include "platform/ui/Window.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/Error.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/Frame.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Utf8.h"
#include "platform/ui/WindowGtk.h"
#include "platform/ui/WindowInternal.h"

namespace Platform::Ui {

namespace {

// Key and mouse messages carry, above the 32 bits Windows defines, the
// character the key makes (for translateMessage) and the modifiers held
// (for getKeyState as of the message).
constexpr int charShift = 32;
constexpr int modifierShift = 56;

LParam withExtras(uint32_t low, uint32_t ch, uint32_t modifiers)
{
    return static_cast<LParam>(static_cast<uint64_t>(low) | (static_cast<uint64_t>(ch & 0x1FFFFF) << charShift) |
                               (static_cast<uint64_t>(modifiers & 7) << modifierShift));
}
uint32_t charOf(LParam l)
{
    return static_cast<uint32_t>((static_cast<uint64_t>(l) >> charShift) & 0x1FFFFF);
}
uint32_t modifiersOf(LParam l)
{
    return static_cast<uint32_t>((static_cast<uint64_t>(l) >> modifierShift) & 7);
}

struct WindowData {
    Hwnd hwnd = 0;
    std::wstring title;
    WindowPlacement placement;
    WindowRect previousRestored;
    int clientWidth = 0, clientHeight = 0;
    // The window's own size, the menu bar's included: what is restored.
    int frameWidth = 0, frameHeight = 0;
    bool visible = false;
    bool enabled = true;
    bool sizeKnown = false;
    WindowImage image;
    cairo_surface_t* surface = nullptr;
    uint32_t presents = 0;
    GtkWidget* window = nullptr;
    GtkWidget* area = nullptr;
    GtkWidget* box = nullptr;      // the bar above the area, once there is one
    GtkWidget* overlay = nullptr;  // holds the area and the layer of child views, once there is one
    GtkWidget* layer = nullptr;
    GtkWidget* menuBar = nullptr;
    GdkEvent* lastInput = nullptr;  // a copy
    // The input method's context and what it composed.
    GtkIMContext* im = nullptr;
    bool imAttached = true;
    bool imComposing = false;
    bool imFiltering = false;     // inside gtk_im_context_filter_keypress
    bool imPreeditInKey = false;  // the filtered key touched a composition
    bool imCommitInKey = false;
    bool imEndInKey = false;
    std::wstring imResult, imComposition, imKeyCommit;
    WindowRect imWindow;
    uint32_t tracking = 0;
    // Made once and re-armed: a move only moves the due time, so pointer
    // moves neither allocate nor wake the loop.
    GSource* hoverSource = nullptr;
    bool hoverArmed = false;
    gint64 hoverDue = 0;  // 0: no hover wanted
    int hoverX = 0, hoverY = 0;
    int lastX = -1, lastY = -1;
    bool inside = false;
    Cursor cursor = 0;
    double wheelRest = 0;
    std::vector<bool> keysDown = std::vector<bool>(256, false);
    uint32_t buttons = 0;  // MK_ flags held
    WindowStyle style;
    int borderCode = 0;  // the edge of a resize border under the pointer
};

struct CursorData {
    std::string name;
    GdkCursor* cursor = nullptr;
};

struct State {
    std::map<Hwnd, std::unique_ptr<WindowData>> windows;
    Hwnd focus = 0;
    Hwnd capture = 0;
    std::vector<CursorData> cursors;
    uint8_t keyTable[256] = {};
    // Alt or F10 pressed alone and not taken by its window.
    uint32_t menuKey = 0;
    ScreenPoint headlessPointer;
    bool hooked = false;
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

WindowData* find(Hwnd hwnd)
{
    auto& w = state().windows;
    const auto it = w.find(hwnd);
    return it == w.end() ? nullptr : it->second.get();
}

uint32_t mouseFlags(const WindowData& d, uint32_t modifiers)
{
    uint32_t f = d.buttons;
    if (modifiers & KeyShift) f |= MkShift;
    if (modifiers & KeyControl) f |= MkControl;
    return f;
}

// Posting drops input for a window that takes none.
void postInput(WindowData& d, uint32_t message, WParam wParam, LParam lParam)
{
    if (!d.enabled) return;
    postMessage(d.hwnd, message, wParam, lParam);
}

void stopHover(WindowData& d)
{
    d.hoverDue = 0;
}

struct HoverSource {
    GSource base;
    Hwnd hwnd;
};

gboolean hoverDispatch(GSource* source, GSourceFunc, gpointer)
{
    WindowData* d = find(reinterpret_cast<HoverSource*>(source)->hwnd);
    if (d && d->hoverDue > g_get_monotonic_time()) {
        g_source_set_ready_time(source, d->hoverDue);
        return G_SOURCE_CONTINUE;
    }
    g_source_set_ready_time(source, -1);
    if (!d) return G_SOURCE_CONTINUE;
    d->hoverArmed = false;
    const bool due = d->hoverDue != 0;
    d->hoverDue = 0;
    if (due && (d->tracking & TmeHover)) {
        d->tracking &= ~TmeHover;
        postInput(*d, WmMouseHover, mouseFlags(*d, 0), makeLParam(d->hoverX, d->hoverY));
    }
    return G_SOURCE_CONTINUE;
}

GSourceFuncs hoverFuncs = {nullptr, nullptr, hoverDispatch, nullptr, nullptr, nullptr};

constexpr guint hoverTime = 400;
constexpr int hoverSize = 4;

void startHover(WindowData& d)
{
    stopHover(d);
    d.hoverX = d.lastX;
    d.hoverY = d.lastY;
    if (!d.hoverSource) {
        d.hoverSource = g_source_new(&hoverFuncs, sizeof(HoverSource));
        reinterpret_cast<HoverSource*>(d.hoverSource)->hwnd = d.hwnd;
        g_source_attach(d.hoverSource, nullptr);
    }
    d.hoverDue = g_get_monotonic_time() + hoverTime * 1000;
    if (!d.hoverArmed) {
        d.hoverArmed = true;
        g_source_set_ready_time(d.hoverSource, d.hoverDue);
    }
}

// --- translation shared by both backends -----------------------------------

// The border of a window without frame: the edge's hit code, as the
// system's non-client hit test gives it (10 left ... 17 bottom right), or 0.
int borderHitCode(const WindowData& d, int x, int y)
{
    constexpr int border = 4;
    const bool l = x < border, r = x >= d.clientWidth - border, t = y < border, b = y >= d.clientHeight - border;
    if (t) return l ? 13 : r ? 14 : 12;
    if (b) return l ? 16 : r ? 17 : 15;
    if (l) return 10;
    if (r) return 11;
    return 0;
}

const char* borderCursorName(int code)
{
    switch (code) {
        case 10:
        case 11:
            return "ew-resize";
        case 12:
        case 15:
            return "ns-resize";
        case 13:
        case 17:
            return "nwse-resize";
        case 14:
        case 16:
            return "nesw-resize";
    }
    return nullptr;
}

void applyCursor(WindowData& d);

void onMove(WindowData& d, int x, int y, uint32_t modifiers)
{
    // Over a resize border the edge's cursor shows and the client hears
    // WM_NCMOUSEMOVE, as over a frame; not while a button is held.
    const int code = d.style.resizeBorder && !d.buttons && state().capture != d.hwnd ? borderHitCode(d, x, y) : 0;
    if (code != d.borderCode) {
        d.borderCode = code;
        applyCursor(d);
    }
    if (code) {
        const ScreenPoint screen = clientToScreen(d.hwnd, {x, y});
        postInput(d, WmNcMouseMove, static_cast<WParam>(code), makeLParam(screen.x, screen.y));
        return;
    }
    d.lastX = x;
    d.lastY = y;
    d.inside = x >= 0 && y >= 0 && x < d.clientWidth && y < d.clientHeight;
    if ((d.tracking & TmeHover) && (std::abs(x - d.hoverX) > hoverSize || std::abs(y - d.hoverY) > hoverSize))
        startHover(d);
    postInput(d, WmMouseMove, mouseFlags(d, modifiers), makeLParam(x, y) | withExtras(0, 0, modifiers));
}

void onButton(WindowData& d, int button, bool press, int x, int y, uint32_t modifiers)
{
    uint32_t flag = 0, message = 0;
    switch (button) {
        case 1:
            flag = MkLButton;
            message = press ? WmLButtonDown : WmLButtonUp;
            break;
        case 2:
            flag = MkMButton;
            message = press ? WmMButtonDown : WmMButtonUp;
            break;
        case 3:
            flag = MkRButton;
            message = press ? WmRButtonDown : WmRButtonUp;
            break;
        default:
            return;
    }
    if (press && button == 1 && d.style.resizeBorder) {
        if (const int code = borderHitCode(d, x, y)) {
            // Held for the size loop the message starts.
            d.buttons |= flag;
            const ScreenPoint s = clientToScreen(d.hwnd, {x, y});
            postInput(d, WmNcLButtonDown, static_cast<WParam>(code), makeLParam(s.x, s.y));
            return;
        }
    }
    if (press)
        d.buttons |= flag;
    else
        d.buttons &= ~flag;
    d.lastX = x;
    d.lastY = y;
    stopHover(d);
    d.tracking &= ~TmeHover;
    postInput(d, message, mouseFlags(d, modifiers), makeLParam(x, y) | withExtras(0, 0, modifiers));
}

void onScroll(WindowData& d, int x, int y, double notches, bool horizontal, uint32_t modifiers)
{
    d.wheelRest += notches * wheelDelta;
    const int delta = static_cast<int>(d.wheelRest);
    if (delta == 0) return;
    d.wheelRest -= delta;
    const ScreenPoint s = clientToScreen(d.hwnd, {x, y});
    const WParam w = (static_cast<WParam>(static_cast<uint16_t>(delta)) << 16) | mouseFlags(d, modifiers);
    postInput(d, horizontal ? WmMouseHWheel : WmMouseWheel, w, makeLParam(s.x, s.y) | withExtras(0, 0, modifiers));
}

uint32_t keyOf(guint keyval)
{
    if (keyval >= 'a' && keyval <= 'z') return keyval - 'a' + 'A';
    if ((keyval >= 'A' && keyval <= 'Z') || (keyval >= '0' && keyval <= '9')) return keyval;
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24) return VkF1 + (keyval - GDK_KEY_F1);
    if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9) return VkNumpad0 + (keyval - GDK_KEY_KP_0);
    switch (keyval) {
        case GDK_KEY_BackSpace:
            return VkBack;
        case GDK_KEY_Tab:
        case GDK_KEY_ISO_Left_Tab:
            return VkTab;
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
            return VkReturn;
        case GDK_KEY_Shift_L:
        case GDK_KEY_Shift_R:
            return VkShift;
        case GDK_KEY_Control_L:
        case GDK_KEY_Control_R:
            return VkControl;
        case GDK_KEY_Alt_L:
        case GDK_KEY_Alt_R:
        case GDK_KEY_Meta_L:
        case GDK_KEY_Meta_R:
            return VkMenu;
        case GDK_KEY_Pause:
            return VkPause;
        case GDK_KEY_Caps_Lock:
            return VkCapital;
        case GDK_KEY_Escape:
            return VkEscape;
        case GDK_KEY_space:
            return VkSpace;
        case GDK_KEY_Page_Up:
        case GDK_KEY_KP_Page_Up:
            return VkPrior;
        case GDK_KEY_Page_Down:
        case GDK_KEY_KP_Page_Down:
            return VkNext;
        case GDK_KEY_End:
        case GDK_KEY_KP_End:
            return VkEnd;
        case GDK_KEY_Home:
        case GDK_KEY_KP_Home:
            return VkHome;
        case GDK_KEY_Left:
        case GDK_KEY_KP_Left:
            return VkLeft;
        case GDK_KEY_Up:
        case GDK_KEY_KP_Up:
            return VkUp;
        case GDK_KEY_Right:
        case GDK_KEY_KP_Right:
            return VkRight;
        case GDK_KEY_Down:
        case GDK_KEY_KP_Down:
            return VkDown;
        case GDK_KEY_Insert:
        case GDK_KEY_KP_Insert:
            return VkInsert;
        case GDK_KEY_Delete:
        case GDK_KEY_KP_Delete:
            return VkDelete;
        case GDK_KEY_Super_L:
            return VkLWin;
        case GDK_KEY_Super_R:
            return VkRWin;
        case GDK_KEY_Menu:
            return VkApps;
        case GDK_KEY_KP_Multiply:
            return VkMultiply;
        case GDK_KEY_KP_Add:
            return VkAdd;
        case GDK_KEY_KP_Separator:
            return VkSeparator;
        case GDK_KEY_KP_Subtract:
            return VkSubtract;
        case GDK_KEY_KP_Decimal:
            return VkDecimal;
        case GDK_KEY_KP_Divide:
            return VkDivide;
        case GDK_KEY_Num_Lock:
            return VkNumLock;
        case GDK_KEY_Scroll_Lock:
            return VkScroll;
        // The OEM keys by what their unshifted key shows, US and Japanese layouts.
        case GDK_KEY_semicolon:
        case GDK_KEY_colon:
            return VkOem1;
        case GDK_KEY_equal:
        case GDK_KEY_plus:
            return VkOemPlus;
        case GDK_KEY_comma:
            return VkOemComma;
        case GDK_KEY_minus:
            return VkOemMinus;
        case GDK_KEY_period:
            return VkOemPeriod;
        case GDK_KEY_slash:
            return VkOem2;
        case GDK_KEY_grave:
        case GDK_KEY_at:
            return VkOem3;
        case GDK_KEY_bracketleft:
            return VkOem4;
        case GDK_KEY_backslash:
        case GDK_KEY_yen:
            return VkOem5;
        case GDK_KEY_bracketright:
            return VkOem6;
        case GDK_KEY_apostrophe:
        case GDK_KEY_asciicircum:
            return VkOem7;
        case GDK_KEY_less:
        case GDK_KEY_underscore:
            return VkOem102;
    }
    return 0;
}

void onKey(WindowData& d, guint unshifted, guint keyval, uint32_t scan, bool press, uint32_t modifiers)
{
    uint32_t vk = keyOf(unshifted);
    // A character no key of the table makes (another layout's letters,
    // characters beyond U+FFFF) still comes typed, as VK_PACKET does.
    if (vk == 0 && gdk_keyval_to_unicode(keyval) >= 0x20) vk = VkPacket;
    if (vk == 0) return;
    const bool wasDown = d.keysDown[vk];
    d.keysDown[vk] = press;
    const bool alt = (modifiers & KeyAlt) != 0 || vk == VkMenu;
    uint32_t low = 1 | ((scan & 0xFF) << 16);
    if (alt) low |= 1u << 29;
    if (press ? wasDown : true) low |= 1u << 30;
    if (!press) low |= 1u << 31;
    const uint32_t message =
        alt || vk == VkF1 + 9 ? (press ? WmSysKeyDown : WmSysKeyUp) : (press ? WmKeyDown : WmKeyUp);
    postInput(d, message, vk, withExtras(low, gdk_keyval_to_unicode(keyval), modifiers));
}

// The modifiers held once the key event has happened.
uint32_t modifiersAfter(guint state, guint keyval, bool press)
{
    uint32_t m = 0;
    if (state & GDK_SHIFT_MASK) m |= KeyShift;
    if (state & GDK_CONTROL_MASK) m |= KeyControl;
    if (state & GDK_MOD1_MASK) m |= KeyAlt;
    uint32_t own = 0;
    if (keyval == GDK_KEY_Shift_L || keyval == GDK_KEY_Shift_R) own = KeyShift;
    if (keyval == GDK_KEY_Control_L || keyval == GDK_KEY_Control_R) own = KeyControl;
    if (keyval == GDK_KEY_Alt_L || keyval == GDK_KEY_Alt_R || keyval == GDK_KEY_Meta_L || keyval == GDK_KEY_Meta_R)
        own = KeyAlt;
    return press ? (m | own) : (m & ~own);
}

uint32_t modifiersOfState(guint state)
{
    return modifiersAfter(state, 0, true);
}

bool onSize(WindowData& d, int width, int height)
{
    if (d.sizeKnown && width == d.clientWidth && height == d.clientHeight) return false;
    d.sizeKnown = true;
    d.clientWidth = width;
    d.clientHeight = height;
    d.frameWidth = width;
    d.frameHeight = height;
    // The window was sized before its area: its size holds the bar above.
    if (d.window) gtk_window_get_size(GTK_WINDOW(d.window), &d.frameWidth, &d.frameHeight);
    if (!d.placement.maximized && !d.placement.minimized) {
        d.previousRestored = d.placement.restored;
        d.placement.restored.width = d.frameWidth;
        d.placement.restored.height = d.frameHeight;
    }
    const WParam kind = d.placement.minimized ? 1 : d.placement.maximized ? 2 : 0;
    postMessage(d.hwnd, WmSize, kind, makeLParam(width, height));
    postMessage(d.hwnd, WmWindowPosChanged, 0, 0);
    if (d.visible) postMessage(d.hwnd, WmPaint, 0, 0);
    return true;
}

void onMaximized(WindowData& d, bool maximized)
{
    if (maximized == d.placement.maximized) return;
    // The frame may report the maximised size just before the state: that
    // size is not the one to restore.
    if (maximized && d.placement.restored.width == d.frameWidth && d.placement.restored.height == d.frameHeight)
        d.placement.restored = d.previousRestored;
    d.placement.maximized = maximized;
    postMessage(d.hwnd, WmWindowPosChanged, 0, 0);
}

void onLeave(WindowData& d)
{
    d.inside = false;
    if (state().capture == d.hwnd) return;
    if (d.tracking & TmeLeave) {
        d.tracking = 0;
        stopHover(d);
        postInput(d, WmMouseLeave, 0, 0);
    }
}

void lostCapture(Hwnd hwnd, Hwnd next)
{
    WindowData* d = find(hwnd);
    sendMessage(hwnd, WmCaptureChanged, 0, static_cast<LParam>(next));
    if (d && !d->inside) onLeave(*d);
}

// --- input method --------------------------------------------------------------

std::wstring wideOf(const char* text)
{
    std::wstring out;
    for (const char* p = text; p && *p; p = g_utf8_next_char(p)) out += static_cast<wchar_t>(g_utf8_get_char(p));
    return out;
}

void imeStarted(WindowData& d)
{
    if (d.imComposing) return;
    d.imComposing = true;
    postInput(d, WmImeStartComposition, 0, 0);
}

void imeEnded(WindowData& d)
{
    if (!d.imComposing) return;
    d.imComposing = false;
    d.imComposition.clear();
    postInput(d, WmImeEndComposition, 0, 0);
}

void imeResult(WindowData& d, const std::wstring& text)
{
    // Text committed outside a composition (a completed dead key, direct
    // input) arrives typed, as characters only, never also as a result.
    if (!d.imComposing) {
        for (wchar_t c : text) postInput(d, WmChar, static_cast<WParam>(c), 1);
        return;
    }
    d.imResult = text;
    postInput(d, WmImeComposition, 0, GcsResultStr);
}

void imPreeditStart(GtkIMContext*, gpointer data);
void imPreeditChanged(GtkIMContext* context, gpointer data);
void imPreeditEnd(GtkIMContext*, gpointer data);
void imCommit(GtkIMContext*, const char* text, gpointer data);

// --- GTK backend -------------------------------------------------------------

Hwnd hwndOf(gpointer data)
{
    return reinterpret_cast<Hwnd>(data);
}

gboolean gtkDraw(GtkWidget*, cairo_t* cr, gpointer data)
{
    WindowData* d = find(hwndOf(data));
    if (!d) return FALSE;
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    if (d->image.data) {
        if (!d->surface)
            d->surface =
                cairo_image_surface_create_for_data(const_cast<uint8_t*>(d->image.data), CAIRO_FORMAT_RGB24,
                                                    d->image.width, d->image.height, static_cast<int>(d->image.pitch));
        cairo_set_source_surface(cr, d->surface, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_rectangle(cr, 0, 0, d->image.width, d->image.height);
        cairo_fill(cr);
    }
    return TRUE;
}

gboolean gtkMotion(GtkWidget*, GdkEventMotion* e, gpointer data)
{
    if (WindowData* d = find(hwndOf(data)))
        onMove(*d, static_cast<int>(std::floor(e->x)), static_cast<int>(std::floor(e->y)), modifiersOfState(e->state));
    return TRUE;
}

void rememberInput(WindowData& d, const GdkEvent* e)
{
    if (d.lastInput) gdk_event_free(d.lastInput);
    d.lastInput = gdk_event_copy(e);
}

gboolean gtkButton(GtkWidget*, GdkEventButton* e, gpointer data)
{
    // Double clicks are told apart by the input dispatch itself.
    if (e->type != GDK_BUTTON_PRESS && e->type != GDK_BUTTON_RELEASE) return TRUE;
    if (WindowData* d = find(hwndOf(data))) {
        rememberInput(*d, reinterpret_cast<const GdkEvent*>(e));
        // A press beside a child view takes the keys back from it.
        if (e->type == GDK_BUTTON_PRESS && d->layer && !gtk_widget_has_focus(d->area)) gtk_widget_grab_focus(d->area);
        onButton(*d, static_cast<int>(e->button), e->type == GDK_BUTTON_PRESS, static_cast<int>(std::floor(e->x)),
                 static_cast<int>(std::floor(e->y)), modifiersOfState(e->state));
    }
    return TRUE;
}

gboolean gtkScroll(GtkWidget*, GdkEventScroll* e, gpointer data)
{
    WindowData* d = find(hwndOf(data));
    if (!d) return TRUE;
    const int x = static_cast<int>(std::floor(e->x)), y = static_cast<int>(std::floor(e->y));
    const uint32_t m = modifiersOfState(e->state);
    switch (e->direction) {
        case GDK_SCROLL_UP:
            onScroll(*d, x, y, 1, false, m);
            break;
        case GDK_SCROLL_DOWN:
            onScroll(*d, x, y, -1, false, m);
            break;
        case GDK_SCROLL_LEFT:
            onScroll(*d, x, y, -1, true, m);
            break;
        case GDK_SCROLL_RIGHT:
            onScroll(*d, x, y, 1, true, m);
            break;
        case GDK_SCROLL_SMOOTH:
            if (e->delta_y != 0) onScroll(*d, x, y, -e->delta_y, false, m);
            if (e->delta_x != 0) onScroll(*d, x, y, e->delta_x, true, m);
            break;
    }
    return TRUE;
}

gboolean gtkKey(GtkWidget*, GdkEventKey* e, gpointer data)
{
    WindowData* d = find(hwndOf(data));
    if (!d) return TRUE;
    // A child view with the focus (the folder view) takes its keys itself.
    if (d->layer) {
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(d->window));
        if (focus && focus != d->area && gtk_widget_is_ancestor(focus, d->layer)) return FALSE;
    }
    const bool press = e->type == GDK_KEY_PRESS;
    rememberInput(*d, reinterpret_cast<const GdkEvent*>(e));
    if (d->im && d->imAttached && d->enabled) {
        const bool composingBefore = d->imComposing;
        d->imFiltering = true;
        d->imPreeditInKey = d->imCommitInKey = d->imEndInKey = false;
        d->imKeyCommit.clear();
        const bool taken = gtk_im_context_filter_keypress(d->im, e);
        d->imFiltering = false;
        // A plain key the input method only echoes stays a key with its
        // character; anything it composed is its own.
        const bool echoed = taken && d->imCommitInKey && !composingBefore && !d->imPreeditInKey;
        if (d->imCommitInKey && !echoed) imeResult(*d, d->imKeyCommit);
        if (d->imEndInKey) imeEnded(*d);
        if (taken && !echoed) return TRUE;
    }
    guint unshifted = e->keyval;
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
    gdk_keymap_translate_keyboard_state(keymap, e->hardware_keycode,
                                        static_cast<GdkModifierType>(e->state & GDK_MOD2_MASK), e->group, &unshifted,
                                        nullptr, nullptr, nullptr);
    onKey(*d, unshifted, e->keyval, e->hardware_keycode >= 8 ? e->hardware_keycode - 8u : 0u, press,
          modifiersAfter(e->state, e->keyval, press));
    return TRUE;
}

gboolean gtkCrossing(GtkWidget*, GdkEventCrossing* e, gpointer data)
{
    WindowData* d = find(hwndOf(data));
    if (!d) return TRUE;
    if (e->type == GDK_LEAVE_NOTIFY && e->mode == GDK_CROSSING_NORMAL) onLeave(*d);
    if (e->type == GDK_ENTER_NOTIFY) d->inside = true;
    return TRUE;
}

gboolean gtkFocus(GtkWidget*, GdkEventFocus* e, gpointer data)
{
    WindowData* d = find(hwndOf(data));
    if (!d) return FALSE;
    State& s = state();
    if (d->im && d->imAttached) {
        if (e->in)
            gtk_im_context_focus_in(d->im);
        else
            gtk_im_context_focus_out(d->im);
    }
    if (e->in) {
        s.focus = d->hwnd;
        postMessage(d->hwnd, WmSetFocus, 0, 0);
        postMessage(d->hwnd, WmActivate, 1, 0);
    } else {
        if (s.focus == d->hwnd) s.focus = 0;
        s.menuKey = 0;  // its release may come to another window
        postMessage(d->hwnd, WmKillFocus, 0, 0);
        postMessage(d->hwnd, WmActivate, 0, 0);
    }
    return FALSE;
}

gboolean gtkDelete(GtkWidget*, GdkEvent*, gpointer data)
{
    if (WindowData* d = find(hwndOf(data))) {
        // A window that takes no input takes no close either.
        if (d->enabled) postMessage(d->hwnd, WmClose, 0, 0);
    }
    return TRUE;
}

void gtkSizeAllocate(GtkWidget*, GdkRectangle* a, gpointer data)
{
    if (WindowData* d = find(hwndOf(data))) (void)onSize(*d, a->width, a->height);
}

gboolean gtkConfigure(GtkWidget* w, GdkEventConfigure*, gpointer data)
{
    WindowData* d = find(hwndOf(data));
    if (!d) return FALSE;
    int x = 0, y = 0;
    gtk_window_get_position(GTK_WINDOW(w), &x, &y);
    if (!d->placement.maximized && !d->placement.minimized &&
        (x != d->placement.restored.x || y != d->placement.restored.y)) {
        d->placement.restored.x = x;
        d->placement.restored.y = y;
        postMessage(d->hwnd, WmWindowPosChanged, 0, 0);
    }
    return FALSE;
}

gboolean gtkWindowState(GtkWidget*, GdkEventWindowState* e, gpointer data)
{
    WindowData* d = find(hwndOf(data));
    if (!d) return FALSE;
    d->placement.minimized = (e->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    onMaximized(*d, (e->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0);
    return FALSE;
}

gboolean gtkGrabBroken(GtkWidget*, GdkEvent*, gpointer data)
{
    State& s = state();
    const Hwnd hwnd = hwndOf(data);
    if (s.capture == hwnd) {
        s.capture = 0;
        lostCapture(hwnd, 0);
    }
    return FALSE;
}

void gtkMap(GtkWidget*, gpointer data)
{
    if (WindowData* d = find(hwndOf(data))) postMessage(d->hwnd, WmPaint, 0, 0);
}

void imPreeditStart(GtkIMContext*, gpointer data)
{
    if (WindowData* d = find(hwndOf(data))) {
        if (d->imFiltering) d->imPreeditInKey = true;
        imeStarted(*d);
    }
}

void imPreeditChanged(GtkIMContext* context, gpointer data)
{
    WindowData* d = find(hwndOf(data));
    if (!d) return;
    if (d->imFiltering) d->imPreeditInKey = true;
    gchar* text = nullptr;
    gtk_im_context_get_preedit_string(context, &text, nullptr, nullptr);
    d->imComposition = wideOf(text);
    g_free(text);
    if (d->imComposition.empty() && !d->imComposing) return;
    imeStarted(*d);
    postInput(*d, WmImeComposition, 0, GcsCompStr);
}

void imPreeditEnd(GtkIMContext*, gpointer data)
{
    if (WindowData* d = find(hwndOf(data))) {
        // A result may still follow within the same key: it ends after it.
        if (d->imFiltering) {
            d->imPreeditInKey = true;
            d->imEndInKey = true;
        } else {
            imeEnded(*d);
        }
    }
}

void imCommit(GtkIMContext*, const char* text, gpointer data)
{
    WindowData* d = find(hwndOf(data));
    if (!d) return;
    if (d->imFiltering) {
        d->imCommitInKey = true;
        d->imKeyCommit += wideOf(text);
        return;
    }
    imeResult(*d, wideOf(text));
}

void gtkRealize(GtkWidget* area, gpointer data)
{
    if (WindowData* d = find(hwndOf(data)))
        if (d->im) gtk_im_context_set_client_window(d->im, gtk_widget_get_window(area));
}

void createGtk(WindowData& d)
{
    const gpointer data = reinterpret_cast<gpointer>(d.hwnd);
    d.window = gtk_window_new(d.style.popup ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(d.window);
    d.area = gtk_drawing_area_new();
    gtk_widget_set_can_focus(d.area, TRUE);
    gtk_widget_add_events(d.area, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                      GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK |
                                      GDK_KEY_RELEASE_MASK | GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK |
                                      GDK_FOCUS_CHANGE_MASK);
    gtk_container_add(GTK_CONTAINER(d.window), d.area);
    if (!d.style.decorated) gtk_window_set_decorated(GTK_WINDOW(d.window), FALSE);
    if (const WindowData* owner = find(d.style.owner); owner && owner->window) {
        gtk_window_set_transient_for(GTK_WINDOW(d.window), GTK_WINDOW(owner->window));
        gtk_window_set_skip_taskbar_hint(GTK_WINDOW(d.window), TRUE);
    }
    g_signal_connect(d.area, "draw", G_CALLBACK(gtkDraw), data);
    g_signal_connect(d.area, "motion-notify-event", G_CALLBACK(gtkMotion), data);
    g_signal_connect(d.area, "button-press-event", G_CALLBACK(gtkButton), data);
    g_signal_connect(d.area, "button-release-event", G_CALLBACK(gtkButton), data);
    g_signal_connect(d.area, "scroll-event", G_CALLBACK(gtkScroll), data);
    g_signal_connect(d.area, "enter-notify-event", G_CALLBACK(gtkCrossing), data);
    g_signal_connect(d.area, "leave-notify-event", G_CALLBACK(gtkCrossing), data);
    g_signal_connect(d.area, "size-allocate", G_CALLBACK(gtkSizeAllocate), data);
    g_signal_connect(d.area, "grab-broken-event", G_CALLBACK(gtkGrabBroken), data);
    g_signal_connect(d.area, "map", G_CALLBACK(gtkMap), data);
    g_signal_connect(d.window, "key-press-event", G_CALLBACK(gtkKey), data);
    g_signal_connect(d.window, "key-release-event", G_CALLBACK(gtkKey), data);
    g_signal_connect(d.window, "focus-in-event", G_CALLBACK(gtkFocus), data);
    g_signal_connect(d.window, "focus-out-event", G_CALLBACK(gtkFocus), data);
    g_signal_connect(d.window, "delete-event", G_CALLBACK(gtkDelete), data);
    g_signal_connect(d.window, "configure-event", G_CALLBACK(gtkConfigure), data);
    g_signal_connect(d.window, "window-state-event", G_CALLBACK(gtkWindowState), data);
    gtk_window_set_default_size(GTK_WINDOW(d.window), d.placement.restored.width, d.placement.restored.height);
    gtk_window_move(GTK_WINDOW(d.window), d.placement.restored.x, d.placement.restored.y);
    d.im = gtk_im_multicontext_new();
    g_signal_connect(d.im, "preedit-start", G_CALLBACK(imPreeditStart), data);
    g_signal_connect(d.im, "preedit-changed", G_CALLBACK(imPreeditChanged), data);
    g_signal_connect(d.im, "preedit-end", G_CALLBACK(imPreeditEnd), data);
    g_signal_connect(d.im, "commit", G_CALLBACK(imCommit), data);
    g_signal_connect(d.area, "realize", G_CALLBACK(gtkRealize), data);
}

// --- queue hooks -------------------------------------------------------------

void pumpGdk()
{
    if (!useGtk()) return;
    while (GdkEvent* e = gdk_event_get()) {
        gtk_main_do_event(e);
        gdk_event_free(e);
    }
}

void setKey(uint32_t vk, bool down)
{
    uint8_t& k = state().keyTable[vk & 0xFF];
    if (down && !(k & 0x80)) k ^= 1;
    k = static_cast<uint8_t>(down ? (k | 0x80) : (k & ~0x80));
}

void retrieved(const Msg& msg)
{
    const bool key = msg.message >= WmKeyDown && msg.message <= WmSysKeyUp && msg.message != WmChar &&
                     msg.message != WmSysChar && msg.message != 0x103;
    const bool mouse = msg.message >= WmMouseMove && msg.message <= WmMouseHWheel;
    if (!key && !mouse) return;
    // Another key or a button between Alt's press and its release: no menu.
    State& s = state();
    const bool down = msg.message == WmKeyDown || msg.message == WmSysKeyDown;
    if ((down && msg.wParam != s.menuKey) || (mouse && msg.message != WmMouseMove)) s.menuKey = 0;
    if (key) setKey(static_cast<uint32_t>(msg.wParam), msg.message == WmKeyDown || msg.message == WmSysKeyDown);
    const uint32_t m = modifiersOf(msg.lParam);
    setKey(VkShift, m & KeyShift);
    setKey(VkControl, m & KeyControl);
    setKey(VkMenu, m & KeyAlt);
    if (mouse) {
        setKey(VkLButton, msg.wParam & MkLButton);
        setKey(VkRButton, msg.wParam & MkRButton);
        setKey(VkMButton, msg.wParam & MkMButton);
    }
}

void destroying(Hwnd hwnd)
{
    WindowData* d = find(hwnd);
    if (!d) return;
    State& s = state();
    sendMessage(hwnd, WmDestroy, 0, 0);
    forgetDropTarget(hwnd);
    forgetSystemMenu(hwnd);
    if (s.capture == hwnd) releaseCapture();
    if (s.focus == hwnd) s.focus = 0;
    if (d->hoverSource) {
        g_source_destroy(d->hoverSource);
        g_source_unref(d->hoverSource);
    }
    if (d->surface) cairo_surface_destroy(d->surface);
    if (d->lastInput) gdk_event_free(d->lastInput);
    if (d->im) {
        gtk_im_context_set_client_window(d->im, nullptr);
        g_object_unref(d->im);
    }
    if (d->window) {
        gtk_widget_destroy(d->window);
        g_object_unref(d->window);
    }
    s.windows.erase(hwnd);
}

void ensureHooks()
{
    State& s = state();
    if (s.hooked) return;
    s.hooked = true;
    setQueueHooks({pumpGdk, retrieved, destroying});
}

WindowData* findOrFail(Hwnd hwnd)
{
    WindowData* d = find(hwnd);
    if (!d) Os::setLastError(Os::ErrorInvalidWindowHandle);
    return d;
}

}  // namespace

namespace Gtk {

uint32_t virtualKeyOf(unsigned keyval)
{
    return keyOf(keyval);
}

void setModifierKeyState(uint32_t modifiers)
{
    setKey(VkShift, modifiers & KeyShift);
    setKey(VkControl, modifiers & KeyControl);
    setKey(VkMenu, modifiers & KeyAlt);
}

GtkWidget* toplevel(uintptr_t hwnd)
{
    const WindowData* d = find(hwnd);
    return d ? d->window : nullptr;
}

bool hasWidgets(Hwnd hwnd)
{
    const WindowData* d = find(hwnd);
    return d && d->window;
}

void setMenuBarWidget(Hwnd hwnd, GtkWidget* bar)
{
    WindowData* d = find(hwnd);
    if (!d || !d->window) return;
    if (d->menuBar) {
        gtk_widget_destroy(d->menuBar);
        d->menuBar = nullptr;
    }
    if (!bar) return;
    if (!d->box) {
        // The area moves into a box under the bar; the client stays the area.
        GtkWidget* client = d->overlay ? d->overlay : d->area;
        g_object_ref(client);
        gtk_container_remove(GTK_CONTAINER(d->window), client);
        d->box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_box_pack_end(GTK_BOX(d->box), client, TRUE, TRUE, 0);
        g_object_unref(client);
        gtk_container_add(GTK_CONTAINER(d->window), d->box);
        if (d->visible) gtk_widget_show(d->box);
    }
    d->menuBar = bar;
    gtk_box_pack_start(GTK_BOX(d->box), bar, FALSE, FALSE, 0);
    if (d->visible) gtk_widget_show_all(d->box);
}

GtkWidget* childLayer(Hwnd hwnd)
{
    WindowData* d = find(hwnd);
    if (!d || !d->window) return nullptr;
    if (d->layer) return d->layer;
    // The area goes into an overlay in its place; the layer above it lets
    // input through wherever it holds no child.
    GtkWidget* parent = gtk_widget_get_parent(d->area);
    g_object_ref(d->area);
    gtk_container_remove(GTK_CONTAINER(parent), d->area);
    d->overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(d->overlay), d->area);
    g_object_unref(d->area);
    d->layer = gtk_fixed_new();
    gtk_overlay_add_overlay(GTK_OVERLAY(d->overlay), d->layer);
    gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(d->overlay), d->layer, TRUE);
    if (parent == d->box)
        gtk_box_pack_end(GTK_BOX(d->box), d->overlay, TRUE, TRUE, 0);
    else
        gtk_container_add(GTK_CONTAINER(parent), d->overlay);
    if (d->visible) {
        gtk_widget_show(d->overlay);
        gtk_widget_show(d->area);
        gtk_widget_show(d->layer);
    }
    shareDropTarget(hwnd, d->layer);
    return d->layer;
}

GdkWindow* areaWindow(Hwnd hwnd)
{
    const WindowData* d = find(hwnd);
    return d && d->area ? gtk_widget_get_window(d->area) : nullptr;
}

GdkEvent* lastInputEvent(Hwnd hwnd)
{
    const WindowData* d = find(hwnd);
    return d ? d->lastInput : nullptr;
}

}  // namespace Gtk

Hwnd createWindow(const std::wstring& title, const WindowRect& rect, WindowProc proc)
{
    return createWindow(title, rect, std::move(proc), WindowStyle{});
}

Hwnd createWindow(const std::wstring& title, const WindowRect& rect, WindowProc proc, const WindowStyle& style)
{
    ensureHooks();
    const Hwnd hwnd = createMessageWindow(std::move(proc));
    if (!hwnd) return 0;
    auto data = std::make_unique<WindowData>();
    WindowData& d = *data;
    d.hwnd = hwnd;
    d.title = title;
    d.placement.restored = rect;
    d.previousRestored = rect;
    d.style = style;
    state().windows[hwnd] = std::move(data);
    if (useGtk()) {
        createGtk(d);
        setWindowTitle(hwnd, title);
    }
    sendMessage(hwnd, WmCreate, 0, 0);
    // The window manager keeps the window at least as large as its
    // procedure asks, the bar above the area included.
    if (d.window && !style.popup) {
        MinMaxInfo limits;
        sendMessage(hwnd, WmGetMinMaxInfo, 0, reinterpret_cast<LParam>(&limits));
        if (limits.minTrackSize.x > 1 || limits.minTrackSize.y > 1) {
            GdkGeometry geometry{};
            geometry.min_width = limits.minTrackSize.x;
            geometry.min_height = limits.minTrackSize.y;
            gtk_window_set_geometry_hints(GTK_WINDOW(d.window), nullptr, &geometry, GDK_HINT_MIN_SIZE);
        }
    }
    return hwnd;
}

bool isTopLevelWindow(Hwnd hwnd)
{
    return find(hwnd) != nullptr;
}

WindowRect getWindowRect(Hwnd hwnd)
{
    const WindowData* d = find(hwnd);
    if (!d) return {};
    WindowRect r = d->placement.restored;
    if (d->window) gtk_window_get_position(GTK_WINDOW(d->window), &r.x, &r.y);
    if (d->sizeKnown) {
        r.width = d->frameWidth;
        r.height = d->frameHeight;
    }
    return r;
}

bool moveWindow(Hwnd hwnd, const WindowRect& rect)
{
    WindowData* d = findOrFail(hwnd);
    if (!d) return false;
    if (d->placement.maximized) return false;
    if (d->window) {
        gtk_window_move(GTK_WINDOW(d->window), rect.x, rect.y);
        gtk_window_resize(GTK_WINDOW(d->window), std::max(rect.width, 1), std::max(rect.height, 1));
        return true;
    }
    const bool moved = rect.x != d->placement.restored.x || rect.y != d->placement.restored.y;
    d->placement.restored.x = rect.x;
    d->placement.restored.y = rect.y;
    if (!onSize(*d, rect.width, rect.height) && moved) postMessage(hwnd, WmWindowPosChanged, 0, 0);
    return true;
}

bool isPrimaryButtonHeld()
{
    if (!useGtk()) {
        for (const auto& [hwnd, d] : state().windows)
            if (d->buttons & MkLButton) return true;
        return false;
    }
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    GdkModifierType mask{};
    gdk_device_get_state(pointer, gdk_get_default_root_window(), nullptr, &mask);
    return (mask & GDK_BUTTON1_MASK) != 0;
}

GtkWidget* gtkLayerOf(Hwnd hwnd)
{
    WindowData* d = find(hwnd);
    return d ? d->layer : nullptr;
}

GtkWidget* gtkAreaOf(Hwnd hwnd)
{
    const WindowData* d = find(hwnd);
    return d ? d->area : nullptr;
}

bool showWindow(Hwnd hwnd, int command)
{
    WindowData* d = findOrFail(hwnd);
    if (!d) return false;
    const bool was = d->visible;
    if (command == SwHide) {
        d->visible = false;
        if (d->window) gtk_widget_hide(d->window);
        return was;
    }
    d->visible = true;
    if (d->window) {
        gtk_widget_show_all(d->window);
        if (command == SwMaximize) gtk_window_maximize(GTK_WINDOW(d->window));
        if (command == SwRestore) gtk_window_unmaximize(GTK_WINDOW(d->window));
        if (command == SwShowMinimized) gtk_window_iconify(GTK_WINDOW(d->window));
        return was;
    }
    // Headless: the screen is 1920 x 1080 and a maximised window fills it.
    bool resized = false;
    if (command == SwMaximize) {
        onMaximized(*d, true);
        resized = onSize(*d, 1920, 1080);
    } else {
        if (command == SwRestore && d->placement.maximized) onMaximized(*d, false);
        resized = onSize(*d, d->placement.restored.width, d->placement.restored.height);
    }
    if (!was && !resized) postMessage(hwnd, WmPaint, 0, 0);
    return was;
}

bool isWindowVisible(Hwnd hwnd)
{
    const WindowData* d = find(hwnd);
    return d && d->visible;
}

WindowPlacement getWindowPlacement(Hwnd hwnd)
{
    const WindowData* d = find(hwnd);
    return d ? d->placement : WindowPlacement{};
}

WindowRect getClientRect(Hwnd hwnd)
{
    const WindowData* d = find(hwnd);
    if (!d) return {};
    if (!d->sizeKnown) return {0, 0, d->placement.restored.width, d->placement.restored.height};
    return {0, 0, d->clientWidth, d->clientHeight};
}

void setWindowTitle(Hwnd hwnd, const std::wstring& title)
{
    WindowData* d = find(hwnd);
    if (!d) return;
    d->title = title;
    if (d->window) gtk_window_set_title(GTK_WINDOW(d->window), utf8(title).c_str());
}

std::wstring getWindowTitle(Hwnd hwnd)
{
    WindowData* d = find(hwnd);
    if (!d) return {};
    if (!d->window) return d->title;
    const char* title = gtk_window_get_title(GTK_WINDOW(d->window));
    return title ? wideOf(title) : std::wstring();
}

void setDarkTheme(bool dark)
{
    if (useGtk()) g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
}

bool setWindowIcon(Hwnd hwnd, const uint8_t* png, size_t size)
{
    WindowData* d = find(hwnd);
    if (!d) return false;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader) return false;
    const bool ok = gdk_pixbuf_loader_write(loader, png, size, nullptr) && gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf && d->window) gtk_window_set_icon(GTK_WINDOW(d->window), pixbuf);
    g_object_unref(loader);
    return pixbuf != nullptr;
}

void setWindowImage(Hwnd hwnd, const WindowImage& image)
{
    WindowData* d = find(hwnd);
    if (!d) return;
    if (d->surface) {
        cairo_surface_destroy(d->surface);
        d->surface = nullptr;
    }
    d->image = image;
    if (d->area) gtk_widget_queue_draw(d->area);
}

void presentRect(Hwnd hwnd, const WindowRect& r)
{
    WindowData* d = find(hwnd);
    if (!d || r.width <= 0 || r.height <= 0) return;
    ++d->presents;
    if (d->surface) cairo_surface_mark_dirty_rectangle(d->surface, r.x, r.y, r.width, r.height);
    if (d->area) gtk_widget_queue_draw_area(d->area, r.x, r.y, r.width, r.height);
}

uint32_t takePresentCount(Hwnd hwnd)
{
    WindowData* d = find(hwnd);
    if (!d) return 0;
    const uint32_t n = d->presents;
    d->presents = 0;
    return n;
}

LResult defWindowProc(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam)
{
    switch (message) {
        case WmSysCommand:
            systemCommand(hwnd, static_cast<uint32_t>(wParam), lParam);
            return 0;
        // Alt or F10 pressed and let go alone opens the menu bar, Alt with a
        // key the menu that key marks; a window that took the key keeps it.
        case WmSysKeyDown:
            if (wParam == VkMenu || wParam == VkF1 + 9) state().menuKey = static_cast<uint32_t>(wParam);
            return 0;
        case WmSysKeyUp:
            if (wParam != 0 && wParam == state().menuKey) {
                state().menuKey = 0;
                sendMessage(hwnd, WmSysCommand, ScKeyMenu, 0);
            }
            return 0;
        case WmSysChar:
            sendMessage(hwnd, WmSysCommand, ScKeyMenu, static_cast<LParam>(wParam));
            return 0;
        case WmNcLButtonDown:
            if (wParam >= 10 && wParam <= 17) {
                static constexpr uint32_t sizeEdges[] = {1, 2, 3, 4, 5, 6, 7, 8};
                systemCommand(hwnd, ScSize | sizeEdges[wParam - 10]);
            }
            return 0;
        case WmClose:
            destroyWindow(hwnd);
            return 0;
        case WmRButtonUp: {
            const ScreenPoint s = clientToScreen(hwnd, {pointX(lParam), pointY(lParam)});
            sendMessage(hwnd, WmContextMenu, hwnd, makeLParam(s.x, s.y));
            return 0;
        }
    }
    return 0;
}

bool enableWindow(Hwnd hwnd, bool enable)
{
    WindowData* d = find(hwnd);
    if (!d) return false;
    const bool wasDisabled = !d->enabled;
    d->enabled = enable;
    if (!enable && state().capture == hwnd) releaseCapture();
    return wasDisabled;
}

bool isWindowEnabled(Hwnd hwnd)
{
    const WindowData* d = find(hwnd);
    return d && d->enabled;
}

Hwnd setFocus(Hwnd hwnd)
{
    State& s = state();
    const Hwnd previous = s.focus;
    WindowData* d = find(hwnd);
    if (!d || previous == hwnd) return previous;
    if (d->window) {
        gtk_widget_grab_focus(d->area);
        gtk_window_present(GTK_WINDOW(d->window));
    } else {
        if (previous) {
            postMessage(previous, WmKillFocus, hwnd, 0);
            postMessage(previous, WmActivate, 0, 0);
        }
        s.focus = hwnd;
        postMessage(hwnd, WmSetFocus, previous, 0);
        postMessage(hwnd, WmActivate, 1, 0);
    }
    return previous;
}

Hwnd getFocus()
{
    return state().focus;
}

namespace {

Hwnd capture(Hwnd hwnd, GdkSeatCapabilities what)
{
    State& s = state();
    const Hwnd previous = s.capture;
    WindowData* d = find(hwnd);
    if (!d || previous == hwnd) return previous;
    s.capture = hwnd;
    if (previous) lostCapture(previous, hwnd);
    if (d->area && gtk_widget_get_window(d->area)) {
        GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
        gdk_seat_grab(seat, gtk_widget_get_window(d->area), what, FALSE, nullptr, nullptr, nullptr, nullptr);
    }
    return previous;
}

}  // namespace

Hwnd setCapture(Hwnd hwnd)
{
    return capture(hwnd, GDK_SEAT_CAPABILITY_ALL_POINTING);
}

Hwnd grabInput(Hwnd hwnd)
{
    return capture(hwnd, GDK_SEAT_CAPABILITY_ALL);
}

bool releaseCapture()
{
    State& s = state();
    const Hwnd old = s.capture;
    if (!old) return true;
    s.capture = 0;
    if (useGtk()) gdk_seat_ungrab(gdk_display_get_default_seat(gdk_display_get_default()));
    lostCapture(old, 0);
    return true;
}

Hwnd getCapture()
{
    return state().capture;
}

bool trackMouseEvent(Hwnd hwnd, uint32_t flags)
{
    WindowData* d = findOrFail(hwnd);
    if (!d) return false;
    if (flags & TmeCancel) {
        d->tracking &= ~flags;
        if (!(d->tracking & TmeHover)) stopHover(*d);
        return true;
    }
    // Asked for while outside, the leave comes at once.
    if ((flags & TmeLeave) && !d->inside && state().capture != hwnd) {
        postInput(*d, WmMouseLeave, 0, 0);
        flags &= ~TmeLeave;
    }
    d->tracking |= flags;
    if (flags & TmeHover) startHover(*d);
    return true;
}

ScreenPoint clientToScreen(Hwnd hwnd, ScreenPoint p)
{
    const WindowData* d = find(hwnd);
    if (!d) return p;
    if (d->area && gtk_widget_get_window(d->area)) {
        int ox = 0, oy = 0;
        gdk_window_get_origin(gtk_widget_get_window(d->area), &ox, &oy);
        return {p.x + ox, p.y + oy};
    }
    return {p.x + d->placement.restored.x, p.y + d->placement.restored.y};
}

ScreenPoint screenToClient(Hwnd hwnd, ScreenPoint p)
{
    const ScreenPoint origin = clientToScreen(hwnd, {0, 0});
    return {p.x - origin.x, p.y - origin.y};
}

ScreenPoint getCursorPos()
{
    if (!useGtk()) return state().headlessPointer;
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return {x, y};
}

bool setCursorPos(int x, int y)
{
    if (!useGtk()) {
        State& s = state();
        s.headlessPointer = {x, y};
        for (auto& [hwnd, d] : s.windows) {
            const ScreenPoint c = screenToClient(hwnd, {x, y});
            if (s.capture == hwnd || (c.x >= 0 && c.y >= 0 && c.x < d->clientWidth && c.y < d->clientHeight)) {
                onMove(*d, c.x, c.y, 0);
                break;
            }
        }
        return true;
    }
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    gdk_device_warp(pointer, gdk_display_get_default_screen(display), x, y);
    gdk_display_flush(display);
    return true;
}

bool getScreenPixel(int x, int y, uint8_t rgb[3])
{
    if (!useGtk()) return false;
    GdkWindow* root = gdk_get_default_root_window();
    GdkPixbuf* p = root ? gdk_pixbuf_get_from_window(root, x, y, 1, 1) : nullptr;
    if (!p) return false;
    const guchar* px = gdk_pixbuf_get_pixels(p);
    rgb[0] = px[0];
    rgb[1] = px[1];
    rgb[2] = px[2];
    g_object_unref(p);
    return true;
}

Cursor loadNamedCursor(const char* name)
{
    State& s = state();
    CursorData c;
    c.name = name;
    if (useGtk()) {
        c.cursor = gdk_cursor_new_from_name(gdk_display_get_default(), name);
        if (!c.cursor) return 0;
    }
    s.cursors.push_back(c);
    return s.cursors.size();
}

Cursor loadPngCursor(const uint8_t* png, size_t size, int hotX, int hotY)
{
    State& s = state();
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader) return 0;
    const bool ok = gdk_pixbuf_loader_write(loader, png, size, nullptr) && gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (!pixbuf) {
        g_object_unref(loader);
        return 0;
    }
    CursorData c;
    c.name = "png";
    if (useGtk()) c.cursor = gdk_cursor_new_from_pixbuf(gdk_display_get_default(), pixbuf, hotX, hotY);
    g_object_unref(loader);
    if (useGtk() && !c.cursor) return 0;
    s.cursors.push_back(c);
    return s.cursors.size();
}

namespace {

void applyCursor(WindowData& d)
{
    if (!d.area || !gtk_widget_get_window(d.area)) return;
    GdkCursor* c = nullptr;
    if (const char* border = borderCursorName(d.borderCode)) {
        static std::map<std::string, GdkCursor*> edges;
        GdkCursor*& e = edges[border];
        if (!e) e = gdk_cursor_new_from_name(gdk_display_get_default(), border);
        c = e;
    } else if (d.cursor > 0 && d.cursor <= state().cursors.size()) {
        c = state().cursors[d.cursor - 1].cursor;
    } else {
        return;
    }
    gdk_window_set_cursor(gtk_widget_get_window(d.area), c);
}

}  // namespace

void setWindowCursor(Hwnd hwnd, Cursor cursor)
{
    WindowData* d = find(hwnd);
    State& s = state();
    if (!d || cursor == 0 || cursor > s.cursors.size()) return;
    d->cursor = cursor;
    applyCursor(*d);
}

bool translateMessage(const Msg& msg)
{
    if (msg.message != WmKeyDown && msg.message != WmSysKeyDown) return false;
    const uint32_t vk = static_cast<uint32_t>(msg.wParam);
    const uint32_t m = modifiersOf(msg.lParam);
    uint32_t code = 0;
    if ((m & KeyControl) && !(m & KeyAlt)) {
        if (vk >= 'A' && vk <= 'Z')
            code = vk - 'A' + 1;
        else if (vk == VkBack)
            code = 127;
        else if (vk == VkOem4)
            code = 27;
        else if (vk == VkOem5)
            code = 28;
        else if (vk == VkOem6)
            code = 29;
        else if (vk == VkReturn)
            code = 10;
        else if (vk == VkEscape)
            code = 27;
        else if (vk == VkSpace)
            code = 32;
    } else if (vk == VkBack) {
        code = 8;
    } else if (vk == VkTab) {
        code = 9;
    } else if (vk == VkReturn) {
        code = 13;
    } else if (vk == VkEscape) {
        code = 27;
    } else if (vk != VkDelete) {
        // GDK gives Delete the character 127; Windows gives it none.
        code = charOf(msg.lParam);
    }
    if (code == 0) return false;
    const uint32_t charMessage = msg.message == WmSysKeyDown ? WmSysChar : WmChar;
    return postMessageNext(msg.hwnd, charMessage, code, msg.lParam & 0xFFFFFFFF);
}

int16_t getKeyState(uint32_t virtualKey)
{
    const uint8_t k = state().keyTable[virtualKey & 0xFF];
    return static_cast<int16_t>(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

uint32_t doubleClickTime()
{
    if (!useGtk()) return 500;
    gint ms = 400;
    g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &ms, nullptr);
    return static_cast<uint32_t>(ms);
}

bool immAssociateContext(Hwnd hwnd, bool attach)
{
    WindowData* d = findOrFail(hwnd);
    if (!d) return false;
    if (d->imAttached == attach) return true;
    d->imAttached = attach;
    if (d->im && state().focus == hwnd) {
        if (attach) {
            gtk_im_context_focus_in(d->im);
        } else {
            gtk_im_context_reset(d->im);
            gtk_im_context_focus_out(d->im);
        }
    }
    if (!attach) imeEnded(*d);
    return true;
}

bool immContextAttached(Hwnd hwnd)
{
    const WindowData* d = find(hwnd);
    return d && d->imAttached;
}

std::wstring immGetCompositionString(Hwnd hwnd, uint32_t which)
{
    const WindowData* d = find(hwnd);
    if (!d || !d->imAttached) return {};
    if (which == GcsResultStr) return d->imResult;
    if (which == GcsCompStr) return d->imComposition;
    return {};
}

bool immSetCompositionWindow(Hwnd hwnd, int x, int y, const WindowRect& area)
{
    WindowData* d = findOrFail(hwnd);
    if (!d || !d->imAttached) return false;
    d->imWindow = {x, y, area.width, area.height};
    if (d->im) {
        // GTK places the candidates under the rectangle: the caret's line.
        const GdkRectangle caret{x, y, 1, std::max(1, area.y + area.height - y)};
        gtk_im_context_set_cursor_location(d->im, &caret);
    }
    return true;
}

namespace Headless {

void imeCompose(Hwnd hwnd, const std::wstring& composing)
{
    WindowData* d = find(hwnd);
    if (!d || !d->imAttached) return;
    imeStarted(*d);
    d->imComposition = composing;
    postInput(*d, WmImeComposition, 0, GcsCompStr);
}

void imeCommit(Hwnd hwnd, const std::wstring& result)
{
    WindowData* d = find(hwnd);
    if (!d) return;
    if (!d->imAttached) {
        // Without the input method the text arrives typed.
        for (wchar_t c : result) postInput(*d, WmChar, static_cast<WParam>(c), 1);
        return;
    }
    imeResult(*d, result);
    imeEnded(*d);
}

WindowRect imeCompositionWindow(Hwnd hwnd)
{
    const WindowData* d = find(hwnd);
    return d ? d->imWindow : WindowRect{};
}

void pointerMove(Hwnd hwnd, int x, int y)
{
    if (WindowData* d = find(hwnd)) {
        state().headlessPointer = clientToScreen(hwnd, {x, y});
        onMove(*d, x, y, 0);
    }
}

void button(Hwnd hwnd, int b, bool press, int x, int y)
{
    if (WindowData* d = find(hwnd)) onButton(*d, b, press, x, y, 0);
}

void scroll(Hwnd hwnd, int x, int y, double deltaY)
{
    if (WindowData* d = find(hwnd)) onScroll(*d, x, y, -deltaY, false, 0);
}

void key(Hwnd hwnd, uint32_t keyval, bool press, uint32_t modifiers)
{
    WindowData* d = find(hwnd);
    if (!d) return;
    const guint unshifted = gdk_keyval_to_lower(keyval);
    onKey(*d, unshifted, keyval, 0, press, modifiers);
}

void leave(Hwnd hwnd)
{
    if (WindowData* d = find(hwnd)) onLeave(*d);
}

void requestClose(Hwnd hwnd)
{
    if (WindowData* d = find(hwnd))
        if (d->enabled) postMessage(hwnd, WmClose, 0, 0);
}

void resize(Hwnd hwnd, int width, int height)
{
    if (WindowData* d = find(hwnd)) (void)onSize(*d, width, height);
}

Cursor appliedCursor(Hwnd hwnd)
{
    const WindowData* d = find(hwnd);
    return d ? d->cursor : 0;
}

const char* shownCursorName(Hwnd hwnd)
{
    const WindowData* d = find(hwnd);
    if (!d) return nullptr;
    if (const char* border = borderCursorName(d->borderCode)) return border;
    return d->cursor > 0 && d->cursor <= state().cursors.size() ? state().cursors[d->cursor - 1].name.c_str() : nullptr;
}

}  // namespace Headless

}  // namespace Platform::Ui
