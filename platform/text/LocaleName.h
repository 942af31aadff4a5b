#pragma once
// Locale names as font name tables and the font collection use them: BCP 47
// tags such as "ja-JP", matched without regard to case.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Platform::Text {

// The user's locale as "ja-JP", from LC_ALL, LC_MESSAGES or LANG (the first
// that is set); none for "C", "POSIX" or an unset environment.
std::optional<std::string> userLocaleName();
// "ja_JP.UTF-8@euro" -> "ja-JP"; none for "C", "POSIX" and empty text.
std::optional<std::string> localeNameOf(std::string_view posixLocale);

// The tag of a Windows language id of a name table ("ja-JP" for 0x411);
// empty for an id not in the table.
std::string_view localeNameOfLanguageId(uint16_t languageId);

bool sameLocaleName(std::string_view a, std::string_view b);

}  // namespace Platform::Text
