#include "tests/window/FakeInput.h"

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace FakeInput {

namespace {

Display* display()
{
    return gdk_x11_display_get_xdisplay(gdk_display_get_default());
}

}  // namespace

void motion(int screenX, int screenY)
{
    XTestFakeMotionEvent(display(), -1, screenX, screenY, 0);
    XFlush(display());
}

void button(int b, bool press)
{
    XTestFakeButtonEvent(display(), static_cast<unsigned>(b), press ? True : False, 0);
    XFlush(display());
}

void key(unsigned long keysym, bool press)
{
    const KeyCode code = XKeysymToKeycode(display(), static_cast<KeySym>(keysym));
    if (code == 0) return;
    XTestFakeKeyEvent(display(), code, press ? True : False, 0);
    XFlush(display());
}

}  // namespace FakeInput
