#pragma once
// The list of plug-in and script files the user accepted ("module.ini" in the
// data folder): every file not accepted yet is asked about before it is
// loaded. Files dropped onto the preview are installed through it: asked
// about, queued, the project saved for a restart, the program ended; the
// copies run when the service is released and the program starts again.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace System {
class IniFile;
}

namespace Plugin {

class ModuleService {
public:
    // Asks whether the module may be used (installing: installed). The
    // dialogs subsystem installs its own; until then a warning box whose
    // default answer, also without a display, is refusal.
    using Question = std::function<bool(const std::wstring& key, bool installing)>;
    // Saves the current project to the path without the saving status text;
    // false when it failed (and was shown). Installed by app/ from the edit
    // service.
    using ProjectSaver = std::function<bool(const std::wstring& path)>;
    // Ends the UI loop.
    using QuitRequest = std::function<void()>;

    static void setQuestion(Question question);
    static bool hasQuestion();
    static void setProjectSaver(ProjectSaver saver);
    static void setQuitRequest(QuitRequest quit);

    struct Trust {
        int32_t trust = 0;
        bool seen = false;
        bool changed = false;
    };

    // Loads the list and answers the script registry's trust questions.
    explicit ModuleService(std::wstring trustFile = L"%AppData%\\module.ini");
    // Runs the queued copies first.
    ~ModuleService();
    ModuleService(const ModuleService&) = delete;
    ModuleService& operator=(const ModuleService&) = delete;

    void loadTrustList();
    // Only when something was asked or an entry was not seen; entries not
    // seen are dropped. A failure is logged and the old file stays.
    void saveTrustList();

    bool confirmTrustModule(const std::wstring& name, const std::wstring* folder, bool installing);
    // The file name of the path, without a folder.
    bool checkTrustPlugin(const std::wstring& path);

    static bool isInstallFiles(const std::vector<std::wstring>& paths);
    // 1 for plug-ins, 2 for scripts; throws "invalid install file type".
    static int32_t getInstallFileType(const std::wstring& name);
    static std::wstring getInstallPluginScriptPath(int32_t type, const std::wstring& folder);
    // True when the program is ending for the restart.
    bool installFiles(const std::vector<std::wstring>& paths);
    void executeInstallPluginScriptFile();

    // Reads the sections of a loaded list into the map; a bad entry is
    // skipped. Shared with the fuzz target.
    static void readTrustList(const System::IniFile& file, std::unordered_map<std::wstring, Trust>& map);
    // The list's text: the seen entries, sorted by key.
    static std::string trustListText(const std::unordered_map<std::wstring, Trust>& map);

    const std::unordered_map<std::wstring, Trust>& trustMap() const { return trust_; }
    bool installPending() const { return installPending_; }

private:
    struct Install {
        std::wstring source;
        std::wstring target;
    };

    std::wstring trustFile_;
    std::unordered_map<std::wstring, Trust> trust_;
    bool installPending_ = false;
    std::vector<Install> queue_;
};

}  // namespace Plugin
