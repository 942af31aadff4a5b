#pragma once
// The readers' priority order and extension lists: rows dragged into a new
// order, extensions edited in place or reset to the reader's own, and the
// reader's own settings window. OK stores both and drops every decoded and
// open file, so that files are read again through the new order.
#include <string>

#include "dialogs/DialogItemListView.h"

namespace Cache {
class CacheService;
}
namespace Edit {
class EditService;
}
namespace Plugin {
class InputPlugin;
class InputService;
}  // namespace Plugin

namespace Dialog {

// Digits, ASCII letters, ',', '_' and '-' kept in order; everything else dropped.
std::wstring reduceExtensionText(const std::wstring& text);

class InputPluginDialog : public DialogTemplate {
public:
    class InputPluginItem : public DialogItemListViewBase::Item {
    public:
        explicit InputPluginItem(Plugin::InputPlugin& plugin);
        const wchar_t* getText(int column) override;
        void loadEditor(int column, DialogItem& editor) override;
        void storeEditor(int column, DialogItem& editor) override;
        // The reader's own extensions.
        void resetExtension();

        std::wstring name;
        std::wstring extensionText;
        Plugin::InputPlugin* plugin;
    };
    using ListView = DialogItemListView<InputPluginItem>;

    explicit InputPluginDialog(std::wstring title = L"入力プラグインの設定") : DialogTemplate(std::move(title)) {}
    // The running services; false on Cancel or without them.
    bool show();
    bool show(Plugin::InputService& input, Cache::CacheService& caches, Edit::EditService& edit);

    // While the dialog runs.
    ListView* list = nullptr;
    Window::MenuItem settingEntry;
};

}  // namespace Dialog
