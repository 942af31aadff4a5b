#include "platform/os/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/os/Error.h"

namespace Platform::Os {

namespace {

uint64_t toFileTime(const struct timespec& ts)
{
    // Seconds between 1601-01-01 and 1970-01-01.
    constexpr uint64_t epochDelta = 11644473600ull;
    return (static_cast<uint64_t>(ts.tv_sec) + epochDelta) * 10000000ull + static_cast<uint64_t>(ts.tv_nsec) / 100;
}

std::string parentOf(const std::string& path)
{
    const auto p = path.find_last_of('/');
    if (p == std::string::npos) return ".";
    if (p == 0) return "/";
    return path.substr(0, p);
}

// ENOENT means a missing file unless the folder itself is missing.
uint32_t openError(const std::string& path)
{
    const int err = errno;
    if (err == ENOENT && !isDirectory(parentOf(path))) {
        setLastError(ErrorPathNotFound);
        return ErrorPathNotFound;
    }
    errno = err;
    return setLastErrorFromErrno();
}

}  // namespace

FileHandle::~FileHandle()
{
    close();
}

FileHandle::FileHandle(FileHandle&& other) noexcept : fd_(other.fd_)
{
    other.fd_ = -1;
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

bool FileHandle::open(const std::string& path, OpenMode mode)
{
    close();
    int flags = O_CLOEXEC;
    switch (mode) {
        case OpenMode::Read:
            flags |= O_RDONLY;
            break;
        case OpenMode::WriteExclusive:
        case OpenMode::WriteShared:
            flags |= O_WRONLY | O_CREAT | O_TRUNC;
            break;
        case OpenMode::Append:
            flags |= O_WRONLY | O_CREAT;
            break;
        case OpenMode::Temporary:
            flags |= O_RDWR | O_CREAT | O_TRUNC;
            break;
    }
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) {
        openError(path);
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        setLastError(ErrorAccessDenied);
        return false;
    }
    // Deleted when closed: the name goes now, the data when the handle does.
    if (mode == OpenMode::Temporary) ::unlink(path.c_str());
    fd_ = fd;
    setLastError(ErrorSuccess);
    return true;
}

namespace {

// Moves n bytes through read or write, going on after short transfers and
// interrupts; stops early only at the end of the file.
template <class Op, class Byte>
bool transfer(int fd, Byte* p, size_t n, size_t& done, Op op)
{
    done = 0;
    if (fd < 0) {
        setLastError(ErrorInvalidHandle);
        return false;
    }
    while (done < n) {
        const ssize_t r = op(fd, p + done, n - done);
        if (r < 0) {
            if (errno == EINTR) continue;
            setLastErrorFromErrno();
            return false;
        }
        if (r == 0) break;
        done += static_cast<size_t>(r);
    }
    return true;
}

}  // namespace

bool FileHandle::read(void* buffer, size_t n, size_t& done)
{
    return transfer(fd_, static_cast<char*>(buffer), n, done, ::read);
}

bool FileHandle::readAt(int64_t offset, void* buffer, size_t n, size_t& done)
{
    if (offset < 0) {
        done = 0;
        setLastError(ErrorInvalidParameter);
        return false;
    }
    return transfer(fd_, static_cast<char*>(buffer), n, done, [offset, &done](int fd, char* p, size_t k) {
        return ::pread(fd, p, k, offset + static_cast<int64_t>(done));
    });
}

bool FileHandle::write(const void* buffer, size_t n, size_t& done)
{
    return transfer(fd_, static_cast<const char*>(buffer), n, done, ::write);
}

bool FileHandle::setPermissions(uint32_t mode)
{
    if (fd_ < 0 || ::fchmod(fd_, static_cast<mode_t>(mode & 07777)) != 0) {
        setLastErrorFromErrno();
        return false;
    }
    return true;
}

bool FileHandle::flush()
{
    if (fd_ < 0 || ::fsync(fd_) != 0) {
        setLastErrorFromErrno();
        return false;
    }
    return true;
}

bool FileHandle::seek(int64_t offset)
{
    if (fd_ < 0 || ::lseek(fd_, offset, SEEK_SET) < 0) {
        setLastErrorFromErrno();
        return false;
    }
    return true;
}

int64_t FileHandle::size() const
{
    struct stat st {};
    if (fd_ < 0 || fstat(fd_, &st) != 0) {
        setLastErrorFromErrno();
        return -1;
    }
    return st.st_size;
}

void FileHandle::close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool fileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

PathKind pathKind(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return PathKind::Missing;
    if (S_ISREG(st.st_mode)) return PathKind::Regular;
    if (S_ISDIR(st.st_mode)) return PathKind::Directory;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return PathKind::Device;
    return PathKind::Other;
}

uint32_t createDirectories(const std::string& path)
{
    if (path.empty()) {
        setLastError(ErrorPathNotFound);
        return ErrorPathNotFound;
    }
    if (isDirectory(path)) return ErrorAlreadyExists;
    // Create each missing parent from the top down.
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/') continue;
        const std::string part = path.substr(0, pos);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            return setLastErrorFromErrno();
        }
    }
    if (!isDirectory(path)) {
        setLastError(ErrorPathNotFound);
        return ErrorPathNotFound;
    }
    return ErrorSuccess;
}

