#include "core/Process.h"

#include <mutex>

#include "core/Failure.h"
#include "core/IniFile.h"
#include "platform/os/Thread.h"

namespace System::Process {

namespace {

std::mutex configMutex;
const IniFile* configSlot = nullptr;

}  // namespace

void setSystemConfig(const IniFile* systemConfig)
{
    std::lock_guard lock(configMutex);
    configSlot = systemConfig;
}

void SetThreadPriority(const char* key)
{
    try {
        int32_t priority = 0;
        {
            std::lock_guard lock(configMutex);
            if (!configSlot || !key) return;
            priority = configSlot->getSection("Config").findValue(key).toInt(0);
        }
        if (priority == 0) return;
        if (!Platform::Os::setCurrentThreadPriority(priority))
            throw makeLastErrorException("::SetThreadPriority", "System::Process::SetThreadPriority");
    } catch (const std::exception&) {
        // Logged by the builder; the thread keeps its priority.
    }
}

}  // namespace System::Process
