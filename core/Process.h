#pragma once
// Thread priorities taken from the system configuration.
namespace System {
class IniFile;
}

namespace System::Process {

// The system configuration ("system.conf") whose section "Config" holds the
// priorities; published by the owner of the settings service while it
// lives (nullptr before it goes; that call waits for readers), and read by
// every thread that starts meanwhile.
void setSystemConfig(const IniFile* systemConfig);

// Reads the key ("MainThreadPriority", "WorkerThreadPriority") of the
// section "Config" as a base-10 integer, default 0, and gives a value other
// than 0 to the calling thread as a Windows thread priority (-2 to 2, -15,
// 15). Never fails visibly: a malformed or refused value is logged by its
// error builder and the thread keeps its priority.
void SetThreadPriority(const char* key);

}  // namespace System::Process
