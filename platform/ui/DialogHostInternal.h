#pragma once
// What the dialog host's parts share: the records of dialogs and controls,
// the subclass chain and the notifications to parents. Internal to
// platform/ui.
#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/DialogHost.h"
#include "platform/ui/Utf8.h"

namespace Platform::Ui::Host {

struct ListData;

enum class Kind { Static, Button, Edit, Combo, ComboList, ListView };

struct SubclassEntry {
    SubclassProc proc;
    uintptr_t id;
    uintptr_t ref;
};

struct Control {
    Hwnd hwnd = 0;
    Hwnd parent = 0;
    Hwnd dialog = 0;
    int id = 0;
    std::wstring className;
    Kind kind = Kind::Static;
    uint32_t style = 0;
    std::wstring text;
    std::vector<std::wstring> entries;
    int current = -1;
    WindowRect rect;
    bool visible = true;
    bool enabled = true;
    bool inputMethod = true;
    std::wstring cue;
    std::vector<SubclassEntry> chain;
    GtkWidget* widget = nullptr;  // what is placed
    GtkWidget* entry = nullptr;   // the text part of an edit or combo box
    GtkWidget* label = nullptr;
    GtkCssProvider* font = nullptr;
    bool blockChanged = false;
    std::shared_ptr<ListData> list;  // a list view's lines and columns
};

struct Dialog {
    Hwnd hwnd = 0;
    Hwnd owner = 0;
    DialogProc proc;
    std::wstring title;
    bool ended = false;
    int result = 0;
    WindowRect rect;
    DialogFont font;
    std::vector<Hwnd> controls;
    Hwnd focus = 0;
    GtkWidget* window = nullptr;
    GtkWidget* fixed = nullptr;
    GtkCssProvider* css = nullptr;
};

using Platform::Ui::utf8;
std::wstring wide(const char* text);
bool useGtk();
Dialog* findDialog(Hwnd hwnd);
Control* findControl(Hwnd hwnd);
// Down the control's subclass chain; passed: whether it reached the
// control's own handling.
LResult callControl(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam, bool* passed = nullptr);
void notifyParent(const Control& c, uint32_t code);
std::shared_ptr<ListData> newListData();
// A command (IDOK, IDCANCEL, a button's id) to the dialog's procedure.
void command(Hwnd dialog, int id);
bool takesFocus(const Control& c);
// The focus moves within the dialog: kill- and set-focus to the controls
// and their parents.
void changeFocus(Dialog& d, Hwnd to);

// GTK: the dialogs' theme, fonts as CSS, the widgets of a control, its
// place in the dialog, the Pango context texts are measured in.
void ensureTheme();
void applyFont(GtkWidget* widget, GtkCssProvider*& provider, const char* selector, const DialogFont& font);
gboolean dialogDelete(GtkWidget*, GdkEvent*, gpointer data);
// After the focused control's own handling: Enter and Escape.
gboolean dialogKey(GtkWidget*, GdkEventKey* e, gpointer data);
void connectPointer(Control& c, GtkWidget* widget);
// MK_ flags of a GDK event's state.
WParam buttonFlags(guint state);
// Without "changed" reaching the parent.
void setEntryText(Control& c, const std::wstring& text);
GtkWidget* makeWidget(Control& c, Dialog& d);
void placeWidget(Dialog& d, Control& c);
PangoContext* measureContext();

// The list view's widgets (a scrolled tree view) for a new control.
GtkWidget* makeListWidget(Control& c);

}  // namespace Platform::Ui::Host
