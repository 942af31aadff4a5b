#include "core/SettingService.h"

#include <algorithm>
#include <cmath>

#include "core/Failure.h"
#include "core/GlobalTables.h"
#include "core/Log.h"
#include "platform/os/Clock.h"

namespace Setting {

namespace {

std::weak_ptr<::System::IniFile>& mainSettingsSlot()
{
    static std::weak_ptr<::System::IniFile> slot;
    return slot;
}

// The style globals register first, so that later callbacks see them.
std::vector<SettingService::ReloadCallback>& reloadCallbacks()
{
    static std::vector<SettingService::ReloadCallback> callbacks = Global::styleReloadCallbacks();
    return callbacks;
}

std::wstring joinPath(const std::wstring& folder, const wchar_t* name)
{
    return folder + L"/" + name;
}

int32_t scaled(int32_t value, float scale)
{
    return std::max<int32_t>(1, static_cast<int32_t>(std::lround(static_cast<float>(value) * scale)));
}

}  // namespace

void loadConfiguration(::System::IniFile& file, const std::wstring& dataFolder, const std::wstring& installFolder,
                       const wchar_t* name)
{
    file.loadFile(joinPath(dataFolder, name));
    file.loadFile(joinPath(installFolder, name), true);
}

namespace Parts {

System::System(const SettingFolders& folders)
{
    loadConfiguration(systemConfig, folders.data, folders.install, L"system.conf");

    mainSettings = mainSettingsSlot().lock();
    if (!mainSettings) {
        mainSettings = std::make_shared<::System::IniFile>();
        mainSettingsSlot() = mainSettings;
    }

    performanceFrequency = Platform::Os::performanceFrequency();
    startTime = Platform::Os::performanceCounter();
    const Platform::Os::SystemMetrics m = folders.measure ? folders.measure() : Platform::Os::SystemMetrics{};
    keyRepeatDelay = (std::clamp(m.keyboardDelay, 0, 3) + 1) * 250;
    keyRepeatInterval = 1000 / (std::clamp(m.keyboardSpeed, 0, 31) + 2);
    caretBlinkTime = m.caretBlinkTime;
    dragWidth = std::max(1, m.dragWidth);
    dragHeight = std::max(1, m.dragHeight);
    doubleClickTime = m.doubleClickTime;
    screenWidth = std::max(1, m.screenWidth);
    screenHeight = std::max(1, m.screenHeight);
    if (m.memoryKnown) {
        physicalMemory = static_cast<int32_t>(std::min<uint64_t>(m.installedMemoryKb / 1024, INT32_MAX));
    } else {
        (void)::System::makeLastErrorException("GetPhysicallyInstalledSystemMemory",
                                               "Setting::SettingService::System::System");
        physicalMemory = 16384;
    }
    systemDpi = m.systemDpi > 0 ? m.systemDpi : 96;

    mainSettings->loadFile(joinPath(folders.data, L"toriva2.ini"));
    mainSettings->setSaveOnDestroy(true);
}

System::~System()
{
    // The last reference writes the main settings file as it goes.
    mainSettings.reset();
}

}  // namespace Parts

SettingService::SettingService(const SettingFolders& folders) : Parts::System(folders)
{
    loadConfiguration(styleConfig, folders.data, folders.install, L"style.conf");
    loadConfiguration(effectConfig, folders.data, folders.install, L"effect.conf");
    scaleForHighDpi();
    for (const auto& callback : reloadCallbacks()) callback(*this);
}

SettingService::~SettingService() = default;

void SettingService::scaleForHighDpi()
{
    if (mainSettings->getValue("Direct3D", "HighDpiMode").toInt(0) == 0) return;
    if (systemDpi == 96) return;
    const float scale = static_cast<float>(systemDpi) / 96.0f;
    dpiScale = scale;
    for (auto& [key, value] : styleConfig.findOrCreateSection("Layout")) {
        int32_t v = 0;
        if (::System::IniFile::parseInt(value.text, 10, v)) value.text = std::to_string(scaled(v, scale));
    }
    for (auto& [key, value] : styleConfig.findOrCreateSection("Font")) {
        const auto pieces = value.split(",");
        int32_t size = 0;
        if (!::System::IniFile::parseInt(pieces[0].text, 10, size)) continue;
        std::string text = std::to_string(scaled(size, scale));
        if (pieces.size() >= 2) text += "," + pieces[1].text;
        value.text = std::move(text);
    }
}

::System::IniFile& SettingService::mainSettingsFile()
{
    const auto file = mainSettingsSlot().lock();
    if (!file)
        throw ::System::makeMessageException("Setting::SettingService::mainSettingsFile",
                                             "singleton instance not created.");
    return *file;
}

std::shared_ptr<::System::IniFile> SettingService::mainSettingsReference()
{
    return mainSettingsSlot().lock();
}

void SettingService::addReloadCallback(ReloadCallback callback)
{
    reloadCallbacks().push_back(std::move(callback));
}

void SettingService::bindValue(int32_t& variable, std::function<int32_t(SettingService&)> compute)
{
    variable = 0;
    addReloadCallback([&variable, compute = std::move(compute)](SettingService& s) { variable = compute(s); });
}

}  // namespace Setting
