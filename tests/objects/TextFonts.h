#pragma once
// The settings and the 2D service that register the test fonts, for tests
// of text objects; made before the GPU services, whose text drawing reads
// the fonts they register.
#include <filesystem>
#include <memory>

#include "core/SettingService.h"
#include "media/Direct2DService.h"
#include "tests/platform/text/TestFonts.h"
#include "tests/support/TestSupport.h"

namespace TextTest {

// The fonts before the GPU: with the settings in place the 2D service
// registers the test fonts, which fix the font list.
struct Fonts {
    Fonts()
    {
        (void)TestFonts::configured;
        std::filesystem::create_directories(fontDir.file("data"));
        std::filesystem::create_directories(fontDir.file("install"));
        TestSupport::writeFile(fontDir.file("install/style.conf"),
                               "[Layout]\nSettingItemHeight=20\nExplorerHeaderHeight=24\nListItemHeight=18\n"
                               "[Font]\nDefaultFamily=Noto Sans CJK JP\n");
        folders.data = fontDir.wfile(L"data");
        folders.install = fontDir.wfile(L"install");
        folders.measure = [] { return Platform::Os::SystemMetrics(); };
        settings = std::make_unique<Setting::SettingService>(folders);
        direct2D = std::make_unique<Media::Direct2DService>();
    }
    ~Fonts()
    {
        direct2D.reset();
        settings.reset();
    }
    TestSupport::TempDir fontDir;
    Setting::SettingFolders folders;
    std::unique_ptr<Setting::SettingService> settings;
    std::unique_ptr<Media::Direct2DService> direct2D;
};

}  // namespace TextTest
