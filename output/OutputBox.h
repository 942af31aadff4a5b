#pragma once
// The message boxes of the output side, captioned "Toriva Kelmat2" with the
// text through the Message table. Tests answer them through the hook.
#include <functional>
#include <string>

namespace Plugin {

// Shows the box (type as Platform::Ui::messageBox takes it); returns the button.
int showOutputBox(const std::wstring& text, unsigned type);

// Receives the untranslated text and the type; returns the button. An empty
// hook gives the real boxes back.
using OutputBoxHook = std::function<int(const std::wstring& text, unsigned type)>;
void setOutputBoxHook(OutputBoxHook hook);

}  // namespace Plugin
