#include "platform/ui/KeyState.h"

#include <gtk/gtk.h>

#include <atomic>

#include "platform/ui/MessageBox.h"

namespace Platform::Ui {

namespace {

std::atomic<uint32_t> headlessKeys{0};

}  // namespace

bool isKeyDown(ModifierKey key)
{
    if (!hasDisplay()) return (headlessKeys.load() & key) != 0;
    GdkDisplay* display = gdk_display_get_default();
    GdkKeymap* keymap = display ? gdk_keymap_get_for_display(display) : nullptr;
    if (!keymap) return (headlessKeys.load() & key) != 0;
    const guint state = gdk_keymap_get_modifier_state(keymap);
    switch (key) {
        case KeyShift:
            return (state & GDK_SHIFT_MASK) != 0;
        case KeyControl:
            return (state & GDK_CONTROL_MASK) != 0;
        case KeyAlt:
            return (state & GDK_MOD1_MASK) != 0;
    }
    return false;
}

void setHeadlessKeyState(uint32_t keys)
{
    headlessKeys = keys;
}

}  // namespace Platform::Ui
