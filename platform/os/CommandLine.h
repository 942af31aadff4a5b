#pragma once
// The process's own command line, as the program was started with it.
#include <string>
#include <vector>

namespace Platform::Os {

// Every argument, the program name first, as UTF-8 bytes. False (with the
// last error set) when the command line cannot be read.
bool commandLineArguments(std::vector<std::string>& out);

}  // namespace Platform::Os
