#pragma once
// Wide texts for GTK and GLib: UTF-8, a code point that is no character (a
// lone surrogate, beyond U+10FFFF) as U+FFFD.
#include <string>

namespace Platform::Ui {

std::string utf8(const std::wstring& text);

}  // namespace Platform::Ui
