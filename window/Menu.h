#pragma once
// Menus of the program: a tree of native menus whose items carry command ids
// from 40000; the tree's root keeps the map from id to command. A popup menu
// is a root shown at the cursor that runs the chosen command itself, after
// it has closed.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "edit/EditCommand.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"

namespace Window {

class RootMenu;
class WindowMenu;

// The texts a list's provider writes at each opening. They keep their room
// from one opening to the next: a list written again as it was costs no
// allocation.
class MenuEntries {
public:
    void clear() { size_ = 0; }
    void add(std::wstring_view text);
    size_t size() const { return size_; }
    const std::wstring& operator[](size_t i) const { return texts_[i]; }
    // The first n entries of both are the same texts.
    bool samePrefix(const MenuEntries& other, size_t n) const;

private:
    std::vector<std::wstring> texts_;
    size_t size_ = 0;
};

using MenuEntryProvider = std::function<void(MenuEntries&)>;
// Another value whenever what the provider writes may have changed: the
// same value again leaves the provider unasked.
using MenuEntryVersion = std::function<uint64_t()>;

// Items filled from a provider each time a bar menu opens, under ids
// reserved when the list was made.
struct MenuItemList {
    Platform::Ui::Hmenu menu = 0;
    int firstId = 0;
    int count = 0;
    MenuEntryProvider provider;
    MenuEntryVersion version;
    bool shortcutsRegistered = false;
    // What the menu holds now, numbered or not: the same entries again leave
    // the items (and the texts GTK shows) as they are. The provider writes
    // into asked; the two change places when the items are made anew.
    MenuEntries shownEntries;
    MenuEntries asked;
    bool shownNumbered = false;
    bool filled = false;
    uint64_t shownVersion = 0;

    // Numbered: "&1 entry" and on; at most count entries show.
    void updateItemList(bool numbered);
    // Fills the list once, unnumbered, for good, with one shortcut per entry
    // named by the menu's caption.
    void registerShortcut(WindowMenu& owner);
};

// An item of a menu: the menu that holds it and its command id.
struct MenuItem {
    Platform::Ui::Hmenu menu = 0;
    int id = 0;
    RootMenu* root = nullptr;
    std::wstring caption;  // of the menu it belongs to, untranslated

    // Its check mark becomes a bullet.
    MenuItem& setRadioCheck();
    MenuItem& check(bool checked);
    MenuItem& enable(bool enabled);
    // Asked whenever a menu of the bar opens (the window's menu bar only; an
    // id already present keeps its first handler).
    MenuItem& setEnableHandler(std::function<bool()> handler);
    MenuItem& setCheckHandler(std::function<bool()> handler);
    // A keyboard shortcut for the item, named by getShortcutName.
    MenuItem& setShortcut(int defaultCode);
    // The menu's caption (translated), ":" and the item's text.
    std::wstring getShortcutName() const;
};

class BaseMenu {
public:
    // A submenu appended to the parent with its caption (translated).
    BaseMenu(BaseMenu& parent, const std::wstring& caption);
    virtual ~BaseMenu() = default;

    MenuItem insertItem(const std::wstring& text, std::function<void()> command);
    // Each entry an item, greyed ones included; an empty command does nothing.
    void insertEntries(const Edit::EditCommand::MenuEntryList& entries);
    // The id a new command gets: 40000 plus the commands the root holds.
    int registerCommand(std::function<void()> command);
    void insertSeparator();
    // count consecutive commands, the i-th calling command(i); the items
    // come from the provider whenever the bar's menus open (bar menus only).
    MenuItemList* insertItemList(int count, const std::function<void(int)>& command, MenuEntryProvider provider,
                                 MenuEntryVersion version = {});
    // The position of the item whose submenu is the given one; -1 when none.
    int getSubMenuPosition(const BaseMenu& submenu) const;

    RootMenu* root;
    Platform::Ui::Hmenu menu = 0;
    std::wstring caption;

protected:
    BaseMenu(RootMenu* root, Platform::Ui::Hmenu menu) : root(root), menu(menu) {}
};

class RootMenu : public BaseMenu {
public:
    std::unordered_map<int, std::function<void()>> commands;

    // Runs the command of the id; false for an id it does not hold.
    bool runCommand(int id);

    // The bar's handlers (the window's menu manager keeps them).
    virtual void addEnableHandler(const MenuItem&, std::function<bool()>) {}
    virtual void addCheckHandler(const MenuItem&, std::function<bool()>) {}
    virtual MenuItemList* addItemList(Platform::Ui::Hmenu, int, const std::function<void(int)>&, MenuEntryProvider,
                                      MenuEntryVersion)
    {
        return nullptr;
    }

protected:
    explicit RootMenu(Platform::Ui::Hmenu menu) : BaseMenu(this, menu) {}
};

class PopupMenu : public RootMenu {
public:
    PopupMenu();
    ~PopupMenu() override;
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;

    // Shows the menu at the cursor and returns once it has closed and the
    // chosen command (if any) has run, afterClose first. The command may
    // delete whatever opened the menu.
    void show(const std::function<void()>& afterClose = {});

    // A popup is being tracked or its command runs.
    static inline bool active = false;
    // Where the current or last popup opened, in screen pixels.
    static inline Platform::Ui::ScreenPoint point;
    // The window popups belong to (the window service's main window).
    static inline Platform::Ui::Hwnd owner = 0;
};

}  // namespace Window
