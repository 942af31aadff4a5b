#pragma once
// Natural order of names for sorted lists (fonts, bookmarks).
#include <string_view>

namespace System {

// -1, 0 or 1: the user's locale, case, width, kana type and symbols ignored,
// digits compared as numbers ("a2" before "A10"); 0 when it cannot compare.
int compareNatural(std::wstring_view a, std::wstring_view b);

}  // namespace System
