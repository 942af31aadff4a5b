#pragma once
// Every shortcut entry with its key: a new key caught in the key cell, one
// entry or all reset to their defaults. OK stores the changed codes,
// rewrites the key texts of their menu items and saves the key file.
#include <string>

#include "dialogs/DialogItemListView.h"

namespace Window {
struct Shortcut;
class ShortcutService;
}  // namespace Window

namespace Dialog {

class ShortcutKeyDialog : public DialogTemplate {
public:
    class ShortcutItem : public DialogItemListViewBase::Item {
    public:
        explicit ShortcutItem(Window::Shortcut& entry);
        const wchar_t* getText(int column) override;
        void loadEditor(int column, DialogItem& editor) override;
        void storeEditor(int column, DialogItem& editor) override;
        void setCode(int code);

        Window::Shortcut* entry;
        const std::wstring* name;
        std::wstring keyText;
        int code = 0;
    };
    using ListView = DialogItemListView<ShortcutItem>;

    explicit ShortcutKeyDialog(std::wstring title = L"ショートカットキーの設定") : DialogTemplate(std::move(title)) {}
    // The running service; false on Cancel or without one.
    bool show();
    // True after OK, also when the key file could not be written (then the
    // error box said so and the keys hold until the program ends).
    bool show(Window::ShortcutService& shortcuts);

    // While the dialog runs.
    ListView* list = nullptr;
};

}  // namespace Dialog
