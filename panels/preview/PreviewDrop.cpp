// Files dropped on the preview: a language file, plug-ins and scripts to
// install, a project to open, or media and object files for the timeline.
#include "core/FileName.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "core/TranslateService.h"
#include "edit/EditBox.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/LayerEntry.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/EffectService.h"
#include "panels/preview/PreviewEditComponent.h"
#include "platform/os/SystemMetrics.h"
#include "platform/ui/Window.h"
#include "plugin/ModuleService.h"
#include "window/ToolTips.h"

namespace Component {

namespace {

enum DropRule { dropNone = 0, dropLanguage = 1, dropInstall = 2, dropProject = 3, dropObjectFile = 4, dropMedia = 5 };

void showDropTip(const wchar_t* text)
{
    static const int cursorHeight = Platform::Os::querySystemMetrics().cursorHeight;
    Platform::Ui::ScreenPoint p = Platform::Ui::getCursorPos();
    p.y += cursorHeight;
    Window::ToolTips::show(p, text, -1);
}

void postError(const std::wstring& text)
{
    auto& hook = PreviewEditComponent::hooks().postError;
    if (hook)
        hook(text);
    else
        Edit::postErrorBox(text);
}

}  // namespace

int PreviewEditComponent::dropRule(const Window::DropData& data) const
{
    const auto& files = data.files;
    // A drag of what is not a local file brings no paths: nothing to install or open.
    if (files.empty()) return dropNone;
    if (files.size() == 1 && System::FileName::getExtension(files[0]) == L"tvl2") return dropLanguage;
    if (Plugin::ModuleService::isInstallFiles(files)) return dropInstall;
    const std::wstring extension = System::FileName::getExtension(files[0]);
    if (extension == L"tvp2") return dropProject;
    if (extension == L"object") return dropObjectFile;
    const auto* effects = Effect::EffectService::instance();
    if (effects && effects->isInputFile(files[0])) return dropMedia;
    return dropNone;
}

bool PreviewEditComponent::dragOver(int, int, Window::DropData& data)
{
    switch (dropRule(data)) {
        case dropLanguage:
            showDropTip(L"言語ファイルを設定");
            return true;
        case dropInstall:
            showDropTip(L"プラグイン・スクリプトのインストール");
            return true;
        case dropProject:
            showDropTip(L"プロジェクトを開く");
            return true;
        case dropObjectFile:
        case dropMedia:
            showDropTip(L"レイヤーに追加");
            return true;
        default:
            return false;
    }
}

bool PreviewEditComponent::drop(int, int, Window::DropData& data)
{
    switch (dropRule(data)) {
        case dropLanguage:
            if (auto* translate = Translate::translateService()) {
                try {
                    translate->registerLanguageFile(data.files[0]);
                } catch (const std::exception& e) {
                    // A file that cannot be copied is the user's to hear of, not the end of the program.
                    postError(System::String::fromAnsi(e.what()));
                }
            }
            return true;
        case dropInstall:
            if (auto* modules = System::getInstance<Plugin::ModuleService>()) modules->installFiles(data.files);
            return true;
        case dropProject:
            return edit.loadProject(data.files[0], true, true);
        case dropNone:
            if (data.files.empty()) return false;
            [[fallthrough]];
        default:
            return addDroppedFiles(data.files);
    }
}

bool PreviewEditComponent::addDroppedFiles(const std::vector<std::wstring>& files)
{
    const std::shared_ptr<Edit::Scene> scene = edit.getCurrentScene();
    if (!scene) return false;
    const int32_t frame = scene->cursorFrame;
    if (edit.getSettings().adjustSceneByDropFile && files.size() == 1 && scene->lastFrame <= 0 &&
        scene->lastUsedLayer <= 0 && scene->getLayer(0).objects.empty())
        edit.updateSceneSetting(files[0]);
    int32_t layer = std::max(scene->displayLayer, 0);
    while (layer <= scene->lastUsedLayer && scene->getLayer(layer).getObjectAt(frame)) ++layer;
    const auto* effects = Effect::EffectService::instance();
    for (const std::wstring& file : files) {
        if (System::FileName::getExtension(file) == L"object") {
            Edit::EditCommand::loadObjectAlias(edit, file, layer, frame);
        } else {
            const wchar_t* name = effects ? effects->getInputEffectName(file) : nullptr;
            if (!name) {
                postError(L"このファイルには対応していません");
                return false;
            }
            Edit::EditCommand::createObject(
                edit, name, layer, frame, [&file](Edit::Object* object, Edit::UpdateSection& section) {
                    if (section.scene) section.scene->updateLayers();
                    if (object->effects.empty()) return;
                    Effect::EffectBase::NotifyParam param;
                    param.code = 2;
                    param.scope = &section;
                    param.object =
                        section.scene ? section.scene->getLayer(object->layer).getObjectAt(object->start) : nullptr;
                    param.effect = object->effects.front();
                    param.path = file;
                    param.effect->command(param);
                });
            auto& separate = hooks().separateVideoAudio;
            if (separate && separate() && Edit::EditCommand::canSeparateAudioObject(edit))
                Edit::EditCommand::separateAudioObject(edit);
        }
        ++layer;
    }
    return true;
}

}  // namespace Component
