#pragma once
// Keyboard shortcuts: every command a key can run, by name, with the key
// assigned to it (the user's from "%AppData%\keyboard.ini", else its
// default, never one key for two). Runs the shortcut of a pressed key for
// the input dispatch and writes key names into menu item texts.
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/Menu.h"

namespace Window {

// Key code: bits 0..11 the virtual key, 0x1000 Alt, 0x2000 Shift, 0x4000 Ctrl.
struct Shortcut {
    static constexpr int alt = 0x1000, shift = 0x2000, ctrl = 0x4000;

    std::wstring name;
    int code = 0;
    int defaultCode = 0;
    std::function<void()> command;  // empty for menu items
    Platform::Ui::Hmenu menu = 0;
    int commandId = 0;

    // "Ctrl+Shift+Alt+" as set, then the key's name; empty (and a warning)
    // for a key without a name.
    static std::wstring getCodeName(int code);
};

class ShortcutService {
public:
    // path: the assignments file ("%AppData%\keyboard.ini"). A section
    // without "name" or "code", or a code that is no integer, throws.
    explicit ShortcutService(const std::wstring& path = L"%AppData%\\keyboard.ini");
    const std::wstring& path() const { return path_; }
    ~ShortcutService();
    ShortcutService(const ShortcutService&) = delete;
    ShortcutService& operator=(const ShortcutService&) = delete;
    static ShortcutService* instance();

    void loadShortcut();
    // The assignments that differ from the defaults; false when the file
    // could not be written (logged; the previous file stays whole).
    bool saveShortcut();
    void registerShortcut(const std::wstring& name, int defaultCode, std::function<void()> command,
                          Platform::Ui::Hmenu menu = 0, int commandId = 0);
    Shortcut* findShortcut(int code);
    // For WM_KEYDOWN without a focused control and every WM_SYSKEYDOWN; true
    // when a shortcut took the key.
    bool executeShortcut(uint32_t virtualKey);
    // The default code of the entry the key and the modifiers held run.
    int getDefaultCode(uint32_t virtualKey);
    // Drops the characters waiting in the queue (after a key ran a shortcut).
    static void discardCharMessages();
    void removeShortcut(const std::function<bool(const Shortcut&)>& predicate);
    // The item's text up to its first tab, then a tab and the key name.
    static void setShortcutText(Platform::Ui::Hmenu menu, int commandId, const std::wstring& keyName);

    std::vector<Shortcut>& entries() { return entries_; }
    const std::unordered_map<std::wstring, int>& loaded() const { return loaded_; }

    // What runs a menu-bound entry: the main menu's command of the id.
    std::function<void(int commandId)> runMenuCommand;
    // A press in progress is cancelled before a shortcut runs.
    std::function<void()> cancelPress;
    // True while an edit gesture holds an undo step open: nothing runs.
    std::function<bool()> recording;

private:
    std::wstring path_;
    std::vector<Shortcut> entries_;
    std::unordered_map<std::wstring, int> loaded_;
};

}  // namespace Window
