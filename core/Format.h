#pragma once
// printf-style formatting that never depends on the C locale. Texts keep the
// exact output of their printf formats; wide formats take wide strings for %s.
#include <fmt/printf.h>
#include <fmt/xchar.h>

#include <cstdint>
#include <string>

namespace System::String {

constexpr size_t formatLimit = 1023;

// Wide texts are limited in UTF-16 code units, as their buffers hold them, so
// that the limit does not change with the width of wchar_t; a character that
// would not fit whole is dropped.
inline void cutWideToLimit(std::wstring& s, size_t limit = formatLimit)
{
    size_t units = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        units += static_cast<uint32_t>(s[i]) >= 0x10000 ? 2 : 1;
        if (units > limit) {
            s.resize(i);
            return;
        }
    }
}

// Formats into at most 1023 characters (longer output is cut). A fault in the
// format gives the format itself, so a bad format never loses the text.
template <class... Args>
std::string formatNarrow(const char* format, const Args&... args)
{
    std::string s;
    try {
        s = fmt::sprintf(format, args...);
    } catch (const std::exception&) {
        s = format ? format : "";
    }
    if (s.size() > formatLimit) s.resize(formatLimit);
    return s;
}

template <class... Args>
std::wstring formatWide(const wchar_t* format, const Args&... args)
{
    std::wstring s;
    try {
        s = fmt::sprintf(format, args...);
    } catch (const std::exception&) {
        s = format ? format : L"";
    }
    cutWideToLimit(s);
    return s;
}

// Wide printf formatting cut at 1023 characters and at the first NUL.
template <class... Args>
std::wstring format(const wchar_t* fmt, const Args&... args)
{
    std::wstring s = formatWide(fmt, args...);
    if (const auto p = s.find(L'\0'); p != std::wstring::npos) s.resize(p);
    return s;
}

}  // namespace System::String
