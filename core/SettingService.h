#pragma once
// The settings service: the three read-only configuration files (the user's
// copy in the data folder first, the installation folder's merged under it),
// the main settings file every typed setting is bound to, the desktop metrics,
// the defaults of new projects and grids, and the high-DPI scaling of the
// style metrics. Created first and released last of the services.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Config.h"
#include "core/IniFile.h"
#include "platform/os/SystemMetrics.h"

namespace Setting {

class SettingService;

// Where the configuration files are read from and how the desktop is
// measured; tests give their own folders and metrics.
struct SettingFolders {
    std::wstring data = L"%AppData%";
    std::wstring install = L"%AppInstall%";
    std::function<Platform::Os::SystemMetrics()> measure = Platform::Os::querySystemMetrics;
};

// A section of a configuration file together with its file.
struct SectionReference {
    const char* name;
    ::System::IniFile* file;
    ::System::IniFile::SectionRef get() const { return file->getSection(name); }
    // Creates the key in memory when missing, as lookups do.
    ::System::IniFile::VALUE& getValue(const char* key) const { return file->getValue(name, key); }
};

namespace Parts {

// The system part: system configuration, the main settings file and metrics.
class System {
public:
    explicit System(const SettingFolders& folders);
    ~System();
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    ::System::IniFile systemConfig;
    SectionReference config{"Config", &systemConfig};
    SectionReference frameRate{"FrameRate", &systemConfig};
    SectionReference keyCode{"KeyCode", &systemConfig};
    std::shared_ptr<::System::IniFile> mainSettings;

    int64_t startTime = 0;
    int64_t performanceFrequency = 0;

    int32_t keyRepeatDelay = 500;
    int32_t keyRepeatInterval = 100;
    int32_t caretBlinkTime = 500;
    int32_t dragWidth = 6;
    int32_t dragHeight = 6;
    int32_t doubleClickTime = 500;
    int32_t screenWidth = 1920;
    int32_t screenHeight = 1080;
    int32_t physicalMemory = 0;        // MB
    int32_t videoMemoryLimit = 65536;  // MB, not measured
    float dpiScale = 1.0f;
    int32_t systemDpi = 96;
};

}  // namespace Parts

class SettingService : public Parts::System {
public:
    using ReloadCallback = std::function<void(SettingService&)>;

    explicit SettingService(const SettingFolders& folders = {});
    ~SettingService();

    // The main settings file of the running service ("%AppData%\toriva2.ini");
    // throws when no settings service exists.
    static ::System::IniFile& mainSettingsFile();
    // The counted reference other holders may keep; empty when none exists.
    static std::shared_ptr<::System::IniFile> mainSettingsReference();

    // Appended callbacks run once, in order, at the end of construction.
    static void addReloadCallback(ReloadCallback callback);
    // A setting-bound integer: starts at 0 and takes the function's value
    // when the callbacks run.
    static void bindValue(int32_t& variable, std::function<int32_t(SettingService&)> compute);

    ::System::IniFile styleConfig;
    SectionReference color{"Color", &styleConfig};
    SectionReference layout{"Layout", &styleConfig};
    SectionReference font{"Font", &styleConfig};
    SectionReference format{"Format", &styleConfig};
    ::System::IniFile effectConfig;

    // Section "Edit" of the main settings file.
    ::System::Config::Section editSection{"Edit"};
    int32_t projectWidth = 0;
    ::System::Config::Int projectWidthParam{editSection, "ProjectWidth", &projectWidth, 1920};
    int32_t projectHeight = 0;
    ::System::Config::Int projectHeightParam{editSection, "ProjectHeight", &projectHeight, 1080};
    int32_t projectVideoRate = 0;
    ::System::Config::Int projectVideoRateParam{editSection, "ProjectVideoRate", &projectVideoRate, 30};
    int32_t projectVideoScale = 0;
    ::System::Config::Int projectVideoScaleParam{editSection, "ProjectVideoScale", &projectVideoScale, 1};
    int32_t projectAudioRate = 0;
    ::System::Config::Int projectAudioRateParam{editSection, "ProjectAudioRate", &projectAudioRate, 44100};
    float tempoBeatPerMinute = 0;
    ::System::Config::Float tempoBeatPerMinuteParam{editSection, "TempoBeatPerMinute", &tempoBeatPerMinute, 120.0f};
    int32_t tempoBeatTime = 0;
    ::System::Config::Int tempoBeatTimeParam{editSection, "TempoBeatTime", &tempoBeatTime, 4};
    float tempoOffsetTime = 0;
    ::System::Config::Float tempoOffsetTimeParam{editSection, "TempoOffsetTime", &tempoOffsetTime, 0.0f};
    int32_t gridWidth = 0;
    ::System::Config::Int gridWidthParam{editSection, "GridWidth", &gridWidth, 200};
    int32_t gridHeight = 0;
    ::System::Config::Int gridHeightParam{editSection, "GridHeight", &gridHeight, 200};
    std::wstring gridX;
    ::System::Config::String gridXParam{editSection, "GridX", &gridX, L"16,-16"};
    std::wstring gridY;
    ::System::Config::String gridYParam{editSection, "GridY", &gridY, L"16,-16"};
    float gridStep = 0;
    ::System::Config::Float gridStepParam{editSection, "GridStep", &gridStep, 200.0f};
    float gridRange = 0;
    ::System::Config::Float gridRangeParam{editSection, "GridRange", &gridRange, 10000.0f};
    int32_t enableEnterSubmit = 0;
    ::System::Config::Int enableEnterSubmitParam{editSection, "EnableEnterSubmit", &enableEnterSubmit, 0};

    // Stores "Edit" back into the main settings file when the service goes.
    ::System::Config::SectionBinding editBinding{editSection, *mainSettings};

private:
    void scaleForHighDpi();
};

// Loads a configuration file: the data folder's copy, then the installation
// folder's merged under it.
void loadConfiguration(::System::IniFile& file, const std::wstring& dataFolder, const std::wstring& installFolder,
                       const wchar_t* name);

}  // namespace Setting
