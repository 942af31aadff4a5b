#pragma once
// Modal dialogs in the shape of Win32's dialog manager: a dialog window
// whose procedure receives WM_INITDIALOG, WM_COMMAND and WM_NOTIFY, child
// controls made by class name ("Static", "Button", "Edit", "ComboBox",
// "SysListView32"), subclassing of a control's messages, and a modal loop
// in which the queue, event commands and timers keep flowing. On GTK the
// dialog is a GtkWindow transient for its owner with its controls placed in
// pixels; headless, the same procedure runs with scripted input. Enter,
// Escape and the close box reach the procedure as commands 1, 2 and 2 once
// the focused control has passed the key on; Enter on a focused button
// sends that button's id. UI thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Window.h"

namespace Platform::Ui {

enum : uint32_t {
    WmNotify = 0x004E,
    WmGetDlgCode = 0x0087,
    WmInitDialog = 0x0110,
};

// WM_COMMAND notification codes (high word of wParam).
enum : uint32_t {
    BnClicked = 0,
    CbnSelChange = 1,
    CbnKillFocus = 4,
    EnSetFocus = 0x100,
    EnKillFocus = 0x200,
    EnUpdate = 0x400,
};

enum : uint32_t { DlgcWantAllKeys = 4 };

// Window styles the controls honour.
enum : uint32_t {
    WsTabStop = 0x00010000,
    WsBorder = 0x00800000,
    EsAutoHScroll = 0x0080,
    EsNumber = 0x2000,
    CbsDropDown = 0x0002,
    CbsDropDownList = 0x0003,
    SsRight = 0x0002,
    SsIcon = 0x0003,
    SsCenterImage = 0x0200,
    SsEndEllipsis = 0x4000,
};

enum : int { IdOkCommand = 1, IdCancelCommand = 2 };

// The font of a dialog's texts: a fontconfig family, its character height
// in pixels and weight.
struct DialogFont {
    std::string family;
    int pixelSize = 13;
    int weight = 400;
};

struct TextExtent {
    int width = 0, height = 0;
};
// The text's size as a label in that font shows it (Pango; no display needed).
TextExtent measureDialogText(const DialogFont& font, const std::wstring& text);

// The height a one-line control of the class needs at least in that font
// (entries and buttons have borders and padding); 0 headless.
int controlRowHeight(const std::wstring& className, const DialogFont& font);

// Returns non-zero when it handled the message.
using DialogProc = std::function<LResult(Hwnd dialog, uint32_t message, WParam wParam, LParam lParam)>;

// Runs the dialog: WM_INITDIALOG with param, then input until endDialog.
// Its end code, or -1 when no dialog could be made. Without a display and
// without a headless script it ends at once with 0.
int dialogBox(const std::wstring& title, Hwnd owner, const DialogProc& proc, LParam param);
bool endDialog(Hwnd dialog, int result);
bool isDialog(Hwnd dialog);
// The innermost dialog still running, 0 for none.
Hwnd currentDialog();
// On the screen (GTK: mapped and drawn once); headless once initialised.
bool isDialogShown(Hwnd dialog);
// The owner given to dialogBox (0 for none).
Hwnd getDialogOwner(Hwnd dialog);
// The client area: its size and the screen position of the window.
void placeDialog(Hwnd dialog, int x, int y, int clientWidth, int clientHeight);
WindowRect getDialogRect(Hwnd dialog);
// The frame of any window a dialog may be placed against (dialogs, the
// program's windows), in screen pixels; empty when unknown.
WindowRect getOwnerRect(Hwnd owner);
void setDialogFont(Hwnd dialog, const DialogFont& font);

// A child control of the dialog, or of a list view (an in-place editor
// over its cells). Hidden controls keep their text. 0 for an unknown class.
Hwnd createControl(Hwnd parent, const std::wstring& className, uint32_t style, const std::wstring& text, int id,
                   const WindowRect& rect);
// A control's own font (a bold label), else the dialog's.
void setControlFont(Hwnd control, const DialogFont& font);
Hwnd getParent(Hwnd control);
Hwnd getParentDialog(Hwnd control);
int getDlgCtrlId(Hwnd control);
Hwnd getDlgItem(Hwnd dialog, int id);
const std::wstring& getControlClass(Hwnd control);
// Controls of the dialog in creation order.
std::vector<Hwnd> getDialogControls(Hwnd dialog);

// The whole text (a dialog's: its title). Writing it sends EN_UPDATE once
// when it changes the text of an edit; a control that does not exist is
// left alone.
std::wstring getWindowText(Hwnd control);
bool setWindowText(Hwnd control, const std::wstring& text);
void moveControl(Hwnd control, const WindowRect& rect);
// Its rectangle relative to its parent, and on the screen.
WindowRect getControlRect(Hwnd control);
WindowRect getControlScreenRect(Hwnd control);
void showControl(Hwnd control, bool show);
bool isControlVisible(Hwnd control);
void enableControl(Hwnd control, bool enable);
// The keyboard focus among the dialog's controls (0: none / the dialog).
void focusControl(Hwnd control);
Hwnd getFocusedControl(Hwnd dialog);

// Edits: the cue banner (shown also while focused), the input method.
void setCueBanner(Hwnd edit, const std::wstring& text);
void setControlInputMethod(Hwnd edit, bool on);
bool controlInputMethod(Hwnd edit);

// Combo boxes, as CB_ADDSTRING, CB_RESETCONTENT, CB_SETCURSEL, CB_GETCURSEL.
int comboAddString(Hwnd combo, const std::wstring& text);
void comboResetContent(Hwnd combo);
void comboSetCurSel(Hwnd combo, int index);
int comboGetCurSel(Hwnd combo);
std::vector<std::wstring> comboEntries(Hwnd combo);

// A static with SsIcon: the theme's icon of that name ("dialog-warning").
void setStaticIcon(Hwnd control, const std::string& iconName, int size);

// Report lists ("SysListView32"): lines that show a row parameter each,
// their cell texts asked from the provider whenever drawn, an optional
// check box per line, columns with a clickable header (WM_NOTIFY with
// LvnColumnClick to the parent). The pointer's messages come through the
// subclass chain with points relative to the control (the header
// included); the list never takes the keyboard focus.
enum : int { LvnItemChanged = -101, LvnColumnClick = -108, LvnBeginScroll = -180 };
struct NmHeader {
    Hwnd from = 0;
    int id = 0;
    int code = 0;
    int item = -1;     // the line
    int subItem = -1;  // the column
};
struct ListHit {
    int line = -1, column = -1;
    bool onCheck = false;
};
using ListTextProvider = std::function<std::wstring(LParam param, int column)>;
using ListCompare = int (*)(LParam a, LParam b, LParam param);
void listInsertColumn(Hwnd list, const std::wstring& title, int width);
int listColumnCount(Hwnd list);
void listSetCheckBoxes(Hwnd list, bool on);
void listSetTextProvider(Hwnd list, ListTextProvider provider);
// Appends a line with the parameter; its index.
int listInsertItem(Hwnd list, LParam param);
int listItemCount(Hwnd list);
LParam listGetParam(Hwnd list, int line);
bool listSetParam(Hwnd list, int line, LParam param);
void listSetCheck(Hwnd list, int line, bool checked);
bool listGetCheck(Hwnd list, int line);
// Draws the line again with its current texts (-1: every line).
void listRedraw(Hwnd list, int line);
void listSelectLine(Hwnd list, int line);
int listSelectedLine(Hwnd list);
ListHit listHitTest(Hwnd list, int x, int y);
// A cell's rectangle relative to the control.
WindowRect listCellRect(Hwnd list, int line, int column);
// Scrolls by dy pixels (positive: down).
void listScroll(Hwnd list, int dy);
int listScrollOffset(Hwnd list);
// Orders the lines by the comparison of their parameters (stable).
void listSort(Hwnd list, ListCompare compare, LParam param);
// A CSS cursor name shown over the control ("pointer", "ns-resize", "default").
void setControlCursor(Hwnd control, const char* name);

namespace Headless {
// A press and release, a move or a right click on the list at a point
// relative to it, as the pointer would make them.
void listMouse(Hwnd list, uint32_t message, int x, int y);
void clickHeader(Hwnd list, int column);
}  // namespace Headless

// Subclassing as SetWindowSubclass: every message of the control passes the
// procedures last installed first; defSubclassProc passes it on, and what
// reaches the end is the control's own handling (a key the control and GTK
// then process). Keys, characters, focus changes, mouse input over the
// control, WM_COMMAND of its child editors and WM_DESTROY come this way.
using SubclassProc = LResult (*)(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam, uintptr_t id,
                                 uintptr_t refData);
bool setWindowSubclass(Hwnd hwnd, SubclassProc proc, uintptr_t id, uintptr_t refData);
bool removeWindowSubclass(Hwnd hwnd, SubclassProc proc, uintptr_t id);
LResult defSubclassProc(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam);

namespace Headless {
// Runs once each dialog has initialised, before it would wait for input;
// a dialog still open when it returns ends with 0. Reset with an empty one.
void setDialogScript(std::function<void(Hwnd dialog)> script);
// The user typing: the control's text becomes the text (EN_UPDATE once).
void typeText(Hwnd control, const std::wstring& text);
// A key pressed and released on the control, modifiers a ModifierKey set;
// what the control passes on does what GTK would (Enter, Escape, Tab).
void pressKey(Hwnd control, uint32_t virtualKey, uint32_t modifiers = 0);
void clickButton(Hwnd button);
void chooseEntry(Hwnd combo, int index);
void closeDialog(Hwnd dialog);
bool dialogEnded(Hwnd dialog);
}  // namespace Headless

}  // namespace Platform::Ui
