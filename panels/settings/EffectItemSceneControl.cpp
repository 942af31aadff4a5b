#include "panels/settings/EffectItemSceneControl.h"

#include <typeindex>

#include "edit/EditService.h"
#include "edit/Project.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/ItemControlTable.h"
#include "panels/settings/SettingText.h"
#include "window/Menu.h"
#include "window/ToolTips.h"

namespace Component {

std::vector<std::shared_ptr<Edit::Scene>> choosableScenes(Edit::EditService& edit)
{
    const std::shared_ptr<Edit::Scene> shown = edit.getCurrentScene();
    const int32_t shownId = shown ? shown->id : 0;
    return Edit::filterSceneList(edit.getProject().getSceneList(),
                                 [shownId](const Edit::Scene& s) { return s.id != 0 && s.id != shownId; });
}

EffectItemSceneControl::EffectItemSceneControl(Window::WindowControlHost& host,
                                               std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& item_)
    : EffectItemControl(host, effect, item_, defaultRowHeight()),
      nameButton(valueArea, 0, 0, headerWidth, 0, 0),
      sceneName(valueArea, headerWidth + marginWidth, 0, 0, 0, std::wstring(), 0)
{
    nameButton.label = effectText(item_.name);
    nameButton.onClick = [this](Control::ButtonControl&) { showSceneMenu(); };
    updateValue();
}

void EffectItemSceneControl::updateValue()
{
    const int32_t id = item->value;
    if (id == 0) {
        sceneName.text = effectText(L"未選択");
        return;
    }
    const std::shared_ptr<Edit::Scene> scene = editService ? editService->getProject().findScene(id) : nullptr;
    sceneName.text = scene && !scene->name.empty() ? scene->name : Edit::Scene::getDefaultName(id);
}

void EffectItemSceneControl::showSceneMenu()
{
    if (!editService) return;
    const auto scenes = choosableScenes(*editService);
    if (scenes.empty()) {
        Window::ToolTips::showAtCursor(L"シーンを追加すると表示されます", 3000);
        return;
    }
    Window::PopupMenu menu;
    for (const auto& scene : scenes)
        menu.insertItem(scene->name, [this, id = scene->id] { chooseScene(id); }).check(scene->id == item->value);
    menu.show();
}

void EffectItemSceneControl::chooseScene(int32_t id)
{
    if (!editService) return;
    Edit::UpdateSection scope(*editService);
    writeOwnItem(scope, *item, true, [this, id] { item->value = id; });
    updateValue();
}

void installSceneEditor()
{
    Effect::setItemControlConstructor(typeid(Effect::EffectItemScene),
                                      [](Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase>* effect,
                                         Effect::EffectItem& item) -> std::shared_ptr<EffectItemBaseControl> {
                                          if (!static_cast<Effect::EffectItemScene&>(item).shown) return nullptr;
                                          return std::make_shared<EffectItemSceneControl>(host, effect, item);
                                      });
}

}  // namespace Component
