#pragma once
// What every fuzz target shares: a quiet log and the way to report a broken
// promise of a reader.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/Log.h"

namespace FuzzSupport {

// Warnings of bad input come by the thousand.
inline void quietLog()
{
    static const bool done = [] {
        System::Log::setHandler([](const System::Log::Type&, const char*, const char*) {});
        return true;
    }();
    (void)done;
}

[[noreturn]] inline void fail(const std::string& what, const std::string& first, const std::string& second)
{
    std::fprintf(stderr, "%s\n--- first\n%s\n--- second\n%s\n", what.c_str(), first.c_str(), second.c_str());
    std::abort();
}

}  // namespace FuzzSupport
