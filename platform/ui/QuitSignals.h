#pragma once
// SIGINT and SIGTERM end the program the way closing the main window does:
// the handler runs on the UI thread from its loop (never inside the signal
// handler), where it asks the loop to end.
#include <functional>

namespace Platform::Ui {

// Installs the handler for both signals, replacing an earlier one; an empty
// handler gives the signals back their default action. UI thread only.
void setQuitSignalHandler(std::function<void(int signal)> handler);

}  // namespace Platform::Ui
