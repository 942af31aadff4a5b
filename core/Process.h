#pragma once
// Thread priorities taken from the system configuration.

namespace System::Process {

// Reads the key ("MainThreadPriority", "WorkerThreadPriority") of the
// section "Config" of the settings service's system configuration as a
// base-10 integer, default 0 (also while no settings service exists), and
// gives a value other than 0 to the calling thread as a Windows thread
// priority (-2 to 2, -15, 15). Never fails visibly: a malformed or refused
// value is logged by its error builder and the thread keeps its priority.
void SetThreadPriority(const char* key);

}  // namespace System::Process
