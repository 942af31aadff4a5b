#include "platform/os/UiLanguage.h"

#include <cstdlib>
#include <string>

namespace Platform::Os {

uint16_t languageIdOfLocale(std::string_view locale)
{
    // LANGUAGE lists several, separated by colons: the first counts.
    locale = locale.substr(0, locale.find(':'));
    const std::string_view code = locale.substr(0, locale.find_first_of("_.@"));
    struct Entry {
        std::string_view code;
        uint16_t primary;
        uint16_t sub;
    };
    static constexpr Entry table[] = {
        {"ja", 0x11, 0x01}, {"en", 0x09, 0x01}, {"zh", 0x04, 0x02}, {"ko", 0x12, 0x01}, {"fr", 0x0C, 0x01},
        {"de", 0x07, 0x01}, {"es", 0x0A, 0x03}, {"it", 0x10, 0x01}, {"pt", 0x16, 0x02}, {"ru", 0x19, 0x01},
    };
    for (const auto& e : table)
        if (code == e.code) return static_cast<uint16_t>((e.sub << 10) | e.primary);
    return LangNeutral;
}

uint16_t userDefaultUiLanguage()
{
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return languageIdOfLocale(value);
    }
    return LangNeutral;
}

}  // namespace Platform::Os
