#include "core/File.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "core/Failure.h"
#include "core/FileName.h"
#include "core/StringConvert.h"
#include "platform/os/Error.h"

namespace System {

namespace {

// The open failure names the file the caller asked for, never a temporary one.
[[noreturn]] void throwOpenFailure(const std::wstring& path)
{
    const int32_t code = hresultFromCode(Platform::Os::lastError());
    (void)makeHResultException("CreateFileW", "System::File::open", code);
    throw ReasonedException(makeFormattedNoteException("System::File::open", "failed to open file.", L"%s", path),
                            systemMessage(code));
}

}  // namespace

void File::open(const std::wstring& path, int mode)
{
    handle_.close();
    if (mode < 0 || mode > 4) {
        Platform::Os::setLastError(Platform::Os::ErrorInvalidParameter);
    } else if (handle_.open(FileName::toNative(path), static_cast<Platform::Os::OpenMode>(mode))) {
        return;
    }
    throwOpenFailure(path);
}

void File::readBlock(void* buffer, uint32_t n)
{
    size_t done = 0;
    if (!handle_.read(buffer, n, done)) throw makeLastErrorException("ReadFile", "System::File::readBlock");
    if (done != n) throw makeErrorCodeException("System::File::readBlock", 30);
}

void File::readBlockAt(int64_t position, void* buffer, uint32_t n)
{
    size_t done = 0;
    if (!handle_.readAt(position, buffer, n, done)) {
        const bool badPosition = position < 0;
        throw makeLastErrorException(badPosition ? "SetFilePointerEx" : "ReadFile",
                                     badPosition ? "System::File::seek" : "System::File::readBlock");
    }
    if (done != n) throw makeErrorCodeException("System::File::readBlock", 30);
}

void File::seek(int64_t position)
{
    if (position < 0) {
        Platform::Os::setLastError(Platform::Os::ErrorInvalidParameter);
        throw makeLastErrorException("SetFilePointerEx", "System::File::seek");
    }
    if (!handle_.seek(position)) throw makeLastErrorException("SetFilePointerEx", "System::File::seek");
}

void File::write(const void* buffer, uint32_t n)
{
    size_t done = 0;
    if (!handle_.write(buffer, n, done)) throw makeLastErrorException("WriteFile", "System::File::write");
    if (done != n) throw makeErrorCodeException("System::File::write", 29);
}

bool File::readBytes(const std::wstring& path, std::string& out)
{
    try {
        File file;
        file.open(path, 0);
        const int64_t size = file.size();
        if (size < 0) throw makeLastErrorException("GetFileSize", "System::File::read");
        // One read holds at most 4 GiB - 1: a larger file is refused rather
        // than read cut to its low 32 bits.
        if (size > static_cast<int64_t>(UINT32_MAX)) {
            Platform::Os::setLastError(Platform::Os::ErrorInvalidParameter);
            throw makeLastErrorException("ReadFile", "System::File::read");
        }
        out.assign(static_cast<size_t>(size), '\0');
        if (!out.empty()) file.readBlock(out.data(), static_cast<uint32_t>(out.size()));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool File::read(const std::wstring& path, std::wstring& out)
{
    std::string bytes;
    if (!readBytes(path, bytes)) return false;
    if (const auto nul = bytes.find('\0'); nul != std::string::npos) bytes.resize(nul);
    out = String::isValidUtf8(bytes) ? String::utf8ToWide(bytes) : String::fromAnsi(bytes);
    return true;
}

namespace {

// "<name>.tmp<pid>_<n>" beside the target: a save's own temporary file.
bool temporaryWriter(const std::string& entry, const std::string& name, int64_t& pid)
{
    const std::string prefix = name + ".tmp";
    if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string_view rest = std::string_view(entry).substr(prefix.size());
    const size_t underscore = rest.find('_');
    if (underscore == 0 || underscore == std::string_view::npos || underscore + 1 == rest.size()) return false;
    const auto digits = [](std::string_view s) {
        return !s.empty() && s.size() <= 18 &&
               std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(rest.substr(0, underscore)) || !digits(rest.substr(underscore + 1))) return false;
    pid = std::stoll(std::string(rest.substr(0, underscore)));
    return true;
}

// What an interrupted save of the same file left behind; files of a writer
// that still runs are its own business.
void removeStaleTemporaries(const std::string& target)
{
    const auto slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    for (const auto& e : Platform::Os::listDirectory(folder)) {
        int64_t pid = 0;
        if (e.isDirectory || !temporaryWriter(e.name, name, pid)) continue;
        if (pid == ::getpid() || Platform::Os::processExists(pid)) continue;
        Platform::Os::deleteFile(folder + "/" + e.name);
    }
}

}  // namespace

void File::saveReplacing(const std::wstring& path, std::string_view bytes)
{
    static std::atomic<unsigned> counter{0};
    // Through a link the file it names is replaced, and the link stays.
    const std::string target = Platform::Os::resolveLinks(FileName::toNative(path));
    uint32_t mode = 0;
    const bool exists = Platform::Os::filePermissions(target, mode);
    if (exists && (mode & 0222) == 0) {
        // A read-only file is not replaced, as Windows refuses to.
        Platform::Os::setLastError(Platform::Os::ErrorAccessDenied);
        const int32_t code = hresultFromCode(Platform::Os::ErrorAccessDenied);
        (void)makeHResultException("MoveFileExW", "System::File::saveReplacing", code);
        throw ReasonedException(
            makeFormattedNoteException("System::File::saveReplacing", "the file is read-only.", L"%s", path),
            systemMessage(code));
    }
    removeStaleTemporaries(target);
    const std::string nativeTemp = target + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    try {
        File file;
        if (!file.handle_.open(nativeTemp, Platform::Os::OpenMode::WriteExclusive)) throwOpenFailure(path);
        // The new file keeps the permissions of the one it replaces.
        if (exists && !file.handle_.setPermissions(mode))
            throw makeLastErrorException("SetFileAttributesW", "System::File::saveReplacing");
        file.write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        if (!file.handle_.flush()) throw makeLastErrorException("FlushFileBuffers", "System::File::saveReplacing");
        file.close();
        if (!Platform::Os::replaceFile(nativeTemp, target))
            throw makeLastErrorException("MoveFileExW", "System::File::saveReplacing");
    } catch (...) {
        Platform::Os::deleteFile(nativeTemp);
        throw;
    }
}

namespace {

std::wstring extensionOf(const std::wstring& name)
{
    const auto slash = name.find_last_of(L"\\/");
    const std::wstring last = slash == std::wstring::npos ? name : name.substr(slash + 1);
    const auto dot = last.find_last_of(L'.');
    return dot == std::wstring::npos ? std::wstring() : last.substr(dot + 1);
}

struct SplitPattern {
    std::string folder;
    std::string name;
};

SplitPattern splitPattern(const std::wstring& pattern)
{
    const std::string native = FileName::toNative(pattern);
    const auto slash = native.find_last_of('/');
    if (slash == std::string::npos) return {".", native};
    return {slash == 0 ? "/" : native.substr(0, slash), native.substr(slash + 1)};
}

}  // namespace

std::vector<File::FileEntry> File::findFiles(const std::wstring& pattern, const std::wstring* folder)
{
    std::vector<FileEntry> result;
    const std::wstring patternExt = extensionOf(pattern);
    // Only patterns with a concrete extension list anything, and only files
    // whose extension is exactly as long.
    if (patternExt.empty() || patternExt[0] == L'*') return result;
    const auto split = splitPattern(pattern);
    std::wstring prefix;
    if (folder) prefix = FileName::expanded(*folder) + L"/";
    for (const auto& e : Platform::Os::listDirectory(split.folder)) {
        if (e.isDirectory || !Platform::Os::matchWildcard(split.name, e.name)) continue;
        const std::wstring name = String::utf8ToWide(e.name);
        if (extensionOf(name).size() != patternExt.size()) continue;
        result.push_back({prefix + name, static_cast<uint32_t>(e.size), e.lastWriteTime});
    }
    // The folder's own order is arbitrary here: list by name.
    std::sort(result.begin(), result.end(),
              [](const FileEntry& a, const FileEntry& b) { return String::toUtf16(a.path) < String::toUtf16(b.path); });
    return result;
}

std::vector<File::FileEntry> File::findFolders(const std::wstring& pattern)
{
    std::vector<FileEntry> result;
    const auto split = splitPattern(pattern);
    for (const auto& e : Platform::Os::listDirectory(split.folder)) {
        if (!e.isDirectory || e.name.empty() || e.name[0] == '.') continue;
        if (!Platform::Os::matchWildcard(split.name, e.name)) continue;
        result.push_back({String::utf8ToWide(e.name), static_cast<uint32_t>(e.size), e.lastWriteTime});
    }
    std::sort(result.begin(), result.end(),
              [](const FileEntry& a, const FileEntry& b) { return String::toUtf16(a.path) < String::toUtf16(b.path); });
    return result;
}

std::vector<const File::FileEntry*> File::sortFileList(const std::vector<FileEntry>& entries)
{
    std::vector<const FileEntry*> sorted;
    sorted.reserve(entries.size());
    for (const auto& e : entries) sorted.push_back(&e);
    std::stable_sort(sorted.begin(), sorted.end(), [](const FileEntry* a, const FileEntry* b) {
        return String::toUtf16(a->path) < String::toUtf16(b->path);
    });
    return sorted;
}

void File::createDirectory(const std::wstring& path)
{
    const uint32_t result = Platform::Os::createDirectories(FileName::toNative(path));
    if (result != Platform::Os::ErrorSuccess && result != Platform::Os::ErrorAlreadyExists)
        throw makeHResultException("SHCreateDirectory", "System::File::createDirectory", hresultFromCode(result));
}

std::wstring File::getSystemDirectory(KnownFolder)
{
    const std::string folder = Platform::Os::programDataFolder();
    if (folder.empty())
        throw makeHResultException("SHGetKnownFolderPath", "System::File::getSystemDirectory",
                                   hresultFromCode(Platform::Os::lastError()));
    return String::utf8ToWide(folder);
}

void File::deleteFile(const std::wstring* name)
{
    if (name) Platform::Os::deleteFile(FileName::toNative(*name));
}

}  // namespace System
