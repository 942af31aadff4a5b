// Cut, trim, copy, paste and duplicate through the edit service's copy buffer.
#include <algorithm>
#include <limits>

#include "core/EventService.h"
#include "core/Log.h"
#include "edit/EditCommand.h"
#include "edit/EditCommandParts.h"
#include "edit/EditService.h"
#include "edit/Group.h"
#include "edit/Object.h"
#include "edit/ObjectCopyBuffer.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"

namespace Edit::EditCommand {

namespace {

constexpr int64_t frameMaximum = std::numeric_limits<int32_t>::max();

void setCutFlags(UpdateSection& section)
{
    section.updateLayers = true;
    section.refreshTimeSetting = true;
    section.notifyObjectChanged = true;
    section.resetSettingSection = true;
}

// A remainder of a cut stays in the cut object's group.
void keepPiece(Undo::UndoService* undo, const Object& cut, const std::shared_ptr<Object>& piece)
{
    if (!cut.group) return;
    if (undo) undo->pushObjectGroup(piece);
    piece->joinGroup(cut.group);
}

void moveFocus(Scene& scene, UpdateSection& section, const std::shared_ptr<Object>& from,
               const std::shared_ptr<Object>& to)
{
    if (scene.focusObject != from) return;
    scene.focusObject = to;
    section.notifyFocusChanged = true;
}

std::vector<UpdateSection::RemovedRange> rangesOf(const ObjectCopyBuffer& buffer)
{
    std::vector<UpdateSection::RemovedRange> ranges;
    ranges.reserve(buffer.objects.size());
    for (const auto& o : buffer.objects) ranges.push_back({o->layer, o->start, o->end});
    return ranges;
}

void clearFrameRange(EditService& service, Scene& scene)
{
    scene.frameRangeStart = -1;
    scene.frameRangeEnd = -1;
    if (service.panelHooks.frameRangeCleared) service.panelHooks.frameRangeCleared();
    if (Event::EventService* events = service.getEventService()) events->selectedRangeChanged.notify(-1, -1);
}

// Cuts [rs, re] out of one object; what was cut goes into the buffer.
void cutRange(UpdateSection& section, Undo::UndoService* undo, ObjectCopyBuffer& buffer,
              const std::shared_ptr<Object>& object, int32_t rs, int32_t re)
{
    Scene& scene = *section.scene;
    const int64_t s = object->start;
    const int64_t e = object->end;
    const int64_t after = int64_t{re} + 1;
    const bool straddlesStart = s < rs && rs <= e;
    const bool straddlesEnd = s < after && after <= e;
    if (straddlesStart && straddlesEnd) {
        const Parts::SplitPieces first = Parts::split(section, undo, object, rs);
        if (!first) return;
        const Parts::SplitPieces second = Parts::split(section, undo, first.right, re + 1);
        if (!second) {
            Parts::discardObject(scene, first.left);
            Parts::discardObject(scene, first.right);
            return;
        }
        keepPiece(undo, *object, first.left);
        keepPiece(undo, *object, second.right);
        buffer.add(*second.left);
        Parts::discardObject(scene, first.right);
        Parts::discardObject(scene, second.left);
        Parts::removeObject(undo, scene, object);
        moveFocus(scene, section, object, second.right);
    } else if (straddlesStart || straddlesEnd) {
        const Parts::SplitPieces pieces = Parts::split(section, undo, object, straddlesStart ? rs : re + 1);
        if (!pieces) return;
        const std::shared_ptr<Object>& kept = straddlesStart ? pieces.left : pieces.right;
        const std::shared_ptr<Object>& cut = straddlesStart ? pieces.right : pieces.left;
        keepPiece(undo, *object, kept);
        buffer.add(*cut);
        Parts::discardObject(scene, cut);
        Parts::removeObject(undo, scene, object);
        moveFocus(scene, section, object, kept);
    } else if (rs <= s && e < after) {
        buffer.add(*object);
        Parts::removeObject(undo, scene, object);
    }
}

}  // namespace

void copyObject(EditService& service)
{
    const std::shared_ptr<Scene> scene = service.getCurrentScene();
    if (!scene) return;
    const TargetObjectList targets(*scene);
    if (targets.empty()) return;
    System::Log::info("Edit::EditCommand::copyObject", "copy object num=%d", targets.size());
    ObjectCopyBuffer& buffer = service.getCopyBuffer();
    buffer.clear();
    for (const auto& object : targets) buffer.add(*object);
}

void cutObject(EditService& service, bool closeGaps)
{
    const std::shared_ptr<Scene> scene = service.getCurrentScene();
    if (!scene) return;
    const TargetObjectList targets(*scene);
    if (targets.empty()) return;
    Undo::UndoService* undo = service.getUndoService();
    ObjectCopyBuffer& buffer = service.getCopyBuffer();
    const int32_t rs = scene->frameRangeStart;
    const int32_t re = scene->frameRangeEnd;

    if (rs < 0 || re < 0) {
        System::Log::info("Edit::EditCommand::cutObject", "cut object num=%d", targets.size());
        buffer.clear();
        for (const auto& object : targets) buffer.add(*object);
        UpdateSection section(service);
        setCutFlags(section);
        section.openUndoStep();
        for (const auto& object : targets) Parts::removeObject(undo, *scene, object);
        if (closeGaps) section.closeGaps(rangesOf(buffer));
        Parts::clearSelection(*scene);
        return;
    }

    System::Log::info("Edit::EditCommand::cutObject", "cut range object num=%d", targets.size());
    buffer.clear();
    {
        UpdateSection section(service);
        setCutFlags(section);
        section.openUndoStep();
        for (const auto& object : targets)
            if (object->layer != -1) cutRange(section, undo, buffer, object, rs, re);
        Parts::clearSelection(*scene);
        if (!closeGaps) return;
        section.closeGaps(rangesOf(buffer));
        const int32_t cursor = scene->cursorFrame;
        if (rs < cursor) {
            const int64_t moved = int64_t{re} + 1 < cursor ? cursor - (int64_t{re} + 1 - rs) : rs;
            scene->updateLayers();
            scene->cursorFrame = static_cast<int32_t>(std::clamp<int64_t>(moved, 0, scene->lastFrame));
            section.notifyFrameChanged = true;
        }
    }
    clearFrameRange(service, *scene);
}

void trimObject(EditService& service)
{
    const std::shared_ptr<Scene> scene = service.getCurrentScene();
    if (!scene) return;
    const int32_t rs = scene->frameRangeStart;
    const int32_t re = scene->frameRangeEnd;
    if (rs < 0 || re < 0) return;
    const TargetObjectList targets(*scene);
    if (targets.empty()) return;
    System::Log::info("Edit::EditCommand::trimObject", "clip object num=%d", targets.size());
    Undo::UndoService* undo = service.getUndoService();
    ObjectCopyBuffer& buffer = service.getCopyBuffer();
    buffer.clear();
    {
        UpdateSection section(service);
        setCutFlags(section);
        section.openUndoStep();
        // The kept parts whose head was cut, with their former starts.
        std::vector<std::pair<std::shared_ptr<Object>, int32_t>> headCut;
        for (const auto& object : targets) {
            if (object->layer == -1) continue;
            const int64_t s = object->start;
            const int64_t e = object->end;
            const int64_t after = int64_t{re} + 1;
            const bool straddlesStart = s < rs && rs <= e;
            const bool straddlesEnd = s < after && after <= e;
            if (straddlesStart && straddlesEnd) {
                const Parts::SplitPieces first = Parts::split(section, undo, object, rs);
                if (!first) continue;
                const Parts::SplitPieces second = Parts::split(section, undo, first.right, re + 1);
                if (!second) {
                    Parts::discardObject(*scene, first.left);
                    Parts::discardObject(*scene, first.right);
                    continue;
                }
                keepPiece(undo, *object, second.left);
                buffer.add(*first.left);
                buffer.add(*second.right);
                Parts::discardObject(*scene, first.left);
                Parts::discardObject(*scene, first.right);
                Parts::discardObject(*scene, second.right);
                Parts::removeObject(undo, *scene, object);
                moveFocus(*scene, section, object, second.left);
                headCut.emplace_back(second.left, object->start);
            } else if (straddlesStart || straddlesEnd) {
                const Parts::SplitPieces pieces = Parts::split(section, undo, object, straddlesStart ? rs : re + 1);
                if (!pieces) continue;
                const std::shared_ptr<Object>& kept = straddlesStart ? pieces.right : pieces.left;
                const std::shared_ptr<Object>& cut = straddlesStart ? pieces.left : pieces.right;
                keepPiece(undo, *object, kept);
                buffer.add(*cut);
                Parts::discardObject(*scene, cut);
                Parts::removeObject(undo, *scene, object);
                moveFocus(*scene, section, object, kept);
                if (straddlesStart) headCut.emplace_back(kept, object->start);
            }
        }
        Parts::clearSelection(*scene);
        scene->updateLayers();
        // The former span held only the trimmed object, so the kept part
        // fits at its former start.
        for (const auto& [kept, start] : headCut) {
            if (undo) undo->pushObjectUpdate(kept);
            const int32_t shift = kept->start - start;
            kept->start = start;
            kept->end -= shift;
            if (LayerEntry* entry = scene->findLayer(kept->layer)) {
                entry->needsSort = true;
                if (kept->actsOnLayersBelow) entry->needsRangeRebuild = true;
            }
        }
    }
    clearFrameRange(service, *scene);
}

void pasteObject(EditService& service, int32_t layer, int32_t frame)
{
    const std::shared_ptr<Scene> scene = service.getCurrentScene();
    ObjectCopyBuffer& buffer = service.getCopyBuffer();
    if (!scene || buffer.empty()) return;
    System::Log::info("Edit::EditCommand::pasteObject", "paste object num=%d", buffer.size());
    buffer.pasteAt(service, layer, frame, false);
}

void pasteObject(EditService& service)
{
    const std::shared_ptr<Scene> scene = service.getCurrentScene();
    ObjectCopyBuffer& buffer = service.getCopyBuffer();
    if (!scene || buffer.empty()) return;
    TimelineArea area;
    if (service.panelHooks.timelineArea && service.panelHooks.timelineArea(area) && area.mouseX >= area.left &&
        area.mouseX < area.left + area.width && area.mouseY >= area.top && area.mouseY < area.top + area.height) {
        const int64_t layer = scene->displayLayer + (area.mouseY - area.top) / std::max(area.layerHeight, 1);
        const int64_t frame =
            scene->displayFrame + int64_t{area.mouseX - area.left} * 10000 / std::max(scene->zoom.get(), 1);
        pasteObject(service, static_cast<int32_t>(std::clamp<int64_t>(layer, 0, std::numeric_limits<int32_t>::max())),
                    static_cast<int32_t>(std::clamp<int64_t>(frame, 0, frameMaximum)));
        return;
    }
    System::Log::info("Edit::EditCommand::pasteObject", "paste object num=%d", buffer.size());
    buffer.computeBounds();
    const int32_t cursor = scene->cursorFrame;
    const int32_t frameOffset =
        cursor < buffer.lowestStart || cursor > buffer.highestEnd ? cursor - buffer.lowestStart : 0;
    const int32_t layerOffset =
        buffer.findFreeLayerOffset(*scene, buffer.highestLayer - buffer.lowestLayer, frameOffset);
    buffer.paste(service, layerOffset, frameOffset, false);
}

void duplicateObject(EditService& service)
{
    const std::shared_ptr<Scene> scene = service.getCurrentScene();
    if (!scene) return;
    const TargetObjectList targets(*scene);
    if (targets.empty()) return;
    System::Log::info("Edit::EditCommand::duplicateObject", "duplicate object num=%d", targets.size());
    ObjectCopyBuffer copies;
    for (const auto& object : targets)
        if (object->layer != -1) copies.add(*object);
    if (copies.empty()) return;
    copies.computeBounds();
    const int32_t layerOffset = copies.findFreeLayerOffset(*scene, copies.highestLayer - copies.lowestLayer, 0);
    copies.paste(service, layerOffset, 0, false);
}

}  // namespace Edit::EditCommand
