// Groups, the on and lock switches of objects, movement settings, the
// preview's display switches, the object context menus and the tests that
// enable the menu entries.
#include <algorithm>

#include "core/Log.h"
#include "core/TranslateService.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Group.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/MovementBase.h"
#include "platform/ui/KeyState.h"

namespace Edit::EditCommand {

namespace {

void setSwitchFlags(UpdateSection& section)
{
    section.refreshSettingPanel = true;
    section.refreshTimeSetting = true;
    section.refreshColorSetting = true;
    section.notifyObjectChanged = true;
}

// Ctrl on a clicked target acts on all targets, else on the clicked object.
std::vector<std::shared_ptr<Object>> clickedList(EditService& service, const std::shared_ptr<Object>& clicked)
{
    if (!clicked) return {};
    const std::shared_ptr<Scene> scene = service.getCurrentScene();
    if (scene && Platform::Ui::isKeyDown(Platform::Ui::KeyControl)) {
        const TargetObjectList targets(*scene);
        if (targets.contains(clicked.get())) return targets.list();
    }
    return {clicked};
}

void setViewSwitch(EditService& service, ViewSwitch which, bool on, const char* place, const wchar_t* format)
{
    System::Log::infoW(place, format, on ? 1 : 0);
    UpdateSection section(service);
    section.notifyObjectChanged = true;
    section.refreshTimeSetting = true;
    if (service.panelHooks.setViewSwitch) service.panelHooks.setViewSwitch(which, on);
}

}  // namespace

void setGroup(EditService& service)
{
    const std::shared_ptr<Scene> scene = service.getCurrentScene();
    if (!scene || scene->selection.objects.size() <= 1) return;
    const std::vector<std::shared_ptr<Object>> selected = scene->selection.objects;
    System::Log::info("Edit::EditCommand::setGroup", "set group object num=%d", static_cast<int32_t>(selected.size()));
    UpdateSection section(service);
    section.openUndoStep();
    const std::shared_ptr<Group> group = Group::create();
    for (const auto& object : selected) {
        if (Undo::UndoService* undo = service.getUndoService()) undo->pushObjectGroup(object);
        object->joinGroup(group);
    }
}

void clearGroup(EditService& service)
{
    const std::shared_ptr<Scene> scene = service.getCurrentScene();
    if (!scene) return;
    System::Log::info("Edit::EditCommand::clearGroup", "clear group object");
    UpdateSection section(service);
    section.openUndoStep();
    for (const auto& object : TargetObjectList(*scene)) {
        if (Undo::UndoService* undo = service.getUndoService()) undo->pushObjectGroup(object);
        object->leaveGroup();
    }
}

void setEnableObject(EditService& service, const std::vector<std::shared_ptr<Object>>& list, bool enable)
{
    if (list.empty()) return;
    System::Log::info("Edit::EditCommand::setEnableObject", "set enable effect num=%d enable=%d",
                      static_cast<int32_t>(list.size()), enable ? 1 : 0);
    UpdateSection section(service);
    setSwitchFlags(section);
    section.openUndoStep();
    Undo::UndoService* undo = service.getUndoService();
    for (const auto& object : list) {
        if (object->effects.empty()) continue;
        const bool filterObject = object->effects.front()->kind == Effect::EffectBase::kindFilter;
        for (const auto& effect : object->effects) {
            if (undo) undo->pushEffectUpdate(effect);
            effect->disable = !enable;
            if (!filterObject) break;
        }
    }
}

void toggleEnableObject(EditService& service, const std::shared_ptr<Object>& clicked, bool enable)
{
    setEnableObject(service, clickedList(service, clicked), enable);
}

void setLockObject(EditService& service, const std::vector<std::shared_ptr<Object>>& list, bool lock)
{
    if (list.empty()) return;
    System::Log::info("Edit::EditCommand::setLockObject", "set lock effect num=%d lock=%d",
                      static_cast<int32_t>(list.size()), lock ? 1 : 0);
    UpdateSection section(service);
    setSwitchFlags(section);
    section.openUndoStep();
    Undo::UndoService* undo = service.getUndoService();
    for (const auto& object : list) {
        for (const auto& effect : object->effects) {
            if (undo) undo->pushEffectUpdate(effect);
            effect->lock = lock;
        }
    }
}

void toggleLockObject(EditService& service, const std::shared_ptr<Object>& clicked, bool lock)
{
    setLockObject(service, clickedList(service, clicked), lock);
}

void setMovementSettings(EditService& service, const std::shared_ptr<Object>& object, Effect::EffectItemNumber& item,
                         const std::vector<double>& params)
{
    if (!object) return;
    System::Log::info("Edit::EditCommand::setMovementSettings", "set movement settings layer=%d frame=%d",
                      object->layer, object->start);
    UpdateSection section(service);
    section.notifyObjectChanged = true;
    section.refreshTimeSetting = true;
    section.targetObject = object;
    section.openUndoStep();
    if (Undo::UndoService* undo = service.getUndoService()) undo->pushObjectSection(object);
    if (item.group && item.group->grouped) {
        for (Effect::EffectItemNumber* member : item.group->members) member->movementParams = params;
    } else {
        item.movementParams = params;
    }
}

void showMovementValueDialog(EditService& service, const std::shared_ptr<Object>& object,
                             Effect::EffectItemNumber& item)
{
    if (!object || !service.dialogHooks.inputNumber) return;
    std::vector<double> params = item.getMovementParams();
    if (params.empty()) return;
    std::wstring title = item.movement->name;
    if (Translate::translationActive)
        if (const Translate::TranslateService* translate = Translate::translateService())
            title = translate->translateText(Translate::Table::Effect, title);
    double value = params[0];
    if (!service.dialogHooks.inputNumber(title, L"設定値", -2147483648.0, 2147483647.0, value)) return;
    if (!(value >= -2147483648.0 && value <= 2147483647.0)) return;
    params[0] = value;
    setMovementSettings(service, object, item, params);
}

void toggleMovementGroup(EditService& service, const std::shared_ptr<Object>& object,
                         Effect::EffectItemNumberGroup& group, Effect::EffectItemNumber& item)
{
    if (!object) return;
    System::Log::info("Edit::EditCommand::toggleMovementGroup", "toggle move group layer=%d frame=%d", object->layer,
                      object->start);
    UpdateSection section(service);
    section.beginObjectEdit(object);
    if (Undo::UndoService* undo = service.getUndoService()) undo->pushObjectSection(object);
    group.grouped = !group.grouped;
    if (!group.grouped) return;
    constexpr int32_t movementFlags = Effect::EffectItemNumber::flagAcceleration |
                                      Effect::EffectItemNumber::flagDeceleration |
                                      Effect::EffectItemNumber::flagIgnoreMidPoints;
    for (Effect::EffectItemNumber* member : group.members) {
        if (member == &item) continue;
        member->setMovement(*item.movement);
        member->flags = (member->flags & ~movementFlags) | (item.flags & movementFlags);
        member->curveParams = item.curveParams;
        member->movementParams = item.movementParams;
        member->resizeValues(object->midPointCount() + 2);
    }
}

namespace {
void toggleSwitch(int32_t& value, const char* place, const wchar_t* line)
{
    value = value == 0 ? 1 : 0;
    System::Log::infoW(place, line, value);
}
}  // namespace

void setTempoGrid(int32_t& value)
{
    toggleSwitch(value, "Edit::EditCommand::setTempoGrid", L"set tempo grid enable=%d");
}

void setWaveform(int32_t& value)
{
    toggleSwitch(value, "Edit::EditCommand::setWaveform", L"set waveform enable=%d");
}

void setVisibleLevelMeter(int32_t& value)
{
    toggleSwitch(value, "Edit::EditCommand::setVisibleLevelMeter", L"set visible level meter enable=%d");
}

void setGridXY(EditService& service, bool enable)
{
    setViewSwitch(service, ViewSwitch::gridXY, enable, "Edit::EditCommand::setGridXY", L"set xy grid enable=%d");
}

void setCameraGrid(EditService& service, bool enable)
{
    setViewSwitch(service, ViewSwitch::cameraGrid, enable, "Edit::EditCommand::setCameraGrid",
                  L"set camera grid enable=%d");
}

void setCameraFreeView(EditService& service, bool enable)
{
    setViewSwitch(service, ViewSwitch::cameraFreeView, enable, "Edit::EditCommand::setCameraFreeView",
                  L"set camera free view enable=%d");
}

void setVisibleClippingObjectView(EditService& service, bool enable)
{
    setViewSwitch(service, ViewSwitch::visibleClippingObject, enable, "Edit::EditCommand::setVisibleClippingObjectView",
                  L"set visible clipping object enable=%d");
}

void insertObjectEditMenu(EditService& service, MenuEntryList& menu)
{
    const std::shared_ptr<Scene> scene = service.getCurrentScene();
    const bool none = !scene || TargetObjectList(*scene).empty();
    EditService* s = &service;
    menu.push_back({L"切り取り", none, [s] { cutObject(*s, false); }});
    menu.push_back({L"コピー", none, [s] { copyObject(*s); }});
    menu.push_back({L"貼り付け", service.getCopyBuffer().empty(), [s] { pasteObject(*s); }});
    menu.push_back({L"削除", none, [s] { deleteObject(*s); }});
    menu.push_back({L"複製", none, [s] { duplicateObject(*s); }});
}

void insertSceneMenu(EditService& service, const Scene& scene, MenuEntryList& menu)
{
    EditService* s = &service;
    const int32_t id = scene.id;
    const bool first = id == 0;
    menu.push_back({L"シーンを新規作成", false, [s] { s->createSceneLikeCurrent(); }});
    menu.push_back({L"シーンを削除", first, [s, id] { s->deleteScene(id); }});
    menu.push_back({L"シーンを複製", first, [s, id] { s->duplicateScene(id); }});
    menu.push_back({L"", false, {}});
    menu.push_back({L"シーン名を変更", false, [s, id] { s->renameScene(id); }});
    // The values as the menu was built.
    menu.push_back(
        {L"シーンの設定", false,
         [s, id, name = scene.name, rate = scene.videoRate, scale = scene.videoScale, w = scene.width, h = scene.height,
          audio = scene.audioRate] { s->settingScene(id, name, rate, scale, w, h, audio); }});
}

void insertObjectGroupMenu(EditService& service, MenuEntryList& menu)
{
    const std::shared_ptr<Scene> scene = service.getCurrentScene();
    if (!scene) return;
    const auto& selected = scene->selection.objects;
    bool ungroupGreyed;
    if (!selected.empty())
        ungroupGreyed =
            std::any_of(selected.begin(), selected.end(), [](const std::shared_ptr<Object>& o) { return !o->group; });
    else
        ungroupGreyed = !scene->focusObject || scene->focusObject->layer == -1 || !scene->focusObject->group;
    EditService* s = &service;
    menu.push_back({L"グループ化", selected.size() < 2, [s] { setGroup(*s); }});
    menu.push_back({L"グループ解除", ungroupGreyed, [s] { clearGroup(*s); }});
    if (selected.size() >= 2 && scene->selection.holdsControl)
        menu.push_back({L"対象レイヤー範囲を調整", false, [s] { adjustTargetLayerRange(*s); }});
}

void adjustTargetLayerRange(EditService& service)
{
    const std::shared_ptr<Scene> scene = service.getCurrentScene();
    if (!scene || scene->selection.objects.size() < 2) return;
    UpdateSection section(service);
    section.updateLayers = true;
    section.notifyObjectChanged = true;
    section.refreshSettingPanel = true;
    section.refreshTimeSetting = true;
    section.refreshColorSetting = true;
    section.openUndoStep();
    const int32_t deepest = scene->selection.highestLayer;
    for (const auto& object : scene->selection.objects) {
        if (!object->actsOnLayersBelow || object->layer == -1 || object->layer >= deepest) continue;
        auto* range = dynamic_cast<Effect::EffectItemInteger*>(&object->effects.front()->getLayerRange());
        if (!range) continue;
        if (Undo::UndoService* undo = service.getUndoService()) undo->pushObjectLayerRange(object);
        range->value = deepest - object->layer;
        if (LayerEntry* entry = scene->findLayer(object->layer)) entry->needsRangeRebuild = true;
    }
}

bool canSplitObject(EditService& service)
{
    const std::shared_ptr<Scene> scene = service.getCurrentScene();
    if (!scene) return false;
    const int32_t cursor = scene->cursorFrame;
    return scene->anyTargetObject(
        [cursor](const std::shared_ptr<Object>& o) { return o->start < cursor && cursor <= o->end; });
}

bool canCreateSection(EditService& service)
{
    const std::shared_ptr<Scene> scene = service.getCurrentScene();
    if (!scene) return false;
    const int32_t cursor = scene->cursorFrame;
    return scene->anyTargetObject([cursor](const std::shared_ptr<Object>& o) { return o->canAddSectionAt(cursor); });
}

bool canDeleteSection(EditService& service)
{
    const std::shared_ptr<Scene> scene = service.getCurrentScene();
    if (!scene) return false;
    const int32_t cursor = scene->cursorFrame;
    return scene->anyTargetObject([cursor](const std::shared_ptr<Object>& o) {
        const int32_t k = o->getSectionIndex(cursor);
        return k <= o->midPointCount() && cursor == o->keyFrame(k) && o->canAddSection(cursor);
    });
}

}  // namespace Edit::EditCommand
