#pragma once
// The lock of window input while a file output runs: closed, its hook sees
// every message first, then input, commands, close requests and drops are
// dropped; painting, sizing and event commands still run.
#include <functional>

#include "platform/ui/MessageQueue.h"

namespace Window {

using InputHook = std::function<bool(Platform::Ui::Hwnd&, uint32_t&, Platform::Ui::WParam&, Platform::Ui::LParam&)>;

// Closing the lock also greys the menu bar (through the hook the window
// service installs).
void setWindowInput(bool enabled, InputHook hook);
void setWindowInputMenuHook(std::function<void(bool enabled)> hook);
bool windowInputEnabled();
// True when the lock consumes or drops the message.
bool windowInputBlocks(Platform::Ui::Hwnd hwnd, uint32_t message, Platform::Ui::WParam wParam,
                       Platform::Ui::LParam lParam);

}  // namespace Window
