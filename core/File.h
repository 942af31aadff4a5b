#pragma once
// The thin file wrapper every file access goes through, listings, folders and
// the safe save (temporary file renamed over the target).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/Files.h"

namespace System {

class File {
public:
    struct FileEntry {
        std::wstring path;
        uint32_t size = 0;           // low 32 bits of the file size
        uint64_t lastWriteTime = 0;  // 100 ns units since 1601
    };

    enum class KnownFolder { ProgramData };

    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Modes 0 to 4: read; write exclusive; write shared; write without
    // truncation; temporary (deleted when closed).
    void open(const std::wstring& path, int mode);
    void readBlock(void* buffer, uint32_t n);
    // A seek and a readBlock in one call; the file position is left where it was.
    void readBlockAt(int64_t position, void* buffer, uint32_t n);
    // To a byte position from the start (64-bit, past 4 GiB).
    void seek(int64_t position);
    void write(const void* buffer, uint32_t n);
    void write(std::string_view bytes) { write(bytes.data(), static_cast<uint32_t>(bytes.size())); }
    void close() { handle_.close(); }
    bool isOpen() const { return handle_.isOpen(); }
    int64_t size() const { return handle_.size(); }
    int descriptor() const { return handle_.descriptor(); }  // for Platform::Os::readMapped

    // Reads a whole text file: UTF-8 when valid, else the ANSI code page;
    // stops at the first NUL. False on any failure (already logged).
    static bool read(const std::wstring& path, std::wstring& out);
    // Reads a whole file's bytes; false on failure.
    static bool readBytes(const std::wstring& path, std::string& out);
    // Writes the bytes to a temporary file in the target's folder, flushes it
    // and renames it over the target, so a failure never destroys the previous
    // file. Throws the failure.
    static void saveReplacing(const std::wstring& path, std::string_view bytes);

    static std::vector<FileEntry> findFiles(const std::wstring& pattern, const std::wstring* folder = nullptr);
    static std::vector<FileEntry> findFolders(const std::wstring& pattern);
    static std::vector<const FileEntry*> sortFileList(const std::vector<FileEntry>& entries);

    static void createDirectory(const std::wstring& path);
    static std::wstring getSystemDirectory(KnownFolder folder);
    static void deleteFile(const std::wstring* name);

private:
    Platform::Os::FileHandle handle_;
};

}  // namespace System
