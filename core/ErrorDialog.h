#pragma once
// The error boxes that core code shows: the dialog framework installs the
// handlers that put them on screen; until then (and in tests) the texts go to
// the log and to standard error.
#include <functional>
#include <string>

namespace System::ErrorDialog {

inline constexpr const char* exceptionCaption = "Toriva Kelmat2 [2.0beta18] : Application Exception";

// Shows a finished wide text in the error box "Toriva Kelmat2" (translated,
// logged) and returns when it is closed.
using ErrorHandler = std::function<void(const std::wstring& text)>;
// Shows a narrow (ANSI) text unchanged in a modal error box with the caption.
using BoxHandler = std::function<void(const std::string& text, const char* caption)>;

// An empty handler restores the default.
void setErrorHandler(ErrorHandler handler);
void setBoxHandler(BoxHandler handler);

// Default: the ERROR line "show error dialog.\n%s" (place "Dialog::showError").
void showError(const std::wstring& text);
// Default: the caption and text on standard error.
void showErrorBox(const std::string& text, const char* caption);
// Logs "show exception dialog.\n%s" (place "Dialog::showException") and shows
// the text in the box of an application exception.
void showException(const std::string& text);

}  // namespace System::ErrorDialog
