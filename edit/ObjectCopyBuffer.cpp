#include "edit/ObjectCopyBuffer.h"

#include <algorithm>
#include <limits>

#include "edit/EditService.h"
#include "edit/Group.h"
#include "edit/GroupNumbering.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"

namespace Edit {

namespace {

constexpr int64_t frameMaximum = std::numeric_limits<int32_t>::max();

}  // namespace

void copyObjectInto(const Object& source, Object& target)
{
    target.clipping = source.clipping;
    target.camera = source.camera;
    target.start = source.start;
    target.end = source.end;
    target.midPoints = source.midPoints;
    source.copyEffectsTo(target);
}

void ObjectCopyBuffer::add(const Object& object)
{
    auto copy = std::make_shared<Object>(object.layer, object.start, object.end);
    copyObjectInto(object, *copy);
    // Only the pointer: the copy is no member, so the group never lists it.
    copy->group = object.group;
    objects.push_back(std::move(copy));
}

void ObjectCopyBuffer::clear()
{
    objects.clear();
    spans.clear();
}

void ObjectCopyBuffer::computeBounds()
{
    spans.clear();
    if (objects.empty()) return;
    lowestLayer = highestLayer = objects.front()->layer;
    lowestStart = objects.front()->start;
    highestEnd = objects.front()->end;
    for (const auto& o : objects) {
        lowestLayer = std::min(lowestLayer, o->layer);
        highestLayer = std::max(highestLayer, o->layer);
        lowestStart = std::min(lowestStart, o->start);
        highestEnd = std::max(highestEnd, o->end);
        const auto [it, inserted] = spans.try_emplace(o->layer, Span{o->start, o->end});
        if (!inserted) {
            it->second.start = std::min(it->second.start, o->start);
            it->second.end = std::max(it->second.end, o->end);
        }
    }
}

const Object* ObjectCopyBuffer::findCollision(const Scene& scene, int32_t layerOffset, int64_t frameOffset,
                                              int32_t& spanStart) const
{
    for (const auto& [layer, span] : spans) {
        const LayerEntry& entry = scene.getLayer(static_cast<int32_t>(int64_t{layer} + layerOffset));
        const int64_t a = frameOffset + span.start;
        const int64_t b = frameOffset + span.end;
        const auto it = entry.lowerBoundByEnd(static_cast<int32_t>(std::clamp<int64_t>(a, 0, frameMaximum)));
        if (it != entry.objects.end() && (*it)->start <= b) {
            spanStart = span.start;
            return it->get();
        }
    }
    return nullptr;
}

bool ObjectCopyBuffer::collides(const Scene& scene, int32_t layerOffset, int32_t frameOffset) const
{
    int32_t spanStart = 0;
    return findCollision(scene, layerOffset, frameOffset, spanStart) != nullptr;
}

int32_t ObjectCopyBuffer::findFreeLayerOffset(const Scene& scene, int32_t layerOffset, int32_t frameOffset) const
{
    // Past the last used layer everything is free.
    const int32_t limit = scene.layerCount() - lowestLayer;
    while (layerOffset < limit && collides(scene, layerOffset, frameOffset)) ++layerOffset;
    return layerOffset;
}

bool ObjectCopyBuffer::pasteAt(EditService& service, int32_t layer, int32_t frame, bool focus)
{
    const std::shared_ptr<Scene> scene = service.getCurrentScene();
    if (!scene || objects.empty()) return false;
    computeBounds();
    const int32_t layerOffset = std::max(layer, 0) - lowestLayer;
    int64_t frameOffset = int64_t{std::max(frame, 0)} - lowestStart;
    int32_t spanStart = 0;
    while (const Object* hit = findCollision(*scene, layerOffset, frameOffset, spanStart)) {
        frameOffset = int64_t{hit->end} - spanStart + 1;
        if (frameOffset + highestEnd - lowestStart > frameMaximum) return false;
    }
    paste(service, layerOffset, static_cast<int32_t>(frameOffset), focus);
    return true;
}

void ObjectCopyBuffer::paste(EditService& service, int32_t layerOffset, int32_t frameOffset, bool focus)
{
    UpdateSection section(service);
    paste(section, layerOffset, frameOffset, focus);
}

void ObjectCopyBuffer::paste(UpdateSection& section, int32_t layerOffset, int32_t frameOffset, bool focus)
{
    if (!section.scene) return;
    Scene& scene = *section.scene;
    section.updateLayers = true;
    section.refreshTimeSetting = true;
    section.notifyObjectChanged = true;
    section.openUndoStep();
    Undo::UndoService* undo = section.getService() ? section.getService()->getUndoService() : nullptr;
    GroupNumbering numbering;
    std::shared_ptr<Object> first;
    for (const auto& buffered : objects) {
        const int64_t layer = int64_t{buffered->layer} + layerOffset;
        const int64_t start = int64_t{buffered->start} + frameOffset;
        const int64_t end = int64_t{buffered->end} + frameOffset;
        // What would land before frame 0, above layer 0 or past the last
        // frame has no place on the timeline.
        if (layer < 0 || layer >= LayerObjectManager::layerLimit || start < 0 || end > frameMaximum) continue;
        const std::shared_ptr<Object> object =
            scene.createObject(static_cast<int32_t>(layer), static_cast<int32_t>(start), static_cast<int32_t>(end));
        copyObjectInto(*buffered, *object);
        object->start = static_cast<int32_t>(start);
        object->end = static_cast<int32_t>(end);
        if (undo) undo->pushObjectCreate(object);
        if (buffered->group) {
            if (undo) undo->pushObjectGroup(object);
            object->joinGroup(numbering.groupOf(numbering.numberOf(buffered->group.get())));
        }
        if (!first) first = object;
    }
    if (focus && first && scene.focusObject != first) {
        scene.focusObject = first;
        section.notifyFocusChanged = true;
    }
    spans.clear();
}

}  // namespace Edit
