#include "plugin/ScriptModuleService.h"

#include "core/ErrorDialog.h"
#include "core/Failure.h"
#include "core/File.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "plugin/GuardedCall.h"
#include "plugin/ModuleService.h"

namespace Plugin {

namespace {

std::wstring baseName(const std::wstring& path)
{
    const std::wstring expanded = System::FileName::expanded(path);
    const size_t slash = expanded.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? expanded : expanded.substr(slash + 1);
    const size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos) name.resize(dot);
    return name;
}

std::wstring wide(const char16_t* text)
{
    if (!text) return {};
    return System::String::fromUtf16(text);
}

}  // namespace

void ScriptModule::initializeScriptModule(const SCRIPT_MODULE_TABLE& table, const std::wstring& path)
{
    name = baseName(path);
    information = wide(table.information);
    functions.clear();
    for (const SCRIPT_MODULE_FUNCTION* f = table.functions; f && f->name; ++f) functions.push_back({f->name, f->func});
}

ScriptModuleService::ScriptModuleService()
{
    loadModuleFiles();
}

void ScriptModuleService::loadModuleFiles()
{
    auto* trust = System::getInstance<ModuleService>();
    if (!trust) return;
    const std::wstring root = System::FileName::expanded(L"%Script%\\");
    for (const auto& file : System::File::findFiles(root + L"*.mod2", &root))
        if (trust->checkTrustPlugin(file.path)) registerPlugin(file.path);
    // One level of folders below, trusted under the folder's name.
    for (const auto& folder : System::File::findFolders(System::FileName::expanded(L"%Script%\\*"))) {
        const std::wstring base = System::FileName::expanded(L"%Script%\\" + folder.path + L"\\");
        for (const auto& file : System::File::findFiles(base + L"*.mod2", &base)) {
            const size_t slash = file.path.find_last_of(L"\\/");
            const std::wstring name = slash == std::wstring::npos ? file.path : file.path.substr(slash + 1);
            if (trust->confirmTrustModule(name, &folder.path, false)) registerPlugin(file.path);
        }
    }
}

void ScriptModuleService::insert(std::shared_ptr<ScriptModule> module)
{
    const std::wstring key = module->name;
    if (modules.contains(key)) {
        System::ErrorDialog::showError(
            System::String::formatWide(L"Failed to register script module. [%s]\n\n%s", key,
                                       std::wstring(L"Duplicate effects with the same key exist.")));
        return;
    }
    modules.emplace(key, std::move(module));
    System::Log::infoW("Plugin::ScriptModuleService::registerPlugin", L"register script module [%s]", key);
}

void ScriptModuleService::registerPlugin(const std::wstring& path)
{
    try {
        auto module = std::make_shared<ScriptModule>();
        module->library = std::make_unique<PluginLibrary>(path, "Plugin::ScriptModule::ScriptModule");
        module->library->setReleasePlace("Plugin::ScriptModule::~ScriptModule");
        using Entry = SCRIPT_MODULE_TABLE* (*)();
        const auto entry = reinterpret_cast<Entry>(
            module->library->entryPoint("GetScriptModuleTable", "Plugin::ScriptModule::ScriptModule"));
        const SCRIPT_MODULE_TABLE* table = guardedCall([&] { return entry(); }, "(SCRIPT_MODULE_TABLE * (*)())proc",
                                                       "Plugin::ScriptModule::ScriptModule", &path);
        if (!table) throw System::makeMessageException("Plugin::ScriptModule::ScriptModule", "no script module table");
        // A table or text pointer that faults is reported like a fault inside the module.
        guardedCall([&] { module->initializeScriptModule(*table, path); }, "initializeScriptModule",
                    "Plugin::ScriptModule::ScriptModule", &path);
        insert(std::move(module));
    } catch (const std::exception& e) {
        System::ErrorDialog::showError(
            System::String::formatWide(L"Failed to register script module.\n\n%s", System::String::fromAnsi(e.what())));
    }
}

void ScriptModuleService::registerPlugin(const SCRIPT_MODULE_TABLE* table, const std::wstring& path)
{
    try {
        if (!table)
            throw System::makeMessageException("Plugin::ScriptModuleService::registerPlugin", "no script module table");
        auto module = std::make_shared<ScriptModule>();
        module->initializeScriptModule(*table, path);
        insert(std::move(module));
    } catch (const std::exception& e) {
        System::ErrorDialog::showError(
            System::String::formatWide(L"Failed to register script module.\n\n%s", System::String::fromAnsi(e.what())));
    }
}

const ScriptModule* ScriptModuleService::find(const std::wstring& key) const
{
    const auto it = modules.find(key);
    return it == modules.end() ? nullptr : it->second.get();
}

}  // namespace Plugin
