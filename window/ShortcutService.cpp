#include "window/ShortcutService.h"

#include <map>

#include "core/FileName.h"
#include "core/GlobalTables.h"
#include "core/IniFile.h"
#include "core/Log.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "core/TranslateService.h"
#include "platform/ui/Window.h"
#include "window/Menu.h"

namespace Window {

using namespace Platform::Ui;

namespace {

ShortcutService* lastService = nullptr;

// The built-in names with the system file's "KeyCode" entries over them.
std::map<int, std::wstring>& keyNameTable()
{
    static std::map<int, std::wstring> table;
    return table;
}

void buildKeyNames()
{
    auto& t = keyNameTable();
    t.clear();
    for (const auto& [code, name] : Global::keyNames()) t[code] = name;
    t[0] = L"";
    auto* settings = System::getInstance<Setting::SettingService>();
    if (!settings) return;
    for (const auto& [key, value] : settings->keyCode.get().keys()) {
        int32_t code = 0;
        const std::wstring name = value.toString(L"");
        if (name.empty() || !System::IniFile::parseInt(key, 10, code)) continue;
        t[code & 0xFFF] = name;
    }
}

int heldModifiers()
{
    int code = 0;
    if (getKeyState(VkControl) < 0) code |= Shortcut::ctrl;
    if (getKeyState(VkShift) < 0) code |= Shortcut::shift;
    if (getKeyState(VkMenu) < 0) code |= Shortcut::alt;
    return code;
}

}  // namespace

std::wstring Shortcut::getCodeName(int code)
{
    const auto& t = keyNameTable();
    const auto it = t.find(code & 0xFFF);
    if (it == t.end()) {
        System::Log::warn("Window::Shortcut::getCodeName", "invalid shortcut key code. %08x", code);
        return L"";
    }
    std::wstring name;
    if (code & ctrl) name += L"Ctrl+";
    if (code & shift) name += L"Shift+";
    if (code & alt) name += L"Alt+";
    return name + it->second;
}

ShortcutService::ShortcutService(const std::wstring& path) : path_(path)
{
    buildKeyNames();
    loadShortcut();
    lastService = this;
}

ShortcutService::~ShortcutService()
{
    if (lastService == this) lastService = nullptr;
}

ShortcutService* ShortcutService::instance()
{
    if (auto* s = System::getInstance<ShortcutService>()) return s;
    return lastService;
}

void ShortcutService::loadShortcut()
{
    System::IniFile file;
    file.loadFile(path_);
    for (int i = 0;; ++i) {
        if (!file.hasSection("shortcut." + std::to_string(i))) break;
        const auto section = file.getIndexedSection("shortcut", i);
        if (section.empty()) break;
        const std::wstring name = section.getValue("name").toString();
        const int code = section.getValue("code").toInt();
        loaded_.emplace(name, code);  // a second one keeps the first
    }
}

bool ShortcutService::saveShortcut()
{
    try {
        System::IniFile::Save save(path_);
        int index = 0;
        for (const Shortcut& s : entries_) {
            if (s.code == s.defaultCode) continue;
            save.writeSection("shortcut." + std::to_string(index++));
            save.writeValue("name", s.name);
            save.writeValue("code", std::to_string(s.code));
        }
        save.close();
        return true;
    } catch (const std::exception& e) {
        // The file is replaced whole or not at all: the old one stays.
        System::Log::warn("Window::ShortcutService::saveShortcut", "%s", e.what());
        return false;
    }
}

void ShortcutService::registerShortcut(const std::wstring& name, int defaultCode, std::function<void()> command,
                                       Hmenu menu, int commandId)
{
    Shortcut entry{name, 0, defaultCode, std::move(command), menu, commandId};
    if (const auto it = loaded_.find(name); it != loaded_.end()) {
        entry.code = it->second;
        if (entry.code != 0)
            for (Shortcut& other : entries_)
                if (other.code == entry.code) {
                    other.code = 0;
                    if (other.menu) setShortcutText(other.menu, other.commandId, L"");
                }
    } else {
        entry.code = findShortcut(defaultCode) ? 0 : defaultCode;
    }
    if (menu) setShortcutText(menu, commandId, entry.code ? Shortcut::getCodeName(entry.code) : L"");
    entries_.push_back(std::move(entry));
}

Shortcut* ShortcutService::findShortcut(int code)
{
    if (code == 0) return nullptr;
    for (Shortcut& s : entries_)
        if (s.code == code) return &s;
    return nullptr;
}

bool ShortcutService::executeShortcut(uint32_t virtualKey)
{
    int code = static_cast<int>(virtualKey & 0xFFF) | heldModifiers();
    Shortcut* s = findShortcut(code);
    if (!s) {
        // Ctrl and Shift fall away, Alt does not.
        code &= 0x1FFF;
        if (code == 0) return false;
        s = findShortcut(code);
        if (!s) return false;
    }
    if (cancelPress) cancelPress();
    if (recording && recording()) return false;
    if (s->menu) {
        if (runMenuCommand) runMenuCommand(s->commandId);
    } else {
        // A copy: the command may register or remove shortcuts.
        const std::function<void()> command = s->command;
        if (command) command();
    }
    return true;
}

int ShortcutService::getDefaultCode(uint32_t virtualKey)
{
    const Shortcut* s = findShortcut(static_cast<int>(virtualKey & 0xFFF) | heldModifiers());
    return s ? s->defaultCode : 0;
}

void ShortcutService::discardCharMessages()
{
    Msg msg;
    while (peekMessage(msg, 0, WmChar, WmChar, true)) {
        if (msg.message == WmQuit) {
            // Not ours to take: it goes back for the loop.
            postQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
    }
}

void ShortcutService::removeShortcut(const std::function<bool(const Shortcut&)>& predicate)
{
    std::erase_if(entries_, predicate);
}

void ShortcutService::setShortcutText(Hmenu menu, int commandId, const std::wstring& keyName)
{
    std::wstring text = getMenuString(menu, static_cast<uint32_t>(commandId), MfByCommand);
    if (const size_t tab = text.find(L'\t'); tab != std::wstring::npos) text.resize(tab);
    if (!keyName.empty()) text += L"\t" + keyName;
    setMenuItemText(menu, static_cast<uint32_t>(commandId), false, text);
}

// --- menu items ----------------------------------------------------------------

std::wstring MenuItem::getShortcutName() const
{
    const Translate::TranslateService* t = Translate::translateService();
    const std::wstring translated = t ? t->translateMenu(caption) : caption;
    std::wstring text = getMenuString(menu, static_cast<uint32_t>(id), MfByCommand);
    // The key label is not part of the name.
    if (const size_t tab = text.find(L'\t'); tab != std::wstring::npos) text.resize(tab);
    return translated + L":" + text;
}

MenuItem& MenuItem::setShortcut(int defaultCode)
{
    if (ShortcutService* s = ShortcutService::instance())
        s->registerShortcut(getShortcutName(), defaultCode, {}, menu, id);
    return *this;
}

}  // namespace Window
