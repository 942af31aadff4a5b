#include "edit/UndoRecords.h"

#include "core/Failure.h"
#include "edit/Group.h"
#include "edit/Layer.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemText.h"

namespace Edit {

namespace {

void setLayerFlags(UpdateSection& s)
{
    s.notifyObjectChanged = true;
    s.notifyLayerChanged = true;
    s.refreshTimeSetting = true;
}

LayerEntry* entryOf(UpdateSection& s, const Object& object)
{
    return s.scene ? s.scene->findLayer(object.layer) : nullptr;
}

}  // namespace

Effect::EffectItem* findLayerRangeItem(const Object& object)
{
    if (object.effects.empty()) return nullptr;
    return &object.effects.front()->getLayerRange();
}

void ObjectUndoUpdate::capture(const Object& object)
{
    layer = object.layer;
    start = object.start;
    end = object.end;
    midPoints = object.midPoints.empty() ? nullptr : std::make_unique<std::vector<int32_t>>(object.midPoints);
}

void ObjectUndoUpdate::apply(const std::shared_ptr<Object>& object, UpdateSection& s) const
{
    object->start = start;
    object->end = end;
    if (LayerEntry* entry = entryOf(s, *object)) {
        entry->needsSort = true;
        if (object->actsOnLayersBelow) entry->needsRangeRebuild = true;
    }
    if (object->layer != layer && s.scene) {
        if (layer < 0)
            s.scene->detachObject(*object);
        else
            s.scene->moveObjectToLayer(object, layer);
    }
    if (midPoints) object->midPoints = *midPoints;
    s.updateLayers = true;
    s.resetSettingSection = true;
    s.refreshTimeSetting = true;
}

bool ObjectUndoUpdate::commit(ObjectUndoUpdate& before, ObjectUndoUpdate& after)
{
    if (before.midPoints && after.midPoints && before.midPoints->size() == after.midPoints->size() &&
        *before.midPoints != *after.midPoints)
        return true;
    // A change in the number of mid points belongs to the section record.
    before.midPoints.reset();
    after.midPoints.reset();
    return before.layer != after.layer || before.start != after.start || before.end != after.end;
}

void ObjectUndoCreateDelete::capture(const Object& object)
{
    layer = object.layer;
}

void ObjectUndoCreateDelete::apply(const std::shared_ptr<Object>& object, UpdateSection& s) const
{
    s.updateLayers = true;
    if (!s.scene) return;
    if (layer != -1) {
        if (object->layer != layer) s.scene->moveObjectToLayer(object, layer);
    } else {
        s.scene->detachObject(*object);
    }
}

void ObjectUndoSection::capture(const Object& object)
{
    midPoints = object.midPoints;
}

void ObjectUndoSection::apply(const std::shared_ptr<Object>& object, UpdateSection& s) const
{
    object->midPoints = midPoints;
    s.resetSettingSection = true;
    s.refreshTimeSetting = true;
}

void ObjectUndoGroup::capture(const Object& object)
{
    group = object.group;
}

void ObjectUndoGroup::apply(const std::shared_ptr<Object>& object, UpdateSection&) const
{
    object->leaveGroup();
    if (group) object->joinGroup(group);
}

void ObjectUndoEffect::capture(const Object& object)
{
    effects = object.effects;
}

void ObjectUndoEffect::apply(const std::shared_ptr<Object>& object, UpdateSection& s) const
{
    if (object->effects != effects) object->effects = effects;
    // The flag follows the control effect the list brings back, and so does
    // the layer's range list.
    const bool acted = object->actsOnLayersBelow;
    object->actsOnLayersBelow = !effects.empty() && effects.front()->kind == EffectManager::kindControl &&
                                EffectManager::isLayerControlName(effects.front()->name);
    if (acted || object->actsOnLayersBelow) {
        if (LayerEntry* entry = entryOf(s, *object)) entry->needsRangeRebuild = true;
        s.updateLayers = true;
    }
    s.refreshEffectPanels();
}

void ObjectUndoFlag::capture(const Object& object)
{
    clipping = object.clipping;
    camera = object.camera;
}

void ObjectUndoFlag::apply(const std::shared_ptr<Object>& object, UpdateSection& s) const
{
    object->clipping = clipping;
    object->camera = camera;
    s.refreshEffectPanels();
}

void ObjectUndoLayerRange::capture(const Object& object)
{
    const auto* item = dynamic_cast<const Effect::EffectItemInteger*>(findLayerRangeItem(object));
    value = item ? item->value : 0;
}

void ObjectUndoLayerRange::apply(const std::shared_ptr<Object>& object, UpdateSection& s) const
{
    if (LayerEntry* entry = entryOf(s, *object)) entry->needsRangeRebuild = true;
    if (auto* item = dynamic_cast<Effect::EffectItemInteger*>(findLayerRangeItem(*object))) item->value = value;
    s.updateLayers = true;
    s.refreshEffectPanels();
}

void LayerUndoUpdate::capture(const Layer& layer)
{
    hide = layer.hide;
    lock = layer.lock;
    name = layer.name;
}

void LayerUndoUpdate::apply(const std::shared_ptr<Layer>& layer, UpdateSection& s) const
{
    layer->hide = hide;
    layer->lock = lock;
    layer->name = name;
    setLayerFlags(s);
}

void LayerUndoMove::capture(const Layer& layer)
{
    index = layer.index;
}

void LayerUndoMove::apply(const std::shared_ptr<Layer>& layer, UpdateSection& s) const
{
    if (s.scene) s.scene->moveLayer(layer->index, index);
    s.updateLayers = true;
    setLayerFlags(s);
}

void LayerUndoCreateDelete::capture(const Layer& layer)
{
    index = layer.index;
}

void LayerUndoCreateDelete::apply(const std::shared_ptr<Layer>& layer, UpdateSection& s) const
{
    if (s.scene) {
        if (index == -1) {
            if (layer->index >= 0) s.scene->deleteLayer(layer->index);
        } else {
            layer->index = index;
            s.scene->insertLayer(index, layer);
        }
    }
    s.updateLayers = true;
    setLayerFlags(s);
}

}  // namespace Edit

