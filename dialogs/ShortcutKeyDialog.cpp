#include "dialogs/ShortcutKeyDialog.h"

#include "dialogs/MessageDialog.h"
#include "window/ShortcutService.h"

namespace Dialog {

namespace {

// Code 0 is no key: no text, and no warning about a key without a name.
std::wstring keyTextOf(int code)
{
    return code ? Window::Shortcut::getCodeName(code) : std::wstring();
}

}  // namespace

ShortcutKeyDialog::ShortcutItem::ShortcutItem(Window::Shortcut& entry_)
    : entry(&entry_), name(&entry_.name), keyText(keyTextOf(entry_.code)), code(entry_.code)
{
}

const wchar_t* ShortcutKeyDialog::ShortcutItem::getText(int column)
{
    if (column == 0) return name->c_str();
    if (column == 1) return keyText.c_str();
    return L"";
}

void ShortcutKeyDialog::ShortcutItem::loadEditor(int column, DialogItem& editor)
{
    if (auto* key = dynamic_cast<DialogItemKeyCode*>(&editor); key && column == 1) key->code = code;
}

void ShortcutKeyDialog::ShortcutItem::storeEditor(int column, DialogItem& editor)
{
    if (auto* key = dynamic_cast<DialogItemKeyCode*>(&editor); key && column == 1) setCode(key->code);
}

void ShortcutKeyDialog::ShortcutItem::setCode(int code_)
{
    code = code_;
    keyText = keyTextOf(code);
}

bool ShortcutKeyDialog::show()
{
    Window::ShortcutService* shortcuts = Window::ShortcutService::instance();
    return shortcuts && show(*shortcuts);
}

bool ShortcutKeyDialog::show(Window::ShortcutService& shortcuts)
{
    items.clear();
    list = addItem<ListView>(600, false);
    list->columns.push_back({L"操作", 400, nullptr, true});
    list->columns.push_back({L"ショートカットキー", 200, std::make_unique<DialogItemKeyCode>(L"", 0), true});
    list->rows.reserve(shortcuts.entries().size());
    for (Window::Shortcut& entry : shortcuts.entries()) list->rows.push_back(std::make_unique<ShortcutItem>(entry));
    list->menu.insertItem(L"ショートカットキーを標準に戻す", [this] {
        if (auto* row = dynamic_cast<ShortcutItem*>(list->clickedRow)) {
            row->setCode(row->entry->defaultCode);
            list->update();
        }
    });
    list->menu.insertSeparator();
    list->menu.insertItem(L"全てのショートカットキーを標準に戻す", [this] {
        for (ShortcutItem* row : list->getItemList()) row->setCode(row->entry->defaultCode);
        list->update();
    });
    const bool ok = create(600, 0);
    ListView* shown = list;
    list = nullptr;
    if (!ok) return false;
    for (ShortcutItem* row : shown->getItemList()) {
        Window::Shortcut& entry = *row->entry;
        if (row->code == entry.code) continue;
        entry.code = row->code;
        if (entry.menu) Window::ShortcutService::setShortcutText(entry.menu, entry.commandId, row->keyText);
    }
    // The keys work until the program ends; without the file they are gone at the next start.
    if (!shortcuts.saveShortcut()) showError(L"ショートカットキーの設定を保存出来ませんでした\n%s", shortcuts.path());
    return true;
}

}  // namespace Dialog
