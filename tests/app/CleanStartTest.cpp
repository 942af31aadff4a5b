// The real program started as a new user starts it: on a screen of its own
// with a window manager, again and again; with no screen at all; and ended
// while a start-up question waits for an answer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/IniFile.h"
#include "core/StringConvert.h"
#include "tests/support/TestSupport.h"

// Last: Xlib's macros name what gtest declares.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto until = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The environment of this process with these variables replaced (an empty
// value removes one).
std::vector<std::string> environmentWith(const std::vector<std::pair<std::string, std::string>>& changes)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (const auto& [name, value] : changes) replaced = replaced || entry.rfind(name + "=", 0) == 0;
        if (!replaced) env.push_back(entry);
    }
    for (const auto& [name, value] : changes)
        if (!value.empty()) env.push_back(name + "=" + value);
    return env;
}

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& errors,
            int displayFd = -1)
{
    std::vector<std::string> argStore = args, envStore = env;
    std::vector<char*> argv, envp;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (displayFd >= 0) posix_spawn_file_actions_adddup2(&actions, displayFd, 3);
    pid_t pid = 0;
    const int failed = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// -1 when the process did not end within the time.
int waitForExit(pid_t pid, std::chrono::milliseconds limit)
{
    int status = -1;
    if (!waitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, limit)) return -1;
    return status;
}

void end(pid_t pid)
{
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    if (waitForExit(pid, std::chrono::seconds(5)) == -1) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

bool hasThread(pid_t pid, const std::string& name)
{
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        std::getline(comm, line);
        if (line == name) return true;
    }
    return false;
}

int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

// The client windows named with the caption, found through the window
// manager's frames; the transient ones are boxes.
struct Client {
    Window id = 0;
    bool transient = false;
};
void findClients(Display* display, Window window, std::vector<Client>& found)
{
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        XWindowAttributes a{};
        if (std::string(name).rfind("Toriva Kelmat2", 0) == 0 && XGetWindowAttributes(display, window, &a) &&
            a.map_state == IsViewable) {
            Window owner = 0;
            found.push_back({window, XGetTransientForHint(display, window, &owner) && owner != 0});
        }
        XFree(name);
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return;
    for (unsigned i = 0; i < count; ++i) findClients(display, children[i], found);
    if (children) XFree(children);
}

// An X server of the test's own with a window manager on it, so that no
// other test's windows are managed and none of them covers the program's.
class CleanStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        server_ = spawn({"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"},
                        environmentWith({}), dir.file("xvfb.txt"), pipeFds[1]);
        ::close(pipeFds[1]);
        ASSERT_GT(server_, 0);
        std::string number;
        char c = 0;
        while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(pipeFds[0]);
        ASSERT_FALSE(number.empty()) << TestSupport::readFile(dir.file("xvfb.txt"));
        displayName_ = ":" + number;
        display_ = XOpenDisplay(displayName_.c_str());
        ASSERT_NE(display_, nullptr);
        // Xvfb has only its built-in core fonts.
        manager_ = spawn({"evilwm", "-fn", "fixed"}, environmentWith({{"DISPLAY", displayName_}, {"HOME", dir.path()}}),
                         dir.file("wm.txt"));
        ASSERT_GT(manager_, 0);
        // Running once some client redirects the root's children.
        ASSERT_TRUE(waitFor(
            [&] {
                XWindowAttributes root{};
                XGetWindowAttributes(display_, DefaultRootWindow(display_), &root);
                return (root.all_event_masks & SubstructureRedirectMask) != 0;
            },
            std::chrono::seconds(10)))
            << TestSupport::readFile(dir.file("wm.txt"));
        XSetErrorHandler(ignoreErrors);
    }

    void TearDown() override
    {
        end(program_);
        if (display_) XCloseDisplay(display_);
        end(manager_);
        end(server_);
    }

    std::filesystem::path data() const { return std::filesystem::path(dir.file("home")) / "toriva2"; }

    // Starts the program and waits until its loop runs with its window shown.
    void start()
    {
        program_ = spawn(
            {TORIVA2_EXECUTABLE},
            environmentWith({{"DISPLAY", displayName_}, {"WAYLAND_DISPLAY", ""}, {"XDG_DATA_HOME", dir.file("home")}}),
            dir.file("stderr.txt"));
        ASSERT_GT(program_, 0);
        ASSERT_TRUE(
            waitFor([&] { return hasThread(program_, "FatalRecovery") && mainWindow(); }, std::chrono::seconds(30)))
            << TestSupport::readFile(dir.file("stderr.txt"));
    }

    int stop()
    {
        ::kill(program_, SIGTERM);
        const int status = waitForExit(program_, std::chrono::seconds(20));
        if (status != -1) program_ = 0;
        return status;
    }

    std::vector<Client> clients()
    {
        std::vector<Client> found;
        findClients(display_, DefaultRootWindow(display_), found);
        return found;
    }
    Window mainWindow()
    {
        for (const Client& c : clients())
            if (!c.transient) return c.id;
        return 0;
    }

    // A key of the settings file the program wrote; "" when it is missing.
    std::string saved(const std::string& section, const std::string& key) const
    {
        System::IniFile settings;
        settings.loadFile(System::String::utf8ToWide((data() / "toriva2.ini").string()));
        if (!settings.hasSection(section)) return "(no section)";
        return settings.getSection(section).findValue(key).text;
    }

    TestSupport::TempDir dir;
    std::string displayName_;
    Display* display_ = nullptr;
    pid_t server_ = 0, manager_ = 0, program_ = 0;
};

}  // namespace

