#pragma once
// Files and folders. Paths here are native UTF-8 paths with "/" as the
// separator; the core turns the editor's paths into this form. Every failing
// call sets the thread's last error (Error.h) and returns false.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Platform::Os {

// Open modes, as the editor's file wrapper numbers them.
enum class OpenMode : int {
    Read = 0,            // read; fail when missing
    WriteExclusive = 1,  // write; truncate or create
    WriteShared = 2,     // write, others may read; truncate or create
    Append = 3,          // write, others may read; open or create, no truncation
    Temporary = 4,       // read and write; truncate or create; deleted when closed
};

class FileHandle {
public:
    FileHandle() = default;
    ~FileHandle();
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;

    bool open(const std::string& path, OpenMode mode);
    // Reads up to n bytes; done holds the count. False only on a failed call.
    bool read(void* buffer, size_t n, size_t& done);
    // The same from a byte position, in one call, the file position left as it was.
    bool readAt(int64_t offset, void* buffer, size_t n, size_t& done);
    bool write(const void* buffer, size_t n, size_t& done);
    bool flush();
    // The permission bits (the low twelve bits of a mode).
    bool setPermissions(uint32_t mode);
    bool seek(int64_t offset);
    int64_t size() const;  // -1 on failure
    void close();
    bool isOpen() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }  // for readMapped

private:
    int fd_ = -1;
};

struct DirectoryEntry {
    std::string name;
    bool isDirectory = false;
    uint64_t size = 0;
    uint64_t lastWriteTime = 0;  // 100 ns units since 1601-01-01, as the editor stores times
};

bool fileExists(const std::string& path);
bool isDirectory(const std::string& path);
// What a path names, links followed: a device (such as /dev/null) is written
// in place, never replaced by a rename.
enum class PathKind { Missing, Regular, Directory, Device, Other };
PathKind pathKind(const std::string& path);
// Creates the folder and every missing parent. Returns 0, 183 when it already
// existed, or the Win32 error of the failure.
uint32_t createDirectories(const std::string& path);
bool deleteFile(const std::string& path);
bool copyFile(const std::string& from, const std::string& to, bool failIfExists);
// Renames over an existing target atomically.
bool replaceFile(const std::string& from, const std::string& to);
// The path a chain of symbolic links ends at (the path itself when it is no
// link; the final target need not exist).
std::string resolveLinks(const std::string& path);
// The permission bits of an existing file (links followed).
bool filePermissions(const std::string& path, uint32_t& mode);
// Whether a process of that id runs, for files named after their writer.
bool processExists(int64_t pid);
// Every entry of a folder except "." and ".."; empty when it cannot be read.
std::vector<DirectoryEntry> listDirectory(const std::string& folder);
// Case-insensitive wildcard match of "*" and "?" over ASCII letters.
bool matchWildcard(const std::string& pattern, const std::string& name);

// Full path of the running executable.
std::string executablePath();
// The machine-wide program-data folder: $XDG_DATA_HOME, by default ~/.local/share.
std::string programDataFolder();
std::string temporaryFolder();

}  // namespace Platform::Os
