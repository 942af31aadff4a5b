#include "edit/LayerObjectManager.h"

#include <algorithm>
#include <limits>

#include "core/Failure.h"
#include "edit/Object.h"
#include "effect/EffectBase.h"
#include "effect/EffectDefine.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectService.h"

namespace Edit {

namespace {

constexpr int32_t allLayers = 1000000;

// The number of layers below that a control object acts on, from its
// control effect's layer-range item (0 means every layer).
int32_t layerRangeOf(const Object& object)
{
    if (object.effects.empty()) return allLayers;
    const auto* integer = dynamic_cast<const Effect::EffectItemInteger*>(&object.effects.front()->getLayerRange());
    const int32_t value = integer ? integer->value : 0;
    return value == 0 ? allLayers : value;
}

}  // namespace

LayerObjectManager::LayerObjectManager() = default;

LayerObjectManager::~LayerObjectManager()
{
    // Objects that outlive the scene (undo records, copy buffers) must not
    // look as if they were still on a layer.
    for (auto& entry : layers)
        for (auto& object : entry->objects)
            if (object->layer == entry->index()) object->layer = -1;
}

void LayerObjectManager::ensureLayer(int32_t layer)
{
    while (layer >= layerCount()) layers.push_back(std::make_unique<LayerEntry>(layerCount()));
}

const LayerEntry& LayerObjectManager::getLayer(int32_t layer) const
{
    if (layer < 0 || layer >= layerCount()) return LayerEntry::empty();
    return *layers[layer];
}

LayerEntry* LayerObjectManager::findLayer(int32_t layer)
{
    if (layer < 0 || layer >= layerCount()) return nullptr;
    return layers[layer].get();
}

void LayerObjectManager::takeOutObject(Object& object)
{
    if (LayerEntry* entry = findLayer(object.layer)) entry->removeObject(&object);
    object.leaveGroup();
    object.layer = -1;
}

std::shared_ptr<Object>& LayerObjectManager::createObject(int32_t layer, int32_t start, int32_t end)
{
    if (layer < 0)
        throw System::makeMessageException("Edit::LayerObjectManager::createObject", "invalid layer number.");
    ensureLayer(layer);
    LayerEntry& entry = *layers[layer];
    entry.needsSort = true;
    entry.needsRangeRebuild = true;
    entry.objects.push_back(std::make_shared<Object>(layer, start, end));
    return entry.objects.back();
}

std::shared_ptr<Object>& LayerObjectManager::createObjectWithEffect(const std::wstring& effectName, int32_t layer,
                                                                    int32_t start, int32_t end)
{
    if (layer < 0)
        throw System::makeMessageException("Edit::LayerObjectManager::createObjectWithEffect", "invalid layer number.");
    ensureLayer(layer);
    LayerEntry& entry = *layers[layer];
    entry.needsSort = true;
    entry.objects.push_back(std::make_shared<Object>(layer, start, end));
    const std::shared_ptr<Object> object = entry.objects.back();
    try {
        Effect::EffectService* service = object->effectService;
        if (!service)
            throw System::makeMessageException("Edit::LayerObjectManager::createObjectWithEffect", "not found effect.");
        Effect::EffectDefine& define = service->findEffect(effectName.c_str());
        const int32_t position = EffectManager::setEffectByDefine(*object, define);
        Effect::EffectBase& effect = *object->effects[position];
        if (Effect::EffectBase* defaults = define.getDefaultValueEffect()) effect.setItemData(*defaults);
        EffectManager::setSectionCount(effect, object->midPointCount() + 1);
    } catch (const std::exception& e) {
        entry.removeObject(object.get());
        object->layer = -1;
        throw std::runtime_error(e.what());
    }
    if (object->actsOnLayersBelow) entry.needsRangeRebuild = true;
    return entry.objects.back();
}

void LayerObjectManager::moveObjectToLayer(const std::shared_ptr<Object>& object, int32_t layer)
{
    if (layer < 0)
        throw System::makeMessageException("Edit::LayerObjectManager::moveObjectToLayer", "invalid layer number.");
    ensureLayer(layer);
    if (LayerEntry* old = findLayer(object->layer)) {
        old->needsPurge = true;
        if (object->actsOnLayersBelow) old->needsRangeRebuild = true;
    }
    object->layer = layer;
    LayerEntry& entry = *layers[layer];
    entry.needsSort = true;
    if (object->actsOnLayersBelow) entry.needsRangeRebuild = true;
    entry.objects.push_back(object);
}

void LayerObjectManager::detachObject(Object& object)
{
    if (LayerEntry* entry = findLayer(object.layer)) {
        entry->needsPurge = true;
        if (object.actsOnLayersBelow) entry->needsRangeRebuild = true;
    }
    object.layer = -1;
}

void LayerObjectManager::updateLayers()
{
    lastUsedLayer = 0;
    lastFrame = 0;
    for (int32_t i = 0; i < layerCount(); ++i) {
        LayerEntry& entry = *layers[i];
        if (entry.needsPurge) {
            entry.removeObjectsIf([i](const std::shared_ptr<Object>& o) { return o->layer != i; });
            entry.needsPurge = false;
        }
        if (entry.needsSort) {
            std::sort(
                entry.objects.begin(), entry.objects.end(),
                [](const std::shared_ptr<Object>& a, const std::shared_ptr<Object>& b) { return a->start < b->start; });
            entry.needsSort = false;
        }
        if (entry.needsRangeRebuild) {
            entry.ranges.clear();
            for (const auto& o : entry.objects)
                if (o->actsOnLayersBelow) entry.ranges.push_back({o->start, o->end, layerRangeOf(*o)});
            entry.needsRangeRebuild = false;
        }
        if (!entry.objects.empty()) {
            lastFrame = std::max(lastFrame, entry.objects.back()->end);
            lastUsedLayer = i;
        }
    }
}

void LayerObjectManager::forEachLayerRangeObject(int32_t layer, int32_t from, int32_t to,
                                                 const RangeCallback& callback) const
{
    for (int32_t i = 0; i < layer && i < layerCount(); ++i) {
        const auto& ranges = layers[i]->ranges;
        auto it =
            std::partition_point(ranges.begin(), ranges.end(), [from](const LayerRange& r) { return r.end < from; });
        for (; it != ranges.end() && it->start <= to; ++it) {
            if (it->end < from) continue;
            const int64_t reach = int64_t{i} + it->layers;
            if (reach < layer) continue;
            callback(it->start, it->end, reach == layer);
        }
    }
}

void LayerObjectManager::clear()
{
    for (auto& entry : layers) {
        for (auto& object : entry->objects) object->layer = -1;
        entry->objects.clear();
    }
    layers.clear();
    ensureLayer(0);
    updateLayers();
}

std::shared_ptr<Layer>& LayerObjectManager::insertLayer(int32_t layer, const std::shared_ptr<Layer>& record)
{
    int32_t j = lastUsedLayer + 1;
    // A slot beyond the list is made first, so that the layer lands where asked.
    ensureLayer(std::max(j, layer));
    if (moveLayer(j, layer)) j = layer;
    LayerEntry& entry = *layers[j];
    if (record) {
        // The settings the record displaces leave the scene like those a
        // reset replaces, so that an undo record still holding them can
        // never act on the layer that now stands at their old index.
        if (entry.layer != record) entry.layer->index = -1;
        entry.layer = record;
        record->index = j;
    } else {
        entry.resetLayer();
    }
    return entry.layer;
}

std::shared_ptr<Layer> LayerObjectManager::deleteLayer(int32_t layer)
{
    LayerEntry* entry = findLayer(layer);
    if (!entry) return nullptr;
    // Objects already moved to another layer stay where they are.
    for (auto& object : entry->objects)
        if (object->layer == layer) object->layer = -1;
    entry->objects.clear();
    entry->ranges.clear();
    entry->needsPurge = entry->needsSort = entry->needsRangeRebuild = false;
    // A slot at or past the last used layer has nothing after it to close up.
    int32_t position = layer;
    if (layer < lastUsedLayer && moveLayer(layer, lastUsedLayer)) position = lastUsedLayer;
    layers[position]->resetLayer();
    return layers[position]->layer;
}

bool LayerObjectManager::moveLayer(int32_t from, int32_t to)
{
    const int32_t n = layerCount();
    if (from == to || from < 0 || from >= n || to < 0 || to >= n) return false;
    const int32_t low = std::min(from, to);
    const int32_t high = std::max(from, to);
    // Old indexes, to tell objects still on a slot from those pending purge.
    std::vector<int32_t> oldIndex(high - low + 1);
    for (int32_t i = low; i <= high; ++i) oldIndex[i - low] = i;
    if (from < to) {
        std::rotate(layers.begin() + from, layers.begin() + from + 1, layers.begin() + to + 1);
        std::rotate(oldIndex.begin(), oldIndex.begin() + 1, oldIndex.end());
    } else {
        std::rotate(layers.begin() + to, layers.begin() + from, layers.begin() + from + 1);
        std::rotate(oldIndex.begin(), oldIndex.end() - 1, oldIndex.end());
    }
    for (int32_t i = low; i <= high; ++i) {
        LayerEntry& entry = *layers[i];
        const int32_t old = oldIndex[i - low];
        entry.layer->index = i;
        for (auto& object : entry.objects)
            if (object->layer == old) object->layer = i;
    }
    return true;
}

void LayerObjectManager::fitObjectLength(Object& object, int32_t length, bool fromStart)
{
    if (!object.midPoints.empty()) return;
    const int32_t span = length >= 2 ? length - 1 : 0;
    if (int64_t{object.start} + span == object.end) return;
    const LayerEntry& entry = getLayer(object.layer);
    if (span < object.end - object.start) {
        if (fromStart)
            object.start = object.end - span;
        else
            object.end = object.start + span;
        return;
    }
    if (!fromStart) {
        int64_t end = int64_t{object.start} + span;
        const auto next = entry.lowerBoundByEnd(object.end + 1);
        if (next != entry.objects.end() && next->get() != &object) end = std::min<int64_t>(end, (*next)->start - 1);
        object.end = static_cast<int32_t>(end);
    } else {
        int64_t start = int64_t{object.end} - span;
        const auto after = entry.upperBoundByStart(object.start - 1);
        if (after != entry.objects.begin()) {
            const auto& previous = *(after - 1);
            if (previous.get() != &object) start = std::max<int64_t>(start, int64_t{previous->end} + 1);
        }
        object.start = static_cast<int32_t>(start);
    }
}

}  // namespace Edit

