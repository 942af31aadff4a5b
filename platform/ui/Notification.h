#pragma once
// A desktop notice (the tray balloon of Windows) over libnotify. Without a
// screen nothing is sent, so nothing waits on a session bus that is not
// there; callers log the notice either way.
#include <cstddef>
#include <cstdint>
#include <string>

namespace Platform::Ui {

// True when a notification daemon took the notice.
bool showNotification(const std::wstring& title, const std::wstring& text);

// A notice with an icon (PNG bytes, may be null) that the daemon drops after
// timeout milliseconds. Its handle, or 0 with the reason in error.
uintptr_t showNotice(const std::wstring& title, const std::wstring& text, const uint8_t* png, size_t size, int timeout,
                     std::string& error);
// Takes a notice off the screen (closed already: nothing).
void closeNotice(uintptr_t notice);

}  // namespace Platform::Ui
