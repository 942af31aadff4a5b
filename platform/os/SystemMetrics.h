#pragma once
// The user-interface metrics the editor takes from the desktop: GTK's
// settings when a display is there, otherwise the values a default Windows
// desktop has. Installed memory comes from the kernel.
#include <cstdint>

namespace Platform::Os {

struct SystemMetrics {
    int keyboardDelay = 1;     // 0..3, as the Windows keyboard-delay setting counts
    int keyboardSpeed = 31;    // 0..31, as the Windows keyboard-speed setting counts
    int caretBlinkTime = 530;  // ms from one state of the caret to the other
    int dragWidth = 4;
    int dragHeight = 4;
    int doubleClickTime = 500;
    int screenWidth = 1920;
    int screenHeight = 1080;
    bool memoryKnown = false;
    uint64_t installedMemoryKb = 0;
    int systemDpi = 96;
    // The mouse cursor's height: tooltips at the mouse go below it.
    int cursorHeight = 32;
};

// Initialises GTK when a display is named in the environment and GTK is not
// running yet; never fails.
SystemMetrics querySystemMetrics();

}  // namespace Platform::Os
