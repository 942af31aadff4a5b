// The real program on an X server of the test's own with a window manager:
// started and ended as a person starts and ends it, driven only through
// XTest input, and read only from what the screen shows.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TestSupport.h"

using Display = struct _XDisplay;

namespace ProgramScreen {

using Clock = std::chrono::steady_clock;

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit);

// The environment of this process with these variables replaced (an empty
// value removes one).
std::vector<std::string> environmentWith(const std::vector<std::pair<std::string, std::string>>& changes);

// Standard error goes to `errors`; `displayFd` becomes descriptor 3; the
// process starts in `folder` when one is given.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& errors,
            int displayFd = -1, const std::string& folder = "");
// The wait status, or -1 when the process did not end within the time.
int waitForExit(pid_t pid, std::chrono::milliseconds limit);
// SIGTERM, then SIGKILL after five seconds.
void end(pid_t pid);
bool hasThread(pid_t pid, const std::string& name);

struct Client {
    unsigned long id = 0;
    bool transient = false;
    std::string title;
};

struct Rgb {
    int r = 0, g = 0, b = 0;
};

class Screen {
public:
    // Starts Xvfb (1280 x 1024) and evilwm; `folder` keeps their output.
    explicit Screen(std::string folder);
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    bool ready() const { return display_ != nullptr && manager_ > 0; }
    const std::string& name() const { return name_; }
    Display* display() const { return display_; }

    // The mapped client windows whose title begins with `prefix`.
    std::vector<Client> clients(const std::string& prefix) const;
    std::string title(unsigned long window) const;
    // The window's client area on the screen.
    struct Area {
        int x = 0, y = 0, width = 0, height = 0;
    };
    Area area(unsigned long window) const;

    Rgb pixel(int x, int y) const;
    // Every fourth pixel of a rectangle, to tell whether something covers it.
    std::vector<unsigned long> sample(int x, int y, int width, int height) const;
    static double changed(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b);
    // Waits until the rectangle stays the same for 300 ms.
    bool settle(int x, int y, int width, int height, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    // The whole screen as a PNG file.
    void shot(const std::string& path) const;

    // XTest input; the pointer glides in steps so that drags are seen.
    void moveTo(int x, int y) const;
    void glide(int fromX, int fromY, int toX, int toY, int steps = 10,
               const std::function<void()>& between = nullptr) const;
    void button(int number, bool down) const;
    void click(int x, int y, int number = 1) const;
    // A key by its X key name ("Return", "ctrl+s", "space").
    void key(const std::string& names) const;
    void type(const std::string& ascii) const;
    // What the close button of the window manager's frame asks of a client.
    void requestClose(unsigned long window) const;

private:
    std::string folder_;
    std::string name_;
    Display* display_ = nullptr;
    pid_t server_ = 0, manager_ = 0;
};

}  // namespace ProgramScreen
