#include "platform/os/ScatterFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/os/Error.h"

namespace Platform::Os {

ScatterFile::~ScatterFile()
{
    if (fd_ >= 0) ::close(fd_);
}

bool ScatterFile::open(const std::string& path)
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        setLastErrorFromErrno();
        return false;
    }
    struct stat st;
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        setLastError(ErrorAccessDenied);
        return false;
    }
    return true;
}

int64_t ScatterFile::size() const
{
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
    return st.st_size;
}

bool ScatterFile::read(int64_t offset, const ReadSlice* slices, size_t count, size_t& done)
{
    done = 0;
    if (fd_ < 0) {
        setLastError(ErrorInvalidHandle);
        return false;
    }
    constexpr size_t batch = 512;  // below every system's IOV_MAX
    iovec vectors[batch];
    size_t index = 0;     // first slice not yet complete
    size_t consumed = 0;  // bytes of it already filled
    while (index < count) {
        size_t n = 0;
        for (size_t i = index; i < count && n < batch; ++i, ++n) {
            const size_t skip = i == index ? consumed : 0;
            vectors[n].iov_base = static_cast<char*>(slices[i].data) + skip;
            vectors[n].iov_len = slices[i].size - skip;
        }
        const ssize_t got = ::preadv(fd_, vectors, static_cast<int>(n), offset + static_cast<int64_t>(done));
        if (got < 0) {
            if (errno == EINTR) continue;
            setLastErrorFromErrno();
            return false;
        }
        if (got == 0) return true;  // end of file
        done += static_cast<size_t>(got);
        size_t left = static_cast<size_t>(got);
        while (index < count && left >= slices[index].size - consumed) {
            left -= slices[index].size - consumed;
            consumed = 0;
            ++index;
        }
        consumed += left;
    }
    return true;
}

}  // namespace Platform::Os
