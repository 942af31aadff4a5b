// The real program in a user folder of its own: a clean first start logs no
// error, and a project of text objects survives the end by SIGTERM (the
// resume project) and by SIGSEGV (the exception backup and the crash
// project), each loadable.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "edit/LayerEntry.h"
#include "edit/Project.h"
#include "edit/ProjectFile.h"
#include "effect/EffectItemSelect.h"
#include "tests/edit/EditFixture.h"

extern char** environ;

namespace {

bool recoveryReady(pid_t pid)
{
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name == "FatalRecovery") return true;
    }
    return false;
}

class ProgramProjectTest : public EditTest::EditFixture {
protected:
    // The program's user folder, empty at first.
    std::filesystem::path data() const { return std::filesystem::path(dir.file("home")) / "toriva2"; }

    // Starts the program on its own user folder and waits until it runs its
    // loop with the project open; returns its pid.
    pid_t start(const std::vector<std::string>& args)
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("XDG_DATA_HOME=", 0) != 0) env.emplace_back(*e);
        env.push_back("XDG_DATA_HOME=" + dir.file("home"));
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> argStore{TORIVA2_EXECUTABLE};
        argStore.insert(argStore.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : argStore) argv.push_back(a.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string errors = dir.file("stderr.txt");
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        EXPECT_EQ(::posix_spawn(&pid, TORIVA2_EXECUTABLE, &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!recoveryReady(pid) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(recoveryReady(pid)) << TestSupport::readFile(errors);
        return pid;
    }
    static int stop(pid_t pid, int signal)
    {
        ::kill(pid, signal);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return status;
    }

    // Two text objects: one in a font of this machine, one in a font it
    // does not have.
    std::string textProject()
    {
        const auto fonts = Effect::EffectItemFontSelect::getFontList();
        EXPECT_FALSE(fonts->entries.empty());
        font = fonts->entries.empty() ? "" : System::String::wideToUtf8(fonts->entries.rbegin()->second);
        std::string text =
            "[project]\r\nfile=\r\ndisplay.scene=0\r\n[scene.0]\r\nscene=0\r\nvideo.width=64\r\nvideo.height=48\r\n"
            "video.rate=30\r\nvideo.scale=1\r\n";
        const std::string fontNames[] = {font, "No Such Font Anywhere"};
        for (int n = 0; n < 2; ++n) {
            const std::string s = std::to_string(n);
            text += "[" + s + "]\r\nlayer=" + s + "\r\nframe=0,20\r\n[" + s +
                    ".0]\r\neffect.name=テキスト\r\nフォント=" + fontNames[n] + "\r\nテキスト=abc\r\n[" + s +
                    ".1]\r\neffect.name=標準描画\r\n";
        }
        const std::string path = dir.file("text.tvp2");
        TestSupport::writeFile(path, text);
        return path;
    }

    void expectTextObjects(const std::filesystem::path& file)
    {
        SCOPED_TRACE(file.string());
        ASSERT_TRUE(std::filesystem::exists(file));
        Edit::Project loaded;
        EXPECT_EQ(Edit::ProjectFile::load(loaded, System::String::utf8ToWide(file.string())).failedObjects, 0);
        ASSERT_TRUE(loaded.findScene(0));
        EXPECT_EQ(loaded.findScene(0)->getLayer(0).objects.size(), 1u);
        EXPECT_EQ(loaded.findScene(0)->getLayer(1).objects.size(), 1u);
        const std::string text = TestSupport::readFile(file.string());
        EXPECT_NE(text.find("フォント=" + font + "\r\n"), std::string::npos);
    }

    std::string font;
};

}  // namespace

TEST_F(ProgramProjectTest, ACleanFirstStartLogsNoError)
{
    // Nothing but every log line into the file, so that the file shows what
    // the start said.
    std::filesystem::create_directories(data());
    TestSupport::writeFile((data() / "toriva2.ini").string(), "[Logger]\r\nFileLogLevel=1\r\n");
    const pid_t pid = start({});
    const int status = stop(pid, SIGTERM);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    size_t logs = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(data())) {
        if (e.path().extension() != ".log") continue;
        ++logs;
        std::ifstream in(e.path());
        for (std::string line; std::getline(in, line);) EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
    }
    EXPECT_GT(logs, 0u);
    EXPECT_EQ(TestSupport::readFile(dir.file("stderr.txt")).find("ERROR"), std::string::npos);
}

TEST_F(ProgramProjectTest, TextObjectsSurviveTheEndBySigtermInTheResumeProject)
{
    std::filesystem::create_directories(data());
    TestSupport::writeFile((data() / "toriva2.ini").string(), "[Edit]\r\nEditResume=1\r\n");
    const pid_t pid = start({textProject()});
    const int status = stop(pid, SIGTERM);
    ASSERT_TRUE(WIFEXITED(status)) << TestSupport::readFile(dir.file("stderr.txt"));
    expectTextObjects(data() / "resume.tvp2");
}

TEST_F(ProgramProjectTest, TextObjectsSurviveSigsegvInTheExceptionBackupAndTheCrashProject)
{
    const pid_t pid = start({textProject()});
    const int status = stop(pid, SIGSEGV);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::vector<std::filesystem::path> backups;
    for (const auto& e : std::filesystem::directory_iterator(data() / "Backup"))
        if (e.path().filename().string().rfind("ExceptionBackup_", 0) == 0) backups.push_back(e.path());
    ASSERT_EQ(backups.size(), 1u);
    expectTextObjects(backups[0]);
    expectTextObjects(data() / "recover.tvp2");
}
