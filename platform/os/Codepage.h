#pragma once
// The system's "ANSI code page", which is CP932 (Shift_JIS) here, through iconv.
#include <string>
#include <string_view>

namespace Platform::Os {

// UTF-8 to CP932. Characters CP932 lacks become "?" (best fit). Never fails.
std::string utf8ToAnsi(std::string_view utf8);
// CP932 to UTF-8. Bytes that are no CP932 character become U+FFFD.
std::string ansiToUtf8(std::string_view ansi);

}  // namespace Platform::Os
