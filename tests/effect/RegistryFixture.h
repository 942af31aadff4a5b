#pragma once
// A settings service over a temporary folder and empty default and alias
// folders, so every test starts without presets, palettes or aliases, and an
// error-box sink that collects the texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/FileName.h"
#include "core/SettingService.h"
#include "effect/ErrorBox.h"
#include "tests/support/TestSupport.h"

namespace RegistryTest {

inline std::filesystem::path folderOf(const wchar_t* variable)
{
    return std::filesystem::path(System::FileName::toNative(System::FileName::expanded(variable)));
}

inline void emptyFolder(const wchar_t* variable)
{
    const auto folder = folderOf(variable);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
}

class RegistryFixture : public ::testing::Test {
protected:
    RegistryFixture()
    {
        emptyFolder(L"%Default%");
        emptyFolder(L"%Alias%");
        std::filesystem::create_directories(dir.file("data"));
        std::filesystem::create_directories(dir.file("install"));
        TestSupport::writeFile(dir.file("install/style.conf"),
                               "[Layout]\nSettingItemHeight=20\nExplorerHeaderHeight=24\nListItemHeight=18\n");
        folders.data = dir.wfile(L"data");
        folders.install = dir.wfile(L"install");
        folders.measure = [] { return Platform::Os::SystemMetrics(); };
        settings = std::make_unique<Setting::SettingService>(folders);
        Effect::ErrorBox::setHandler([this](const std::wstring& text) { boxes.push_back(text); });
    }
    ~RegistryFixture() override
    {
        Effect::ErrorBox::setHandler({});
        settings.reset();
    }

    std::string defaultFile(const std::string& name) const { return (folderOf(L"%Default%") / name).string(); }
    std::string aliasFile(const std::string& name) const { return (folderOf(L"%Alias%") / name).string(); }

    TestSupport::TempDir dir;
    Setting::SettingFolders folders;
    std::unique_ptr<Setting::SettingService> settings;
    std::vector<std::wstring> boxes;
};

}  // namespace RegistryTest
