#pragma once
// The add-effect command of the effect menus: the named effect goes into the
// object's stack behind the given effect (or replaces it), as one undo step;
// and the removal of one effect, also one step.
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
// Nothing for an object's source, or the only filter of a filter object.
void removeEffect(EditService& service, const std::shared_ptr<Object>& object, Effect::EffectBase& effect);
// Makes the registry's menu entries run the command above on this service.
void installSetEffectCommand(EditService& service);
void removeSetEffectCommand();

}  // namespace EditCommand
}  // namespace Edit
