#include "edit/EditService.h"

#include "core/Singleton.h"
#include "edit/EditCommand.h"
#include "edit/ProjectConvert.h"
#include "edit/Scene.h"
#include "edit/SetEffectCommand.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectHooks.h"

namespace Edit {

namespace {

EditService* current = nullptr;

}  // namespace

EditService::EditService(Event::EventService* events, Undo::UndoService* undo)
    : events_(events ? events : System::getInstance<Event::EventService>()),
      undo_(undo ? undo : Undo::UndoService::instance()),
      files_(makeFiles(*this))
{
    current = this;
    EditCommand::installSetEffectCommand(*this);
    EditCommand::installCreateObjectCommand(*this);
    EditCommand::installAliasCommands(*this);
    // Number items reading a legacy scene file convert its track texts.
    Effect::Hooks::setTrackValueConverter(ProjectConvert::convertTrackValue);
    Effect::Hooks::setSceneLookup({[this](int32_t id, std::wstring& name) {
                                       const std::shared_ptr<Scene> scene = project_.findScene(id);
                                       if (scene) name = scene->name;
                                       return scene != nullptr;
                                   },
                                   [this](const std::wstring& name, int32_t& id) {
                                       for (const auto& scene : project_.getSceneList()) {
                                           if (scene->name != name) continue;
                                           id = scene->id;
                                           return true;
                                       }
                                       return false;
                                   }});
    // A new project asks the scene dialog without a name field.
    fileHooks.showNewProjectDialog = [this](NewProjectValues& values) {
        SceneDialogValues scene;
        scene.width = values.width;
        scene.height = values.height;
        scene.frameRate = toFrameRate(values.videoRate, values.videoScale);
        scene.audioRate = values.audioRate;
        if (!showSceneDialog(L"プロジェクトを新規作成", scene)) return false;
        values.width = *scene.width;
        values.height = *scene.height;
        fromFrameRate(*scene.frameRate, values.videoRate, values.videoScale);
        values.audioRate = *scene.audioRate;
        return true;
    };
    UpdateSection section(*this);
    setCurrentScene(0);
}

EditService::~EditService()
{
    if (undo_) undo_->currentHistory = nullptr;
    if (current == this) {
        current = nullptr;
        EditCommand::removeSetEffectCommand();
        EditCommand::removeCreateObjectCommand();
        EditCommand::removeAliasCommands();
        Effect::Hooks::setTrackValueConverter({});
        Effect::Hooks::setSceneLookup({});
    }
}

EditService* EditService::instance()
{
    if (EditService* slot = System::getInstance<EditService>()) return slot;
    return current;
}

void EditService::setCurrentScene(int32_t id)
{
    if (hooks.dropSceneMedia) hooks.dropSceneMedia();
    project_.currentSceneId = id;
    currentScene_ = project_.getScene(id);
    if (undo_) undo_->currentHistory = currentScene_ ? &currentScene_->undoHistory : nullptr;
}

void EditService::beginUpdateSection(UpdateSection& section)
{
    if (section.isOpen()) section.close();
    if (hooks.stopPlayer) hooks.stopPlayer();
    section.event = events_.get();
    section.scene = currentScene_;
    section.updateLayers = section.rebuildSettingPanel = section.resetSettingSection = false;
    section.refreshSettingPanel = section.refreshTimeSetting = section.refreshColorSetting = false;
    section.refreshTextSetting = section.notifyObjectChanged = section.notifyLayerChanged = false;
    section.notifySceneChanged = section.notifyFocusChanged = section.notifyFrameChanged = false;
    section.targetObject.reset();
    section.sceneId = 0;
    section.undoStepOpen = false;
    lock_.lock();
    section.heldLock = &lock_;
    section.service_ = this;
    section.uncaught_ = std::uncaught_exceptions();
}

void EditService::beginReadSection(ReadSection& section)
{
    section.event = events_.get();
    // The current scene is only replaced under the exclusive lock, so it is
    // read once the shared lock is held. A render joins the renders in
    // progress while one of them waits for another's work (scene audio),
    // rather than queue behind an edit that waits for that render.
    lock_.lockSharedJoining();
    section.heldLock = &lock_;
    section.scene = currentScene_;
}

}  // namespace Edit
