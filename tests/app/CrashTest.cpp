// Ends the real program with SIGSEGV: the exception backup and the crash
// project it leaves behind hold the project it had open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/StringConvert.h"
#include "edit/Project.h"
#include "edit/ProjectFile.h"
#include "edit/Scene.h"
#include "tests/support/TestSupport.h"

extern char** environ;

namespace {

// Whether the process has started its recovery thread yet.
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

}  // namespace

TEST(CrashTest, KilledWithSigsegvTheProgramLeavesItsProjectForTheNextStart)
{
    const std::filesystem::path beside = std::filesystem::path(TORIVA2_EXECUTABLE).parent_path() / "data";
    const std::filesystem::path data = std::filesystem::is_directory(beside)
                                           ? beside
                                           : std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "toriva2";
    std::filesystem::remove(data / "recover.tvp2");
    std::filesystem::remove_all(data / "Backup");

    TestSupport::TempDir dir;
    const std::string project = dir.file("crash.tvp2");
    TestSupport::writeFile(project,
                           "[project]\r\nfile=\r\ndisplay.scene=0\r\n[scene.0]\r\nscene=0\r\nname=CrashScene\r\n"
                           "video.width=64\r\nvideo.height=48\r\nvideo.rate=30\r\nvideo.scale=1\r\n"
                           "[plugin.0]\r\nplugin.name=probe\r\nkey=kept\r\n");
    const std::string errors = dir.file("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char* argv[] = {const_cast<char*>(TORIVA2_EXECUTABLE), const_cast<char*>(project.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, TORIVA2_EXECUTABLE, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!recoveryReady(pid) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(recoveryReady(pid)) << TestSupport::readFile(errors);
    ::kill(pid, SIGSEGV);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);

    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(data / "Backup"))
        if (e.path().filename().string().rfind("ExceptionBackup_", 0) == 0) files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    files.push_back(data / "recover.tvp2");
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        Edit::Project loaded;
        Edit::ProjectFile::load(loaded, System::String::utf8ToWide(file.string()));
        ASSERT_TRUE(loaded.findScene(0));
        EXPECT_EQ(loaded.findScene(0)->name, L"CrashScene");
        EXPECT_EQ(loaded.path, System::String::utf8ToWide(project));
        EXPECT_EQ(loaded.pluginData["probe"]["key"], "kept");
    }
    std::filesystem::remove(data / "recover.tvp2");
}
