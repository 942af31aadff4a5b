#pragma once
// Points fontconfig at the test fonts before anything reads its configuration.
#include <cstdlib>
#include <string>

namespace TestFonts {

inline const bool configured = [] {
    setenv("FONTCONFIG_FILE", TORIVA_TEST_FONTS_CONF, 1);
    return true;
}();

inline std::string file(const char* name)
{
    return std::string(TORIVA_TEST_FONT_DIR) + "/" + name;
}

}  // namespace TestFonts
