#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/Config.h"
#include "core/Failure.h"
#include "core/GlobalTables.h"
#include "core/IniFile.h"
#include "core/SettingService.h"
#include "tests/support/TestSupport.h"

using namespace System;
using TestSupport::LogCapture;
using TestSupport::readFile;
using TestSupport::TempDir;
using TestSupport::writeFile;

namespace {

// An owner as the services lay theirs out: section, variables with their
// parameters, then the binding.
struct Owner {
    explicit Owner(IniFile& file) : binding(section, file) {}
    Config::Section section{"Logger"};
    int32_t maxFileNum = -1;
    Config::Int maxFileNumParam{section, "MaxFileNum", &maxFileNum, 5};
    float tempo = -1;
    Config::Float tempoParam{section, "Tempo", &tempo, 120.0f};
    std::wstring name;
    Config::String nameParam{section, "Name", &name, L"既定"};
    Config::SectionBinding binding;
};

}  // namespace

TEST(Config, LoadTakesTheFileOrTheDefaultSilently)
{
    const struct {
        const char* text;
        int32_t maxFileNum;
        float tempo;
        std::wstring name;
    } cases[] = {
        {"[Logger]\nMaxFileNum=7x\nTempo=1.5\nName=abc\n", 7, 1.5f, L"abc"},
        {"[Logger]\nMaxFileNum=x\nTempo=x\nName=\n", 5, 120.0f, L""},
        {"[Logger]\nName=a\xFF\n", 5, 120.0f, L"a\uFFFD"},
        {"[Other]\nMaxFileNum=3\n", 5, 120.0f, L"既定"},
        {"[Logger]\nMaxFileNum=99999999999\nTempo=1e99\n", 5, 120.0f, L"既定"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        IniFile file;
        file.loadMemory(c.text);
        Owner owner(file);
        EXPECT_EQ(owner.maxFileNum, c.maxFileNum) << c.text;
        EXPECT_FLOAT_EQ(owner.tempo, c.tempo) << c.text;
        EXPECT_EQ(owner.name, c.name) << c.text;
        EXPECT_TRUE(log.lines.empty()) << c.text;
    }
}

TEST(Config, StoreWritesEveryDeclaredKeyAndKeepsOthers)
{
    TempDir dir;
    IniFile file;
    file.loadMemory("[Logger]\nUnknown=keep me\nName=\xFF\n");
    {
        Owner owner(file);
        EXPECT_EQ(owner.name, L"\uFFFD");
        owner.maxFileNum = -12;
        owner.tempo = 120.0f;
    }
    const auto logger = file.getSection("Logger");
    EXPECT_EQ(logger.findValue("MaxFileNum").text, "-12");
    EXPECT_EQ(logger.findValue("Tempo").text, "120.000000");
    EXPECT_EQ(logger.findValue("Name").text, "\xEF\xBF\xBD");
    EXPECT_EQ(logger.findValue("Unknown").text, "keep me");
    Owner again(file);
    EXPECT_FLOAT_EQ(again.tempo, 120.0f);

    // An absent section is created with every key at shutdown.
    IniFile empty;
    {
        Owner owner(empty);
    }
    file.saveFile(dir.wfile(L"a.ini"));
    empty.saveFile(dir.wfile(L"b.ini"));
    EXPECT_EQ(readFile(dir.file("b.ini")), "[Logger]\r\nMaxFileNum=5\r\nName=既定\r\nTempo=120.000000\r\n");
}

TEST(Config, ANullSectionIsNeitherLoadedNorStored)
{
    IniFile file;
    file.loadMemory("[x]\nk=1\n");
    Config::Section section(nullptr);
    int32_t v = 42;
    Config::Int p(section, "k", &v, 3);
    {
        Config::SectionBinding binding(section, file);
    }
    EXPECT_EQ(v, 42);
    EXPECT_EQ(file.sections().size(), 1u);
}

// ---------------------------------------------------------------- SettingService

namespace {

Platform::Os::SystemMetrics fakeMetrics()
{
    Platform::Os::SystemMetrics m;
    m.keyboardDelay = 1;
    m.keyboardSpeed = 31;
    m.caretBlinkTime = 530;
    m.dragWidth = 0;
    m.dragHeight = 4;
    m.doubleClickTime = 400;
    m.screenWidth = 2560;
    m.screenHeight = 1440;
    m.memoryKnown = true;
    m.installedMemoryKb = 8u * 1024 * 1024;
    m.systemDpi = 96;
    return m;
}

const char* minimalStyle = "[Layout]\nSettingItemHeight=20\nExplorerHeaderHeight=24\nListItemHeight=18\n";

class SettingServiceTest : public ::testing::Test {
protected:
    SettingServiceTest()
    {
        std::filesystem::create_directories(dir.file("data"));
        std::filesystem::create_directories(dir.file("install"));
        writeFile(dir.file("install/style.conf"), minimalStyle);
        folders.data = dir.wfile(L"data");
        folders.install = dir.wfile(L"install");
        folders.measure = [this] { return metrics; };
    }
    std::string data(const char* name) const { return dir.file(std::string("data/") + name); }
    std::string install(const char* name) const { return dir.file(std::string("install/") + name); }

    TempDir dir;
    Setting::SettingFolders folders;
    Platform::Os::SystemMetrics metrics = fakeMetrics();
};

}  // namespace

TEST_F(SettingServiceTest, ConfigurationFilesMergeWithTheUsersCopyFirst)
{
    writeFile(data("system.conf"), "[Config]\nWorkerThreadPriority=1\n");
    writeFile(install("system.conf"), "[Config]\nWorkerThreadPriority=0\nMainThreadPriority=2\n[FrameRate]\n30=30\n");
    writeFile(data("style.conf"), "[Color]\nBack=111111\n");
    writeFile(install("style.conf"), std::string(minimalStyle) + "[Color]\nBack=222222\nFore=333333\n");
    writeFile(install("effect.conf"), "[OldScript]\nold=new\n");
    LogCapture log;
    Setting::SettingService s(folders);
    EXPECT_EQ(log.count("WARN"), 0u);
    EXPECT_EQ(s.config.get().findValue("WorkerThreadPriority").toInt(), 1);
    EXPECT_EQ(s.config.get().findValue("MainThreadPriority").toInt(), 2);
    EXPECT_EQ(s.frameRate.get().findValue("30").text, "30");
    EXPECT_EQ(s.color.get().findValue("Back").text, "111111");
    EXPECT_EQ(s.color.get().findValue("Fore").text, "333333");
    EXPECT_EQ(s.effectConfig.getSection("OldScript").findValue("old").text, "new");
    EXPECT_EQ(s.styleConfig.path(), dir.wfile(L"data/style.conf"));
}

TEST_F(SettingServiceTest, MetricsAndEditDefaults)
{
    metrics.memoryKnown = false;
    LogCapture log;
    Setting::SettingService s(folders);
    EXPECT_EQ(s.keyRepeatDelay, 500);
    EXPECT_EQ(s.keyRepeatInterval, 30);
    EXPECT_EQ(s.caretBlinkTime, 530);
    EXPECT_EQ(s.dragWidth, 1);
    EXPECT_EQ(s.dragHeight, 4);
    EXPECT_EQ(s.doubleClickTime, 400);
    EXPECT_EQ(s.screenWidth, 2560);
    EXPECT_EQ(s.videoMemoryLimit, 65536);
    EXPECT_FLOAT_EQ(s.dpiScale, 1.0f);
    EXPECT_GT(s.performanceFrequency, 0);
    // Unreadable memory: reported as 16384 MB with one ERROR line.
    EXPECT_EQ(s.physicalMemory, 16384);
    EXPECT_EQ(log.count("ERROR"), 1u);
    EXPECT_NE(log.lines[0].text.find("GetPhysicallyInstalledSystemMemory"), std::string::npos);

    EXPECT_EQ(s.projectWidth, 1920);
    EXPECT_EQ(s.projectHeight, 1080);
    EXPECT_EQ(s.projectVideoRate, 30);
    EXPECT_EQ(s.projectVideoScale, 1);
    EXPECT_EQ(s.projectAudioRate, 44100);
    EXPECT_FLOAT_EQ(s.tempoBeatPerMinute, 120.0f);
    EXPECT_EQ(s.gridX, L"16,-16");
    EXPECT_FLOAT_EQ(s.gridRange, 10000.0f);
    EXPECT_EQ(s.enableEnterSubmit, 0);
    // The style globals have been refreshed.
    EXPECT_EQ(Global::settingItemHeight, 20);
    EXPECT_EQ(Global::settingItemHeight2, 22);
    EXPECT_EQ(Global::footerHeight, 24);
    EXPECT_EQ(Global::defaultFontFamily, L"Yu Gothic UI");

    metrics.memoryKnown = true;
    Setting::SettingService measured(folders);
    EXPECT_EQ(measured.physicalMemory, 8192);
}

TEST_F(SettingServiceTest, MainSettingsRoundTripAndAreWrittenAtExit)
{
    writeFile(data("toriva2.ini"), "[Edit]\nProjectWidth=abc\nProjectHeight=720\nGridX=8,-8\n[Plugin]\nkeep=1\n");
    {
        Setting::SettingService s(folders);
        EXPECT_EQ(s.projectWidth, 1920);
        EXPECT_EQ(s.projectHeight, 720);
        EXPECT_EQ(s.gridX, L"8,-8");
        EXPECT_EQ(&Setting::SettingService::mainSettingsFile(), s.mainSettings.get());
        s.projectWidth = 1280;
        s.tempoOffsetTime = 0.5f;
        // Nothing is written while the service lives.
        EXPECT_EQ(readFile(data("toriva2.ini")).find('\r'), std::string::npos);
    }
    const std::string written = readFile(data("toriva2.ini"));
    EXPECT_NE(written.find("[Edit]\r\n"), std::string::npos);
    EXPECT_NE(written.find("ProjectWidth=1280\r\n"), std::string::npos);
    EXPECT_NE(written.find("TempoOffsetTime=0.500000\r\n"), std::string::npos);
    EXPECT_NE(written.find("[Plugin]\r\nkeep=1\r\n"), std::string::npos);
    // A missing "HighDpiMode" is created empty by its lookup.
    EXPECT_NE(written.find("[Direct3D]\r\nHighDpiMode=\r\n"), std::string::npos);
    EXPECT_THROW(Setting::SettingService::mainSettingsFile(), Exception);

    Setting::SettingService again(folders);
    EXPECT_EQ(again.projectWidth, 1280);
    EXPECT_FLOAT_EQ(again.tempoOffsetTime, 0.5f);
}

TEST_F(SettingServiceTest, AnUnwritableDataFolderDoesNotEndTheProcess)
{
    writeFile(data("toriva2.ini"), "[Edit]\nProjectWidth=640\n");
    {
        Setting::SettingService s(folders);
        s.projectWidth = 800;
        // The file is replaced by a folder: the save fails and the folder stays.
        std::filesystem::remove(data("toriva2.ini"));
        std::filesystem::create_directories(data("toriva2.ini/x"));
    }
    EXPECT_TRUE(std::filesystem::is_directory(data("toriva2.ini")));
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.file("data"))) ++entries;
    EXPECT_EQ(entries, 1u);  // no temporary file left behind
}

