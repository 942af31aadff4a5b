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

// Which ends of [rs, re] fall inside an object (past its first frame).
struct RangeEnds {
    bool head = false;
    bool tail = false;
    explicit operator bool() const { return head || tail; }
};

RangeEnds rangeEndsIn(const Object& object, int32_t rs, int32_t re)
{
    const int64_t s = object.start;
    const int64_t e = object.end;
    const int64_t after = int64_t{re} + 1;
    return {s < rs && rs <= e, s < after && after <= e};
}

// Splits an object at the ends of [rs, re] that fall inside it. The pieces
// inside the range, or those outside it, take its place (in its group, the
// focus moving to the last of them); the others go into the buffer in time
// order. Gives the last kept piece, or null when a split failed and nothing
// changed.
std::shared_ptr<Object> splitAtRange(UpdateSection& section, Undo::UndoService* undo, ObjectCopyBuffer& buffer,
                                     const std::shared_ptr<Object>& object, RangeEnds ends, int32_t rs, int32_t re,
                                     bool keepInside)
{
    Scene& scene = *section.scene;
    Parts::SplitPieces head;
    if (ends.head) {
        head = Parts::split(section, undo, object, rs);
        if (!head) return nullptr;
    }
    std::shared_ptr<Object> before = head.left, inside = ends.head ? head.right : object, after;
    if (ends.tail) {
        const Parts::SplitPieces tail = Parts::split(section, undo, inside, re + 1);
        if (!tail) {
            if (ends.head) {
                Parts::discardObject(scene, head.left);
                Parts::discardObject(scene, head.right);
            }
            return nullptr;
        }
        inside = tail.left;
        after = tail.right;
    }
    const std::shared_ptr<Object> kept[2] = {keepInside ? inside : before, keepInside ? nullptr : after};
    const std::shared_ptr<Object> cut[2] = {keepInside ? before : inside, keepInside ? after : nullptr};
    std::shared_ptr<Object> last;
    for (const auto& piece : kept) {
        if (!piece) continue;
        keepPiece(undo, *object, piece);
        last = piece;
    }
    for (const auto& piece : cut)
        if (piece) buffer.add(*piece);
    for (const auto& piece : cut)
        if (piece) Parts::discardObject(scene, piece);
    // Split at both ends, the middle of the first split was split again.
    if (ends.head && ends.tail) Parts::discardObject(scene, head.right);
    Parts::removeObject(undo, scene, object);
    moveFocus(scene, section, object, last);
    return last;
}

// Cuts [rs, re] out of one object; what was cut goes into the buffer.
void cutRange(UpdateSection& section, Undo::UndoService* undo, ObjectCopyBuffer& buffer,
              const std::shared_ptr<Object>& object, int32_t rs, int32_t re)
{
    if (const RangeEnds ends = rangeEndsIn(*object, rs, re)) {
        splitAtRange(section, undo, buffer, object, ends, rs, re, false);
    } else if (rs <= object->start && object->end <= re) {
        buffer.add(*object);
        Parts::removeObject(undo, *section.scene, object);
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
            const RangeEnds ends = rangeEndsIn(*object, rs, re);
            if (!ends) continue;
            const std::shared_ptr<Object> kept = splitAtRange(section, undo, buffer, object, ends, rs, re, true);
            if (kept && ends.head) headCut.emplace_back(kept, object->start);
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
