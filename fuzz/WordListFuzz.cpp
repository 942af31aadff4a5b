// Any bytes as the text panel's word list "default.word": every entry comes
// from one line of two or more fields, none of which can hold the field
// separator, and only the inserted texts turn "\n" into line breaks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "panels/settings/EffectTextSettingControl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto list = Component::EffectTextSettingControl::parseWordList(text);
    const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    if (list.size() > lines) FuzzSupport::fail("more entries than lines", std::string(text), "");
    for (const auto& w : list) {
        for (const std::wstring* field : {&w.name, &w.text, &w.closingText})
            if (field->find(L'|') != std::wstring::npos)
                FuzzSupport::fail("a field holds the separator", std::string(text), "");
        if (w.name.find(L'\n') != std::wstring::npos) FuzzSupport::fail("a name spans lines", std::string(text), "");
    }
    return 0;
}