TEST_F(SettingServiceTest, HighDpiScalesLayoutAndFontInMemoryOnly)
{
    writeFile(install("style.conf"), std::string(minimalStyle) +
                                         "[Layout]\nA=5\nB=1\nC=0\nD=wide\nE=-3\n"
                                         "[Font]\nText=12,Noto Sans CJK JP\nBad=x,Face\nMore=10,Face,extra\nSize=9\n");
    writeFile(data("toriva2.ini"), "[Direct3D]\nHighDpiMode=1\n");
    metrics.systemDpi = 144;
    {
        Setting::SettingService s(folders);
        EXPECT_FLOAT_EQ(s.dpiScale, 1.5f);
        const auto layout = s.layout.get();
        EXPECT_EQ(layout.findValue("A").text, "8");
        EXPECT_EQ(layout.findValue("B").text, "2");
        EXPECT_EQ(layout.findValue("C").text, "1");
        EXPECT_EQ(layout.findValue("D").text, "wide");
        EXPECT_EQ(layout.findValue("E").text, "1");
        EXPECT_EQ(layout.findValue("SettingItemHeight").text, "30");
        EXPECT_EQ(Global::settingItemHeight, 30);  // callbacks see the scaled value
        const auto font = s.font.get();
        EXPECT_EQ(font.findValue("Text").text, "18,Noto Sans CJK JP");
        EXPECT_EQ(font.findValue("Bad").text, "x,Face");
        EXPECT_EQ(font.findValue("More").text, "15,Face");
        EXPECT_EQ(font.findValue("Size").text, "14");
    }
    EXPECT_EQ(readFile(install("style.conf")).find("A=8"), std::string::npos);

    // At 96 DPI, or with the mode off, nothing changes.
    metrics.systemDpi = 96;
    Setting::SettingService s(folders);
    EXPECT_EQ(s.layout.get().findValue("A").text, "5");
    EXPECT_FLOAT_EQ(s.dpiScale, 1.0f);
}

