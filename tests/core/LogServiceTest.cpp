#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "core/Failure.h"
#include "core/IniFile.h"
#include "core/LogService.h"
#include "core/StringConvert.h"
#include "tests/support/TestSupport.h"

using namespace System;
using TestSupport::readFile;
using TestSupport::TempDir;
using TestSupport::writeFile;

namespace {

class LogServiceTest : public ::testing::Test {
protected:
    std::unique_ptr<::Log::LogService> start(const char* settings = "", bool debugger = false)
    {
        main.loadMemory(settings);
        ::Log::LogOptions options;
        options.folder = dir.wpath();
        options.debugger = debugger;
        return std::make_unique<::Log::LogService>(main, options);
    }
    std::set<std::string> files() const
    {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.insert(e.path().filename());
        return names;
    }
    static std::vector<std::string> ring(::Log::LogService& log)
    {
        std::lock_guard lock(log.mutex());
        std::vector<std::string> lines;
        for (const auto& l : log.viewLines()) lines.push_back(l.text);
        return lines;
    }

    TempDir dir;
    IniFile main;
};

const std::regex linePattern(R"(\[\d\d/\d\d \d\d:\d\d:\d\d\] \[(\w+)\] \[([^\]]*)\] (.*)\n)");

}  // namespace

TEST_F(LogServiceTest, DefaultsSendInfoToTheRingAndTheFirstErrorCreatesTheFile)
{
    auto log = start();
    EXPECT_EQ(log->maxViewLine, 200);
    EXPECT_EQ(log->maxFileNum, 5);
    System::Log::info("Edit::EditService::saveProject", "saved %d", 3);
    System::Log::verbose("X", "not shown");
    EXPECT_TRUE(files().empty());
    EXPECT_EQ(log->viewCounter(), 2);
    const auto lines = ring(*log);
    ASSERT_EQ(lines.size(), 1u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(
        lines[0], m, std::regex(R"(\[\d\d/\d\d \d\d:\d\d:\d\d\] \[INFO\] \[Edit::EditService::saveProject\] saved 3)")))
        << lines[0];

    System::Log::errorW("Place", L"失敗 %s", std::wstring(L"日本"));
    const auto names = files();
    ASSERT_EQ(names.size(), 1u);
    const std::string name = *names.begin();
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(toriva2_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d-\d{3}\.log)"))) << name;
    EXPECT_EQ(log->logFilePath(), dir.wfile(String::utf8ToWide(name)));
    // The file holds UTF-8, not the ANSI code page of the texts.
    const std::string text = readFile(dir.file(name));
    ASSERT_TRUE(std::regex_match(text, m, linePattern)) << text;
    EXPECT_EQ(m[1], "ERROR");
    EXPECT_EQ(m[3], "失敗 日本");
    // One file per process: later lines go to the same file.
    System::Log::error("Place", "second");
    EXPECT_EQ(files().size(), 1u);
    EXPECT_NE(readFile(dir.file(name)).find("[ERROR] [Place] second\n"), std::string::npos);
}

TEST_F(LogServiceTest, ThresholdsPerOutput)
{
    const struct {
        const char* settings;
        size_t ringLines;
        bool file;
        bool debugger;
    } cases[] = {
        {"[Logger]\nViewLogLevel=0\nFileLogLevel=0\n", 0, false, false},
        {"[Logger]\nViewLogLevel=3\nFileLogLevel=1\n", 2, true, false},  // WARN and ERROR in the ring
        {"[Logger]\nDebuggerLogLevel=1\nFileLogLevel=-1\n", 3, false, true},
        {"[Logger]\nDebuggerLogLevel=5\nViewLogLevel=4\n", 1, true, false},
    };
    for (const auto& c : cases) {
        TempDir folder;
        IniFile settings;
        settings.loadMemory(c.settings);
        ::Log::LogOptions options;
        options.folder = folder.wpath();
        options.debugger = true;
        testing::internal::CaptureStderr();
        {
            ::Log::LogService log(settings, options);
            System::Log::verbose("P", "v");
            System::Log::info("P", "i");
            System::Log::warn("P", "w");
            System::Log::error("P", "e");
            EXPECT_EQ(ring(log).size(), c.ringLines) << c.settings;
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(!std::filesystem::is_empty(folder.path()), c.file) << c.settings;
        if (c.debugger) {
            EXPECT_NE(err.find("[VERBOSE] [P] v\n"), std::string::npos) << err;
            EXPECT_NE(err.find("[ERROR] [P] e\n"), std::string::npos) << err;
        } else {
            EXPECT_EQ(err.find("[P]"), std::string::npos) << err;
        }
    }
}

TEST_F(LogServiceTest, MultiLineTextsAndTheRingSize)
{
    auto log = start("[Logger]\nMaxViewLine=3\n");
    System::Log::warn("P", "a\nb");
    EXPECT_EQ(log->viewCounter(), 3);
    auto lines = ring(*log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "b");
    EXPECT_TRUE(std::regex_match(lines[1] + "\n", linePattern)) << lines[1];
    EXPECT_NE(lines[1].find("[WARN] [P] a"), std::string::npos);
    {
        std::lock_guard lock(log->mutex());
        EXPECT_EQ(log->viewLines()[1].type, &System::Log::Type::warning);
    }

    System::Log::info("P", "c\r\n\r\nd");  // empty pieces are skipped
    lines = ring(*log);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "d");
    EXPECT_NE(lines[1].find("[INFO] [P] c"), std::string::npos);
    EXPECT_EQ(lines[2], "b");
    EXPECT_EQ(log->viewCounter(), 5);

    // Texts are cut at 1023 characters with their prefix.
    System::Log::info("P", "%s", std::string(3000, 'x'));
    EXPECT_EQ(ring(*log)[0].size(), 1023u);
}

