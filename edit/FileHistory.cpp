#include "edit/FileHistory.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <regex>

#include "core/File.h"
#include "core/FileName.h"
#include "core/IniFile.h"
#include "core/Log.h"
#include "core/ProcessFlags.h"
#include "core/StringConvert.h"
#include "platform/os/Files.h"

namespace Edit {

namespace {

std::wstring fileNameOf(const std::wstring& path)
{
    const auto p = path.find_last_of(L"\\/");
    return p == std::wstring::npos ? path : path.substr(p + 1);
}

const std::wregex& backupPattern()
{
    static const std::wregex pattern(
        L"^(AutoBackup|ExceptionBackup)_([0-9]+)-([0-9]+)-([0-9]+)_([0-9]+)-([0-9]+)-([0-9]+)-([0-9]+)\\.tvp2$");
    return pattern;
}

// The time stamp of a backup name as numbers, for ordering by age: the two
// kinds of backup share one time line, which plain text order would not keep.
struct BackupKey {
    std::array<uint64_t, 7> stamp{};
    std::u16string name;
    bool operator<(const BackupKey& other) const
    {
        return stamp != other.stamp ? stamp < other.stamp : name < other.name;
    }
};

BackupKey backupKey(const std::wstring& fileName)
{
    BackupKey key;
    key.name = System::String::toUtf16(fileName);
    std::wsmatch m;
    if (std::regex_match(fileName, m, backupPattern())) {
        for (size_t i = 0; i < key.stamp.size(); ++i) {
            const std::wstring digits = m[i + 2].str();
            uint64_t v = 0;
            for (wchar_t c : digits) v = std::min<uint64_t>(v * 10 + static_cast<uint64_t>(c - L'0'), 1ull << 60);
            key.stamp[i] = v;
        }
    }
    return key;
}

}  // namespace

void FileHistory::addFile(const std::wstring& path)
{
    if (path.empty() || fileNameOf(path).empty()) return;
    files_.remove(path);
    files_.push_front(path);
    changed();
    trim();
}

void FileHistory::trim()
{
    while (files_.size() > static_cast<size_t>(std::max(limit_, 0))) {
        const std::wstring last = files_.back();
        files_.pop_back();
        changed();
        removeFile(last);
    }
}

std::vector<const std::wstring*> FileHistory::getFileList() const
{
    std::vector<const std::wstring*> list;
    list.reserve(files_.size());
    for (const auto& f : files_) list.push_back(&f);
    return list;
}

std::wstring FileHistory::getFile(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= files_.size()) return {};
    auto it = files_.begin();
    std::advance(it, index);
    return *it;
}

uint64_t FileHistory::nextVersion()
{
    static std::atomic<uint64_t> version{0};
    return ++version;
}

void FileHistory::setLimit(int32_t limit)
{
    limit_ = std::clamp(limit, 0, maxLimit);
}

ProjectHistory::ProjectHistory(std::wstring path) : path_(std::move(path)) {}

void ProjectHistory::load()
{
    files_.clear();
    // Also when reading fails half-way.
    struct Changed {
        ProjectHistory& h;
        ~Changed() { h.changed(); }
    } changedAfter{*this};
    try {
        System::IniFile ini;
        ini.loadFile(System::FileName::expanded(path_));
        if (!ini.hasSection("project")) return;
        const auto section = ini.getSection("project");
        if (section.empty()) return;
        for (int i = 1; i <= maxLimit; ++i) {
            const auto it = section.keys().find(std::to_string(i));
            if (it != section.keys().end()) files_.push_back(System::String::utf8ToWide(it->second.text));
        }
    } catch (const std::exception&) {
        // An unreadable history is an empty or partial one.
    }
}

void ProjectHistory::save()
{
    try {
        System::IniFile::Save out(path_);
        out.writeSection("project");
        int i = 1;
        for (const auto& f : files_) out.writeValue(std::to_string(i++), f);
        out.close();
    } catch (const std::exception&) {
        // The previous file stays; nothing to tell the user.
    }
}

BackupHistory::BackupHistory(std::wstring folder) : folder_(std::move(folder)) {}

bool BackupHistory::isBackupName(const std::wstring& fileName)
{
    return std::regex_match(fileName, backupPattern());
}

void BackupHistory::load()
{
    files_.clear();
    struct Changed {
        BackupHistory& h;
        ~Changed() { h.changed(); }
    } changedAfter{*this};
    try {
        const std::wstring folder = System::FileName::expanded(folder_);
        std::vector<std::pair<BackupKey, std::wstring>> found;
        for (const auto& entry : System::File::findFiles(folder + L"/*.tvp2", &folder)) {
            const std::wstring name = fileNameOf(entry.path);
            if (isBackupName(name)) found.emplace_back(backupKey(name), entry.path);
        }
        // Newest first by the time in the name, so that trimming always
        // deletes the oldest backups whatever order the folder lists in.
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return b.first < a.first; });
        for (auto& f : found) files_.push_back(std::move(f.second));
    } catch (const std::exception&) {
        // A folder that cannot be read holds no backups.
    }
}

void BackupHistory::removeFile(const std::wstring& path)
{
    Platform::Os::deleteFile(System::FileName::toNative(System::FileName::expanded(path)));
}

void BackupHistory::updateAutoBackupTimer(bool autoBackup, int32_t intervalMinutes, int32_t fileMax)
{
    if (!autoBackup || intervalMinutes <= 0 || fileMax <= 0) {
        stopAutoBackupTimer();
        return;
    }
    const uint64_t period = uint64_t{static_cast<uint32_t>(intervalMinutes)} * minuteMilliseconds;
    timer_.set(static_cast<uint32_t>(std::min<uint64_t>(period, UINT32_MAX)), [this] { autoBackupProject(); });
}

void BackupHistory::stopAutoBackupTimer()
{
    try {
        timer_.clear();
    } catch (const std::exception&) {
        // Logged by its builder; the timer is gone with the loop anyway.
    }
}

void BackupHistory::autoBackupProject()
{
    if (System::recoverySaved) return;
    const std::wstring name = System::FileName::makeTimestampName(folder_ + L"\\", L"AutoBackup", L"tvp2");
    System::Log::infoW("Edit::BackupHistory::autoBackupProject", L"auto backup : %s", name);
    if (save_ && save_(name)) addFile(name);
}

}  // namespace Edit
