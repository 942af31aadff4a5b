#include "panels/settings/SettingPanels.h"

#include "edit/EditService.h"
#include "effect/ItemControlTable.h"
#include "panels/settings/EffectItemCheckControl.h"
#include "panels/settings/EffectItemComboFileControl.h"
#include "panels/settings/EffectItemFileControl.h"
#include "panels/settings/EffectItemIntegerControl.h"
#include "panels/settings/EffectItemNumberControl.h"
#include "panels/settings/EffectItemSceneControl.h"
#include "panels/settings/EffectItemSelectControl.h"
#include "panels/settings/EffectItemTextControl.h"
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
}

void removeItemEditors()
{
    Effect::clearItemControlConstructors();
}

void refreshSettingPanels(Edit::UpdateSection& scope)
{
    if (SettingComponent* panel = SettingComponent::instance()) panel->refreshFromScope(scope);
}

void installSettingPanels(Edit::EditService& edit)
{
    installItemEditors();
    edit.hooks.refreshPanels = refreshSettingPanels;
}

void removeSettingPanels(Edit::EditService& edit)
{
    edit.hooks.refreshPanels = nullptr;
    removeItemEditors();
}

}  // namespace Component