TEST_F(LogServiceTest, RotationKeepsTheNewestByNameAndNeverTheOpenFile)
{
    const char* old[] = {"toriva2_2020-01-01_00-00-00-000.log", "TORIVA2_2021-01-01_00-00-00-000.log",
                         "toriva2_2019-01-01_00-00-00-000.LOG", "toriva2_2022-01-01_00-00-00-000.log", "notes.txt"};
    for (const char* n : old) writeFile(dir.file(n), "old\n");
    auto log = start("[Logger]\nMaxFileNum=2\n");
    System::Log::error("P", "e");
    const auto open = String::wideToUtf8(log->logFilePath().substr(dir.wpath().size() + 1));
    EXPECT_EQ(files(), (std::set<std::string>{open, "toriva2_2022-01-01_00-00-00-000.log", "notes.txt"}));
}

TEST_F(LogServiceTest, RotationLimitsZeroAndNegative)
{
    for (const char* settings : {"[Logger]\nMaxFileNum=0\n", "[Logger]\nMaxFileNum=-1\n"}) {
        TempDir folder;
        writeFile(folder.file("toriva2_2020-01-01_00-00-00-000.log"), "old\n");
        IniFile settingsFile;
        settingsFile.loadMemory(settings);
        ::Log::LogOptions options;
        options.folder = folder.wpath();
        options.debugger = false;
        ::Log::LogService log(settingsFile, options);
        System::Log::error("P", "e");
        size_t n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.path())) ++n;
        // 0 deletes all but the open file; a negative count deletes nothing.
        EXPECT_EQ(n, std::string(settings).find("-1") == std::string::npos ? 1u : 2u) << settings;
    }
}

TEST_F(LogServiceTest, AFileThatCannotOpenIsTriedAgainAndErrorsInsideWriteAreDropped)
{
    // The folder is missing: opening fails, builds (and logs) its error from
    // inside the write, which is dropped instead of recursing.
    const std::wstring missing = dir.wfile(L"missing");
    main.loadMemory("");
    ::Log::LogOptions options;
    options.folder = missing;
    options.debugger = false;
    ::Log::LogService log(main, options);
    System::Log::error("P", "first");
    EXPECT_TRUE(log.logFilePath().empty());
    EXPECT_EQ(ring(log).size(), 1u);  // the nested error line never reached the ring
    std::filesystem::create_directories(dir.file("missing"));
    System::Log::error("P", "second");
    ASSERT_FALSE(log.logFilePath().empty());
    const std::string text = readFile(String::wideToUtf8(log.logFilePath()));
    EXPECT_NE(text.find("[ERROR] [P] second\n"), std::string::npos);
    EXPECT_EQ(text.find("first"), std::string::npos);
}

TEST_F(LogServiceTest, ReleaseRestoresTheDroppingSinkAndStoresTheSection)
{
    {
        auto log = start("[Logger]\nMaxViewLine=7x\nOther=1\n");
        EXPECT_EQ(log->maxViewLine, 7);
        log->maxFileNum = 9;
    }
    System::Log::error("P", "dropped");  // no service: the line goes nowhere
    EXPECT_TRUE(files().empty());
    const auto logger = main.getSection("Logger");
    EXPECT_EQ(logger.findValue("MaxViewLine").text, "7");
    EXPECT_EQ(logger.findValue("MaxFileNum").text, "9");
    EXPECT_EQ(logger.findValue("DebuggerLogLevel").text, "0");
    EXPECT_EQ(logger.findValue("Other").text, "1");
}

TEST_F(LogServiceTest, LinesOfThreadsAreNeverInterleaved)
{
    auto log = start("[Logger]\nFileLogLevel=2\nMaxViewLine=10000\n");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                System::Log::info("T", "thread %d line %d %s", t, i, std::string(100, 'a' + t));
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(log->viewCounter(), 801);
    const std::string text = readFile(String::wideToUtf8(log->logFilePath()));
    size_t lines = 0;
    for (size_t p = 0, q; (q = text.find('\n', p)) != std::string::npos; p = q + 1) {
        ++lines;
        EXPECT_TRUE(std::regex_match(text.substr(p, q - p + 1), linePattern));
    }
    EXPECT_EQ(lines, 800u);
}