TEST_F(CleanStartTest, TheMainWindowComesBackAtTheSizeItWasLeftAtStartAfterStart)
{
    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE(run);
        start();
        const Window window = mainWindow();
        XWindowAttributes shown{};
        ASSERT_TRUE(XGetWindowAttributes(display_, window, &shown));
        if (run == 0) {
            EXPECT_EQ(shown.width, 1280);
            EXPECT_EQ(shown.height, 720);
            // The window manager is told the minimum of the whole window.
            XSizeHints hints{};
            long supplied = 0;
            ASSERT_TRUE(XGetWMNormalHints(display_, window, &hints, &supplied));
            EXPECT_TRUE(hints.flags & PMinSize);
            EXPECT_EQ(hints.min_width, 256);
            EXPECT_EQ(hints.min_height, 256);
            // The menu bar is drawn in the dark variant, as the style is dark.
            int luminance = 255;
            waitFor(
                [&] {
                    XImage* image = XGetImage(display_, window, shown.width - 4, 4, 1, 1, AllPlanes, ZPixmap);
                    if (!image) return false;
                    const unsigned long p = XGetPixel(image, 0, 0);
                    XDestroyImage(image);
                    luminance = static_cast<int>((((p >> 16) & 0xFF) * 2 + ((p >> 8) & 0xFF) * 7 + (p & 0xFF)) / 10);
                    return luminance < 100;
                },
                std::chrono::seconds(5));
            EXPECT_LT(luminance, 100);
            // Every thread of the program is named.
            EXPECT_TRUE(hasThread(program_, "HangWatchdog"));
        }
        const int status = stop();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(saved("Window", "w"), std::to_string(shown.width));
        EXPECT_EQ(saved("Window", "h"), std::to_string(shown.height));
        EXPECT_EQ(saved("Window", "w"), "1280");
        EXPECT_EQ(saved("Window", "h"), "720");
    }
}

