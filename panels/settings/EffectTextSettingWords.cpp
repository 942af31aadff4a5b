// The word-list file of the text panel's box: plain text handling only, so
// that its reader stands alone.
#include "core/StringConvert.h"
#include "core/StringUtil.h"
#include "panels/settings/EffectTextSettingControl.h"

namespace Component {

namespace {

std::wstring unescapeBreaks(std::wstring s)
{
    for (size_t at = s.find(L"\\n"); at != std::wstring::npos; at = s.find(L"\\n", at + 1)) s.replace(at, 2, L"\n");
    return s;
}

}  // namespace

std::vector<EffectTextSettingControl::WordItem> EffectTextSettingControl::parseWordList(std::string_view bytes)
{
    std::vector<WordItem> list;
    for (std::string_view line : System::String::split(std::string(bytes), '\n')) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        if (line.empty() || line.front() == ';') continue;
        const auto fields = System::String::split(std::string(line), '|');
        if (fields.size() < 2) continue;
        WordItem w;
        w.name = System::String::utf8ToWide(fields[0]);
        w.text = unescapeBreaks(System::String::utf8ToWide(fields[1]));
        if (fields.size() > 2) w.closingText = unescapeBreaks(System::String::utf8ToWide(fields[2]));
        list.push_back(std::move(w));
    }
    return list;
}

}  // namespace Component
