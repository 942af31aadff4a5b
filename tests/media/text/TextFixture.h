#pragma once
// A settings service over a temporary folder whose style names Noto Sans CJK
// JP as the default family, and a font manager over the test fonts.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/FileName.h"
#include "core/SettingService.h"
#include "media/FontManager.h"
#include "platform/text/FontCollection.h"
#include "tests/platform/text/TestFonts.h"
#include "tests/support/TestSupport.h"

namespace TextTest {

class TextFixture : public ::testing::Test {
protected:
    explicit TextFixture(std::optional<std::string> locale = "ja-JP")
    {
        std::filesystem::create_directories(dir.file("data"));
        std::filesystem::create_directories(dir.file("install"));
        TestSupport::writeFile(dir.file("install/style.conf"),
                               "[Layout]\nSettingItemHeight=20\nExplorerHeaderHeight=24\nListItemHeight=18\n"
                               "[Font]\nDefaultFamily=Noto Sans CJK JP\n");
        folders.data = dir.wfile(L"data");
        folders.install = dir.wfile(L"install");
        folders.measure = [] { return Platform::Os::SystemMetrics(); };
        settings = std::make_unique<Setting::SettingService>(folders);
        fonts.registerFont(Platform::Text::FontCollection::system(), locale);
    }

    TestSupport::TempDir dir;
    Setting::SettingFolders folders;
    std::unique_ptr<Setting::SettingService> settings;
    Media::FontManager fonts;
};

}  // namespace TextTest
