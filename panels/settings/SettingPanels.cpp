#include "panels/settings/SettingPanels.h"

#include "edit/EditService.h"
#include "edit/UpdateSection.h"
#include "effect/ItemControlTable.h"
#include "effect/PaletteManager.h"
#include "panels/settings/EffectColorSettingComponent.h"
#include "panels/settings/EffectItemCheckControl.h"
#include "panels/settings/EffectItemColorControl.h"
#include "panels/settings/EffectItemComboFileControl.h"
#include "panels/settings/EffectItemFileControl.h"
#include "panels/settings/EffectItemIntegerControl.h"
#include "panels/settings/EffectItemNumberControl.h"
#include "panels/settings/EffectItemSceneControl.h"
#include "panels/settings/EffectItemSelectControl.h"
#include "panels/settings/EffectItemTextControl.h"
#include "panels/settings/EffectTextSettingComponent.h"
#include "panels/settings/EffectTimeSettingComponent.h"
#include "panels/settings/SettingComponent.h"

namespace Component {

void installItemEditors()
{
    installCheckEditors();
    installFileEditor();
    installFileChoiceEditors();
    installNumberEditor();
    installIntegerEditors();
    installSceneEditor();
    installSelectEditors();
    installTextEditors();
    installColorEditor();
}

void removeItemEditors()
{
    Effect::clearItemControlConstructors();
}

void refreshSettingPanels(Edit::UpdateSection& scope)
{
    if (SettingComponent* panel = SettingComponent::instance()) panel->refreshFromScope(scope);
    if (scope.refreshColorSetting)
        if (EffectColorSettingComponent* colour = EffectColorSettingComponent::instance()) colour->updateFromTarget();
    if (EffectTimeSettingComponent* panel = EffectTimeSettingComponent::instance()) panel->refreshFromScope(scope);
    if (EffectTextSettingComponent* panel = EffectTextSettingComponent::instance()) panel->refreshFromScope(scope);
}

void installSettingPanels(Edit::EditService& edit)
{
    installItemEditors();
    edit.hooks.refreshPanels = refreshSettingPanels;
    // A renamed preset colour reaches the items and menus that show one.
    Edit::EditService* service = &edit;
    Effect::PaletteManager::setPresetColorScope([service](const std::function<void()>& change) {
        Edit::UpdateSection scope(*service);
        scope.notifyObjectChanged = true;
        scope.refreshTimeSetting = true;
        change();
    });
}

void removeSettingPanels(Edit::EditService& edit)
{
    edit.hooks.refreshPanels = nullptr;
    Effect::PaletteManager::setPresetColorScope({});
    removeItemEditors();
}

}  // namespace Component
