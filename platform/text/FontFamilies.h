#pragma once
// The font families installed on this machine, as fontconfig lists them.
#include <string>
#include <vector>

namespace Platform::Text {

// Each family once (UTF-8, its first name), in no particular order; empty
// when fontconfig cannot start.
std::vector<std::string> listFontFamilies();

}  // namespace Platform::Text
