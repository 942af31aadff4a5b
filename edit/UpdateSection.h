#pragma once
// The edit scope and the read scope. Every change of the project runs inside
// an edit scope: it stops playback, holds the project lock exclusively, and
// at its end settles the layers, commits the undo step, releases the lock,
// refreshes the panels its flags name and fires the matching event lists.
// Renders read inside a read scope, which holds the same lock shared (and
// joins the renders in progress while one of them waits for scene audio).
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Sync.h"

namespace Event {
class EventService;
}

namespace Edit {

class EditService;
class Object;
class Scene;

class UpdateSection {
public:
    // A closed scope; EditService::beginUpdateSection opens it.
    UpdateSection() = default;
    // Opens the scope on the edit service.
    explicit UpdateSection(EditService& service);
    UpdateSection(const UpdateSection&) = delete;
    UpdateSection& operator=(const UpdateSection&) = delete;
    // Closes, also when the change left by an exception; a failure of the
    // closing itself is raised only when no other exception is on its way.
    ~UpdateSection() noexcept(false);

    // Opens the undo step of this scope before the first record is pushed;
    // later calls do nothing.
    void openUndoStep();
    // An effect's list or items changed: the setting panel is rebuilt and
    // its time, colour and text panels follow.
    void refreshEffectPanels();
    // An edit of one object's effects: the panels above refreshed, the
    // object's change announced with the object as the target, the undo
    // step open.
    void beginObjectEdit(const std::shared_ptr<Object>& object);
    bool isOpen() const { return service_ != nullptr; }
    EditService* getService() const { return service_; }

    // Frames removed from a layer, both ends inclusive.
    struct RemovedRange {
        int32_t layer;
        int32_t start;
        int32_t end;
    };
    // The ripple: settles the layers, then moves every object behind a
    // removed range left by the length of the ranges before it, per layer.
    void closeGaps(std::vector<RemovedRange> ranges);

    Event::EventService* event = nullptr;
    std::shared_ptr<Scene> scene;
    bool updateLayers = false;
    bool rebuildSettingPanel = false;
    bool resetSettingSection = false;
    bool refreshSettingPanel = false;
    bool refreshTimeSetting = false;
    bool refreshColorSetting = false;
    bool refreshTextSetting = false;
    bool notifyObjectChanged = false;
    bool notifyLayerChanged = false;
    bool notifySceneChanged = false;
    bool notifyFocusChanged = false;
    bool notifyFrameChanged = false;
    std::shared_ptr<Object> targetObject;
    int32_t sceneId = 0;
    bool undoStepOpen = false;
    Sync::ReadWriteLock* heldLock = nullptr;

private:
    friend class EditService;
    void close();

    EditService* service_ = nullptr;
    int uncaught_ = 0;
};

class ReadSection {
public:
    ReadSection() = default;
    explicit ReadSection(EditService& service);
    ReadSection(const ReadSection&) = delete;
    ReadSection& operator=(const ReadSection&) = delete;
    ~ReadSection();

    Event::EventService* event = nullptr;
    std::shared_ptr<Scene> scene;
    Sync::ReadWriteLock* heldLock = nullptr;
};

}  // namespace Edit
