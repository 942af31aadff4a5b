#pragma once
// The base of every output plug-in: what the File menu, the save dialog and
// the plug-in list show, its settings section "Output." + name in the main
// settings file, and the export job it makes after its save dialog. The save
// dialog, its strip and the writers' setting dialogs belong to the dialog
// and window subsystems, which fill the hooks here; without the save hook a
// plug-in ends as on cancel.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/Config.h"
#include "core/IniFile.h"

namespace Edit {
class Scene;
}

namespace Plugin {

class OutputFile;
class OutputCaches;

class OutputPlugin {
public:
    enum Flags : int32_t {
        FlagVideo = 1,
        FlagAudio = 2,
        FlagSetting = 4,
        FlagSingleImage = 8,
    };

    // The save dialog: the path in and out, the filter list, the title
    // (translated by the dialog), the plug-in whose strip the dialog shows
    // (null without one), the default-extension and the overwrite-prompt
    // choices. True with a chosen path, false on cancel.
    using SaveDialogHook = std::function<bool(std::wstring& path, const std::wstring& filter, const std::wstring& title,
                                              OutputPlugin* strip, bool defaultExtension, bool overwritePrompt)>;
    // An empty hook removes it.
    static void setSaveDialogHook(SaveDialogHook hook);

    OutputPlugin();
    // Writes the settings section back.
    virtual ~OutputPlugin();
    OutputPlugin(const OutputPlugin&) = delete;
    OutputPlugin& operator=(const OutputPlugin&) = delete;

    // The save dialog's strip: its text is the range text and the setting
    // text; the "設定" button shows the settings and then the setting text alone.
    std::wstring getStripText();
    std::wstring onSettingButton();

    // The job for a chosen file, or empty when the user cancelled.
    virtual std::shared_ptr<OutputFile> createOutputFile() = 0;
    // Throws "not implement." unless the plug-in has settings.
    virtual void showSetting();
    virtual std::wstring getSettingText();
    virtual std::wstring getOutputRangeText();
    virtual void loadSetting(const std::string& sectionName);

    // After the plug-in joined the service's list: "order" defaults to the
    // index, the section is named "Output." + the UTF-8 name and loaded, and
    // then the plug-in's own settings.
    void initializeSetting(int32_t index, System::IniFile& mainSettings);

    // The service's caches, which the jobs read through; set at registration.
    OutputCaches* caches = nullptr;
    // The current scene of the edit service; set at registration.
    std::function<std::shared_ptr<Edit::Scene>()> currentScene;
    System::IniFile* mainSettings = nullptr;

    std::wstring name;
    std::wstring fileFilter;  // description and pattern pairs, each ended by NUL, then an empty one
    std::wstring information;
    int32_t flags = 0;
    std::string sectionName;
    System::Config::Section settingSection{nullptr};
    // Bound to "order", whose default is the registration index.
    int32_t order = 0;

protected:
    // The save dialog with the plug-in's own filter and title; false on cancel.
    bool showSaveDialog(std::wstring& path, bool defaultExtension, bool overwritePrompt);

private:
    // The binding goes first: it stores the parameter when it ends.
    std::unique_ptr<System::Config::Int> orderWithDefault_;
    std::unique_ptr<System::Config::SectionBinding> binding_;
};

// The range text of the save dialog's strip for a scene and a plug-in's
// flags: "1920x1080 / 30fps / 48khz / 00:10.03 / ".
std::wstring outputRangeText(const Edit::Scene& scene, int32_t flags);
// A text through a table of the translation service while a language is loaded.
std::wstring translateDialog(const std::wstring& text);
std::wstring translateMenuText(const std::wstring& text);

}  // namespace Plugin
