// Installs the program into a fresh prefix as a user would and checks what a
// desktop finds there: the entry its launcher lists, the project MIME type a
// file manager opens with it, and a program that starts from the link.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs a shell command and returns its standard output (trailing line break
// removed) and exit status.
std::pair<std::string, int> run(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return {"", -1};
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
    const int status = ::pclose(pipe);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

class InstallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new TestSupport::TempDir;
        const auto [out, status] =
            run("'" TORIVA_CMAKE "' --install '" TORIVA_BUILD_DIR "' --prefix '" + prefix() + "'");
        ASSERT_EQ(status, 0) << out;
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string prefix() { return dir_->file("prefix"); }
    // The environment in which the desktop looks only at the new prefix.
    static std::string desktopEnv()
    {
        return "XDG_DATA_DIRS='" + prefix() + "/share:/usr/share' XDG_DATA_HOME='" + dir_->file("no-home") +
               "' XDG_CURRENT_DESKTOP= ";
    }

    static TestSupport::TempDir* dir_;
};

TestSupport::TempDir* InstallTest::dir_ = nullptr;

TEST_F(InstallTest, TheDesktopEntryIsValidAndNamesTheProgramTheIconAndTheProjectType)
{
    const std::string entry = prefix() + "/share/applications/toriva2.desktop";
    const auto [out, status] = run("desktop-file-validate '" + entry + "'");
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "");

    std::ifstream in(entry);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("\nExec=toriva2 %f\n"), std::string::npos);
    EXPECT_NE(text.find("\nMimeType=application/x-toriva2-project;\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(prefix() + "/share/icons/hicolor/32x32/apps/toriva2.png"));
    EXPECT_TRUE(fs::exists(prefix() + "/share/icons/hicolor/scalable/apps/toriva2.svg"));
}

TEST_F(InstallTest, AProjectFileIsOfTheProjectTypeAndOpensWithTheEditor)
{
    const std::string project = dir_->file("my.project.tvp2");
    std::ofstream(project) << "[project]\n";
    const std::string other = dir_->file("notes.txt");
    std::ofstream(other) << "text\n";

    EXPECT_EQ(run(desktopEnv() + "xdg-mime query filetype '" + project + "'").first, "application/x-toriva2-project");
    EXPECT_NE(run(desktopEnv() + "xdg-mime query filetype '" + other + "'").first, "application/x-toriva2-project");
    EXPECT_EQ(run(desktopEnv() + "xdg-mime query default application/x-toriva2-project").first, "toriva2.desktop");
}

TEST_F(InstallTest, TheProgramStartsFromTheLinkWithItsInstallationFolder)
{
    const std::string link = prefix() + "/bin/toriva2";
    ASSERT_TRUE(fs::is_symlink(link));
    const fs::path folder = fs::canonical(link).parent_path();
    EXPECT_TRUE(fs::exists(folder / "system.conf"));
    EXPECT_TRUE(fs::exists(folder / "style.conf"));

    // A clean home: the data folder appears where the installed program keeps it.
    const std::string home = dir_->file("home");
    fs::create_directories(home);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("HOME=", 0) == 0 || v.rfind("XDG_DATA_HOME=", 0) == 0 || v.rfind("XDG_CONFIG_HOME=", 0) == 0)
            continue;
        env.push_back(v);
    }
    env.push_back("HOME=" + home);
    env.push_back("SDL_AUDIODRIVER=dummy");
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(link.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, link.c_str(), nullptr, nullptr, argv, envp.data()), 0);

    const fs::path data = fs::path(home) / ".local/share/toriva2";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    bool ended = false;
    while (std::chrono::steady_clock::now() < until && !fs::exists(data / "Log")) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(ended) << "the installed program ended at start-up";
    EXPECT_TRUE(fs::exists(data / "Log"));
    if (!ended) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

}  // namespace