TEST_F(CleanStartTest, ATerminationRequestEndsAStartUpQuestionAndTheProgramShutsDownInOrder)
{
    // A crash project makes the start ask whether to restore it; the
    // project open at the end is saved for the next start.
    std::filesystem::create_directories(data());
    TestSupport::writeFile((data() / "toriva2.ini").string(), "[Edit]\r\nEditResume=1\r\n");
    TestSupport::writeFile((data() / "recover.tvp2").string(),
                           "[project]\r\nfile=\r\ndisplay.scene=0\r\n[scene.0]\r\nscene=0\r\nvideo.width=64\r\n"
                           "video.height=48\r\nvideo.rate=30\r\nvideo.scale=1\r\n");
    program_ =
        spawn({TORIVA2_EXECUTABLE}, environmentWith({{"DISPLAY", displayName_}, {"XDG_DATA_HOME", dir.file("home")}}),
              dir.file("stderr.txt"));
    ASSERT_GT(program_, 0);
    ASSERT_TRUE(waitFor(
        [&] {
            for (const Client& c : clients())
                if (c.transient) return true;
            return false;
        },
        std::chrono::seconds(30)))
        << TestSupport::readFile(dir.file("stderr.txt"));
    const auto asked = Clock::now();
    const int status = stop();
    ASSERT_NE(status, -1) << "the program did not end";
    EXPECT_LT(Clock::now() - asked, std::chrono::seconds(10));
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The question was answered Cancel: the crash project is gone, not loaded.
    EXPECT_FALSE(std::filesystem::exists(data() / "recover.tvp2"));
    EXPECT_TRUE(std::filesystem::exists(data() / "resume.tvp2"));
    EXPECT_NE(saved("Window", "h"), "(no section)");
}

TEST(CleanStartWithoutDisplay, OneLineOnStandardErrorAndAFailingExit)
{
    TestSupport::TempDir dir;
    const pid_t pid =
        spawn({TORIVA2_EXECUTABLE},
              environmentWith({{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"XDG_DATA_HOME", dir.file("home")}}),
              dir.file("stderr.txt"));
    ASSERT_GT(pid, 0);
    const int status = waitForExit(pid, std::chrono::seconds(20));
    if (status == -1) {
        end(pid);
        FAIL() << "the program waited without a screen";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_EQ(TestSupport::readFile(dir.file("stderr.txt")), "toriva2: no display to open (DISPLAY is not set)\n");
}

namespace {

// The pixels of a rectangle of the screen, to tell whether a menu covers it.
std::vector<unsigned long> grab(Display* display, int x, int y, int width, int height)
{
    std::vector<unsigned long> out;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return out;
    for (int j = 0; j < height; j += 4)
        for (int i = 0; i < width; i += 4) out.push_back(XGetPixel(image, i, j));
    XDestroyImage(image);
    return out;
}

double changed(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b)
{
    if (a.empty() || a.size() != b.size()) return 0;
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return static_cast<double>(n) / static_cast<double>(a.size());
}

}  // namespace

TEST_F(CleanStartTest, TheEditMenuOpensUnderItsCaptionAndClosesOnEscape)
{
    start();
    const Window window = mainWindow();
    int originX = 0, originY = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &originX, &originY, &child);
    const std::string xdotool = "DISPLAY=" + displayName_ + " xdotool ";
    const auto run = [&](const std::string& args) { EXPECT_EQ(std::system((xdotool + args).c_str()), 0) << args; };
    // Where the Edit menu drops down, below the bar's second caption.
    const auto editArea = [&] { return grab(display_, originX + 120, originY + 60, 260, 400); };
    const auto shot = [&](const std::string& name) {
        // Kept where a failing run's output is looked at.
        const char* out = std::getenv("TORIVA_TEST_SCREENSHOTS");
        const std::string path = out ? std::string(out) + "/" + name : dir.file(name);
        std::system(("import -display " + displayName_ + " -window root " + path + " 2>/dev/null").c_str());
    };
    // The window as it stands once painted and still.
    std::vector<unsigned long> baseEdit;
    waitFor(
        [&] {
            const auto before = editArea();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            baseEdit = editArea();
            return changed(before, baseEdit) == 0;
        },
        std::chrono::seconds(10));

    run("mousemove " + std::to_string(originX + 89) + " " + std::to_string(originY + 12) + " click 1");
    EXPECT_TRUE(waitFor([&] { return changed(baseEdit, editArea()) > 0.5; }, std::chrono::seconds(5)))
        << "the Edit menu did not open under its caption";
    shot("edit-menu.png");
    run("key Escape");
    EXPECT_TRUE(waitFor([&] { return changed(baseEdit, editArea()) < 0.05; }, std::chrono::seconds(5)))
        << "the Edit menu stayed: " << changed(baseEdit, editArea());

    const int status = stop();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
