#include "edit/SetEffectCommand.h"

#include "core/Log.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"
#include "effect/RegistryHooks.h"

namespace Edit::EditCommand {

void setEffect(EditService& service, const std::wstring& effectName, const std::shared_ptr<Object>& object,
               Effect::EffectBase* after, bool replace)
{
    if (!object) return;
    System::Log::infoW("Edit::EditCommand::setEffect", L"set effect [%s] layer=%d frame=%d", effectName, object->layer,
                       object->start);
    UpdateSection section(service);
    section.rebuildSettingPanel = true;
    section.refreshColorSetting = true;
    section.refreshTextSetting = true;
    section.notifyObjectChanged = true;
    section.refreshTimeSetting = true;
    section.targetObject = object;
    section.openUndoStep();
    if (Undo::UndoService* undo = service.getUndoService()) undo->pushObjectEffect(object);
    const bool acted = object->actsOnLayersBelow;
    object->setEffectByName(effectName.c_str(), after);
    if (replace && after) object->removeEffect(after);
    EffectManager::updateOutputEffect(*object);
    // A new control effect can start or stop acting on the layers below (a
    // scene change turned into a group control): the layer's ranges follow.
    if (acted || object->actsOnLayersBelow) {
        if (section.scene)
            if (LayerEntry* entry = section.scene->findLayer(object->layer)) entry->needsRangeRebuild = true;
        section.updateLayers = true;
    }
}

void installSetEffectCommand(EditService& service)
{
    Effect::MenuCommands commands = Effect::RegistryHooks::menuCommands();
    commands.setEffect = [&service](const std::shared_ptr<Object>& object, const std::wstring& name,
                                    Effect::EffectBase* reference,
                                    bool replace) { setEffect(service, name, object, reference, replace); };
    Effect::RegistryHooks::setMenuCommands(std::move(commands));
}

void removeSetEffectCommand()
{
    Effect::MenuCommands commands = Effect::RegistryHooks::menuCommands();
    commands.setEffect = nullptr;
    Effect::RegistryHooks::setMenuCommands(std::move(commands));
}

}  // namespace Edit::EditCommand
