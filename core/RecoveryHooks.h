#pragma once
// What the fatal-exception path asks of the edit service: stop its automatic
// backup timer, and write the exception backup. The edit service registers
// both while it exists; without them the path only shows the box and shuts
// down.
#include <functional>

namespace System::Recovery {

using Hook = std::function<void()>;

// An empty hook removes the registered one.
void setStopAutoBackup(Hook hook);
void setApplicationRecovery(Hook hook);

// Run the registered hook, if any. A hook that throws is logged and
// swallowed: the process is already on its way down and must still store
// its settings.
void stopAutoBackup();
void applicationRecovery();

}  // namespace System::Recovery
