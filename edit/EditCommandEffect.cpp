// The toggles of an effect block's header: enable and lock of one effect,
// clipping and camera of the object.
#include "core/Log.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"

namespace Edit::EditCommand {

namespace {

void setEffectFlags(UpdateSection& section)
{
    section.refreshSettingPanel = true;
    section.refreshTimeSetting = true;
    section.refreshColorSetting = true;
    section.notifyObjectChanged = true;
}

void setObjectFlagFlags(UpdateSection& section)
{
    section.rebuildSettingPanel = true;
    section.refreshTimeSetting = true;
    section.refreshColorSetting = true;
    section.refreshTextSetting = true;
    section.notifyObjectChanged = true;
}

}  // namespace

void setEnableEffect(EditService& service, const std::shared_ptr<Object>& object,
                     const std::shared_ptr<Effect::EffectBase>& effect, bool enable)
{
    if (!object || !effect) return;
    System::Log::infoW("Edit::EditCommand::setEnableEffect", L"set enable effect [%s] layer=%d frame=%d enable=%d",
                       effect->name, object->layer, object->start, enable ? 1 : 0);
    UpdateSection section(service);
    setEffectFlags(section);
    section.targetObject = object;
    section.openUndoStep();
    if (Undo::UndoService* undo = service.getUndoService()) undo->pushEffectUpdate(effect);
    effect->disable = !enable;
}

void setLockEffect(EditService& service, const std::shared_ptr<Object>& object,
                   const std::shared_ptr<Effect::EffectBase>& effect, bool lock)
{
    if (!object || !effect) return;
    System::Log::infoW("Edit::EditCommand::setLockEffect", L"set lock effect [%s] layer=%d frame=%d lock=%d",
                       effect->name, object->layer, object->start, lock ? 1 : 0);
    UpdateSection section(service);
    setEffectFlags(section);
    section.targetObject = object;
    section.openUndoStep();
    Undo::UndoService* undo = service.getUndoService();
    if (undo) undo->pushEffectUpdate(effect);
    effect->lock = lock;
    if (effect->kind == Effect::EffectBase::kindInput && object->effects.size() > 1) {
        const std::shared_ptr<Effect::EffectBase>& output = object->effects[1];
        if (undo) undo->pushEffectUpdate(output);
        output->lock = lock;
    }
}

namespace {

// Clipping and camera exclude each other: turning one on turns the other off.
void setExclusiveObjectFlag(EditService& service, const std::shared_ptr<Object>& object, bool enable,
                            bool Object::*flag, bool Object::*other, const char* place, const char* line)
{
    if (!object) return;
    System::Log::info(place, line, object->layer, object->start, enable ? 1 : 0);
    UpdateSection section(service);
    setObjectFlagFlags(section);
    section.targetObject = object;
    section.openUndoStep();
    if (Undo::UndoService* undo = service.getUndoService()) undo->pushObjectFlag(object);
    (*object).*flag = enable;
    if (enable) (*object).*other = false;
}

}  // namespace

void setEnableClippingObject(EditService& service, const std::shared_ptr<Object>& object, bool enable)
{
    setExclusiveObjectFlag(service, object, enable, &Object::clipping, &Object::camera,
                           "Edit::EditCommand::setEnableClippingObject",
                           "set enable clipping layer=%d frame=%d enable=%d");
}

void setEnableCameraObject(EditService& service, const std::shared_ptr<Object>& object, bool enable)
{
    setExclusiveObjectFlag(service, object, enable, &Object::camera, &Object::clipping,
                           "Edit::EditCommand::setEnableCameraObject", "set enable camera layer=%d frame=%d enable=%d");
}

}  // namespace Edit::EditCommand
