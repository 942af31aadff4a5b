#include "panels/settings/EffectItemFileControl.h"

#include <typeindex>

#include "dialogs/FileDialog.h"
#include "edit/EditService.h"
#include "edit/UpdateSection.h"
#include "effect/ItemControlTable.h"
#include "panels/settings/SettingText.h"

namespace Component {

std::wstring fileNameOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

EffectItemFileControl::EffectItemFileControl(Window::WindowControlHost& host,
                                             std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& item_)
    : EffectItemControl(host, effect, item_, defaultRowHeight()),
      nameButton(valueArea, headerWidth, effectText(item_.name)),
      fileText(valueArea, headerWidth + marginWidth, 0, 0, 0)
{
    nameButton.onClick = [this](Control::ButtonControl&) { chooseFile(); };
    fileText.onHover = [this] { hoverTip(); };
    fileText.onClear = [this](Control::TextClearButtonControl&) { updateFile(std::wstring()); };
    fileText.clearAllowed = [this] { return !item->path.empty(); };
    fileText.backgroundChooser = [this] {
        return ownsSelectedEffect() ? Control::brushGroupingSelect : Control::brushGrouping;
    };
    updateValue();
}

void EffectItemFileControl::updateValue()
{
    if (!item->path.empty())
        fileText.text = fileNameOf(item->path);
    else
        fileText.text = effectText(item->emptyText ? item->emptyText : L"未選択");
}

void EffectItemFileControl::chooseFile()
{
    std::wstring path = item->path;
    if (!Dialog::showOpenFileDialog(path, item->filter ? *item->filter : std::wstring())) return;
    updateFile(path);
}

void EffectItemFileControl::updateFile(const std::wstring& path)
{
    if (!editService) return;
    // The closing scope repaints the panel, and may rebuild it without this row.
    Edit::UpdateSection scope(*editService);
    writeOwnItem(scope, *item, true, [this, &path] { item->setFilePath(path); });
    updateValue();
}

void installFileEditor()
{
    Effect::setItemControlConstructor(
        typeid(Effect::EffectItemFile),
        [](Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& item) {
            return std::static_pointer_cast<EffectItemBaseControl>(
                std::make_shared<EffectItemFileControl>(host, effect, item));
        });
}

}  // namespace Component
