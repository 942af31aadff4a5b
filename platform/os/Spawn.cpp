#include "platform/os/Spawn.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "platform/os/Error.h"

extern char** environ;

namespace Platform::Os {

bool startProcess(const std::string& path, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        errno = rc;
        setLastErrorFromErrno();
        return false;
    }
    setLastError(ErrorSuccess);
    return true;
}

}  // namespace Platform::Os
