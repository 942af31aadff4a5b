#pragma once
// Fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) as the stand-in
// for the system's application recovery: the handler only wakes a thread
// started in advance, which runs the recovery; the failing thread waits for
// it a bounded time and then lets the signal take its default action. Work
// that needs locks or memory never runs inside the signal handler itself.
// The handler is shared with the structured-exception guard
// (StructuredGuard.h): a thread inside a guard jumps back into it instead.
#include <cstdint>
#include <functional>

namespace Platform::Os {

using FatalSignalHandler = std::function<void(int signal)>;

// Starts the recovery thread (named "FatalRecovery") and installs the handlers (on an alternate
// stack for the calling thread, so that a stack overflow is caught too).
// Replaces an earlier handler. False with the last error set on failure.
bool startFatalSignalRecovery(FatalSignalHandler handler, uint32_t timeoutMilliseconds);
// Restores the previous signal actions (once a structured-exception guard has
// run, the shared handler stays for the guards) and joins the thread.
void stopFatalSignalRecovery();
bool fatalSignalRecoveryActive();

}  // namespace Platform::Os
