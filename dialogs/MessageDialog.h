#pragma once
// The boxes of the whole program: the error box every recoverable failure
// ends in, the OK/Cancel question, the fatal exception box, and their
// posted forms for worker threads, which the UI thread shows from its loop
// (event commands 6 and 5). Boxes are modal to the main window and disable
// every window of the program while open; before the main window exists
// they are task-modal. Texts are cut at 1023 characters. Formats are
// literals: outside text goes in as an argument or as a finished text.
#include <exception>
#include <string>

#include "core/Format.h"

namespace Dialog {

inline constexpr const wchar_t* boxCaption = L"Toriva Kelmat2";
inline constexpr const char* exceptionBoxCaption = "Toriva Kelmat2 [2.0beta18] : Application Exception";

// A narrow (ANSI) text, untranslated, with the error icon.
int showErrorBox(const std::string& text, const std::string& caption);
// A finished text: logged, translated through the Message table, shown.
void showError(const std::wstring& text);
template <class... A>
requires(sizeof...(A) > 0) void showError(const wchar_t* format, const A&... args)
{
    showError(System::String::formatWide(format, args...));
}
// Narrow: logged and shown untranslated.
void showErrorNarrow(const std::string& text);
// OK and Cancel with the warning icon; true for OK.
bool showConfirm(const std::wstring& text);
// The fatal box: the text and the note that the project is backed up.
void showException(const std::exception& e);

// From any thread; false (and nothing shown) when the post was refused.
bool postError(const std::wstring& text);
template <class... A>
requires(sizeof...(A) > 0) bool postError(const wchar_t* format, const A&... args)
{
    return postError(System::String::formatWide(format, args...));
}
bool postException(const std::exception& e);

// The box type of a box of this kind now: task-modal without a main window.
uint32_t boxType(uint32_t type);

}  // namespace Dialog
