#pragma once
// The items a panel's option menu and a tab's menu offer, as plain data: the
// menu layer shows such a list and runs the chosen item's command after it
// closed. Texts pass through the translation service's Menu table when they
// are inserted, as native menu items do.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Window {

class MenuEntryList {
public:
    struct Entry {
        std::wstring text;
        std::function<void()> command;
        bool separator = false;
        bool checked = false;
        bool radio = false;
        bool grayed = false;
        std::unique_ptr<MenuEntryList> submenu;
    };

    Entry& insertItem(const std::wstring& text, std::function<void()> command);
    void insertSeparator();
    MenuEntryList& insertSubMenu(const std::wstring& text);

    // The entry whose text (as shown) matches, searched depth first; null when none.
    Entry* find(const std::wstring& text);
    // Runs an entry's command as the menu does once it has closed: a copy,
    // so that a command deleting the menu's owner ends safely.
    static void choose(const Entry& entry);

    std::vector<std::unique_ptr<Entry>> entries;
};

}  // namespace Window
