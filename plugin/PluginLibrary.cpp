#include "plugin/PluginLibrary.h"

#include <dlfcn.h>

#include "core/Failure.h"
#include "core/Log.h"
#include "platform/os/Error.h"
#include "plugin/GuardedCall.h"

namespace Plugin {

void throwGuardFault(const Platform::Os::GuardFault& fault, const char* label, const char* place,
                     const std::wstring* plugin)
{
    System::StructuredExceptionInfo info;
    System::captureStructuredException(fault.address, fault.code, info);
    if (plugin) throw System::makePluginStructuredException(label, place, info, *plugin);
    throw System::makeStructuredException(label, place, info);
}

PluginLibrary::PluginLibrary(const std::wstring& path, const char* place) : path_(path)
{
    System::Log::infoW(place, L"LoadLibrary: %s", path.c_str());
    const std::string file = System::String::wideToUtf8(path);
    handle_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* reason = ::dlerror();
        System::Log::error(place, "dlopen: %s", reason ? reason : "unknown");
        Platform::Os::setLastError(Platform::Os::ErrorModNotFound);
        throw System::makeLastErrorException("LoadLibrary", place);
    }
    try {
        if (auto initialize = reinterpret_cast<bool (*)(uint32_t)>(find("InitializePlugin"))) {
            // Only the low byte of a boolean result counts.
            const bool ok = guardedCall([&] { return (initialize(hostVersion) & 1) != 0; },
                                        "(bool (*)(DWORD))initializeProc", place, path);
            if (!ok)
                throw System::makeFormattedNoteException(place, "initialize plugin failed", L"Plugin: %s",
                                                         path.c_str());
        }
    } catch (...) {
        ::dlclose(handle_);
        handle_ = nullptr;
        throw;
    }
}

PluginLibrary::~PluginLibrary()
{
    if (!handle_) return;
    try {
        if (auto uninitialize = reinterpret_cast<void (*)()>(find("UninitializePlugin")))
            guardedCall([&] { uninitialize(); }, "(void (*)())uninitializeProc", releasePlace_);
    } catch (const std::exception&) {
        // Already logged when it was built; the library is unloaded regardless.
    }
    if (::dlclose(handle_) != 0) {
        const char* reason = ::dlerror();
        System::Log::error(releasePlace_, "dlclose: %s", reason ? reason : "unknown");
        Platform::Os::setLastError(Platform::Os::ErrorInvalidHandle);
        (void)System::makeLastErrorException("FreeLibrary", releasePlace_);
    }
    handle_ = nullptr;
}

void* PluginLibrary::find(const char* name) const
{
    if (!handle_) return nullptr;
    return ::dlsym(handle_, name);
}

void* PluginLibrary::entryPoint(const char* name, const char* place) const
{
    void* proc = find(name);
    if (!proc) {
        Platform::Os::setLastError(Platform::Os::ErrorProcNotFound);
        throw System::makeLastErrorException("GetProcAddress", place);
    }
    return proc;
}

}  // namespace Plugin
