#pragma once
// The UI thread's loop on the GLib main loop. It waits on every registered
// wait handle and on the message queue at once: a signalled handle runs its
// callback (the lowest registered index first, before any queued message),
// otherwise the queue is drained, until WM_QUIT. GTK's own event sources run
// in the same loop.
#include <functional>

#include "platform/os/Wait.h"

namespace Platform::Ui {

// Runs until WM_QUIT and returns its exit code. An exception that leaves a
// window procedure, a timer procedure or a wait callback ends the loop and is
// thrown from here. Must run on the UI thread (attached on first use).
int runMessageLoop();
// True once the outermost loop has returned (until a loop runs again): what
// is posted then is never taken. Any thread.
bool messageLoopEnded();
// Back to the state before the first loop, for a process that starts its UI
// session over without starting again itself (a test run).
void resetMessageLoopEnded();

// The wait map: a handle is served in the order of registration; adding a
// handle again replaces its callback and keeps its place. Callbacks may add
// and remove handles, their own included. UI thread only.
void addWaitHandle(Os::WaitHandle handle, std::function<void()> callback);
void removeWaitHandle(Os::WaitHandle handle);
size_t waitHandleCount();

}  // namespace Platform::Ui
