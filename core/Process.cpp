#include "core/Process.h"

#include "core/Failure.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "platform/os/Thread.h"

namespace System::Process {

void SetThreadPriority(const char* key)
{
    try {
        // Threads start only while the settings service exists (created
        // first, released last); the system configuration is never written.
        const auto* settings = getInstance<Setting::SettingService>();
        if (!settings || !key) return;
        const int32_t priority = settings->config.get().findValue(key).toInt(0);
        if (priority == 0) return;
        if (!Platform::Os::setCurrentThreadPriority(priority))
            throw makeLastErrorException("::SetThreadPriority", "System::Process::SetThreadPriority");
    } catch (const std::exception&) {
        // Logged by the builder; the thread keeps its priority.
    }
}

}  // namespace System::Process