bool deleteFile(const std::string& path)
{
    if (::unlink(path.c_str()) != 0) {
        setLastErrorFromErrno();
        return false;
    }
    return true;
}

bool copyFile(const std::string& from, const std::string& to, bool failIfExists)
{
    FileHandle in;
    if (!in.open(from, OpenMode::Read)) return false;
    if (failIfExists && fileExists(to)) {
        setLastError(ErrorFileExists);
        return false;
    }
    const std::string temp = to + ".tmp" + std::to_string(::getpid());
    {
        FileHandle out;
        if (!out.open(temp, OpenMode::WriteExclusive)) return false;
        char buffer[1 << 16];
        for (;;) {
            size_t got = 0, put = 0;
            if (!in.read(buffer, sizeof buffer, got) || !out.write(buffer, got, put) || put != got) {
                const uint32_t err = lastError();
                out.close();
                ::unlink(temp.c_str());
                setLastError(err ? err : ErrorWriteFault);
                return false;
            }
            if (got == 0) break;
        }
    }
    return replaceFile(temp, to);
}

std::string resolveLinks(const std::string& path)
{
    std::string current = path;
    // As the kernel does, a chain longer than 40 links is a loop.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096), '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n <= 0) return current;
        target.resize(static_cast<size_t>(n));
        if (target.front() != '/') {
            const auto slash = current.find_last_of('/');
            target = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + target;
        }
        current = std::move(target);
    }
    return current;
}

bool filePermissions(const std::string& path, uint32_t& mode)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        setLastErrorFromErrno();
        return false;
    }
    mode = static_cast<uint32_t>(st.st_mode & 07777);
    return true;
}

bool processExists(int64_t pid)
{
    if (pid <= 0 || pid > INT32_MAX) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool replaceFile(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0) {
        setLastErrorFromErrno();
        return false;
    }
    return true;
}

std::vector<DirectoryEntry> listDirectory(const std::string& folder)
{
    std::vector<DirectoryEntry> result;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return result;
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        DirectoryEntry entry;
        entry.name = e->d_name;
        struct stat st {};
        const std::string full = (folder.empty() ? std::string(".") : folder) + "/" + entry.name;
        if (::stat(full.c_str(), &st) != 0) continue;
        entry.isDirectory = S_ISDIR(st.st_mode);
        entry.size = static_cast<uint64_t>(st.st_size);
        entry.lastWriteTime = toFileTime(st.st_mtim);
        result.push_back(std::move(entry));
    }
    ::closedir(dir);
    return result;
}

bool matchWildcard(const std::string& pattern, const std::string& name)
{
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    size_t p = 0, n = 0, starP = std::string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::string executablePath()
{
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) {
        setLastErrorFromErrno();
        return {};
    }
    return std::string(buffer, static_cast<size_t>(n));
}

std::string programDataFolder()
{
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        setLastError(ErrorPathNotFound);
        return {};
    }
    return std::string(home) + "/.local/share";
}

std::string temporaryFolder()
{
    const char* t = std::getenv("TMPDIR");
    return (t && *t) ? t : "/tmp";
}

}  // namespace Platform::Os