namespace Effect {

EffectUndoUpdate::EffectUndoUpdate() = default;
EffectUndoUpdate::~EffectUndoUpdate() = default;
EffectUndoUpdate::EffectUndoUpdate(EffectUndoUpdate&&) noexcept = default;
EffectUndoUpdate& EffectUndoUpdate::operator=(EffectUndoUpdate&&) noexcept = default;

void EffectUndoUpdate::capture(const EffectBase& effect)
{
    items.clear();
    items.reserve(effect.items.size());
    for (const EffectItem* item : effect.items) items.push_back(item->clone());
    disable = effect.disable;
    lock = effect.lock;
}

bool EffectUndoUpdate::commit(EffectUndoUpdate& before, EffectUndoUpdate& after)
{
    if (before.items.size() != after.items.size())
        throw System::makeMessageException("Effect::EffectUndoUpdate::commit", "different number of items.");
    bool changed = false;
    for (size_t i = 0; i < before.items.size(); ++i) {
        auto& b = before.items[i];
        auto& a = after.items[i];
        if (!b || !a) continue;
        if (b->isEqual(*a)) {
            b.reset();
            a.reset();
            continue;
        }
        if (b->type == EffectItem::typeText) {
            auto* bt = dynamic_cast<EffectItemText*>(b.get());
            auto* at = dynamic_cast<EffectItemText*>(a.get());
            if (bt && at) bt->getChangedRange(*at);
        }
        changed = true;
    }
    return changed || before.disable != after.disable || before.lock != after.lock;
}

void EffectUndoUpdate::restore(EffectBase& effect, Edit::UpdateSection& s) const
{
    if (items.size() != effect.items.size())
        throw System::makeMessageException("Effect::EffectUndoUpdate::restore", "different number of items.");
    s.refreshEffectPanels();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]) effect.items[i]->copyFrom(*items[i]);
    effect.disable = disable;
    effect.lock = lock;
}

bool EffectUndoUpdate::hasOnlyEffectItem(const std::vector<EffectItem*>& effectItems, const EffectItem* item) const
{
    if (items.size() != effectItems.size())
        throw System::makeMessageException("Effect::EffectUndoUpdate::hasOnlyEffectItem", "different number of items.");
    bool any = false;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i]) continue;
        if (effectItems[i] != item) return false;
        any = true;
    }
    return any;
}

}  // namespace Effect
