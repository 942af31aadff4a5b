#pragma once
// Timers of the UI thread as SetTimer and KillTimer keep them: each tick
// posts one WM_TIMER (never more than one waiting per timer), which the loop
// dispatches to the timer procedure.
#include <cstdint>

#include "platform/ui/MessageQueue.h"

namespace Platform::Ui {

// With an id of a running timer it restarts that timer with the new period
// and procedure; otherwise a new timer with a new id. Periods below 10 ms
// are 10 ms. Returns the id, or 0 with the last error set (1444 off the UI
// thread). UI thread only.
uintptr_t setTimer(uintptr_t id, uint32_t milliseconds, TimerProc proc);
// False with error 87 for an id that is not running.
bool killTimer(uintptr_t id);

}  // namespace Platform::Ui