TEST_F(SettingServiceTest, ReloadCallbacksRunInOrderAndAMissingRequiredKeyStopsStartUp)
{
    static std::vector<int> order;
    static int32_t bound = -1;
    order.clear();
    Setting::SettingService::bindValue(bound, [](Setting::SettingService& s) {
        order.push_back(1);
        return s.layout.getValue("ListItemHeight").toInt() * 2;
    });
    EXPECT_EQ(bound, 0);
    Setting::SettingService::addReloadCallback([](Setting::SettingService&) { order.push_back(2); });
    {
        Setting::SettingService s(folders);
        EXPECT_EQ(bound, 36);
        EXPECT_EQ(order, (std::vector<int>{1, 2}));
    }

    writeFile(install("style.conf"), "[Layout]\nSettingItemHeight=20\nListItemHeight=18\n");
    LogCapture log;
    try {
        Setting::SettingService s(folders);
        FAIL() << "start-up should stop";
    } catch (const Exception& e) {
        const std::string text = e.what();
        EXPECT_EQ(text.rfind("ini file parameter invalid format(int) or undefined.\n\n[Note]\nfile=", 0), 0u) << text;
        EXPECT_NE(text.find(" section=Layout key=ExplorerHeaderHeight"), std::string::npos) << text;
    }
    EXPECT_FALSE(Setting::SettingService::mainSettingsReference());
}

