#include "tests/app/ProgramScreen.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

extern char** environ;

namespace ProgramScreen {

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto until = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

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
            int displayFd, const std::string& folder)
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
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int failed = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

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

namespace {

int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

// The title as UTF-8, as the program sets it; the old property for
// clients that set only that.
std::string titleOf(Display* display, Window window)
{
    std::string out;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* value = nullptr;
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    if (XGetWindowProperty(display, window, netName, 0, 4096, False, utf8, &type, &format, &count, &after, &value) ==
            Success &&
        value) {
        out.assign(reinterpret_cast<const char*>(value), count);
        XFree(value);
        if (!out.empty()) return out;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        out = name;
        XFree(name);
    }
    return out;
}

void findClients(Display* display, Window window, const std::string& prefix, std::vector<Client>& found)
{
    const std::string name = titleOf(display, window);
    XWindowAttributes a{};
    if (!name.empty() && name.rfind(prefix, 0) == 0 && XGetWindowAttributes(display, window, &a) &&
        a.map_state == IsViewable) {
        Window owner = 0;
        found.push_back({window, XGetTransientForHint(display, window, &owner) && owner != 0, name});
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return;
    for (unsigned i = 0; i < count; ++i) findClients(display, children[i], prefix, found);
    if (children) XFree(children);
}

}  // namespace

Screen::Screen(std::string folder) : folder_(std::move(folder))
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return;
    server_ = spawn({"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"},
                    environmentWith({}), folder_ + "/xvfb.txt", pipeFds[1]);
    ::close(pipeFds[1]);
    std::string number;
    char c = 0;
    while (server_ > 0 && ::read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(pipeFds[0]);
    if (number.empty()) return;
    name_ = ":" + number;
    display_ = XOpenDisplay(name_.c_str());
    if (!display_) return;
    // Xvfb has only its built-in core fonts.
    manager_ = spawn({"evilwm", "-fn", "fixed"}, environmentWith({{"DISPLAY", name_}, {"HOME", folder_}}),
                     folder_ + "/wm.txt");
    // Running once some client redirects the root's children.
    const bool managed = manager_ > 0 && waitFor(
                                             [&] {
                                                 XWindowAttributes root{};
                                                 XGetWindowAttributes(display_, DefaultRootWindow(display_), &root);
                                                 return (root.all_event_masks & SubstructureRedirectMask) != 0;
                                             },
                                             std::chrono::seconds(10));
    if (!managed) manager_ = 0;
    XSetErrorHandler(ignoreErrors);
}

Screen::~Screen()
{
    if (display_) XCloseDisplay(display_);
    end(manager_);
    end(server_);
}

std::vector<Client> Screen::clients(const std::string& prefix) const
{
    std::vector<Client> found;
    findClients(display_, DefaultRootWindow(display_), prefix, found);
    return found;
}

std::string Screen::title(unsigned long window) const
{
    return titleOf(display_, window);
}

Screen::Area Screen::area(unsigned long window) const
{
    XWindowAttributes a{};
    Area out;
    if (!XGetWindowAttributes(display_, window, &a)) return out;
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &out.x, &out.y, &child);
    out.width = a.width;
    out.height = a.height;
    return out;
}

Rgb Screen::pixel(int x, int y) const
{
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return {-1, -1, -1};
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
}

std::vector<unsigned long> Screen::sample(int x, int y, int width, int height) const
{
    std::vector<unsigned long> out;
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return out;
    for (int j = 0; j < height; j += 4)
        for (int i = 0; i < width; i += 4) out.push_back(XGetPixel(image, i, j));
    XDestroyImage(image);
    return out;
}

double Screen::changed(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b)
{
    if (a.empty() || a.size() != b.size()) return 1;
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return static_cast<double>(n) / static_cast<double>(a.size());
}

bool Screen::settle(int x, int y, int width, int height, std::chrono::milliseconds limit) const
{
    return waitFor(
        [&] {
            const auto before = sample(x, y, width, height);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return changed(before, sample(x, y, width, height)) == 0;
        },
        limit);
}

void Screen::shot(const std::string& path) const
{
    const std::string command = "import -display " + name_ + " -window root '" + path + "' 2>/dev/null";
    [[maybe_unused]] const int status = std::system(command.c_str());
}

void Screen::moveTo(int x, int y) const
{
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XSync(display_, False);
}

void Screen::glide(int fromX, int fromY, int toX, int toY, int steps, const std::function<void()>& between) const
{
    for (int i = 1; i <= steps; ++i) {
        moveTo(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
        if (between)
            between();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
}

void Screen::button(int number, bool down) const
{
    XTestFakeButtonEvent(display_, static_cast<unsigned>(number), down ? True : False, CurrentTime);
    XSync(display_, False);
}

void Screen::click(int x, int y, int number) const
{
    moveTo(x, y);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    button(number, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    button(number, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
}

namespace {

KeySym keysymOf(const std::string& name)
{
    if (name == "ctrl") return XK_Control_L;
    if (name == "shift") return XK_Shift_L;
    if (name == "alt") return XK_Alt_L;
    return XStringToKeysym(name.c_str());
}

// Presses or releases a key symbol, with Shift around it where the
// keyboard map has it only on the second level.
void fakeKeysym(Display* display, KeySym sym, bool down)
{
    const KeyCode code = XKeysymToKeycode(display, sym);
    if (code == 0) return;
    const bool shifted =
        XkbKeycodeToKeysym(display, code, 0, 0) != sym && XkbKeycodeToKeysym(display, code, 0, 1) == sym;
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    if (shifted && down) XTestFakeKeyEvent(display, shift, True, CurrentTime);
    XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
    if (shifted && !down) XTestFakeKeyEvent(display, shift, False, CurrentTime);
    XSync(display, False);
}

}  // namespace

void Screen::key(const std::string& names) const
{
    std::vector<KeySym> syms;
    std::stringstream in(names);
    for (std::string part; std::getline(in, part, '+');) syms.push_back(keysymOf(part));
    for (const KeySym s : syms) fakeKeysym(display_, s, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    for (auto s = syms.rbegin(); s != syms.rend(); ++s) fakeKeysym(display_, *s, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
}

void Screen::type(const std::string& ascii) const
{
    for (const char c : ascii) {
        const KeySym sym = c == ' '   ? XK_space
                           : c == '.' ? XK_period
                           : c == '/' ? XK_slash
                           : c == '_' ? XK_underscore
                           : c == '-' ? XK_minus
                                      : static_cast<KeySym>(c);
        fakeKeysym(display_, sym, true);
        fakeKeysym(display_, sym, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
}

void Screen::requestClose(unsigned long window) const
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &e);
    XSync(display_, False);
}

}  // namespace ProgramScreen
