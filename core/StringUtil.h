#pragma once
// Text helpers shared by many parts: replacing, placeholders, trimming,
// splitting, joining and time display. printf-style formatting is in
// core/Format.h, the conversions in core/StringConvert.h.
#include <functional>
#include <string>
#include <vector>

namespace System::String {

// Every occurrence of find, left to right, going on after each inserted
// replacement. An empty find changes nothing.
void replaceAll(std::wstring& text, const std::wstring& find, const std::wstring& replacement);

// Each "{name}" (shortest match) is replaced, at all its occurrences, by the
// callback's text for the name; the callback runs once for every match of
// the original text, also for one an earlier replacement already removed.
using PlaceholderCallback = std::function<const wchar_t*(const std::wstring& name)>;
void replacePlaceholders(std::wstring& text, const PlaceholderCallback& callback);

// Removes leading and trailing U+0020 only; a text of blanks becomes empty.
void trim(std::wstring& text);

// "-01:02:05.50" / "-01:02:05": sign only below 0, hours not limited to two
// digits, cut to 15 characters.
void formatTimeHundredths(wchar_t (&out)[16], double seconds);
void formatTimeSeconds(wchar_t (&out)[16], double seconds);

// Every separator yields a piece, empty pieces included; "" gives one empty piece.
std::vector<std::string> splitComma(const std::string& text);
std::vector<std::string> split(const std::string& text, char separator);
std::vector<std::wstring> splitWide(const std::wstring& text, wchar_t separator);

// With a "." in the text: trailing "0" removed, then a trailing ".".
void trimNumber(std::string& text);

// The initial text, then for each element the separator and the element.
template <class Range>
std::wstring join(const std::wstring& initial, const Range& elements, wchar_t separator)
{
    std::wstring out = initial;
    for (const auto& e : elements) {
        out += separator;
        out += e;
    }
    return out;
}

}  // namespace System::String
