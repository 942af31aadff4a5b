#pragma once
// The script modules by key (the base name of the module's file): each with
// its information text and its functions in table order. Registered at
// start-up on the UI thread; read afterwards by the script engines without a
// lock.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "plugin/PluginLibrary.h"
#include "plugin/sdk/ScriptModuleTable.h"

namespace Plugin {

struct ScriptModuleFunction {
    const char16_t* name;
    void (*func)(SCRIPT_MODULE_CALL* call);
};

class ScriptModule {
public:
    // The module's name is the path's base name; the entries are kept as
    // they are (they live in the module).
    void initializeScriptModule(const SCRIPT_MODULE_TABLE& table, const std::wstring& path);

    std::wstring name;
    std::wstring information;
    std::vector<ScriptModuleFunction> functions;
    std::unique_ptr<PluginLibrary> library;
};

class ScriptModuleService {
public:
    // Loads the trusted module files of "%Script%" and of the folders
    // directly below it (nothing without the module service to ask).
    ScriptModuleService();
    ScriptModuleService(const ScriptModuleService&) = delete;
    ScriptModuleService& operator=(const ScriptModuleService&) = delete;

    // A module file: loaded, its GetScriptModuleTable read under the guard.
    // A failure or a key already taken is shown in an error box and the
    // module is left out.
    void registerPlugin(const std::wstring& path);
    // A table handed over by a common plug-in, keyed by that plug-in's file.
    void registerPlugin(const SCRIPT_MODULE_TABLE* table, const std::wstring& path);

    // The module of that key, or null.
    const ScriptModule* find(const std::wstring& key) const;

    std::unordered_map<std::wstring, std::shared_ptr<ScriptModule>> modules;

private:
    void loadModuleFiles();
    void insert(std::shared_ptr<ScriptModule> module);
};

}  // namespace Plugin
