#pragma once
// The error box of the registries (duplicate names, failed registrations,
// failed saves). The message-box layer installs the handler that shows the
// box; until then, and in tests, the text goes to the handler set here.
#include <functional>
#include <string>

namespace Effect::ErrorBox {

using Handler = std::function<void(const std::wstring& text)>;

// Replaces the handler; an empty handler restores the default, which logs
// the text at ERROR level as the box would.
void setHandler(Handler handler);

// Shows the text (cut to 1023 characters). Waits until the box is closed.
void show(const std::wstring& text);

}  // namespace Effect::ErrorBox
