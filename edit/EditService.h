#pragma once
// The owner of the open project, of the current scene and of the lock that
// separates editing from rendering. Edit scopes take the lock exclusively on
// the UI thread, read scopes take it shared on any thread.
#include <cstdint>
#include <functional>
#include <memory>

#include "core/EventService.h"
#include "core/Sync.h"
#include "edit/Project.h"

namespace Undo {
class UndoService;
}

namespace Edit {

class Scene;
class UpdateSection;
class ReadSection;

class EditService {
public:
    // What the scopes ask of the subsystems built later; each registers its
    // function when it starts.
    struct Hooks {
        // Stops the preview player without keeping its position; called
        // before the lock is taken, because playback renders hold it shared.
        std::function<void()> stopPlayer;
        // Refreshes the setting panels and the time, colour and text windows
        // as the closing scope's flags say; called after the lock is free.
        std::function<void(UpdateSection&)> refreshPanels;
        // Drops the media the caches made from scenes before the scene changes.
        std::function<void()> dropSceneMedia;
    };

    // Takes the event and undo services from their slots when not given,
    // and makes scene 0 current inside a scope.
    explicit EditService(Event::EventService* events = nullptr, Undo::UndoService* undo = nullptr);
    ~EditService();
    EditService(const EditService&) = delete;
    EditService& operator=(const EditService&) = delete;

    // The service in its slot, else the one most recently constructed.
    static EditService* instance();

    void beginUpdateSection(UpdateSection& section);
    void beginReadSection(ReadSection& section);
    // Makes a scene current (made when missing); the caller holds a scope.
    void setCurrentScene(int32_t id);

    Project& getProject() { return project_; }
    const std::shared_ptr<Scene>& getCurrentScene() const { return currentScene_; }
    Undo::UndoService* getUndoService() const { return undo_; }
    Event::EventService* getEventService() const { return events_.get(); }
    Sync::ReadWriteLock& getLock() { return lock_; }

    Hooks hooks;

private:
    Event::EventInstance events_;
    Undo::UndoService* undo_;
    Project project_;
    std::shared_ptr<Scene> currentScene_;
    Sync::ReadWriteLock lock_;
};

}  // namespace Edit
