#pragma once
// Starting another program that outlives this process (ShellExecuteW's
// "open" of an executable).
#include <string>
#include <vector>

namespace Platform::Os {

// Starts the program (a native path) with the arguments, standard streams
// inherited, and returns without waiting. False with the last error set when
// it cannot be started.
bool startProcess(const std::string& path, const std::vector<std::string>& arguments);

}  // namespace Platform::Os
