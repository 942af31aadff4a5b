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
#include "tests/app/ProgramScreen.h"
#include "tests/support/TestSupport.h"

// Last: Xlib's macros name what gtest declares.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None

namespace {

using namespace ProgramScreen;

// An X server of the test's own with a window manager on it, so that no
// other test's windows are managed and none of them covers the program's.
class CleanStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = std::make_unique<ProgramScreen::Screen>(dir.path());
        ASSERT_TRUE(screen->ready()) << TestSupport::readFile(dir.file("xvfb.txt"))
                                     << TestSupport::readFile(dir.file("wm.txt"));
        displayName_ = screen->name();
        display_ = screen->display();
    }

    void TearDown() override { end(program_); }

    std::filesystem::path data() const { return std::filesystem::path(dir.file("home")) / "toriva2"; }

    // Starts the program and waits until its loop runs with its window shown.
    void start(const std::vector<std::string>& arguments = {})
    {
        std::vector<std::string> command{TORIVA2_EXECUTABLE};
        command.insert(command.end(), arguments.begin(), arguments.end());
        program_ = spawn(
            command,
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

    std::vector<Client> clients() { return screen->clients("Toriva Kelmat2"); }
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
    std::unique_ptr<ProgramScreen::Screen> screen;
    std::string displayName_;
    Display* display_ = nullptr;
    pid_t program_ = 0;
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
    const auto editArea = [&] { return screen->sample(originX + 120, originY + 60, 260, 400); };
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
            return ProgramScreen::Screen::changed(before, baseEdit) == 0;
        },
        std::chrono::seconds(10));

    run("mousemove " + std::to_string(originX + 89) + " " + std::to_string(originY + 12) + " click 1");
    EXPECT_TRUE(
        waitFor([&] { return ProgramScreen::Screen::changed(baseEdit, editArea()) > 0.5; }, std::chrono::seconds(5)))
        << "the Edit menu did not open under its caption";
    shot("edit-menu.png");
    run("key Escape");
    EXPECT_TRUE(
        waitFor([&] { return ProgramScreen::Screen::changed(baseEdit, editArea()) < 0.05; }, std::chrono::seconds(5)))
        << "the Edit menu stayed: " << ProgramScreen::Screen::changed(baseEdit, editArea());

    const int status = stop();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

namespace {

// The viewable windows that belong to another (boxes, dialogs, the file
// chooser), whatever their titles.
size_t transients(Display* display, Window window)
{
    size_t n = 0;
    XWindowAttributes a{};
    Window owner = 0;
    if (XGetWindowAttributes(display, window, &a) && a.map_state == IsViewable &&
        XGetTransientForHint(display, window, &owner) && owner != 0)
        ++n;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return n;
    for (unsigned i = 0; i < count; ++i) n += transients(display, children[i]);
    if (children) XFree(children);
    return n;
}

}  // namespace

