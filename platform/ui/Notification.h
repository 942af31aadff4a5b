#pragma once
// A desktop notice (the tray balloon of Windows) over libnotify. Without a
// screen nothing is sent, so nothing waits on a session bus that is not
// there; callers log the notice either way.
#include <string>

namespace Platform::Ui {

// True when a notification daemon took the notice.
bool showNotification(const std::wstring& title, const std::wstring& text);

}  // namespace Platform::Ui
