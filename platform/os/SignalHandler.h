#pragma once
// Between the fatal-signal recovery and the structured-exception guard, which
// share one signal handler. Not for use outside platform/os.
#include <csignal>

namespace Platform::Os::Internal {

// Called first by the shared handler: when the calling thread is inside a
// guard and the signal is a processor fault, jumps back into the guard and
// does not return.
void jumpToGuard(int signal, siginfo_t* info, void* context);

// Installs the shared handler (once per process); it stays installed while
// guards may run, also after the recovery stops.
void ensureFaultHandlers();

}  // namespace Platform::Os::Internal
