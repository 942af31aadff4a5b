// The edit service's scenes, selection and cursor: create, duplicate,
// rename, set up and delete scenes through the scene dialog, scenes made
// from or fitted to a dropped file, clicks that select, and cursor moves.
#include <algorithm>
#include <cmath>
#include <limits>
#include <regex>

#include "core/FileName.h"
#include "core/IniFile.h"
#include "core/Log.h"
#include "core/StringConvert.h"
#include "core/TranslateService.h"
#include "edit/EditBox.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/LayerEntry.h"
#include "edit/Object.h"
#include "edit/ProjectConvert.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/EffectService.h"
#include "effect/RegistryHooks.h"
#include "platform/ui/KeyState.h"

namespace Edit {

namespace {

// A typed name ends at its first line break: the project file keeps one
// line per value.
std::wstring firstLine(const std::wstring& text)
{
    return text.substr(0, text.find_first_of(L"\r\n"));
}

bool isEmptyScene(const Scene& scene)
{
    for (const auto& entry : scene.layers)
        for (const auto& object : entry->objects)
            if (object->layer == entry->index()) return false;
    return true;
}

bool within(double v, double minimum, double maximum)
{
    return v >= minimum && v <= maximum;
}

const wchar_t* unsupportedFile = L"このファイルには対応していません";

}  // namespace

bool EditService::showSceneDialog(const std::wstring& title, SceneDialogValues& values)
{
    if (!dialogHooks.showSceneDialog) return false;
    SceneDialogValues entered = values;
    if (!dialogHooks.showSceneDialog(title, entered)) return false;
    // The dialog keeps itself open on a bad value; whatever still arrives
    // out of range is refused like a Cancel.
    if (entered.width && !within(*entered.width, sceneSizeMinimum, sceneSizeMaximum)) return false;
    if (entered.height && !within(*entered.height, sceneSizeMinimum, sceneSizeMaximum)) return false;
    if (entered.frameRate && !within(*entered.frameRate, frameRateMinimum, frameRateMaximum)) return false;
    if (entered.audioRate && !within(*entered.audioRate, audioRateMinimum, audioRateMaximum)) return false;
    if (entered.name) entered.name = firstLine(*entered.name);
    values = std::move(entered);
    return true;
}

bool EditService::createScene(const std::wstring& name, int32_t width, int32_t height, int32_t videoRate,
                              int32_t videoScale, int32_t audioRate)
{
    SceneDialogValues values;
    values.name = name;
    values.width = width;
    values.height = height;
    values.frameRate = toFrameRate(videoRate, videoScale);
    values.audioRate = audioRate;
    if (!showSceneDialog(L"シーンを作成", values)) return false;
    const int32_t id = project_.getFreeSceneId();
    UpdateSection section(*this);
    section.notifySceneChanged = true;
    section.sceneId = id;
    setCurrentScene(id);
    section.scene = currentScene_;
    Scene& scene = *currentScene_;
    scene.name = *values.name;
    scene.width = *values.width;
    scene.height = *values.height;
    fromFrameRate(*values.frameRate, scene.videoRate, scene.videoScale);
    scene.audioRate = *values.audioRate;
    System::Log::infoW("Edit::EditService::createScene", L"set current scnene (create) [%s](%d)", scene.name, id);
    return true;
}

bool EditService::createSceneLikeCurrent()
{
    const Scene& current = *currentScene_;
    return createScene(Scene::getDefaultName(project_.getFreeSceneId()), current.width, current.height,
                       current.videoRate, current.videoScale, current.audioRate);
}

void EditService::duplicateScene(int32_t id)
{
    const std::shared_ptr<Scene> source = project_.findScene(id);
    if (!source) return;
    std::wstring name;
    if (!dialogHooks.inputString || !dialogHooks.inputString(L"シーンを複製", name)) return;
    name = firstLine(name);
    UpdateSection section(*this);
    section.notifySceneChanged = true;
    section.sceneId = currentScene_->id;
    const int32_t newId = project_.getFreeSceneId();
    const std::shared_ptr<Scene> copy = project_.getScene(newId);
    for (const auto& [key, scene] : project_.scenes)
        if (scene != copy && scene->displayOrder >= source->displayOrder + 1) ++scene->displayOrder;
    copy->displayOrder = source->displayOrder + 1;
    if (!name.empty()) copy->name = name;
    copy->copyFrom(*source);
    System::Log::infoW("Edit::EditService::duplicateScene", L"duplicate scnene [%s]", copy->name);
}

void EditService::renameScene(int32_t id)
{
    const std::shared_ptr<Scene> scene = project_.findScene(id);
    if (!scene) return;
    std::wstring name = scene->name;
    if (!dialogHooks.inputString || !dialogHooks.inputString(L"シーン名を変更", name)) return;
    UpdateSection section(*this);
    section.notifySceneChanged = true;
    section.sceneId = currentScene_->id;
    scene->name = firstLine(name);
    System::Log::infoW("Edit::EditService::renameScene", L"update scnene name [%s](%d)", scene->name, scene->id);
}

void EditService::settingScene(int32_t id, const std::wstring& name, int32_t videoRate, int32_t videoScale,
                               int32_t width, int32_t height, int32_t audioRate)
{
    const std::shared_ptr<Scene> scene = project_.findScene(id);
    if (!scene) return;
    SceneDialogValues values;
    values.name = name;
    values.width = width;
    values.height = height;
    values.frameRate = toFrameRate(videoRate, videoScale);
    values.audioRate = audioRate;
    if (!showSceneDialog(L"シーンの設定", values)) return;
    UpdateSection section(*this);
    section.notifySceneChanged = true;
    section.sceneId = currentScene_->id;
    scene->name = *values.name;
    fromFrameRate(*values.frameRate, scene->videoRate, scene->videoScale);
    scene->width = *values.width;
    scene->height = *values.height;
    scene->audioRate = *values.audioRate;
    System::Log::infoW("Edit::EditService::settingScene", L"update scnene setting [%s](%d)", scene->name, scene->id);
}

void EditService::deleteScene(int32_t id)
{
    if (id == 0) return;
    const std::shared_ptr<Scene> scene = project_.findScene(id);
    if (!scene) return;
    const bool current = id == currentScene_->id;
    // A scene holding objects is never deleted unasked: the deletion has no undo.
    if (!isEmptyScene(*scene) && !askWarning(current ? L"現在のシーンを削除しますか？" : L"シーンを削除しますか？"))
        return;
    System::Log::info("Edit::EditService::deleteScene", "delete scnene (%d)", id);
    UpdateSection section(*this);
    section.notifySceneChanged = true;
    if (current) {
        section.sceneId = 0;
        setCurrentScene(0);
        section.scene = currentScene_;
        System::Log::infoW("Edit::EditService::deleteScene", L"set current scnene [%s](%d)", currentScene_->name,
                           currentScene_->id);
    } else {
        section.sceneId = currentScene_->id;
    }
    if (scene->focusObject) scene->focusObject.reset();
    project_.deleteScene(id);
}

bool EditService::createSceneFromFile(const std::wstring& path)
{
    Effect::EffectService* effects = Effect::EffectService::instance();
    const wchar_t* definition = effects ? effects->getInputEffectName(path) : nullptr;
    if (!definition) {
        postErrorBox(unsupportedFile);
        return false;
    }
    int32_t width = 32, height = 32, rate = 1, scale = 1;
    int32_t audioRate = currentScene_->audioRate;
    if (System::FileName::getExtension(path) == L"svg" && std::wstring(definition) == L"図形") {
        width = height = 256;
    } else {
        Effect::InputFileInfo info;
        const auto& open = Effect::RegistryHooks::inputProbes().openInput;
        if (!open || !open(path, info)) {
            postErrorBox(unsupportedFile);
            return false;
        }
        if (info.hasVideo) {
            // The dialog is prefilled within its own limits.
            width = std::clamp(info.width, sceneSizeMinimum, sceneSizeMaximum);
            height = std::clamp(info.height, sceneSizeMinimum, sceneSizeMaximum);
            if (info.rate >= 1 && info.scale >= 1) {
                rate = info.rate;
                scale = info.scale;
            }
        }
        if (info.hasAudio && within(info.audioRate, audioRateMinimum, audioRateMaximum)) audioRate = info.audioRate;
    }
    const std::wstring name = System::FileName::getBaseName(System::FileName::expanded(path));
    if (!createScene(name, width, height, rate, scale, audioRate)) return false;
    EditCommand::createObject(*this, definition, 0, 0, [&path](Object* object, UpdateSection& section) {
        if (section.scene) section.scene->updateLayers();
        if (object->effects.empty()) return;
        Effect::EffectBase::NotifyParam param;
        param.code = Effect::EffectBase::notifyFileDropped;
        param.scope = &section;
        param.object = section.scene ? section.scene->getLayer(object->layer).getObjectAt(object->start) : nullptr;
        param.effect = object->effects.front();
        param.path = path;
        param.effect->command(param);
    });
    return true;
}

bool EditService::loadSceneFromKmoFile(const std::wstring& path)
{
    UpdateSection section(*this);
    const int32_t id = project_.getFreeSceneId();
    const std::shared_ptr<Scene> scene = project_.getScene(id);
    try {
        ProjectConvert::loadSceneFromKmo(*scene, path);
    } catch (const std::exception& e) {
        System::Log::warnW("Edit::EditService::loadSceneFromKmoFile", L"scene not imported. file=%s\n%s", path,
                           System::String::fromAnsi(e.what()));
        project_.deleteScene(id);
        postErrorBox(L"シーンの読み込みに失敗しました");
        return false;
    }
    section.notifySceneChanged = true;
    section.sceneId = id;
    setCurrentScene(id);
    section.scene = currentScene_;
    System::Log::infoW("Edit::EditService::updateScene", L"set current scnene [%s](%d)", scene->name, id);
    return true;
}

void EditService::updateSceneSetting(const std::wstring& path)
{
    Effect::EffectService* effects = Effect::EffectService::instance();
    const wchar_t* definition = effects ? effects->getInputEffectName(path) : nullptr;
    if (!definition || std::wstring(definition) != L"動画ファイル") return;
    Effect::InputFileInfo info;
    const auto& open = Effect::RegistryHooks::inputProbes().openInput;
    if (!open || !open(path, info)) return;
    Scene& scene = *currentScene_;
    int32_t rate = scene.videoRate, scale = scene.videoScale, width = scene.width, height = scene.height;
    int32_t audioRate = scene.audioRate;
    // A file's format counts only within the scene dialog's limits.
    if (info.hasVideo) {
        if (info.rate >= 1 && info.scale >= 1) {
            rate = info.rate;
            scale = info.scale;
        }
        width = std::clamp(info.width, sceneSizeMinimum, sceneSizeMaximum);
        height = std::clamp(info.height, sceneSizeMinimum, sceneSizeMaximum);
    }
    if (info.hasAudio && within(info.audioRate, audioRateMinimum, audioRateMaximum)) audioRate = info.audioRate;
    UpdateSection section(*this);
    section.notifySceneChanged = true;
    section.sceneId = scene.id;
    scene.videoRate = rate;
    scene.videoScale = scale;
    scene.width = width;
    scene.height = height;
    scene.audioRate = audioRate;
    System::Log::infoW("Edit::EditService::updateSceneSetting", L"update scnene setting");
}

bool EditService::selectObject(const std::shared_ptr<Object>& object, bool notify)
{
    if (!object || object->selected) return false;
    currentScene_->addSelection(object);
    if (notify && events_.get()) events_->selectionChanged.notify();
    return true;
}

void EditService::clickSelectObject(DragTracking& control, const std::shared_ptr<Object>& object, bool withGroup)
{
    if (!object) return;
    if (withGroup) {
        if (!currentScene_->selectObjectWithGroup(object)) return;
        if (events_.get()) events_->selectionChanged.notify();
    } else if (!selectObject(object, true)) {
        return;
    }
    if (!control.hasDragTarget()) control.startDrag(dragModeSelect);
}

void EditService::clearSelectionOnClick(DragTracking& control)
{
    Scene& scene = *currentScene_;
    if (scene.selection.objects.empty()) return;
    if (Platform::Ui::isKeyDown(Platform::Ui::KeyControl)) {
        if (!control.hasDragTarget()) {
            control.startDrag(dragModeSelect);
            return;
        }
        if (control.dragMode() == dragModeSelect) return;
    }
    if (panelHooks.mouseTracksPress && panelHooks.mouseTracksPress()) {
        if (!control.hasDragTarget()) {
            control.startDrag(dragModeRange);
            return;
        }
        if (control.dragMode() == dragModeRange) return;
    }
    scene.clearSelection();
    if (events_.get()) events_->selectionChanged.notify();
}

void EditService::moveCustomFrame(const std::wstring& text, int32_t direction)
{
    static const std::wregex pattern(L"^([0-9]+)([.]?[0-9]+|f)?$");
    std::wsmatch match;
    if (!std::regex_match(text, match, pattern)) return;
    int64_t move = 0;
    if (match[2].matched && match[2].str() == L"f") {
        int32_t frames = 0;
        if (!System::IniFile::parseInt(System::String::wideToUtf8(match[1].str()), 10, frames)) return;
        move = frames;
    } else {
        double seconds = 0;
        if (!System::IniFile::parseDouble(System::String::wideToUtf8(text), seconds)) return;
        const Scene& scene = *currentScene_;
        if (scene.videoScale == 0) return;
        const double frames = std::round(scene.videoRate * seconds / scene.videoScale);
        if (!(std::fabs(frames) <= std::numeric_limits<int32_t>::max())) return;
        move = static_cast<int64_t>(frames);
    }
    const int64_t frame = int64_t{currentScene_->cursorFrame} + int64_t{direction} * move;
    setCursorFrame(static_cast<int32_t>(
        std::clamp<int64_t>(frame, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())));
}

void EditService::setCursorFrame(int32_t frame)
{
    Scene& scene = *currentScene_;
    scene.cursorFrame = std::clamp(frame, 0, std::max(scene.lastFrame, 0));
    if (events_.get()) events_->cursorFrameChanged.notify(scene.cursorFrame);
    const std::shared_ptr<Object> focus = scene.focusObject;
    if (!files_->settings.moveFrameFollowFocusObject || !focus || focus->layer == -1) return;
    if (focus->start <= scene.cursorFrame && scene.cursorFrame <= focus->end) return;
    const std::shared_ptr<Object>& next = scene.getLayer(focus->layer).getObjectAt(scene.cursorFrame);
    if (next) setFocusObject(next);
}

void EditService::setFocusObject(const std::shared_ptr<Object>& object)
{
    currentScene_->focusObject = object;
    if (events_.get()) events_->focusObjectChanged.notify(object);
}

std::wstring EditService::getLayerName(int32_t layer) const
{
    const LayerEntry& entry = currentScene_->getLayer(layer);
    if (entry.layer && !entry.layer->name.empty()) return entry.layer->name;
    std::wstring base = L"Layer";
    if (Translate::translationActive)
        if (const Translate::TranslateService* translate = Translate::translateService())
            base = translate->translateText(Translate::Table::Name, base);
    return base + std::to_wstring(layer + 1);
}

}  // namespace Edit
