#pragma once
// What every fuzz target shares: a quiet log, a temporary folder of its own
// and the way to report a broken promise of a reader.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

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

// The process's folder under the temporary directory, made on first use and
// removed as the process ends: libFuzzer runs every job as a process of its
// own and ends it with exit.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "toriva-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TemporaryFolder() { remove(); }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    void remove()
    {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }

private:
    std::filesystem::path path_;
};

inline TemporaryFolder& temporaryFolderOwner()
{
    static TemporaryFolder folder;
    return folder;
}

// Empty when none could be made.
inline const std::filesystem::path& temporaryFolder()
{
    return temporaryFolderOwner().path();
}

[[noreturn]] inline void fail(const std::string& what, const std::string& first, const std::string& second)
{
    std::fprintf(stderr, "%s\n--- first\n%s\n--- second\n%s\n", what.c_str(), first.c_str(), second.c_str());
    temporaryFolderOwner().remove();
    std::abort();
}

}  // namespace FuzzSupport
