// Saving objects, an effect stack or one effect as an alias, and loading an
// alias as new objects or as effects of an object.
#include <exception>

#include "core/FileName.h"
#include "core/Log.h"
#include "core/TranslateService.h"
#include "edit/AliasFile.h"
#include "edit/EditBox.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/EffectListChange.h"
#include "edit/Object.h"
#include "edit/ObjectCopyBuffer.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/EffectMenuDefine.h"
#include "effect/EffectService.h"
#include "effect/RegistryHooks.h"
#include "platform/os/Files.h"

namespace Edit::EditCommand {

namespace {

const wchar_t* const loadFailed = L"エイリアスの読み込みに失敗しました";
const wchar_t* const saveFailed = L"エイリアスの保存に失敗しました";

std::wstring dialogText(const std::wstring& text)
{
    if (!Translate::translationActive) return text;
    const Translate::TranslateService* translate = Translate::translateService();
    return translate ? translate->translateText(Translate::Table::Dialog, text) : text;
}

// A name that stays a file of the alias folder.
bool isFileName(const std::wstring& name)
{
    if (name.empty() || name == L"." || name == L"..") return false;
    for (wchar_t c : name)
        if (c < 0x20 || c == L'/' || c == L'\\' || c == L':' || c == L'*' || c == L'?' || c == L'"' || c == L'<' ||
            c == L'>' || c == L'|')
            return false;
    return true;
}

// The dialog, then the overwrite question (Cancel shows the dialog again
// with what was typed). False when cancelled.
bool askAliasPath(EditService& service, const std::wstring& subject, const std::wstring& extension, std::wstring& name,
                  std::wstring& label, std::wstring& path)
{
    const auto& dialog = service.dialogHooks.aliasDialog;
    Effect::EffectService* effects = Effect::EffectService::instance();
    if (!dialog || !effects) return false;
    const std::wstring title = dialogText(L"エイリアスを作成") + L" - " + subject;
    const std::vector<std::wstring> labels = effects->getCategoryList();
    while (true) {
        if (!dialog(title, name, label, labels)) return false;
        if (!isFileName(name)) {
            showErrorBox(saveFailed);
            return false;
        }
        path = System::FileName::expanded(L"%Alias%\\" + name + L"." + extension);
        if (Platform::Os::fileExists(System::FileName::toNative(path)) &&
            !askWarning(L"同名のエイリアスが存在しています\n上書きしますか？"))
            continue;
        return true;
    }
}

template <class Write>
void saveAlias(EditService& service, const std::wstring& subject, const std::wstring& extension, Write&& write)
{
    std::wstring name, label, path;
    if (!askAliasPath(service, subject, extension, name, label, path)) return;
    try {
        write(path);
    } catch (const std::exception&) {
        showErrorBox(saveFailed);
    }
    Effect::EffectService* effects = Effect::EffectService::instance();
    effects->clearAliases();
    effects->registerAlias(L"object", Effect::AliasDefine::kindObjectAlias);
    effects->registerAlias(L"effect", Effect::AliasDefine::kindEffectAlias);
    effects->setAliasCategory(name, extension, label);
}

}  // namespace

void saveObjectAlias(EditService& service)
{
    const std::shared_ptr<Scene> scene = service.getCurrentScene();
    if (!scene) return;
    const TargetObjectList targets(*scene);
    if (targets.empty()) return;
    saveAlias(service, dialogText(L"オブジェクト"), L"object",
              [&](const std::wstring& path) { AliasFile::saveObjects(path, targets.list()); });
}

void saveObjectAliasFromEffects(EditService& service, const std::shared_ptr<Object>& object)
{
    if (!object) return;
    saveAlias(service, dialogText(L"全体"), L"object",
              [&](const std::wstring& path) { AliasFile::saveObjectEffects(path, *object); });
}

void saveEffectAlias(EditService& service, Effect::EffectBase& effect)
{
    saveAlias(service, effect.getDisplayName(), L"effect",
              [&](const std::wstring& path) { AliasFile::saveEffect(path, effect); });
}

void loadObjectAlias(EditService& service, const std::wstring& path, int32_t layer, int32_t frame)
{
    const std::shared_ptr<Scene> scene = service.getCurrentScene();
    if (!scene) return;
    System::Log::infoW("Edit::EditCommand::loadObjectAlias", L"load object [%s] layer=%d frame=%d", path, layer, frame);
    try {
        System::IniFile file;
        const std::wstring expanded = System::FileName::expanded(path);
        file.loadFile(expanded);
        const AliasFile::Form form = AliasFile::formOf(expanded, file);
        if (form == AliasFile::Form::objects) {
            ObjectCopyBuffer list;
            AliasFile::loadObjectList(file, list);
            list.pasteAt(service, layer, frame, true);
            return;
        }
        UpdateSection section(service);
        section.updateLayers = true;
        section.notifyObjectChanged = true;
        section.refreshTimeSetting = true;
        section.openUndoStep();
        const int64_t end = std::min<int64_t>(int64_t{frame} + 800000 / std::max(scene->zoom.get(), 1), INT32_MAX);
        const std::shared_ptr<Object> object =
            form == AliasFile::Form::effects
                ? AliasFile::loadObjectFromEffects(*scene, file, layer, frame, static_cast<int32_t>(end))
                : AliasFile::loadObject(*scene, file, layer, frame, static_cast<int32_t>(end), false);
        if (Undo::UndoService* undo = service.getUndoService()) undo->pushObjectCreate(object);
        scene->focusObject = object;
        section.notifyFocusChanged = true;
    } catch (const std::exception&) {
        postErrorBox(loadFailed);
    }
}

void loadEffectAlias(EditService& service, const std::shared_ptr<Object>& object, const std::wstring& path,
                     Effect::EffectBase* after, bool replace)
{
    const std::shared_ptr<Scene> scene = service.getCurrentScene();
    if (!scene || !object) return;
    System::Log::infoW("Edit::EditCommand::loadEffectAlias", L"load effect [%s] layer=%d frame=%d", path, object->layer,
                       object->start);
    try {
        System::IniFile file;
        file.loadFile(System::FileName::expanded(path));
        UpdateSection section(service);
        section.beginObjectEdit(object);
        if (Undo::UndoService* undo = service.getUndoService()) undo->pushObjectEffect(object);
        EffectListChange change(section, *object);
        AliasFile::loadEffects(*object, file, after);
        if (replace && after) object->removeEffect(after);
        EffectManager::updateOutputEffect(*object);
    } catch (const std::exception&) {
        postErrorBox(loadFailed);
    }
}

void reloadScriptFiles(EditService& service)
{
    Effect::EffectService* effects = Effect::EffectService::instance();
    if (!effects) return;
    UpdateSection section(service);
    section.notifyObjectChanged = true;
    effects->registerScriptFiles();
}

void installAliasCommands(EditService& service)
{
    Effect::MenuCommands commands = Effect::RegistryHooks::menuCommands();
    commands.loadObjectAlias = [&service](const std::wstring& path, int32_t layer, int32_t frame) {
        loadObjectAlias(service, path, layer, frame);
    };
    commands.loadEffectAlias = [&service](const std::shared_ptr<Object>& object, const std::wstring& path,
                                          Effect::EffectBase* reference,
                                          bool replace) { loadEffectAlias(service, object, path, reference, replace); };
    Effect::RegistryHooks::setMenuCommands(std::move(commands));
}

void removeAliasCommands()
{
    Effect::MenuCommands commands = Effect::RegistryHooks::menuCommands();
    commands.loadObjectAlias = nullptr;
    commands.loadEffectAlias = nullptr;
    Effect::RegistryHooks::setMenuCommands(std::move(commands));
}

}  // namespace Edit::EditCommand
