// The commands on key points and lengths, and the cursor moves between key
// points.
#include <algorithm>
#include <limits>

#include "core/Log.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"

namespace Edit::EditCommand {

namespace {

void setSectionFlags(UpdateSection& section)
{
    section.refreshEffectPanels();
    section.notifyObjectChanged = true;
}

void setLengthFlags(UpdateSection& section)
{
    section.notifyObjectChanged = true;
    section.updateLayers = true;
    section.resetSettingSection = true;
    section.refreshTimeSetting = true;
}

void addSection(Scene& scene, Undo::UndoService* undo, const std::shared_ptr<Object>& object, int32_t frame)
{
    const ItemValueMap values = object->captureItemValues(scene, *object, frame, false);
    if (undo) undo->pushObjectSection(object);
    object->addMidPoint(frame, &values);
}

// The frame-length dialog; false when cancelled or when there is none.
bool askFrames(EditService& service, const std::wstring& title, int32_t& frames)
{
    const auto& dialog = service.dialogHooks.frameLength;
    const std::shared_ptr<Scene> scene = service.getCurrentScene();
    if (!dialog || !scene) return false;
    int32_t value = frames;
    if (!dialog(title, scene->videoRate, scene->videoScale, value)) return false;
    if (value < 0 || value > frameLengthMaximum) return false;
    frames = value;
    return true;
}

}  // namespace

void createSection(EditService& service, const std::shared_ptr<Object>& object, int32_t frame)
{
    const std::shared_ptr<Scene> scene = service.getCurrentScene();
    if (!scene || !object || object->layer == -1) return;
    System::Log::info("Edit::EditCommand::createSection", "create section layer=%d frame=%d", object->layer, frame);
    UpdateSection section(service);
    setSectionFlags(section);
    section.targetObject = object;
    section.openUndoStep();
    addSection(*scene, service.getUndoService(), object, frame);
}

void createSection(EditService& service, int32_t frame)
{
    const std::shared_ptr<Scene> scene = service.getCurrentScene();
    if (!scene) return;
    const TargetObjectList targets(*scene);
    if (targets.empty()) return;
    System::Log::info("Edit::EditCommand::createSection", "create section frame=%d num=%d", frame, targets.size());
    UpdateSection section(service);
    setSectionFlags(section);
    section.openUndoStep();
    for (const auto& object : targets)
        if (object->canAddSectionAt(frame)) addSection(*scene, service.getUndoService(), object, frame);
}

void changeSectionSpaceEvenly(EditService& service, const std::shared_ptr<Object>& object)
{
    if (!object) return;
    System::Log::info("Edit::EditCommand::changeSectionSpaceEvenly", "change section space evenly");
    UpdateSection section(service);
    section.updateLayers = true;
    section.resetSettingSection = true;
    section.refreshTimeSetting = true;
    section.notifyObjectChanged = true;
    section.openUndoStep();
    if (Undo::UndoService* undo = service.getUndoService()) undo->pushObjectUpdate(object);
    // L * k reaches 4e18 on the longest objects: 64 bits, and the quotient
    // is below L again.
    const int64_t parts = object->midPointCount() + 1;
    const int64_t length = int64_t{object->end} - object->start + 1;
    for (int64_t k = 1; k < parts; ++k)
        object->midPoints[static_cast<size_t>(k - 1)] = static_cast<int32_t>(length * k / parts);
}

void deleteSection(EditService& service, const std::shared_ptr<Object>& object, int32_t index)
{
    if (!service.getCurrentScene() || !object || object->layer == -1) return;
    System::Log::info("Edit::EditCommand::deleteSection", "delete section layer=%d frame=%d section=%d", object->layer,
                      object->start, index);
    UpdateSection section(service);
    setSectionFlags(section);
    section.targetObject = object;
    section.openUndoStep();
    if (index < 1 || index > object->midPointCount()) return;
    if (Undo::UndoService* undo = service.getUndoService()) undo->pushObjectSection(object);
    object->removeMidPoint(index);
}

void deleteSection(EditService& service, int32_t frame)
{
    const std::shared_ptr<Scene> scene = service.getCurrentScene();
    if (!scene) return;
    const TargetObjectList targets(*scene);
    if (targets.empty()) return;
    System::Log::info("Edit::EditCommand::deleteSection", "delete section frame=%d num=%d", frame, targets.size());
    UpdateSection section(service);
    setSectionFlags(section);
    section.openUndoStep();
    for (const auto& object : targets) {
        const int32_t k = object->getSectionIndex(frame);
        if (k < 1 || k > object->midPointCount() || frame != object->keyFrame(k)) continue;
        if (Undo::UndoService* undo = service.getUndoService()) undo->pushObjectSection(object);
        object->removeMidPoint(k);
    }
}

void insertNullFrame(EditService& service, int32_t frame)
{
    const std::shared_ptr<Scene> scene = service.getCurrentScene();
    if (!scene) return;
    int32_t length = 0;
    if (!askFrames(service, L"空のフレームを挿入", length) || length <= 0) return;
    System::Log::info("Edit::EditCommand::insertNullFrame", "insert null frame length=%d", length);
    UpdateSection section(service);
    setLengthFlags(section);
    section.openUndoStep();
    Undo::UndoService* undo = service.getUndoService();
    for (int32_t l = 0; l <= scene->lastUsedLayer; ++l) {
        LayerEntry* entry = scene->findLayer(l);
        if (!entry) continue;
        for (auto it = entry->lowerBoundByEnd(frame); it != entry->objects.end(); ++it) {
            const std::shared_ptr<Object>& object = *it;
            // An object pushed past the last frame would lose its place:
            // it and everything after it stay.
            if (object->start < frame || int64_t{object->end} + length > std::numeric_limits<int32_t>::max()) continue;
            if (undo) undo->pushObjectUpdate(object);
            object->start += length;
            object->end += length;
            entry->needsSort = true;
            if (object->actsOnLayersBelow) entry->needsRangeRebuild = true;
        }
    }
}

void changeObjectLength(EditService& service)
{
    const std::shared_ptr<Scene> scene = service.getCurrentScene();
    if (!scene) return;
    const TargetObjectList targets(*scene);
    if (targets.empty()) return;
    int32_t length = targets[0]->end - targets[0]->start + 1;
    if (!askFrames(service, L"オブジェクトの長さを変更", length)) return;
    if (length < 2) length = 1;
    System::Log::info("Edit::EditCommand::changeObjectLength", "change object length num=%d length=%d", targets.size(),
                      length);
    UpdateSection section(service);
    setLengthFlags(section);
    section.openUndoStep();
    for (const auto& object : targets) {
        if (object->layer == -1) continue;
        if (Undo::UndoService* undo = service.getUndoService()) undo->pushObjectUpdate(object);
        scene->setObjectLength(*object, length);
    }
}

void changeSectionLength(EditService& service, const std::shared_ptr<Object>& object, int32_t sectionIndex)
{
    const std::shared_ptr<Scene> scene = service.getCurrentScene();
    if (!scene || !object || object->layer == -1) return;
    if (sectionIndex < 0 || sectionIndex > object->midPointCount()) return;
    const int32_t shown = object->sectionSpan(sectionIndex);
    int32_t length = shown;
    if (!askFrames(service, L"区間の長さを変更", length)) return;
    // The length confirmed as shown changes nothing, even for a one-frame object.
    if (length == shown) return;
    if (length < 2) length = 1;
    System::Log::info("Edit::EditCommand::changeSectionLength", "change section length section=%d length=%d",
                      sectionIndex, length);
    UpdateSection section(service);
    setLengthFlags(section);
    section.openUndoStep();
    if (Undo::UndoService* undo = service.getUndoService()) undo->pushObjectUpdate(object);
    scene->setSectionLength(*object, sectionIndex, length);
}

void showMoveFrameDialog(EditService& service)
{
    const std::shared_ptr<Scene> scene = service.getCurrentScene();
    if (!scene) return;
    int32_t frame = scene->cursorFrame;
    if (!askFrames(service, L"指定時間に移動", frame)) return;
    service.setCursorFrame(frame);
}

void moveNextSection(EditService& service)
{
    const std::shared_ptr<Scene> scene = service.getCurrentScene();
    if (!scene || !scene->focusObject) return;
    const Object& object = *scene->focusObject;
    const int32_t cursor = scene->cursorFrame;
    if (cursor < object.start) {
        service.setCursorFrame(object.start);
        return;
    }
    const int32_t k = object.getSectionIndex(cursor);
    if (k < object.midPointCount())
        service.setCursorFrame(object.keyFrame(k + 1));
    else if (cursor != object.end)
        service.setCursorFrame(object.end);
}

void movePreviousSection(EditService& service)
{
    const std::shared_ptr<Scene> scene = service.getCurrentScene();
    if (!scene || !scene->focusObject) return;
    const Object& object = *scene->focusObject;
    const int32_t cursor = scene->cursorFrame;
    if (cursor > object.end) {
        service.setCursorFrame(object.end);
        return;
    }
    const int32_t k = object.getSectionIndex(cursor);
    const int32_t first = object.keyFrame(k);
    if (first < cursor)
        service.setCursorFrame(first);
    else if (first == cursor && k > 0)
        service.setCursorFrame(object.keyFrame(k - 1));
}

}  // namespace Edit::EditCommand
