#pragma once
// printf-style formatting that never depends on the C locale. Texts keep the
// exact output of their printf formats; wide formats take wide strings for %s.
#include <fmt/printf.h>
#include <fmt/xchar.h>

#include <string>

namespace System::String {

constexpr size_t formatLimit = 1023;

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
    if (s.size() > formatLimit) s.resize(formatLimit);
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
