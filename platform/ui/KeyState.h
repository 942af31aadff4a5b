#pragma once
// Whether modifier keys are held as of the input message last retrieved
// (GetKeyState), or as a test set them.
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
