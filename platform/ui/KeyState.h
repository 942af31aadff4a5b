#pragma once
// Whether modifier keys are held, as GTK sees them at the moment of asking.
// Without a display (or with the headless backend chosen) the answer is the
// state a test set, released by default.
#include <cstdint>

namespace Platform::Ui {

enum ModifierKey : uint32_t {
    KeyShift = 1,
    KeyControl = 2,
    KeyAlt = 4,
};

// UI thread only.
bool isKeyDown(ModifierKey key);
// The keys that count as held while there is no display; a bit set of ModifierKey.
void setHeadlessKeyState(uint32_t keys);

}  // namespace Platform::Ui
