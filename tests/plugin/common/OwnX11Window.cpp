#include "tests/plugin/common/OwnX11Window.h"

#include <X11/Xlib.h>

namespace OwnX11Window {

namespace {

Display* display()
{
    static Display* d = XOpenDisplay(nullptr);
    return d;
}

}  // namespace

uint64_t create(int width, int height, uint32_t colour)
{
    Display* d = display();
    if (!d) return 0;
    const ::Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(width),
                                           static_cast<unsigned>(height), 0, 0, colour);
    XSync(d, False);
    return w;
}

bool exists(uint64_t window)
{
    XWindowAttributes a{};
    return display() && XGetWindowAttributes(display(), window, &a) != 0;
}

bool mapped(uint64_t window)
{
    XWindowAttributes a{};
    return display() && XGetWindowAttributes(display(), window, &a) != 0 && a.map_state != IsUnmapped;
}

void destroy(uint64_t window)
{
    if (!display()) return;
    XDestroyWindow(display(), window);
    XSync(display(), False);
}

}  // namespace OwnX11Window
