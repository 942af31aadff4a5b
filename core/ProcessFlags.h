#pragma once
// Flags of the running process, false at start and never reset. Read by
// start-up, shutdown, the edit service and the backups; the application
// recovery callback reads them on a thread of its own, hence atomic.
#include <atomic>

namespace System {

// Set by the fatal-exception path and by the exception backup: no automatic
// backup and no resume save from then on, and the main window is left alone
// at shutdown.
inline std::atomic<bool> recoverySaved{false};
// Set by the plug-in installer after it saved the project for a restart: the
// program starts itself again with "-restart" at the very end.
inline std::atomic<bool> restartRequested{false};

}  // namespace System