namespace Edit {

namespace {

constexpr int64_t frameMaximum = std::numeric_limits<int32_t>::max();

// The start of the first other object after the end on the object's layer,
// or none.
bool nextStart(const LayerEntry& entry, const Object& object, int64_t& start)
{
    for (auto it = entry.lowerBoundByEnd(object.end + 1); it != entry.objects.end(); ++it) {
        if (it->get() == &object || (*it)->layer != entry.index()) continue;
        start = (*it)->start;
        return true;
    }
    return false;
}

void markMoved(LayerObjectManager& layers, const Object& object)
{
    if (LayerEntry* entry = layers.findLayer(object.layer)) {
        entry->needsSort = true;
        if (object.actsOnLayersBelow) entry->needsRangeRebuild = true;
    }
}

}  // namespace

bool LayerObjectManager::setObjectLength(Object& object, int32_t length)
{
    const int64_t start = object.start;
    int64_t wanted = std::min(start + std::max(length, 1) - 1, frameMaximum);
    int64_t next = 0;
    const bool followed = object.end < frameMaximum && nextStart(getLayer(object.layer), object, next);
    if (followed) wanted = std::min(wanted, next - 1);
    if (wanted == object.end) return false;

    std::vector<int32_t> mids = object.midPoints;
    const float x = static_cast<float>(wanted - start) / static_cast<float>(std::max<int64_t>(1, object.end - start));
    int64_t previous = 0;
    for (int32_t& m : mids) {
        int64_t v = static_cast<int64_t>(static_cast<float>(m) * x);
        v = std::max(v, previous + 1);
        m = static_cast<int32_t>(std::min(v, frameMaximum - start - 1));
        previous = m;
    }
    const int64_t end = std::max(wanted, mids.empty() ? wanted : start + mids.back() + 1);
    // Keeping the mid points may not push the end into the next object.
    if (end > frameMaximum || (followed && end >= next)) return false;
    object.midPoints = std::move(mids);
    object.end = static_cast<int32_t>(end);
    markMoved(*this, object);
    return true;
}

bool LayerObjectManager::setSectionLength(Object& object, int32_t section, int32_t length)
{
    if (section < 0 || section > object.midPointCount()) return false;
    int64_t delta = int64_t{std::max(length, 1)} - object.sectionSpan(section);
    int64_t limit = frameMaximum;
    int64_t next = 0;
    if (object.end < frameMaximum && nextStart(getLayer(object.layer), object, next)) limit = next - 1;
    delta = std::min(delta, limit - object.end);
    if (delta == 0) return false;
    object.end = static_cast<int32_t>(object.end + delta);
    for (size_t i = section; i < object.midPoints.size(); ++i)
        object.midPoints[i] = static_cast<int32_t>(object.midPoints[i] + delta);
    markMoved(*this, object);
    return true;
}

}  // namespace Edit
