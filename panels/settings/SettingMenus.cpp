// The menus of the object setting panel built from the effect definitions:
// a block's switch menu and the header's add menu.
#include "dialogs/PopupMenuBuilder.h"
#include "edit/Object.h"
#include "effect/EffectBase.h"
#include "panels/settings/EffectSetting.h"
#include "panels/settings/SettingComponent.h"
#include "panels/settings/SettingHeader.h"
#include "window/Menu.h"

namespace Component {

void EffectSetting::showSwitchMenu()
{
    if (!setting || !setting->object) return;
    const std::shared_ptr<Edit::Object> object = setting->object;
    Window::PopupMenu menu;
    if (effect->kind == Effect::EffectBase::kindFilter)
        Menu::insertFilterEffectMenu(menu, object, *effect);
    else if (pairedEffect)
        Menu::insertInputEffectMenu(menu, object, *effect);
    else
        Menu::insertControlEffectMenu(menu, object, *effect);
    // The chosen definition replaces the effect and may rebuild this block.
    menu.show();
}

void SettingHeader::showAddMenu()
{
    const std::shared_ptr<Edit::Object> object = setting.object;
    if (!object || object->effects.empty()) return;
    const auto& effects = object->effects;
    uint8_t media = effects[0]->target;
    // A source of video and sound takes the filters its output passes on.
    if (effects[0]->kind == Effect::EffectBase::kindInput && media == 3 && effects.size() > 1 &&
        effects[1]->kind == Effect::EffectBase::kindOutput)
        media = effects[1]->media;
    Window::PopupMenu menu;
    Menu::insertEffectSelectMenu(menu, object, 201, media, nullptr);
    menu.show();
}

}  // namespace Component
