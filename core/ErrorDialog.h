#pragma once
// The error boxes that core code shows. The dialog framework installs its
// own handlers (translation, owner window); until then plain message boxes
// are shown (standard error without a screen).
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

// Default: the ERROR line "show error dialog.\n%s" (place "Dialog::showError"),
// then the box.
void showError(const std::wstring& text);
void showErrorBox(const std::string& text, const char* caption);
// Logs "show exception dialog.\n%s" (place "Dialog::showException") and shows
// the text in the box of an application exception.
void showException(const std::string& text);

}  // namespace System::ErrorDialog
