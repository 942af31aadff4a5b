#include "core/RecoveryHooks.h"

#include <exception>

#include "core/Log.h"

namespace System::Recovery {

namespace {

Hook& stopHook()
{
    static Hook hook;
    return hook;
}

Hook& recoveryHook()
{
    static Hook hook;
    return hook;
}

void runGuarded(const Hook& hook, const char* place)
{
    if (!hook) return;
    const Hook call = hook;  // may unregister itself
    try {
        call();
    } catch (const std::exception& e) {
        Log::error(place, "%s", e.what());
    }
}

}  // namespace

void setStopAutoBackup(Hook hook)
{
    stopHook() = std::move(hook);
}

void setApplicationRecovery(Hook hook)
{
    recoveryHook() = std::move(hook);
}

void stopAutoBackup()
{
    runGuarded(stopHook(), "System::Recovery::stopAutoBackup");
}

void applicationRecovery()
{
    runGuarded(recoveryHook(), "System::Recovery::applicationRecovery");
}

}  // namespace System::Recovery
