#pragma once
// What the input and output plug-in hosts read from a plug-in's table in the
// same way: its texts, and the pixel formats a plug-in names by a fourcc.
#include <cstdint>
#include <cstring>
#include <string>

#include "plugin/GuardedCall.h"

namespace Plugin::PluginTable {

// A text of the table (UTF-16); none for a null pointer.
std::wstring text(const char16_t* utf16);
// A file filter: the whole list up to its double NUL.
std::wstring filterList(const char16_t* list);
// The format of a fourcc a plug-in exchanges pictures in ("YUY2", "PA64",
// "HF64", "YC48"), or 0.
int32_t pixelFormatOfFourcc(uint32_t code);

struct Texts {
    std::wstring name;
    std::wstring fileFilter;
    std::wstring information;
};

// Copies the table and reads its texts. A bad table pointer, or texts that
// are not there, are reported like a fault inside the plug-in.
template <class Table>
Texts copy(Table& to, const Table* from, const char* place, const std::wstring& label)
{
    Texts texts;
    guardedCall(
        [&] {
            std::memcpy(&to, from, sizeof to);
            texts.name = text(to.name);
            texts.fileFilter = filterList(to.filefilter);
            texts.information = text(to.information);
        },
        "memcpy", place, label);
    return texts;
}

}  // namespace Plugin::PluginTable
