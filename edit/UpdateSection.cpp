#include "edit/UpdateSection.h"

#include <algorithm>
#include <exception>

#include "core/EventService.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "platform/ui/MessageQueue.h"

namespace Edit {

UpdateSection::UpdateSection(EditService& service)
{
    service.beginUpdateSection(*this);
}

UpdateSection::~UpdateSection() noexcept(false)
{
    close();
}

void UpdateSection::openUndoStep()
{
    if (undoStepOpen) return;
    undoStepOpen = true;
    if (Undo::UndoService* undo = service_ ? service_->getUndoService() : Undo::UndoService::instance())
        undo->beginRecording();
}

void UpdateSection::refreshEffectPanels()
{
    rebuildSettingPanel = true;
    refreshTimeSetting = true;
    refreshColorSetting = true;
    refreshTextSetting = true;
}

void UpdateSection::beginObjectEdit(const std::shared_ptr<Object>& object)
{
    refreshEffectPanels();
    notifyObjectChanged = true;
    targetObject = object;
    openUndoStep();
}

void UpdateSection::closeGaps(std::vector<RemovedRange> ranges)
{
    if (!scene || ranges.empty()) return;
    scene->updateLayers();
    Undo::UndoService* undo = service_ ? service_->getUndoService() : nullptr;
    std::sort(ranges.begin(), ranges.end(), [](const RemovedRange& a, const RemovedRange& b) {
        return a.layer != b.layer ? a.layer < b.layer : a.start < b.start;
    });
    for (size_t first = 0; first < ranges.size();) {
        size_t last = first;
        while (last < ranges.size() && ranges[last].layer == ranges[first].layer) ++last;
        LayerEntry* entry = scene->findLayer(ranges[first].layer);
        if (entry) {
            // Objects of a layer never overlap, so their ends rise with their
            // starts and the ranges before each are counted in one walk.
            int64_t shift = int64_t{ranges[first].end} - ranges[first].start + 1;
            size_t next = first + 1;
            bool moved = false;
            for (auto it = entry->lowerBoundByEnd(ranges[first].end); it != entry->objects.end(); ++it) {
                const std::shared_ptr<Object>& object = *it;
                while (next < last && ranges[next].end < object->end) {
                    shift += int64_t{ranges[next].end} - ranges[next].start + 1;
                    ++next;
                }
                if (undo) undo->pushObjectUpdate(object);
                object->start = static_cast<int32_t>(std::max<int64_t>(0, object->start - shift));
                object->end = static_cast<int32_t>(std::max<int64_t>(object->start, object->end - shift));
                if (object->actsOnLayersBelow) entry->needsRangeRebuild = true;
                moved = true;
            }
            if (moved) entry->needsSort = true;
        }
        first = last;
    }
    updateLayers = true;
}

void UpdateSection::close()
{
    EditService* service = service_;
    if (!service) return;
    service_ = nullptr;
    std::exception_ptr failure;
    try {
        if (updateLayers && scene) {
            scene->updateLayers();
            if (scene->focusObject && scene->focusObject->layer == -1) {
                scene->focusObject.reset();
                notifyFocusChanged = true;
            }
        }
        if (undoStepOpen)
            if (Undo::UndoService* undo = service->getUndoService()) undo->commitStep();
    } catch (...) {
        failure = std::current_exception();
    }
    if (heldLock) {
        heldLock->unlock();
        heldLock = nullptr;
    }
    // Handlers run without the lock and may open scopes of their own.
    if (!failure) {
        try {
            if (service->hooks.refreshPanels) service->hooks.refreshPanels(*this);
            if (event) {
                if (notifyObjectChanged) event->objectChanged.notify(targetObject);
                if (notifyLayerChanged) event->layerChanged.notify();
                if (notifySceneChanged) event->currentSceneChanged.notify(sceneId);
                if (notifyFocusChanged) event->focusObjectChanged.notify(scene ? scene->focusObject : nullptr);
                if (notifyFrameChanged) event->cursorFrameChanged.notify(scene ? scene->cursorFrame : 0);
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
    targetObject.reset();
    scene.reset();
    if (event) event->removeEventInstance(this);
    if (failure && std::uncaught_exceptions() == uncaught_) std::rethrow_exception(failure);
}

ReadSection::ReadSection(EditService& service)
{
    service.beginReadSection(*this);
}

ReadSection::~ReadSection()
{
    if (heldLock) {
        heldLock->unlockShared();
        heldLock = nullptr;
    }
    scene.reset();
    // Event lists belong to the UI thread; a render worker's read scope can
    // have registered nothing under itself.
    if (event && Platform::Ui::isUiThread()) event->removeEventInstance(this);
}

}  // namespace Edit
