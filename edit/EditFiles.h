#pragma once
// What the edit service keeps for its files: the "Edit" settings, the two
// histories with the automatic-backup timer, the hooks to the dialogs and
// the footer, and the crash and hang recovery that runs from start-up on.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/Config.h"
#include "core/Timer.h"
#include "edit/EditSettings.h"
#include "edit/FileHistory.h"
#include "platform/os/HangWatchdog.h"

namespace Edit {

// The format of a new project, as the scene dialog shows and returns it.
struct NewProjectValues {
    int32_t width = 1920;
    int32_t height = 1080;
    int32_t videoRate = 30;
    int32_t videoScale = 1;
    int32_t audioRate = 44100;
};

// What the file operations ask of the interface built later.
struct FileHooks {
    // The footer's progress text; an empty text clears it.
    std::function<void(const std::wstring& text)> setFooterText;
    // The scene dialog titled "プロジェクトを新規作成" without a name field;
    // false when cancelled. Without it no project can be created.
    std::function<bool(NewProjectValues& values)> showNewProjectDialog;
    // The save file dialog on the path with the filter "ProjectFile (*.tvp2)";
    // false when cancelled.
    std::function<bool(std::wstring& path)> showSaveDialog;
};

struct EditFiles {
    EditFiles();
    ~EditFiles();

    EditSettings settings;
    std::unique_ptr<System::Config::SectionBinding> binding;
    ProjectHistory projectHistory;
    BackupHistory backupHistory;
    // The UI loop's beat for the hang watchdog.
    System::Timer heartbeat;
    std::unique_ptr<Platform::Os::HangWatchdog> watchdog;
    bool recoveryStarted = false;

    // A UI loop that stands still this long is hung (shortened by tests).
    static inline uint32_t hangMilliseconds = 30000;
};

}  // namespace Edit
