#include <gtest/gtest.h>

#include <algorithm>

#include "core/FileName.h"
#include "core/ProcessFlags.h"
#include "edit/StartupProject.h"
#include "platform/os/Files.h"
#include "tests/support/TestSupport.h"

using namespace TestSupport;
using Edit::CommandLineOption;

TEST(CommandLine, LastProjectWinsAnyCaseExtensionRestartExact)
{
    const auto o = Edit::parseArguments({L"a.tvp2", L"-Restart", L"b.TVP2", L"c.txt", L"-x", L"d"});
    EXPECT_EQ(o.at(CommandLineOption::project), L"b.TVP2");
    EXPECT_FALSE(o.count(CommandLineOption::restart));
    const auto r = Edit::parseArguments({L"-restart"});
    EXPECT_TRUE(r.count(CommandLineOption::restart));
    EXPECT_FALSE(r.count(CommandLineOption::project));
    // The test program's own arguments name no project.
    EXPECT_FALSE(Edit::parseProcessCommandLine().count(CommandLineOption::project));
}

namespace {

struct Fixture {
    TempDir dir;
    Edit::StartupFiles files;
    std::vector<std::wstring> loads;  // path, then "c"/"a" flags
    int asked = 0;
    int shown = 0;
    bool answer = true;
    Edit::StartupActions actions;

    Fixture()
    {
        files.recover = dir.wfile(L"recover.tvp2");
        files.restart = dir.wfile(L"restart.tvp2");
        files.resume = dir.wfile(L"resume.tvp2");
        files.backupFolder = dir.wpath() + L"/";
        actions.loadProject = [this](const std::wstring& p, bool confirm, bool adopt) {
            loads.push_back(p + (confirm ? L" c" : L"") + (adopt ? L" a" : L""));
            return true;
        };
        actions.ask = [this](const std::wstring& text) {
            ++asked;
            EXPECT_EQ(text, L"前回アプリケーションが正常に終了しませんでした\n\nプロジェクトを復元しますか？");
            return answer;
        };
        actions.showCurrentScene = [this] { ++shown; };
    }
    void make(const char* name) { writeFile(dir.file(name), "x"); }
    bool has(const char* name) { return Platform::Os::fileExists(dir.file(name)); }
};

}  // namespace

TEST(StartupProject, ChoosesTheFirstCaseThatApplies)
{
    struct Case {
        const char* what;
        std::vector<const char*> present;
        bool answer;
        std::vector<std::wstring> args;
        bool resume;
        std::vector<std::wstring> expectLoads;  // names relative to the folder, or absolute
        int expectShown;
        std::vector<const char*> expectGone;
    };
    const std::vector<Case> cases = {
        {"recovery accepted beats the command line",
         {"recover.tvp2", "resume.tvp2"},
         true,
         {L"/x/p.tvp2"},
         true,
         {L"recover.tvp2"},
         0,
         {"recover.tvp2"}},
        {"recovery refused continues with the command line",
         {"recover.tvp2"},
         false,
         {L"/x/p.tvp2"},
         false,
         {L"/x/p.tvp2 a"},
         0,
         {"recover.tvp2"}},
        {"restart loads and deletes its file",
         {"restart.tvp2", "resume.tvp2"},
         true,
         {L"-restart", L"/x/p.tvp2"},
         true,
         {L"restart.tvp2"},
         0,
         {"restart.tvp2"}},
        {"restart without its file opens nothing", {"resume.tvp2"}, true, {L"-restart"}, true, {}, 0, {}},
        {"resume keeps its file", {"resume.tvp2"}, true, {}, true, {L"resume.tvp2"}, 0, {}},
        {"resume on without a file shows nothing", {}, true, {}, true, {}, 0, {}},
        {"nothing: the current scene is shown", {"resume.tvp2"}, true, {}, false, {}, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.answer = c.answer;
        for (const char* p : c.present) f.make(p);
        Edit::openStartupProject(Edit::parseArguments(c.args), c.resume, f.actions, f.files);
        std::vector<std::wstring> expect;
        for (const auto& l : c.expectLoads) expect.push_back(l[0] == L'/' ? l : f.dir.wfile(l));
        EXPECT_EQ(f.loads, expect);
        EXPECT_EQ(f.shown, c.expectShown);
        EXPECT_EQ(f.asked, std::count(c.present.begin(), c.present.end(), std::string("recover.tvp2")));
        for (const char* gone : c.expectGone) EXPECT_FALSE(f.has(gone)) << gone;
        if (std::count(c.present.begin(), c.present.end(), std::string("resume.tvp2"))) {
            EXPECT_TRUE(f.has("resume.tvp2"));
        }
    }
}

TEST(StartupProject, RecoveryWritesBackupAndCrashProjectAndDropsResume)
{
    Fixture f;
    f.make("resume.tvp2");
    f.make("recover.tvp2");
    System::recoverySaved = false;
    const std::wstring backup = Edit::writeRecoveryProject(
        [&](const std::wstring& path) {
            writeFile(System::FileName::toNative(path), "project");
            return true;
        },
        f.files);
    EXPECT_TRUE(System::recoverySaved);
    EXPECT_NE(backup.find(L"ExceptionBackup_"), std::wstring::npos);
    EXPECT_EQ(readFile(f.dir.file("recover.tvp2")), "project");
    EXPECT_FALSE(f.has("resume.tvp2"));

    // A failed save leaves the previous crash project alone.
    writeFile(f.dir.file("recover.tvp2"), "older");
    EXPECT_EQ(Edit::writeRecoveryProject([](const std::wstring&) { return false; }, f.files), L"");
    EXPECT_EQ(readFile(f.dir.file("recover.tvp2")), "older");
    System::recoverySaved = false;
}
