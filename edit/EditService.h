#pragma once
// The owner of the open project, of the current scene and of the lock that
// separates editing from rendering. Edit scopes take the lock exclusively on
// the UI thread, read scopes take it shared on any thread.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "core/EventService.h"
#include "core/Sync.h"
#include "edit/EditCommandHooks.h"
#include "edit/EditFiles.h"
#include "edit/ObjectCopyBuffer.h"
#include "edit/Project.h"
#include "edit/StartupProject.h"

namespace Undo {
class UndoService;
}

namespace Edit {

class Object;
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

    // Files: new, open, save, close, histories, backups, start-up and
    // recovery (EditServiceFile.cpp).
    // Makes a scene current inside a scope of its own.
    void updateScene(int32_t id);
    bool createProject();
    // False when nothing was loaded: then the project is empty, its path
    // stays empty and the history is untouched.
    bool loadProject(const std::wstring& path, bool confirm, bool adoptPath);
    // The silent form (backups, resume, restart, recovery) leaves the path,
    // the footer, the history and the unsaved-changes flag alone. False
    // when the file could not be written; the previous file then stays.
    bool saveProject(const std::wstring& path, bool silent);
    bool saveProjectAs();
    bool saveCurrentProject();
    void closeProject();
    bool confirmDiscardProject();
    static CommandLineOptions parseCommandLine();
    // Handler of the application-begin list: the start-up project, the
    // history limits, the backup timer and the recovery.
    void applicationBegin();
    void applicationBegin(const CommandLineOptions& options);
    void applicationEnd();
    // The exception backup and the crash project; any thread.
    void applicationRecovery();
    // Applies the limits to both histories (trimming them) and the timer.
    void applyFileSettings();

    EditSettings& getSettings() { return files_->settings; }
    ProjectHistory& getProjectHistory() { return files_->projectHistory; }
    BackupHistory& getBackupHistory() { return files_->backupHistory; }
    Platform::Os::HangWatchdog* getWatchdog() const { return files_->watchdog.get(); }
    FileHooks fileHooks;

    // Scenes, selection and the cursor (EditServiceScene.cpp). None records undo.
    // Each scene command asks its dialog first; without a dialog it ends as
    // on Cancel.
    bool createScene(const std::wstring& name, int32_t width, int32_t height, int32_t videoRate, int32_t videoScale,
                     int32_t audioRate);
    bool createSceneLikeCurrent();
    void duplicateScene(int32_t id);
    void renameScene(int32_t id);
    void settingScene(int32_t id, const std::wstring& name, int32_t videoRate, int32_t videoScale, int32_t width,
                      int32_t height, int32_t audioRate);
    void deleteScene(int32_t id);
    // A new scene of a dropped file's format holding the file; false when the
    // file is not supported or no scene was made.
    bool createSceneFromFile(const std::wstring& path);
    // A legacy scene file as a new current scene; false, with the error box
    // posted and the project as it was, when its scene section fails.
    bool loadSceneFromKmoFile(const std::wstring& path);
    // The current scene takes a dropped movie's format.
    void updateSceneSetting(const std::wstring& path);
    // The scene dialog through its hook, its values checked against its
    // limits; false when cancelled or out of range.
    bool showSceneDialog(const std::wstring& title, SceneDialogValues& values);
    // False when the object was already selected.
    bool selectObject(const std::shared_ptr<Object>& object, bool notify);
    void clickSelectObject(DragTracking& control, const std::shared_ptr<Object>& object, bool withGroup);
    void clearSelectionOnClick(DragTracking& control);
    // A move text: "5f" frames, "1.5" seconds; any other text moves nothing.
    void moveCustomFrame(const std::wstring& text, int32_t direction);
    // Clamped to the scene; fires the cursor list, and follows with the
    // focus when the setting asks.
    void setCursorFrame(int32_t frame);
    void setFocusObject(const std::shared_ptr<Object>& object);
    // The layer's name, else "Layer" (translated) and its number from 1.
    std::wstring getLayerName(int32_t layer) const;

    ObjectCopyBuffer& getCopyBuffer() { return copyBuffer_; }
    DialogHooks dialogHooks;
    PanelHooks panelHooks;

private:
    static std::unique_ptr<EditFiles> makeFiles(EditService& service);
    void startRecovery();
    bool writeRecoveryFile(const std::wstring& path);
    // Logged always; a box while the loop runs, standard error after it.
    void reportSaveFailure(const std::wstring& path, const std::exception& e);

    Event::EventInstance events_;
    Undo::UndoService* undo_;
    Project project_;
    std::shared_ptr<Scene> currentScene_;
    Sync::ReadWriteLock lock_;
    std::unique_ptr<EditFiles> files_;
    ObjectCopyBuffer copyBuffer_;
};

}  // namespace Edit
