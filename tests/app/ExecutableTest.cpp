// Runs the real program and ends it the way a terminal or a service manager does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "core/IniFile.h"
#include "core/StringConvert.h"
#include "tests/support/TestSupport.h"

extern char** environ;

namespace {

// Waits for the child to end; -1 when it did not within the time.
int waitForExit(pid_t pid, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

class ExecutableTest : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(ExecutableTest, TheProgramRunsUntilTheSignalAndThenShutsDownInOrder)
{
    TestSupport::TempDir dir;
    const std::string errors = dir.file("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char* argv[] = {const_cast<char*>(TORIVA2_EXECUTABLE), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, TORIVA2_EXECUTABLE, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // Still running after a while: it waits in its loop.
    EXPECT_EQ(waitForExit(pid, std::chrono::milliseconds(700)), -1);
    ::kill(pid, GetParam());
    const int status = waitForExit(pid, std::chrono::seconds(20));
    if (status == -1) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        FAIL() << "the program did not end";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(TestSupport::readFile(errors).find("Application Exception"), std::string::npos)
        << TestSupport::readFile(errors);

    // The settings were written by the orderly shutdown: into "data" beside
    // the program when that folder exists, else into the data folder the
    // test main gave this process, and so the child.
    const std::filesystem::path beside = std::filesystem::path(TORIVA2_EXECUTABLE).parent_path() / "data";
    const std::string data = std::filesystem::is_directory(beside)
                                 ? (beside / "toriva2.ini").string()
                                 : std::string(std::getenv("XDG_DATA_HOME")) + "/toriva2/toriva2.ini";
    ASSERT_TRUE(std::filesystem::exists(data));
    System::IniFile written;
    written.loadFile(System::String::utf8ToWide(data));
    EXPECT_TRUE(written.hasSection("Translate"));
    EXPECT_TRUE(written.hasSection("Logger"));
}

INSTANTIATE_TEST_SUITE_P(Signals, ExecutableTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return info.param == SIGTERM ? "SIGTERM" : "SIGINT"; });
