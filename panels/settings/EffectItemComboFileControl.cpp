#include "panels/settings/EffectItemComboFileControl.h"

#include <typeindex>

#include "dialogs/FileDialog.h"
#include "edit/EditService.h"
#include "edit/Project.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/BuiltinCatalogue.h"
#include "effect/EffectItemCheck.h"
#include "effect/ItemControlTable.h"
#include "effect/RegistryHooks.h"
#include "panels/settings/EffectItemFileControl.h"
#include "panels/settings/EffectItemSceneControl.h"
#include "panels/settings/EffectItemSelectControl.h"
#include "panels/settings/SettingText.h"
#include "window/ListBox.h"
#include "window/Menu.h"

namespace Component {

namespace {

// Every file the readers take: movies, images and sound, one entry each.
std::wstring mediaFilter()
{
    using Effect::Catalogue::FileFilter;
    std::wstring filter;
    for (FileFilter f : {FileFilter::Video, FileFilter::Image, FileFilter::Audio})
        if (const std::wstring* list = Effect::RegistryHooks::fileFilter(f)) filter += *list;
    return filter;
}

bool chooseFileFor(std::wstring path, const std::wstring& filter, std::wstring& chosen)
{
    if (!Dialog::showOpenFileDialog(path, filter)) return false;
    chosen = std::move(path);
    return true;
}

}  // namespace

EffectItemComboFileControl::EffectItemComboFileControl(Window::WindowControlHost& host,
                                                       std::shared_ptr<Effect::EffectBase>* effect,
                                                       Effect::EffectItem& item_)
    : EffectItemControl(host, effect, item_, defaultRowHeight()),
      nameButton(valueArea, 0, 0, headerWidth, 0, 0),
      button(valueArea, headerWidth + marginWidth, 0, 0, 0, 1)
{
    nameButton.label = effectText(item_.name);
    nameButton.toolTip = L"ファイルから選択";
    nameButton.onClick = [this](Control::ButtonControl&) { chooseFile(); };
    button.onClick = [this](Control::ButtonControl&) { openList(); };
    wheelThroughList(button, this);
    updateValue();
}

EffectItemComboFileControl::~EffectItemComboFileControl()
{
    if (Window::ListBox::isOpenFor(this)) Window::ListBox::hide();
}

void EffectItemComboFileControl::updateValue()
{
    button.label = item->index == -1 ? fileNameOf(item->path) : choiceName(item->list.get(), item->index);
}

void EffectItemComboFileControl::openList()
{
    if (item->list) openChoiceList(button, *item->list, item->index, this, [this](int32_t key) { select(key); });
}

void EffectItemComboFileControl::select(int32_t key)
{
    if (!editService) return;
    Edit::UpdateSection scope(*editService);
    writeValue(scope, [key](Effect::EffectItemComboFile& c) {
        if (!c.list || c.list->entries.empty()) return;
        c.path.clear();
        c.index = c.list->validValue(key);
    });
    updateValue();
}

void EffectItemComboFileControl::chooseFile()
{
    std::wstring path;
    if (chooseFileFor(item->path, item->filter ? *item->filter : std::wstring(), path)) updateFile(path);
}

void EffectItemComboFileControl::updateFile(const std::wstring& path)
{
    if (!editService) return;
    Edit::UpdateSection scope(*editService);
    writeOwnItem(scope, *item, true, [this, &path] { item->setFilePath(path); });
    updateValue();
}

EffectItemMaskSelectControl::EffectItemMaskSelectControl(Window::WindowControlHost& host,
                                                         std::shared_ptr<Effect::EffectBase>* effect,
                                                         Effect::EffectItem& item_)
    : EffectItemControl(host, effect, item_, defaultRowHeight()),
      nameButton(valueArea, 0, 0, headerWidth, 0, 0),
      button(valueArea, headerWidth + marginWidth, 0, 0, 0, 1)
{
    nameButton.label = effectText(item_.name);
    nameButton.toolTip = L"ファイル・シーンから選択";
    nameButton.onClick = [this](Control::ButtonControl&) { showSourceMenu(); };
    button.onClick = [this](Control::ButtonControl&) { openList(); };
    wheelThroughList(button, this);
    // The check follows the source from the start; the panel is being built.
    if (item->fitSceneLength) item->fitSceneLength->shown = item->scene >= 0;
    updateValue();
}

EffectItemMaskSelectControl::~EffectItemMaskSelectControl()
{
    if (Window::ListBox::isOpenFor(this)) Window::ListBox::hide();
}

void EffectItemMaskSelectControl::updateValue()
{
    if (item->figure < 0 && item->scene < 0) {
        button.label = fileNameOf(item->path);
    } else if (item->scene >= 0) {
        const std::shared_ptr<Edit::Scene> scene =
            editService ? editService->getProject().findScene(item->scene) : nullptr;
        button.label = scene ? scene->name : std::wstring();
    } else {
        button.label = choiceName(item->figures.get(), item->figure);
    }
}

void EffectItemMaskSelectControl::openList()
{
    if (item->figures) openChoiceList(button, *item->figures, item->figure, this, [this](int32_t key) { select(key); });
}

void EffectItemMaskSelectControl::updateLinkedItem(Edit::UpdateSection& scope)
{
    Effect::EffectItemCheck* check = item->fitSceneLength;
    const bool scene = item->scene >= 0;
    if (!check || check->shown == scene) return;
    check->shown = scene;
    scope.rebuildSettingPanel = true;
    scope.refreshTimeSetting = true;
    scope.refreshColorSetting = true;
    scope.refreshTextSetting = true;
}

void EffectItemMaskSelectControl::select(int32_t key)
{
    if (!editService) return;
    Edit::UpdateSection scope(*editService);
    // The first figure of an empty list does not exist: such an item stays.
    writeValue(scope, [key](Effect::EffectItemMaskSelect& m) {
        if (!m.figures || m.figures->entries.empty()) return;
        m.path.clear();
        m.scene = -1;
        m.figure = m.figures->validValue(key);
    });
    updateLinkedItem(scope);
    updateValue();
}

void EffectItemMaskSelectControl::showSourceMenu()
{
    Window::PopupMenu menu;
    menu.insertItem(L"ファイルから選択", [this] { chooseFile(); });
    std::vector<std::shared_ptr<Edit::Scene>> scenes;
    if (editService) scenes = choosableScenes(*editService);
    if (!scenes.empty()) menu.insertSeparator();
    for (const auto& scene : scenes)
        menu.insertItem(scene->name, [this, id = scene->id] { chooseScene(id); }).check(scene->id == item->scene);
    menu.show();
}

void EffectItemMaskSelectControl::chooseFile()
{
    std::wstring path;
    if (chooseFileFor(item->path, mediaFilter(), path)) updateFile(path);
}

void EffectItemMaskSelectControl::updateFile(const std::wstring& path)
{
    if (!editService) return;
    Edit::UpdateSection scope(*editService);
    writeOwnItem(scope, *item, false, [this, &path] { item->setFilePath(path); });
    updateLinkedItem(scope);
    updateValue();
}

void EffectItemMaskSelectControl::chooseScene(int32_t id)
{
    if (!editService) return;
    Edit::UpdateSection scope(*editService);
    writeOwnItem(scope, *item, false, [this, id] { item->setScene(id); });
    updateLinkedItem(scope);
    updateValue();
}

void installFileChoiceEditors()
{
    auto comboFile = [](Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase>* effect,
                        Effect::EffectItem& item) {
        return std::static_pointer_cast<EffectItemBaseControl>(
            std::make_shared<EffectItemComboFileControl>(host, effect, item));
    };
    Effect::setItemControlConstructor(typeid(Effect::EffectItemComboFile), comboFile);
    Effect::setItemControlConstructor(typeid(Effect::EffectItemFigureSelect), comboFile);
    Effect::setItemControlConstructor(
        typeid(Effect::EffectItemMaskSelect),
        [](Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& item) {
            return std::static_pointer_cast<EffectItemBaseControl>(
                std::make_shared<EffectItemMaskSelectControl>(host, effect, item));
        });
}

}  // namespace Component
