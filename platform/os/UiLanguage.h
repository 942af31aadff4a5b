#pragma once
// The user's interface language (GetUserDefaultUILanguage): a Windows
// language id whose low 10 bits are the primary language, read from the
// locale environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG, first set wins).
#include <cstdint>
#include <string_view>

namespace Platform::Os {

inline constexpr uint16_t LangNeutral = 0x00;
inline constexpr uint16_t LangJapanese = 0x11;

uint16_t userDefaultUiLanguage();
// The language id of a locale name such as "ja_JP.UTF-8" or "fr:en";
// LangNeutral for "C", "POSIX" and languages not in the table.
uint16_t languageIdOfLocale(std::string_view locale);

}  // namespace Platform::Os
