#pragma once
// Menus in the shape of Win32's over our own model: a menu handle names a
// menu bar or a popup menu of items (strings with a command id, submenus,
// separators), each greyed, checked or a radio item. On GTK a bar becomes a
// GtkMenuBar above its window's drawing area and every popup a GtkMenu, built
// from the model as it opens: "&" marks the mnemonic, text after a tab is a
// key label shown right-aligned. Headless, a test hook chooses in popups.
// UI thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/MessageQueue.h"

namespace Platform::Ui {

using Hmenu = uintptr_t;  // 0: no menu

enum : uint32_t {
    MfString = 0x0000,
    MfEnabled = 0x0000,
    MfUnchecked = 0x0000,
    MfByCommand = 0x0000,
    MfGrayed = 0x0001,
    MfDisabled = 0x0002,
    MfChecked = 0x0008,
    MfPopup = 0x0010,
    MfByPosition = 0x0400,
    MfSeparator = 0x0800,
    // Item type for setMenuItemType.
    MftRadioCheck = 0x0200,
};

enum : uint32_t {
    TpmRightButton = 0x0002,
    TpmNoNotify = 0x0080,
    TpmReturnCmd = 0x0100,
};

// Errors: 1401 (ERROR_INVALID_MENU_HANDLE) for a handle that is not a menu,
// 1456 (ERROR_MENU_ITEM_NOT_FOUND) for an item that does not exist.
Hmenu createMenu();
Hmenu createPopupMenu();
// Destroys the submenus with it.
bool destroyMenu(Hmenu menu);
bool isMenu(Hmenu menu);

// position: by position (MfByPosition; 0xFFFFFFFF or past the end appends)
// or before the item of that command. With MfPopup, item is the submenu,
// which the menu then owns.
bool insertMenu(Hmenu menu, uint32_t position, uint32_t flags, uintptr_t item, const std::wstring& text);
bool appendMenu(Hmenu menu, uint32_t flags, uintptr_t item, const std::wstring& text);
// Destroys the item's submenu too.
bool deleteMenu(Hmenu menu, uint32_t position, uint32_t flags);
// -1 for a handle that is not a menu.
int getMenuItemCount(Hmenu menu);
Hmenu getSubMenu(Hmenu menu, int position);
// 0xFFFFFFFF for a submenu or no item.
uint32_t getMenuItemId(Hmenu menu, int position);

// By command the search enters submenus. The previous state, or -1 when the
// item does not exist.
int checkMenuItem(Hmenu menu, uint32_t item, uint32_t flags);
int enableMenuItem(Hmenu menu, uint32_t item, uint32_t flags);
// MfGrayed, MfChecked, MfPopup, MfSeparator of the item; 0xFFFFFFFF when
// it does not exist.
uint32_t getMenuState(Hmenu menu, uint32_t item, uint32_t flags);
// The item's whole text ("" when it does not exist).
std::wstring getMenuString(Hmenu menu, uint32_t item, uint32_t flags);
// SetMenuItemInfoW with MIIM_STRING and with MIIM_FTYPE.
bool setMenuItemText(Hmenu menu, uint32_t item, bool byPosition, const std::wstring& text);
bool setMenuItemType(Hmenu menu, uint32_t item, bool byPosition, uint32_t type);
// By command: the part of the text before its first tab becomes text, the
// tab and the key label after it stay.
bool setMenuItemTextBeforeTab(Hmenu menu, uint32_t id, const std::wstring& text);

// The bar of the window (0 removes it); choosing one of its items posts
// WM_COMMAND with the id to the window. Before any of its menus shows, the
// window is sent WM_INITMENUPOPUP with the menu in wParam.
bool setMenu(Hwnd hwnd, Hmenu menu);
Hmenu getMenu(Hwnd hwnd);
// Shows the bar's current items again.
bool drawMenuBar(Hwnd hwnd);
// What the bar does as its menu at position opens, before it shows:
// WM_INITMENUPOPUP to the window, then the GTK menu brought to the model.
bool prepareMenuBarItem(Hwnd hwnd, int position);
// Opens a menu of the bar from the keyboard, its first item selected: the
// first menu for mnemonic 0, else the one whose caption marks the character
// (either case). False when there is no such menu or it is greyed.
bool openMenuBarByKey(Hwnd hwnd, wchar_t mnemonic);

// Shows the popup at the screen point and returns once it has closed: with
// TpmReturnCmd the chosen command id, 0 when closed without a choice. The
// message queue keeps flowing meanwhile. The window's last input event
// starts it on GTK. The capture goes first (WM_CAPTURECHANGED).
uint32_t trackPopupMenu(Hmenu menu, uint32_t flags, int x, int y, Hwnd owner);
// True while trackPopupMenu runs.
bool popupMenuShowing();

namespace Headless {
// Answers headless popups (and the GTK ones while set): the id to choose,
// 0 to close without a choice. Reset with an empty function.
void setPopupMenuAnswer(std::function<uint32_t(Hmenu menu)> answer);
// Opens bar menu position as a click on the bar would: WM_INITMENUPOPUP to
// the window, then the choice of the answer posted as WM_COMMAND.
bool openMenuBarItem(Hwnd hwnd, int position);
}  // namespace Headless

}  // namespace Platform::Ui
