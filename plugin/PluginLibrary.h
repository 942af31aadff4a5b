#pragma once
// A plug-in's shared object: loaded with its exports resolved at once and its
// symbols kept to itself, InitializePlugin called with the host version, the
// kind's entry point looked up and, at the end, UninitializePlugin called and
// the object unloaded. Each plug-in kind holds one and calls through the
// guard (GuardedCall.h).
#include <string>

#include "plugin/sdk/PluginTypes.h"

namespace Plugin {

constexpr uint32_t hostVersion = TORIVA_HOST_VERSION;

class PluginLibrary {
public:
    // Loads path and runs its InitializePlugin. Throws the program's error:
    // "LoadLibrary" (code 126, the loader's reason logged), "initialize plugin
    // failed" with the note "Plugin: <path>", or a fault of the guard.
    PluginLibrary(const std::wstring& path, const char* place);
    // Without a library: a table handed over by another plug-in.
    PluginLibrary() = default;
    // UninitializePlugin and unloading; failures are reported, never thrown.
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // Sets the destructor's place before it runs (the kinds name their own).
    void setReleasePlace(const char* place) { releasePlace_ = place; }

    // An export or null.
    void* find(const char* name) const;
    // The kind's entry point; throws "GetProcAddress" (code 127) when missing.
    void* entryPoint(const char* name, const char* place) const;

    HMODULE module() const { return reinterpret_cast<HMODULE>(handle_); }
    const std::wstring& path() const { return path_; }

private:
    void* handle_ = nullptr;
    std::wstring path_;
    const char* releasePlace_ = "Plugin::PluginLibrary::~PluginLibrary";
};

}  // namespace Plugin