TEST_F(CleanStartTest, TheWholeBarOpensByClickAltAndF10AndQuittingAModifiedProjectAsksFirst)
{
    const std::string first = dir.file("first.tvp2"), second = dir.file("second.tvp2");
    TestSupport::writeFile(first,
                           "[project]\r\nfile=\r\ndisplay.scene=0\r\n[scene.0]\r\nscene=0\r\nvideo.width=64\r\n"
                           "video.height=48\r\nvideo.rate=30\r\nvideo.scale=1\r\n");
    start({first});
    const Window window = mainWindow();
    int originX = 0, originY = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &originX, &originY, &child);
    const std::string xdotool = "DISPLAY=" + displayName_ + " xdotool ";
    const auto run = [&](const std::string& args) { EXPECT_EQ(std::system((xdotool + args).c_str()), 0) << args; };
    const auto shot = [&](const std::string& name) {
        const char* out = std::getenv("TORIVA_TEST_SCREENSHOTS");
        const std::string path = out ? std::string(out) + "/" + name : dir.file(name);
        std::system(("import -display " + displayName_ + " -window root " + path + " 2>/dev/null").c_str());
    };
    // Where each bar menu drops down: below its caption.
    const int captionX[] = {34, 89, 131, 172, 221};
    const auto menuArea = [&](int menu) {
        return screen->sample(originX + captionX[menu] + 20, originY + 40, 160, 200);
    };
    const auto still = [&](int menu) {
        std::vector<unsigned long> base;
        waitFor(
            [&] {
                const auto before = menuArea(menu);
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                base = menuArea(menu);
                return ProgramScreen::Screen::changed(before, base) == 0;
            },
            std::chrono::seconds(10));
        return base;
    };
    const auto opens = [&](int menu, const std::vector<unsigned long>& base) {
        return waitFor([&] { return ProgramScreen::Screen::changed(base, menuArea(menu)) > 0.5; },
                       std::chrono::seconds(5));
    };
    const auto closes = [&](int menu, const std::vector<unsigned long>& base) {
        return waitFor([&] { return ProgramScreen::Screen::changed(base, menuArea(menu)) < 0.05; },
                       std::chrono::seconds(5));
    };
    const auto box = [&](bool shown) {
        return waitFor([&] { return (transients(display_, DefaultRootWindow(display_)) > 0) == shown; },
                       std::chrono::seconds(10));
    };
    const auto focusWindow = [&] {
        run("mousemove " + std::to_string(originX + 400) + " " + std::to_string(originY + 300) + " click 1");
    };

    // Two saves: the project itself, then under a name typed into the save dialog.
    std::vector<unsigned long> base = still(0);
    focusWindow();
    run("key ctrl+s");
    run("key ctrl+shift+s");
    ASSERT_TRUE(box(true)) << "no save dialog";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    run("key ctrl+a");
    run("type --delay 20 '" + second + "'");
    run("key Return");
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(second); }, std::chrono::seconds(10)));
    ASSERT_TRUE(box(false));

    // The File menu by Alt, its recent list beside it; the key names after the tabs.
    base = still(0);
    run("key alt");
    ASSERT_TRUE(opens(0, base)) << "Alt opened no menu";
    run("key Down Down Down Right");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    shot("bar-file-recent.png");
    run("key Escape Escape");
    EXPECT_TRUE(closes(0, base));

    // Right from there: "編集", its greyed items and key names.
    base = still(1);
    const auto file = still(0);
    run("key alt");
    EXPECT_TRUE(opens(0, file));
    run("key Right");
    EXPECT_TRUE(opens(1, base)) << "Right did not reach the Edit menu";
    shot("bar-edit.png");
    run("key Escape Escape");
    EXPECT_TRUE(closes(1, base));

    // "表示" with its check marks, "設定" and "その他" by a click on their captions.
    for (int menu : {2, 3, 4}) {
        SCOPED_TRACE(menu);
        base = still(menu);
        run("mousemove " + std::to_string(originX + captionX[menu]) + " " + std::to_string(originY + 12) + " click 1");
        EXPECT_TRUE(opens(menu, base));
        static const char* const names[] = {"", "", "bar-display.png", "bar-setting.png", "bar-etc.png"};
        shot(names[menu]);
        run("key Escape");
        EXPECT_TRUE(closes(menu, base));
    }

    // A bar menu opened and walked by keys, an item chosen by keys: the box
    // or dialog it opens in a screenshot, then closed by a key.
    const auto chooseByKeys = [&](int menu, const std::string& open, const std::string& walk, const std::string& item,
                                  const std::string& name, const std::string& close) {
        const auto before = still(menu);
        const auto file = still(0);
        run("key " + open);
        if (!walk.empty()) {
            // The keys walk the bar once the first menu has the keyboard.
            EXPECT_TRUE(opens(0, file)) << open;
            run("key " + walk);
        }
        EXPECT_TRUE(opens(menu, before)) << open << " " << walk;
        run("key " + item);
        if (!box(true)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        shot(name);
        run("key " + close);
        return box(false);
    };
    // By F10 to the File menu, Left to "その他", Up to its last item: the
    // version box; its first item: the plug-in list.
    EXPECT_TRUE(chooseByKeys(4, "F10", "Left", "Up Return", "version-box.png", "Return")) << "no version box";
    focusWindow();
    EXPECT_TRUE(chooseByKeys(4, "alt", "Left", "Return", "plugin-list.png", "Escape")) << "no plug-in list";
    // Alt, Left twice to "設定", down to each item: every one opens its
    // dialog, which Escape closes. "画面の設定" is the twelfth.
    for (int item = 0; item < 14; ++item) {
        SCOPED_TRACE(item);
        focusWindow();
        std::string down = "Return";
        for (int i = 0; i < item; ++i) down = "Down " + down;
        EXPECT_TRUE(
            chooseByKeys(3, "alt", "Left Left", down, item == 11 ? "display-settings.png" : "setting.png", "Escape"));
    }

    // A click on the first layer's header hides it: one undo step. "終了"
    // then asks first, and Cancel keeps the window.
    run("mousemove " + std::to_string(originX + 290) + " " + std::to_string(originY + 540) + " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(chooseByKeys(0, "alt", "", "Up Return", "quit-question.png", "Escape"))
        << "quitting a modified project asked nothing";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The window, titled by its project now, is still on the screen.
    XWindowAttributes kept{};
    EXPECT_TRUE(XGetWindowAttributes(display_, window, &kept) && kept.map_state == IsViewable);
    EXPECT_EQ(waitForExit(program_, std::chrono::milliseconds(100)), -1) << "the program ended";
}
