#include "dialogs/InputPluginDialog.h"

#include "core/FileName.h"
#include "core/Singleton.h"
#include "core/TranslateService.h"
#include "edit/EditService.h"
#include "edit/UpdateSection.h"
#include "plugin/InputPlugin.h"
#include "plugin/InputService.h"
#include "render/CacheService.h"

namespace Dialog {

using namespace Platform::Ui;

std::wstring reduceExtensionText(const std::wstring& text)
{
    std::wstring out;
    for (wchar_t c : text)
        if ((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L',' ||
            c == L'_' || c == L'-')
            out += c;
    return out;
}

namespace {

std::wstring joined(const std::vector<std::wstring>& extensions)
{
    std::wstring text;
    for (const auto& e : extensions) {
        if (!text.empty()) text += L',';
        text += e;
    }
    return reduceExtensionText(text);
}

}  // namespace

InputPluginDialog::InputPluginItem::InputPluginItem(Plugin::InputPlugin& plugin_)
    : extensionText(joined(plugin_.getExtensions())), plugin(&plugin_)
{
    const Translate::TranslateService* translate = Translate::translateService();
    name = translate ? translate->translateMenu(plugin_.name) : plugin_.name;
}

const wchar_t* InputPluginDialog::InputPluginItem::getText(int column)
{
    if (column == 0) return name.c_str();
    if (column == 1) return extensionText.c_str();
    return L"";
}

void InputPluginDialog::InputPluginItem::loadEditor(int column, DialogItem& editor)
{
    if (auto* text = dynamic_cast<DialogItemText*>(&editor); text && column == 1) text->text = extensionText;
}

void InputPluginDialog::InputPluginItem::storeEditor(int column, DialogItem& editor)
{
    auto* text = dynamic_cast<DialogItemText*>(&editor);
    if (!text || column != 1) return;
    extensionText = reduceExtensionText(text->text);
    for (wchar_t& c : extensionText)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (extensionText.empty()) resetExtension();
}

void InputPluginDialog::InputPluginItem::resetExtension()
{
    extensionText = joined(System::FileName::getFilterExtensions(plugin->fileFilter));
}

bool InputPluginDialog::show()
{
    auto* input = System::getInstance<Plugin::InputService>();
    auto* caches = Cache::CacheService::find();
    Edit::EditService* edit = Edit::EditService::instance();
    return input && caches && edit && show(*input, *caches, *edit);
}

bool InputPluginDialog::show(Plugin::InputService& input, Cache::CacheService& caches, Edit::EditService& edit)
{
    // Waveforms queued meanwhile would read files through the old order.
    caches.waveform.abort = true;
    caches.waveform.flush();
    caches.waveform.abort = false;

    items.clear();
    list = addItem<ListView>(400, true);
    list->columns.push_back({L"プラグイン(優先順位)", 300, nullptr, true});
    auto editor = std::make_unique<DialogItemText>(L"", L"", false);
    DialogItemText* extensions = editor.get();
    // Enter ends the edit only once released, so its press cannot reach the dialog as Enter.
    extensions->messageHook = [this](Hwnd, uint32_t message, WParam wParam, LParam) {
        if (message == WmKeyUp && wParam == VkReturn) list->endEdit();
        return false;
    };
    list->columns.push_back({L"拡張子", 400, std::move(editor), true});
    note = L"プラグイン項目の右クリックメニューから設定が出来ます";
    for (const auto& plugin : input.plugins()) list->rows.push_back(std::make_unique<InputPluginItem>(*plugin));

    auto clicked = [this] { return dynamic_cast<InputPluginItem*>(list->clickedRow); };
    list->menu.insertItem(L"先頭に移動", [this] {
        if (list->clickedRow) list->moveItem(list->getItemLine(list->clickedRow), 0);
    });
    list->menu.insertItem(L"最後に移動", [this] {
        if (list->clickedRow)
            list->moveItem(list->getItemLine(list->clickedRow), static_cast<int>(list->rows.size()) - 1);
    });
    list->menu.insertSeparator();
    list->menu.insertItem(L"拡張子を標準に戻す", [this, clicked] {
        if (InputPluginItem* row = clicked()) {
            row->resetExtension();
            list->update();
        }
    });
    list->menu.insertSeparator();
    settingEntry = list->menu.insertItem(L"プラグインの設定", [this, clicked] {
        InputPluginItem* row = clicked();
        if (row && (row->plugin->flags & Plugin::InputPlugin::HasSetting))
            row->plugin->showSetting(reinterpret_cast<void*>(list->control));
    });
    list->beforeMenu = [this, clicked] {
        if (InputPluginItem* row = clicked())
            settingEntry.enable((row->plugin->flags & Plugin::InputPlugin::HasSetting) != 0);
    };

    const bool ok = create(700, 0);
    ListView* shown = list;
    list = nullptr;
    if (!ok) return false;
    int32_t priority = 0;
    for (InputPluginItem* row : shown->getItemViewList()) {
        row->plugin->priority = priority++;
        row->plugin->setExtensions(row->extensionText);
    }

    Edit::UpdateSection section;
    edit.beginUpdateSection(section);
    section.rebuildSettingPanel = true;
    section.refreshTimeSetting = true;
    section.refreshColorSetting = true;
    section.refreshTextSetting = true;
    section.notifyObjectChanged = true;
    caches.waveform.clear();
    caches.image.clear();
    caches.audio.clear();
    // Also raises the generation the sources compare their file information with.
    input.closeAllFiles();
    input.updateExtTypeList();
    return true;
}

}  // namespace Dialog
