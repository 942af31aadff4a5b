#pragma once
// What opens when the application has started (the crash project after
// asking, the restart project, a project named on the command line, or the
// project saved at the last exit), and the exception backup with the crash
// project that a failure leaves for the next start.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Edit {

enum class CommandLineOption : int { project = 1, restart = 2, recoveryAccepted = 3 };
using CommandLineOptions = std::map<CommandLineOption, std::wstring>;

// The arguments after the program name: the last one not beginning with "-"
// whose extension is "tvp2" (any case) is the project; "-restart" exactly
// asks for the restart project; other options are ignored.
CommandLineOptions parseArguments(const std::vector<std::wstring>& arguments);
// The process's own arguments through parseArguments.
CommandLineOptions parseProcessCommandLine();

struct StartupFiles {
    std::wstring recover = L"%AppData%\\recover.tvp2";
    std::wstring restart = L"%AppData%\\restart.tvp2";
    std::wstring resume = L"%AppData%\\resume.tvp2";
    std::wstring backupFolder = L"%Backup%\\";
};

struct StartupActions {
    // path, confirm flag, adopt-path flag; false when nothing was loaded.
    std::function<bool(const std::wstring&, bool, bool)> loadProject;
    // The warning question; true for OK.
    std::function<bool(const std::wstring&)> ask;
    // No project opened: let the panels show the current scene.
    std::function<void()> showCurrentScene;
};

// Runs the choice of the start-up project; returns the options as changed
// (the accepted recovery adds its key).
CommandLineOptions openStartupProject(CommandLineOptions options, bool editResume, const StartupActions& actions,
                                      const StartupFiles& files = {});

// Writes the exception backup through the silent save and copies it to the
// crash project; deletes the resume project. Sets the process flag that
// stops automatic backups and the resume save first. Returns the backup's
// path, or "" when the save failed (the crash project is then left as it
// was: a stale or missing one is better than a copy of nothing).
std::wstring writeRecoveryProject(const std::function<bool(const std::wstring&)>& saveSilently,
                                  const StartupFiles& files = {});

}  // namespace Edit
