#pragma once
// The boxes of the edit service: a warning with OK and Cancel captioned
// "Toriva Kelmat2", its text through the translation table. Tests answer
// them through the hook.
#include <functional>
#include <string>

namespace Edit {

// True for OK.
bool askWarning(const std::wstring& text);
// An error box with OK, shown at once.
void showErrorBox(const std::wstring& text);
// An error box the UI thread shows later, from its loop (shown at once when
// there is no loop to take it).
void postErrorBox(const std::wstring& text);

// Receives the untranslated text and the box type; returns the button.
using BoxHook = std::function<int(const std::wstring& text, unsigned type)>;
// An empty hook gives the real boxes back.
void setBoxHook(BoxHook hook);

}  // namespace Edit
