#include "core/Failure.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

#include "core/Log.h"
#include "platform/os/Error.h"
#include "platform/os/Files.h"

namespace System {

namespace {

constexpr const char* exceptionPlace = "Exception";

Exception finish(std::string text)
{
    if (text.size() > errorTextLimit) text.resize(errorTextLimit);
    return Exception(text);
}

// "0x%p" prints the address as 16 upper-case hexadecimal digits.
std::string addressText(const void* address)
{
    return fmt::sprintf("%016llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)));
}

const char* orEmpty(const char* s)
{
    return s ? s : "";
}

}  // namespace

int32_t hresultFromCode(int64_t code)
{
    return Platform::Os::hresultFromWin32(code);
}

std::string systemMessage(int32_t hresult)
{
    std::string text = Platform::Os::systemMessage(hresult);
    while (!text.empty() && std::strchr(" \t\r\n", text.back()) != nullptr) text.pop_back();
    return text.empty() ? std::string("unknown error") : text;
}

Exception makeHResultException(const char* call, const char* place, int32_t hresult)
{
    const std::string message = systemMessage(hresult);
    const auto code = static_cast<unsigned>(hresult);
    Log::error(exceptionPlace, "%s() failed in %s() [%s] (HRESULT: 0x%08X)", orEmpty(call), orEmpty(place), message,
               code);
    return finish(fmt::sprintf("%s() failed.\n\n[Note]\nHRESULT: 0x%08X\n%s\n\n[Place]\n%s()", orEmpty(call), code,
                               message, orEmpty(place)));
}

std::string systemReasonOf(const std::exception& failure)
{
    const auto* reasoned = dynamic_cast<const ReasonedException*>(&failure);
    return reasoned ? reasoned->reason() : std::string();
}

Exception makeLastErrorException(const char* call, const char* place)
{
    return makeHResultException(call, place, hresultFromCode(Platform::Os::lastError()));
}

Exception makeErrorCodeException(const char* place, int64_t win32Code)
{
    const std::string message = systemMessage(hresultFromCode(win32Code));
    Log::error(exceptionPlace, "%s in %s()", message, orEmpty(place));
    return finish(fmt::sprintf("%s\n\n[Place]\n%s()", message, orEmpty(place)));
}

Exception makeMessageException(const char* place, const char* message, const char* note)
{
    if (note) {
        Log::error(exceptionPlace, "%s in %s() [%s]", orEmpty(message), orEmpty(place), note);
        return finish(fmt::sprintf("%s\n\n[Note]\n%s\n\n[Place]\n%s()", orEmpty(message), note, orEmpty(place)));
    }
    Log::error(exceptionPlace, "%s in %s()", orEmpty(message), orEmpty(place));
    return finish(fmt::sprintf("%s\n\n[Place]\n%s()", orEmpty(message), orEmpty(place)));
}

Exception makeNoteException(const char* place, const char* message, const std::string& note)
{
    std::string cut = note;
    if (cut.size() > errorTextLimit) cut.resize(errorTextLimit);
    return makeMessageException(place, message, cut.c_str());
}

void captureStructuredException(void* address, uint32_t code, StructuredExceptionInfo& info)
{
    info.address = address;
    info.code = code;
    std::strcpy(info.module, "unknown");
    struct Search {
        uintptr_t address;
        StructuredExceptionInfo* info;
    } search{reinterpret_cast<uintptr_t>(address), &info};
    // Walk the loaded modules; the first whose segments hold the address names it.
    dl_iterate_phdr(
        [](dl_phdr_info* module, size_t, void* data) -> int {
            auto* s = static_cast<Search*>(data);
            for (int i = 0; i < module->dlpi_phnum; ++i) {
                const auto& ph = module->dlpi_phdr[i];
                if (ph.p_type != PT_LOAD) continue;
                const uintptr_t begin = module->dlpi_addr + ph.p_vaddr;
                if (s->address < begin || s->address >= begin + ph.p_memsz) continue;
                std::string path =
                    (module->dlpi_name && *module->dlpi_name) ? module->dlpi_name : Platform::Os::executablePath();
                const auto slash = path.find_last_of('/');
                if (slash != std::string::npos) path = path.substr(slash + 1);
                std::strncpy(s->info->module, path.c_str(), sizeof s->info->module - 1);
                s->info->module[sizeof s->info->module - 1] = '\0';
                return 1;
            }
            return 0;
        },
        &search);
}

Exception makeStructuredException(const char* call, const char* place, const StructuredExceptionInfo& info)
{
    const std::string address = addressText(info.address);
    Log::error(exceptionPlace, "%s() structured exception in %s() [Code: 0x%08X Address: 0x%s Module: %s]",
               orEmpty(call), orEmpty(place), info.code, address, info.module);
    return finish(
        fmt::sprintf("%s() structured exception\n\n[Note]\nCode: 0x%08X\nAddress 0x%s\nModule: "
                     "%s\n\n[Place]\n%s()",
                     orEmpty(call), info.code, address, info.module, orEmpty(place)));
}

Exception makePluginStructuredException(const char* call, const char* place, const StructuredExceptionInfo& info,
                                        const std::wstring& pluginFile)
{
    const std::string address = addressText(info.address);
    const std::string plugin = String::toAnsi(pluginFile);
    Log::error(exceptionPlace, "%s() structured exception in %s() [Code: 0x%08X Address: 0x%s Module: %s Plugin: %s]",
               orEmpty(call), orEmpty(place), info.code, address, info.module, plugin);
    return finish(
        fmt::sprintf("%s() structured exception\n\n[Note]\nCode: 0x%08X\nAddress 0x%s\nModule: "
                     "%s\n\n[Place]\n%s()\n\n[Plugin]\n%s",
                     orEmpty(call), info.code, address, info.module, orEmpty(place), plugin));
}

}  // namespace System
