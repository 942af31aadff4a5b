#include "core/StringConvert.h"

#include "platform/os/Codepage.h"

namespace System::String {

namespace {

constexpr char32_t replacement = 0xFFFD;

bool isSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

void appendUtf8(std::string& out, char32_t c)
{
    if (isSurrogate(c) || c > 0x10FFFF) c = replacement;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Decodes one character at s[i]; advances i past it, or past the longest
// valid prefix of a broken sequence (which then yields one U+FFFD).
char32_t decodeUtf8(std::string_view s, size_t& i, bool& valid)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    valid = true;
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int length;
    char32_t c;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        c = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        c = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        ++i;
        valid = false;
        return replacement;
    }
    size_t j = i + 1;
    for (int k = 1; k < length; ++k, ++j) {
        if (j >= s.size()) {
            i = j;
            valid = false;
            return replacement;
        }
        const auto b = static_cast<unsigned char>(s[j]);
        if (b < lo || b > hi) {
            i = j;
            valid = false;
            return replacement;
        }
        lo = 0x80;
        hi = 0xBF;
        c = (c << 6) | (b & 0x3F);
    }
    i = j;
    return c;
}

std::string_view untilNul(std::string_view s)
{
    const auto p = s.find('\0');
    return p == std::string_view::npos ? s : s.substr(0, p);
}

std::wstring_view untilNul(std::wstring_view s)
{
    const auto p = s.find(L'\0');
    return p == std::wstring_view::npos ? s : s.substr(0, p);
}

}  // namespace

void utf8ToWide(const char* utf8, std::wstring& out)
{
    out = utf8 ? utf8ToWide(std::string_view(utf8)) : std::wstring();
}

std::wstring utf8ToWide(std::string_view utf8)
{
    utf8 = untilNul(utf8);
    std::wstring out;
    out.reserve(utf8.size());
    bool valid;
    for (size_t i = 0; i < utf8.size();) out.push_back(static_cast<wchar_t>(decodeUtf8(utf8, i, valid)));
    return out;
}

void wideToUtf8(std::wstring_view wide, std::string& out)
{
    out.clear();
    for (wchar_t c : untilNul(wide)) appendUtf8(out, static_cast<char32_t>(c));
}

void wideToUtf8(const wchar_t* wide, std::string& out)
{
    out = wide ? wideToUtf8(std::wstring_view(wide)) : std::string();
}

std::string wideToUtf8(std::wstring_view wide)
{
    wide = untilNul(wide);
    std::string out;
    out.reserve(wide.size());
    for (wchar_t c : wide) appendUtf8(out, static_cast<char32_t>(c));
    return out;
}

bool isValidUtf8(std::string_view bytes)
{
    bool valid = true;
    for (size_t i = 0; i < bytes.size() && valid;) decodeUtf8(bytes, i, valid);
    return valid;
}

void toAnsi(const wchar_t* wide, std::string& out)
{
    out = wide ? toAnsi(std::wstring_view(wide)) : std::string();
}

std::string toAnsi(std::wstring_view wide)
{
    wide = untilNul(wide);
    if (wide.empty()) return {};
    return Platform::Os::utf8ToAnsi(wideToUtf8(wide));
}

std::wstring fromAnsi(std::string_view ansi)
{
    ansi = untilNul(ansi);
    if (ansi.empty()) return {};
    return utf8ToWide(Platform::Os::ansiToUtf8(ansi));
}

std::u16string toUtf16(std::wstring_view wide)
{
    std::u16string out;
    toUtf16(wide, out);
    return out;
}

void toUtf16(std::wstring_view wide, std::u16string& out)
{
    out.clear();
    out.reserve(wide.size());
    for (wchar_t w : wide) {
        auto c = static_cast<char32_t>(w);
        if (c > 0x10FFFF) c = replacement;
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
}

std::wstring fromUtf16(std::u16string_view utf16)
{
    std::wstring out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        const char16_t u = utf16[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (utf16[i + 1] - 0xDC00)));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out.push_back(static_cast<wchar_t>(replacement));
        } else {
            out.push_back(static_cast<wchar_t>(u));
        }
    }
    return out;
}

}  // namespace System::String
