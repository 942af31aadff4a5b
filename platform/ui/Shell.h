#pragma once
// The desktop's own handlers: a folder in the file manager, a web page in
// the browser, through GIO's default application for the URI. Without a
// screen nothing is launched.
#include <functional>
#include <string>

namespace Platform::Ui {

// path: UTF-8 with "/" separators. False when no handler took it.
bool showFolder(const std::string& path);
bool openUri(const std::string& uri);

namespace Headless {
// Takes every URI in place of the desktop (tests); reset with an empty one.
void setUriLauncher(std::function<bool(const std::string& uri)> launcher);
}  // namespace Headless

}  // namespace Platform::Ui
