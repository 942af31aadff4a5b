#pragma once
// Locale-aware comparison of names for sorted lists.
#include <string>
#include <string_view>

namespace Platform::Ui {

// Natural order in the user's locale: case, width, kana type and symbols
// ignored, runs of digits compared as numbers. -1, 0 or 1; 0 when the
// comparison cannot be made.
int compareNatural(std::u16string_view a, std::u16string_view b);
// The bytes whose order (as unsigned bytes, std::string's) is that of
// compareNatural, for sorting many names; empty when it cannot be made.
std::string naturalSortKey(std::string_view utf8);

}  // namespace Platform::Ui
