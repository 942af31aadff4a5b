#include "platform/os/CommandLine.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include "platform/os/Error.h"

namespace Platform::Os {

bool commandLineArguments(std::vector<std::string>& out)
{
    out.clear();
    // The kernel keeps the arguments NUL-separated, exactly as passed to exec.
    const int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        setLastError(win32FromErrno(errno));
        return false;
    }
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            setLastError(win32FromErrno(errno));
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find('\0', start);
        if (end == std::string::npos) {
            out.push_back(bytes.substr(start));
            break;
        }
        out.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

}  // namespace Platform::Os