TEST(SettingServiceDefaults, TheShippedConfigurationStartsTheService)
{
    const char* source = std::getenv("TORIVA_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    TempDir dir;
    Setting::SettingFolders folders;
    folders.data = dir.wpath();
    folders.install = String::utf8ToWide(std::string(source) + "/defaults");
    folders.measure = fakeMetrics;
    LogCapture log;
    Setting::SettingService s(folders);
    EXPECT_EQ(log.count("WARN"), 0u);
    EXPECT_EQ(Global::defaultFontFamily, L"Noto Sans CJK JP");
    EXPECT_GT(Global::settingItemHeight, 0);
    EXPECT_GT(Global::explorerHeaderHeight, 0);
    EXPECT_GT(Global::listItemHeight, 0);
    for (const char* key : {"WorkerThreadPriority", "MainThreadPriority", "PreviewZoom"})
        EXPECT_FALSE(s.config.get().findValue(key).empty()) << key;
    EXPECT_EQ(s.frameRate.get().findValue("29.97").text, "30000/1001");
}

TEST(SettingServiceDefaults, RealMetricsAreSane)
{
    TempDir dir;
    Setting::SettingFolders folders;
    folders.data = dir.wpath();
    folders.install = dir.wpath();
    writeFile(dir.file("style.conf"), minimalStyle);
    Setting::SettingService s(folders);
    EXPECT_GT(s.physicalMemory, 0);
    EXPECT_GE(s.screenWidth, 1);
    EXPECT_GT(s.caretBlinkTime, 0);
    EXPECT_GT(s.doubleClickTime, 0);
}
