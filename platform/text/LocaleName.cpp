#include "platform/text/LocaleName.h"

#include <cstdlib>

namespace Platform::Text {

namespace {

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

struct LanguageEntry {
    uint16_t id;
    std::string_view name;
};

// The languages of the Windows name-table ids fonts carry in practice.
constexpr LanguageEntry languageTable[] = {
    {0x0401, "ar-SA"}, {0x0402, "bg-BG"}, {0x0403, "ca-ES"}, {0x0404, "zh-TW"}, {0x0405, "cs-CZ"}, {0x0406, "da-DK"},
    {0x0407, "de-DE"}, {0x0408, "el-GR"}, {0x0409, "en-US"}, {0x040A, "es-ES"}, {0x040B, "fi-FI"}, {0x040C, "fr-FR"},
    {0x040D, "he-IL"}, {0x040E, "hu-HU"}, {0x040F, "is-IS"}, {0x0410, "it-IT"}, {0x0411, "ja-JP"}, {0x0412, "ko-KR"},
    {0x0413, "nl-NL"}, {0x0414, "nb-NO"}, {0x0415, "pl-PL"}, {0x0416, "pt-BR"}, {0x0418, "ro-RO"}, {0x0419, "ru-RU"},
    {0x041A, "hr-HR"}, {0x041B, "sk-SK"}, {0x041D, "sv-SE"}, {0x041E, "th-TH"}, {0x041F, "tr-TR"}, {0x0421, "id-ID"},
    {0x0422, "uk-UA"}, {0x0424, "sl-SI"}, {0x0425, "et-EE"}, {0x0426, "lv-LV"}, {0x0427, "lt-LT"}, {0x0429, "fa-IR"},
    {0x042A, "vi-VN"}, {0x0439, "hi-IN"}, {0x043E, "ms-MY"}, {0x0804, "zh-CN"}, {0x0807, "de-CH"}, {0x0809, "en-GB"},
    {0x080A, "es-MX"}, {0x080C, "fr-BE"}, {0x0816, "pt-PT"}, {0x0C04, "zh-HK"}, {0x0C07, "de-AT"}, {0x0C09, "en-AU"},
    {0x0C0A, "es-ES"}, {0x0C0C, "fr-CA"}, {0x1004, "zh-SG"}, {0x1009, "en-CA"}, {0x100C, "fr-CH"}, {0x1404, "zh-MO"},
    {0x1409, "en-NZ"},
};

}  // namespace

std::optional<std::string> localeNameOf(std::string_view posixLocale)
{
    const std::string_view code = posixLocale.substr(0, posixLocale.find_first_of(".@"));
    if (code.empty() || code == "C" || code == "POSIX") return std::nullopt;
    std::string name;
    const size_t split = code.find('_');
    for (char c : code.substr(0, split)) name += lower(c);
    if (split != std::string_view::npos) {
        name += '-';
        for (char c : code.substr(split + 1)) name += upper(c);
    }
    return name;
}

std::optional<std::string> userLocaleName()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return localeNameOf(value);
    }
    return std::nullopt;
}

std::string_view localeNameOfLanguageId(uint16_t languageId)
{
    for (const LanguageEntry& entry : languageTable)
        if (entry.id == languageId) return entry.name;
    return {};
}

bool sameLocaleName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

}  // namespace Platform::Text
