#pragma once
// Ordered lists of files, newest first, with a limit: the recent projects
// (kept in "%AppData%\history.ini") and the backups found in "%Backup%"
// (trimming a backup deletes its file).
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "core/Timer.h"

namespace Edit {

class FileHistory {
public:
    static constexpr int32_t maxLimit = 100;

    FileHistory() = default;
    virtual ~FileHistory() = default;
    FileHistory(const FileHistory&) = delete;
    FileHistory& operator=(const FileHistory&) = delete;

    virtual void load() {}
    virtual void save() {}
    // Called for each entry that trimming drops.
    virtual void removeFile(const std::wstring& path) { (void)path; }

    // Moves the path to the front (exact comparison) and trims. A path
    // without a file name is not taken.
    void addFile(const std::wstring& path);
    void trim();
    // Valid until the list changes.
    std::vector<const std::wstring*> getFileList() const;
    // The same, newest first, without a list made for it.
    const std::list<std::wstring>& files() const { return files_; }
    // Another value after every change of the list, unique in the process:
    // equal values of any two histories mean the same entries.
    uint64_t version() const { return version_; }
    // "" for an index outside the list.
    std::wstring getFile(int32_t index) const;
    // Clamped to 0..100.
    void setLimit(int32_t limit);
    int32_t limit() const { return limit_; }
    size_t size() const { return files_.size(); }

protected:
    // After every change of files_.
    void changed() { version_ = nextVersion(); }

    int32_t limit_ = maxLimit;
    std::list<std::wstring> files_;

private:
    static uint64_t nextVersion();
    uint64_t version_ = nextVersion();
};

class ProjectHistory final : public FileHistory {
public:
    // "%AppData%\history.ini" unless another file is given (tests).
    explicit ProjectHistory(std::wstring path = L"%AppData%\\history.ini");
    void load() override;
    void save() override;

private:
    std::wstring path_;
};

class BackupHistory : public FileHistory {
public:
    // Writes the project silently to a path; false when it could not.
    using SaveFunction = std::function<bool(const std::wstring& path)>;

    explicit BackupHistory(std::wstring folder = L"%Backup%");
    void load() override;
    void removeFile(const std::wstring& path) override;

    void setSaveFunction(SaveFunction save) { save_ = std::move(save); }
    // Runs the timer every interval minutes while backups are on and both
    // the interval and the most files kept are above 0; otherwise stops it.
    void updateAutoBackupTimer(bool autoBackup, int32_t intervalMinutes, int32_t fileMax);
    void stopAutoBackupTimer();
    bool autoBackupTimerRunning() const { return timer_.id() != 0; }
    // The timer's tick: a new time-stamped backup on every tick (none once
    // the recovery has saved). It joins the list, and the oldest beyond the
    // limit are deleted, only once it has been written.
    void autoBackupProject();
    // Milliseconds of one interval minute (shortened by tests).
    static inline uint32_t minuteMilliseconds = 60000;

    const std::wstring& folder() const { return folder_; }
    // True for "AutoBackup" or "ExceptionBackup", "_", the full local time
    // stamp and ".tvp2".
    static bool isBackupName(const std::wstring& fileName);

private:
    std::wstring folder_;
    SaveFunction save_;
    System::Timer timer_;
};

}  // namespace Edit
