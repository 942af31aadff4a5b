#include "edit/SetEffectCommand.h"

#include "core/Log.h"
#include "edit/EditService.h"
#include "edit/EffectListChange.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/RegistryHooks.h"

namespace Edit::EditCommand {

void setEffect(EditService& service, const std::wstring& effectName, const std::shared_ptr<Object>& object,
               Effect::EffectBase* after, bool replace)
{
    if (!object) return;
    System::Log::infoW("Edit::EditCommand::setEffect", L"set effect [%s] layer=%d frame=%d", effectName, object->layer,
                       object->start);
    UpdateSection section(service);
    section.beginObjectEdit(object);
    if (Undo::UndoService* undo = service.getUndoService()) undo->pushObjectEffect(object);
    EffectListChange change(section, *object);
    object->setEffectByName(effectName.c_str(), after);
    if (replace && after) object->removeEffect(after);
    EffectManager::updateOutputEffect(*object);
}

void removeEffect(EditService& service, const std::shared_ptr<Object>& object, Effect::EffectBase& effect)
{
    if (!object) return;
    System::Log::infoW("Edit::EditCommand::removeEffect", L"remove effect [%s] layer=%d frame=%d",
                       std::wstring(effect.name), object->layer, object->start);
    UpdateSection section(service);
    section.beginObjectEdit(object);
    if (Undo::UndoService* undo = service.getUndoService()) undo->pushObjectEffect(object);
    EffectListChange change(section, *object);
    object->removeEffect(&effect);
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
