// A German or French numeric locale in the environment changes nothing that
// is read or written.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/Config.h"
#include "core/IniFile.h"
#include "core/LogService.h"
#include "core/SettingService.h"
#include "core/StringConvert.h"
#include "tests/support/TestSupport.h"

using TestSupport::readFile;
using TestSupport::TempDir;
using TestSupport::writeFile;

namespace {

class CommaLocale : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        saved_ = std::setlocale(LC_ALL, nullptr);
        setenv("LC_NUMERIC", GetParam(), 1);
        ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr) << GetParam() << " is not installed (scripts/install-deps)";
        ASSERT_STREQ(commaProbe().c_str(), "1,5") << GetParam();
    }
    void TearDown() override
    {
        unsetenv("LC_NUMERIC");
        std::setlocale(LC_ALL, saved_.c_str());
    }
    static std::string commaProbe()
    {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
        return buffer;
    }
    std::string saved_;
};

}  // namespace

TEST_P(CommaLocale, IniValuesSettingsAndLogLinesAreUnchanged)
{
    TempDir dir;
    std::filesystem::create_directories(dir.file("data"));
    std::filesystem::create_directories(dir.file("install"));
    writeFile(dir.file("install/style.conf"),
              "[Layout]\nSettingItemHeight=20\nExplorerHeaderHeight=24\nListItemHeight=18\nA=5\n"
              "[Font]\nControl=12,Noto Sans CJK JP\n");
    writeFile(dir.file("data/toriva2.ini"),
              "[Edit]\nTempoBeatPerMinute=97.25\nGridStep=1,5\n[Direct3D]\nHighDpiMode=1\n");
    Setting::SettingFolders folders;
    folders.data = dir.wfile(L"data");
    folders.install = dir.wfile(L"install");
    folders.measure = [] {
        Platform::Os::SystemMetrics m = Platform::Os::querySystemMetrics();
        m.systemDpi = 120;
        return m;
    };
    {
        Setting::SettingService settings(folders);
        EXPECT_FLOAT_EQ(settings.tempoBeatPerMinute, 97.25f);
        EXPECT_FLOAT_EQ(settings.gridStep, 1.0f);  // reading stops at the comma
        EXPECT_FLOAT_EQ(settings.dpiScale, 1.25f);
        EXPECT_EQ(settings.layout.get().findValue("A").text, "6");
        EXPECT_EQ(settings.font.get().findValue("Control").text, "15,Noto Sans CJK JP");
        settings.tempoOffsetTime = 0.5f;

        System::IniFile values;
        values.loadMemory("[v]\nf=2.75\nd=0x1.8p1\ne=1e3\n");
        EXPECT_FLOAT_EQ(values.getSection("v").findValue("f").toFloat(), 2.75f);
        EXPECT_DOUBLE_EQ(values.getSection("v").findValue("d").toDouble(), 3.0);
        EXPECT_DOUBLE_EQ(values.getSection("v").findValue("e").toDouble(), 1000.0);

        Log::LogOptions options;
        options.folder = dir.wfile(L"log");
        options.debugger = false;
        std::filesystem::create_directories(dir.file("log"));
        Log::LogService log(*settings.mainSettings, options);
        System::Log::error("P", "%.2f %d", 1.5, 1000000);
        const std::string text = readFile(System::String::wideToUtf8(log.logFilePath()));
        EXPECT_NE(text.find("[ERROR] [P] 1.50 1000000\n"), std::string::npos) << text;
    }
    // GTK, when it started, kept the environment's locale.
    EXPECT_EQ(commaProbe(), "1,5");
    const std::string written = readFile(dir.file("data/toriva2.ini"));
    EXPECT_NE(written.find("TempoBeatPerMinute=97.250000\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("TempoOffsetTime=0.500000\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("GridStep=1.000000\r\n"), std::string::npos) << written;
}

INSTANTIATE_TEST_SUITE_P(Locales, CommaLocale, ::testing::Values("de_DE.UTF-8", "fr_FR.UTF-8"),
                         [](const auto& info) { return std::string(info.param).substr(0, 2); });
