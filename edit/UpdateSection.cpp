#include "edit/UpdateSection.h"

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
