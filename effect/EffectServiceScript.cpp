// The effect service's script entries: the scan of the installation and
// script folders, registration at start-up, the text refresh of a reload,
// and the list of the user's scripts.
#include <exception>

#include "core/File.h"
#include "core/FileName.h"
#include "core/SettingService.h"
#include "core/StringConvert.h"
#include "core/TranslateService.h"
#include "effect/EffectService.h"
#include "effect/RegistryHooks.h"
#include "effect/ScriptEffect.h"
#include "effect/ScriptFileParser.h"
#include "effect/ScriptMovement.h"

namespace Effect {

namespace {

struct ScriptKind {
    const wchar_t* extension;
    const char* className;  // null: a movement
};

constexpr ScriptKind scriptKinds[] = {
    {L"obj", scriptInputClass.className},
    {L"anm", scriptFilterClass.className},
    {L"cam", cameraScriptClass.className},
    {L"scn", sceneChangeScriptClass.className},
    {L"tra", nullptr},
};

// Whether the main settings file already keeps menu settings for the key:
// then the stored label stands.
bool hasMenuSettings(const char* menuSection, const std::wstring& name)
{
    return Setting::SettingService::mainSettingsFile().hasSection(std::string(menuSection) + "." +
                                                                  System::String::wideToUtf8(name));
}

std::wstring lowered(std::wstring text)
{
    return System::FileName::toLowerAscii(std::move(text));
}

std::wstring& installScriptFolder()
{
    static std::wstring folder = L"%AppInstall%";
    return folder;
}

}  // namespace

void EffectService::setInstallScriptFolder(std::wstring folder)
{
    installScriptFolder() = std::move(folder);
}

void EffectService::registerScriptFiles()
{
    for (const ScriptKind& kind : scriptKinds) {
        const std::wstring path =
            System::FileName::expanded(installScriptFolder() + L"\\script." + kind.extension + L"2");
        if (kind.className)
            registerScriptEffect(kind.className, path, nullptr, true, false, nullptr);
        else
            registerScriptMovement(path, nullptr, true, false, nullptr);
    }
    registerScriptFolder(nullptr);
    for (const auto& sub : System::File::findFolders(System::FileName::expanded(L"%Script%\\*")))
        registerScriptFolder(&sub.path);
}

void EffectService::registerScriptFolder(const std::wstring* folder)
{
    std::wstring base = L"%Script%\\";
    if (folder) base += *folder + L"\\";
    base = System::FileName::expanded(base);
    static const std::wstring lua = L"lua";
    for (const bool legacy : {false, true}) {
        for (const ScriptKind& kind : scriptKinds) {
            const std::wstring pattern = base + L"*." + kind.extension + (legacy ? L"" : L"2");
            for (const auto& file : System::File::findFiles(pattern, &base)) {
                if (!RegistryHooks::checkTrustScript(file.path, folder)) continue;
                const std::wstring* language = legacy ? &lua : nullptr;
                if (kind.className)
                    registerScriptEffect(kind.className, file.path, folder, false, legacy, language);
                else
                    registerScriptMovement(file.path, folder, false, legacy, language);
            }
        }
    }
}

void EffectService::registerScriptEffect(const char* className, const std::wstring& path, const std::wstring* folder,
                                         bool builtin, bool legacy, const std::wstring* language)
{
    const std::vector<ScriptEntry> entries = ScriptFileParser::loadScriptFile(path, legacy, builtin);
    const std::wstring scriptFolder = System::FileName::getFolder(path);
    for (const ScriptEntry& entry : entries) {
        if (initialized_) {
            const auto it = effects_.find(entry.name);
            if (it == effects_.end()) continue;
            auto* script = dynamic_cast<ScriptEffect*>(&it->second->getPrototype());
            // A duplicate refused at start-up must not overwrite the winner.
            if (script && script->getCommonResource()->path == path) script->setScriptText(entry);
            continue;
        }
        const bool stored = hasMenuSettings("Effect", entry.name);
        std::shared_ptr<ScriptEffect> effect;
        try {
            effect = ScriptEffect::construct(className, entry.name);
        } catch (const std::exception& e) {
            showRegisterFailure(L"Failed to register effect. [%s]\n\n%s", System::String::utf8ToWide(className),
                                e.what());
            continue;
        }
        if (!insertEffect(effect, nextOrder_++)) continue;
        EffectDefine& define = *effects_.at(entry.name);
        std::wstring* label = nullptr;
        if (!stored) {
            if (folder) define.label = *folder;
            label = &define.label;
        }
        effect->setScript(entry, scriptFolder, path, label, language);
    }
}

void EffectService::registerScriptMovement(const std::wstring& path, const std::wstring* folder, bool builtin,
                                           bool legacy, const std::wstring* language)
{
    const std::vector<ScriptEntry> entries = ScriptFileParser::loadScriptFile(path, legacy, builtin);
    const std::wstring scriptFolder = System::FileName::getFolder(path);
    for (const ScriptEntry& entry : entries) {
        if (initialized_) {
            const auto it = movements_.find(entry.name);
            if (it == movements_.end()) continue;
            auto* script = dynamic_cast<ScriptMovement*>(&it->second->getMovement());
            if (script && script->getPath() == path) script->setScriptText(entry.text);
            continue;
        }
        const bool stored = hasMenuSettings("Movement", entry.name);
        std::shared_ptr<MovementBase> movement = registerMovement<ScriptMovement>(entry.name, scriptFolder, entry.text);
        if (!movement) continue;
        auto& script = static_cast<ScriptMovement&>(*movement);
        script.setPath(path);
        MovementDefine& define = *movements_.at(entry.name);
        std::wstring* label = nullptr;
        if (!stored) {
            if (folder) define.label = *folder;
            label = &define.label;
        }
        script.makeScriptParams(label, language ? *language : std::wstring());
    }
}

std::vector<std::vector<std::wstring>> EffectService::getScriptMenuList() const
{
    std::wstring base = System::FileName::expanded(L"%Script%\\");
    while (!base.empty() && (base.back() == L'/' || base.back() == L'\\')) base.pop_back();
    const std::wstring lowBase = lowered(base);
    const auto mine = [&](const std::wstring& folder) {
        return lowered(folder).compare(0, lowBase.size(), lowBase) == 0;
    };
    const auto kindLabel = [](const wchar_t* text) -> std::wstring {
        const Translate::TranslateService* translate = Translate::translateService();
        if (Translate::translationActive && translate) return translate->translateText(Translate::Table::Dialog, text);
        return text;
    };
    std::vector<std::vector<std::wstring>> rows;
    const auto addEffects = [&](const ScriptClass& kind, const wchar_t* label) {
        for (const auto& [key, define] : effects_) {
            const auto* script = dynamic_cast<const ScriptEffect*>(&define->getPrototype());
            if (!script || script->getClassName() != kind.className || !mine(script->getCommonResource()->folder))
                continue;
            const auto& common = *script->getCommonResource();
            rows.push_back({common.information.empty() ? common.name : common.information, kindLabel(label)});
        }
    };
    addEffects(scriptFilterClass, L"フィルタ効果");
    addEffects(scriptInputClass, L"オブジェクト");
    addEffects(cameraScriptClass, L"カメラ効果");
    for (const auto& [key, define] : movements_) {
        const auto* script = dynamic_cast<const ScriptMovement*>(&define->getMovement());
        if (!script || !mine(script->getFolder())) continue;
        rows.push_back({script->getInformation().empty() ? script->getName() : script->getInformation(),
                        kindLabel(L"トラックバー")});
    }
    return rows;
}

void EffectService::registerFilterPlugin()
{
    for (const FilterPluginEntry& entry : RegistryHooks::filterPluginEntries()) {
        std::shared_ptr<EffectBase> effect;
        try {
            effect = entry.create ? entry.create() : nullptr;
            if (!effect)
                throw System::makeMessageException("Effect::EffectService::registerFilterPlugin", "not implement.");
        } catch (const std::exception& e) {
            showRegisterFailure(L"Failed to register effect. [%s]\n\n%s", L"Plugin::FilterPluginEffect", e.what());
            continue;
        }
        const std::wstring name = effect->name ? effect->name : L"";
        const bool stored = hasMenuSettings("Effect", name);
        if (!insertEffect(effect, nextOrder_++)) continue;
        if (stored) continue;
        EffectDefine& define = *effects_.at(name);
        if (!entry.label.empty())
            define.label = entry.label;
        else
            define.label = effect->kind == EffectBase::kindInput ? L"カスタムオブジェクト" : L"加工";
    }
}

}  // namespace Effect
