#include "core/StringUtil.h"

#include <cmath>
#include <cstdint>
#include <cwchar>
#include <regex>

#include "core/Format.h"

namespace System::String {

namespace {

const std::wregex& placeholderPattern()
{
    static const std::wregex pattern(L"\\{(.+?)\\}", std::regex::ECMAScript);
    return pattern;
}

struct TimeParts {
    const wchar_t* sign;
    int64_t hours, minutes, seconds, hundredths;
};

TimeParts timeParts(double value)
{
    double a = std::fabs(value);
    // Neither a NaN nor a value past any sensible duration may overflow the integers.
    if (!(a == a)) a = 0;
    if (a > 1e15) a = 1e15;
    const auto s = static_cast<int64_t>(a);
    return {value < 0 ? L"-" : L"", s / 3600, (s % 3600) / 60, s % 60, static_cast<int64_t>(a * 100) % 100};
}

// Into a buffer of the stack: the time counter formats a time per playback frame.
template <class... Args>
void writeCut(wchar_t (&out)[16], const wchar_t* format, Args... args)
{
    wchar_t text[64];
    if (std::swprintf(text, 64, format, args...) < 0) text[0] = L'\0';
    const size_t n = std::min<size_t>(std::wcslen(text), 15);
    std::wmemcpy(out, text, n);
    out[n] = L'\0';
}

template <class S, class C>
std::vector<S> splitAt(const S& text, C separator)
{
    std::vector<S> pieces;
    size_t pos = 0;
    while (true) {
        const size_t found = text.find(separator, pos);
        if (found == S::npos) {
            pieces.push_back(text.substr(pos));
            return pieces;
        }
        pieces.push_back(text.substr(pos, found - pos));
        pos = found + 1;
    }
}

}  // namespace

void replaceAll(std::wstring& text, const std::wstring& find, const std::wstring& replacement)
{
    if (find.empty()) return;
    size_t pos = 0;
    while ((pos = text.find(find, pos)) != std::wstring::npos) {
        text.replace(pos, find.size(), replacement);
        pos += replacement.size();
    }
}

void replacePlaceholders(std::wstring& text, const PlaceholderCallback& callback)
{
    const std::wstring copy = text;
    for (std::wsregex_iterator it(copy.begin(), copy.end(), placeholderPattern()), end; it != end; ++it) {
        const std::wsmatch& match = *it;
        const std::wstring name = match[1].matched ? match[1].str() : std::wstring();
        const wchar_t* value = callback ? callback(name) : nullptr;
        replaceAll(text, match[0].str(), value ? value : L"");
    }
}

void trim(std::wstring& text)
{
    const size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos) {
        text.clear();
        return;
    }
    const size_t last = text.find_last_not_of(L' ');
    text = text.substr(first, last - first + 1);
}

void formatTimeHundredths(wchar_t (&out)[16], double seconds)
{
    const TimeParts t = timeParts(seconds);
    writeCut(out, L"%ls%02lld:%02lld:%02lld.%02lld", t.sign, static_cast<long long>(t.hours),
             static_cast<long long>(t.minutes), static_cast<long long>(t.seconds),
             static_cast<long long>(t.hundredths));
}

void formatTimeSeconds(wchar_t (&out)[16], double seconds)
{
    const TimeParts t = timeParts(seconds);
    writeCut(out, L"%ls%02lld:%02lld:%02lld", t.sign, static_cast<long long>(t.hours),
             static_cast<long long>(t.minutes), static_cast<long long>(t.seconds));
}

std::vector<std::string> splitComma(const std::string& text)
{
    return splitAt(text, ',');
}

std::vector<std::string> split(const std::string& text, char separator)
{
    return splitAt(text, separator);
}

std::vector<std::wstring> splitWide(const std::wstring& text, wchar_t separator)
{
    return splitAt(text, separator);
}

void trimNumber(std::string& text)
{
    if (text.find('.') == std::string::npos) return;
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
}

}  // namespace System::String
