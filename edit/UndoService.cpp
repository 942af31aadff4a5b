#include "edit/UndoService.h"

#include <algorithm>

#include "core/Failure.h"
#include "core/Log.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "edit/ColorSetting.h"
#include "edit/EditService.h"
#include "edit/Layer.h"
#include "edit/Object.h"
#include "edit/UndoRecords.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"

namespace Undo {

namespace {

UndoService* current = nullptr;

}  // namespace

UndoService::UndoService()
{
    if (auto file = Setting::SettingService::mainSettingsReference())
        binding_ = std::make_unique<System::Config::SectionBinding>(section, *file);
    current = this;
}

UndoService::~UndoService()
{
    binding_.reset();
    if (current == this) current = nullptr;
}

UndoService* UndoService::instance()
{
    if (UndoService* slot = System::getInstance<UndoService>()) return slot;
    return current;
}

Edit::EditService& UndoService::editService() const
{
    Edit::EditService* service = editService_ ? editService_ : Edit::EditService::instance();
    if (!service) throw System::makeMessageException("Undo::UndoService", "singleton instance not created.");
    return *service;
}

template <class Target, class State>
void UndoService::pushRecord(const std::shared_ptr<Target>& target)
{
    auto record = std::make_unique<UndoItemTemplate<Target, State>>(target);
    record->captureBefore();
    pending.push_back(std::move(record));
}

void UndoService::pushObjectUpdate(const std::shared_ptr<Edit::Object>& object)
{
    pushRecord<Edit::Object, Edit::ObjectUndoUpdate>(object);
}

void UndoService::pushObjectCreate(const std::shared_ptr<Edit::Object>& object)
{
    // Not in the scene before: the record starts at -1 whatever the object says now.
    pending.push_back(std::make_unique<UndoItemTemplate<Edit::Object, Edit::ObjectUndoCreateDelete>>(object));
}

void UndoService::pushObjectDelete(const std::shared_ptr<Edit::Object>& object)
{
    pushRecord<Edit::Object, Edit::ObjectUndoCreateDelete>(object);
}

void UndoService::pushObjectSection(const std::shared_ptr<Edit::Object>& object)
{
    pushRecord<Edit::Object, Edit::ObjectUndoSection>(object);
    for (const auto& effect : object->effects) pushEffectUpdate(effect);
}

void UndoService::pushObjectGroup(const std::shared_ptr<Edit::Object>& object)
{
    pushRecord<Edit::Object, Edit::ObjectUndoGroup>(object);
}

void UndoService::pushObjectEffect(const std::shared_ptr<Edit::Object>& object)
{
    pushRecord<Edit::Object, Edit::ObjectUndoEffect>(object);
}

void UndoService::pushObjectFlag(const std::shared_ptr<Edit::Object>& object)
{
    pushRecord<Edit::Object, Edit::ObjectUndoFlag>(object);
}

void UndoService::pushObjectLayerRange(const std::shared_ptr<Edit::Object>& object)
{
    pushRecord<Edit::Object, Edit::ObjectUndoLayerRange>(object);
}

void UndoService::pushEffectUpdate(const std::shared_ptr<Effect::EffectBase>& effect)
{
    pushRecord<Effect::EffectBase, Effect::EffectUndoUpdate>(effect);
}

void UndoService::pushLayerUpdate(const std::shared_ptr<Edit::Layer>& layer)
{
    pushRecord<Edit::Layer, Edit::LayerUndoUpdate>(layer);
}

void UndoService::pushColorSettingUpdate()
{
    if (!Component::ColorSetting::hasWindow()) return;
    pushRecord<Component::ColorSetting, Component::ColorSettingUndoUpdate>(Component::ColorSetting::create());
}

void UndoService::pushLayerMove(const std::shared_ptr<Edit::Layer>& layer)
{
    pushRecord<Edit::Layer, Edit::LayerUndoMove>(layer);
}

void UndoService::pushLayerInsert(const std::shared_ptr<Edit::Layer>& layer)
{
    pending.push_back(std::make_unique<UndoItemTemplate<Edit::Layer, Edit::LayerUndoCreateDelete>>(layer));
}

void UndoService::pushLayerDelete(const std::shared_ptr<Edit::Layer>& layer)
{
    pushRecord<Edit::Layer, Edit::LayerUndoCreateDelete>(layer);
}

void UndoService::beginRecording()
{
    recording = true;
    pending.clear();
}

void UndoService::commitStep()
{
    recording = false;
    std::vector<std::unique_ptr<UndoItem>> records = std::move(pending);
    pending.clear();
    Edit::UndoStep step;
    for (auto& record : records)
        if (record->commit()) step.push_back(std::move(record));
    if (step.empty()) return;
    // A step without a scene to keep it still counts as an unsaved change.
    modified = true;
    if (!currentHistory) return;
    auto& steps = currentHistory->steps;
    const auto undone = std::min<uint64_t>(currentHistory->undoneCount, steps.size());
    steps.erase(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(undone));
    currentHistory->undoneCount = 0;
    steps.push_front(std::move(step));
    const size_t limit = static_cast<size_t>(std::max(undoMax, 0));
    while (steps.size() > limit) steps.pop_back();
}

void UndoService::undo()
{
    if (!currentHistory || currentHistory->undoneCount >= currentHistory->steps.size()) return;
    Edit::UndoStep& step = currentHistory->steps[currentHistory->undoneCount++];
    System::Log::info("Undo::UndoService::undo", "Undo: %d", static_cast<int>(step.size()));
    Edit::UpdateSection scope(editService());
    scope.notifyObjectChanged = true;
    scope.refreshTimeSetting = true;
    for (auto it = step.rbegin(); it != step.rend(); ++it) (*it)->undo(scope);
}

void UndoService::redo()
{
    if (!currentHistory || currentHistory->undoneCount == 0) return;
    const uint64_t index = --currentHistory->undoneCount;
    if (index >= currentHistory->steps.size()) return;
    Edit::UndoStep& step = currentHistory->steps[index];
    System::Log::info("Undo::UndoService::redo", "Redo: %d", static_cast<int>(step.size()));
    Edit::UpdateSection scope(editService());
    scope.notifyObjectChanged = true;
    scope.refreshTimeSetting = true;
    for (auto& record : step) record->redo(scope);
}

bool UndoService::isEffectItemOnlyStep(const Edit::UndoStep& step, const Effect::EffectItem* item)
{
    if (step.size() != 1) return false;
    const auto* record =
        dynamic_cast<const UndoItemTemplate<Effect::EffectBase, Effect::EffectUndoUpdate>*>(step[0].get());
    if (!record) return false;
    const auto& items = record->target->items;
    return record->before.hasOnlyEffectItem(items, item) && record->after.hasOnlyEffectItem(items, item);
}

void UndoService::undoText(const Effect::EffectItem* item)
{
    if (!currentHistory || currentHistory->undoneCount >= currentHistory->steps.size()) return;
    Edit::UndoStep& step = currentHistory->steps[currentHistory->undoneCount];
    if (!isEffectItemOnlyStep(step, item)) return;
    ++currentHistory->undoneCount;
    System::Log::info("Undo::UndoService::undoText", "UndoText: %d", static_cast<int>(step.size()));
    Edit::UpdateSection scope(editService());
    scope.notifyObjectChanged = true;
    scope.refreshTimeSetting = true;
    for (auto it = step.rbegin(); it != step.rend(); ++it) (*it)->undo(scope);
    scope.rebuildSettingPanel = false;
    scope.refreshTimeSetting = false;
    scope.refreshColorSetting = false;
}

void UndoService::redoText(const Effect::EffectItem* item)
{
    if (!currentHistory || currentHistory->undoneCount == 0) return;
    const uint64_t index = currentHistory->undoneCount - 1;
    if (index >= currentHistory->steps.size()) return;
    Edit::UndoStep& step = currentHistory->steps[index];
    if (!isEffectItemOnlyStep(step, item)) return;
    --currentHistory->undoneCount;
    System::Log::info("Undo::UndoService::redoText", "Redo: %d", static_cast<int>(step.size()));
    Edit::UpdateSection scope(editService());
    scope.notifyObjectChanged = true;
    scope.refreshTimeSetting = true;
    for (auto& record : step) record->redo(scope);
    scope.rebuildSettingPanel = false;
    scope.refreshTimeSetting = false;
    scope.refreshColorSetting = false;
}

}  // namespace Undo
