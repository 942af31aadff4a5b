#pragma once
// The add-effect command of the effect menus: the named effect goes into the
// object's stack behind the given effect (or replaces it), as one undo step.
#include <memory>
#include <string>

namespace Effect {
class EffectBase;
}

namespace Edit {

class EditService;
class Object;

namespace EditCommand {

void setEffect(EditService& service, const std::wstring& effectName, const std::shared_ptr<Object>& object,
               Effect::EffectBase* after, bool replace);
// Makes the registry's menu entries run the command above on this service.
void installSetEffectCommand(EditService& service);
void removeSetEffectCommand();

}  // namespace EditCommand
}  // namespace Edit
