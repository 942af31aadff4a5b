#include "platform/ui/KeyState.h"

#include <atomic>

#include "platform/ui/Window.h"

namespace Platform::Ui {

namespace {

std::atomic<uint32_t> headlessKeys{0};

}  // namespace

bool isKeyDown(ModifierKey key)
{
    if (headlessKeys.load() & key) return true;
    switch (key) {
        case KeyShift:
            return getKeyState(VkShift) < 0;
        case KeyControl:
            return getKeyState(VkControl) < 0;
        case KeyAlt:
            return getKeyState(VkMenu) < 0;
    }
    return false;
}

void setHeadlessKeyState(uint32_t keys)
{
    headlessKeys = keys;
}

}  // namespace Platform::Ui
