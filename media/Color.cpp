#include "media/Color.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/Format.h"

namespace Media {

namespace {

constexpr const char* invalidText = "RGB argument is invalid.";

template <class Char>
std::basic_string_view<Char> trimSpaces(std::basic_string_view<Char> text)
{
    const auto first = text.find_first_not_of(Char(' '));
    if (first == text.npos) return {};
    const auto last = text.find_last_not_of(Char(' '));
    return text.substr(first, last - first + 1);
}

template <class Char>
int hexDigit(Char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One colour component: two characters read as the C library reads base 16:
// leading white space, a sign and a "0x" prefix are taken, digits are read
// while there are any, and a text without digits fails as stoi fails.
template <class Char>
int parsePair(std::basic_string_view<Char> pair)
{
    size_t i = 0;
    auto isSpace = [](Char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < pair.size() && isSpace(pair[i])) ++i;
    bool negative = false;
    if (i < pair.size() && (pair[i] == '+' || pair[i] == '-')) negative = pair[i++] == '-';
    if (i + 2 < pair.size() && pair[i] == '0' && (pair[i + 1] == 'x' || pair[i + 1] == 'X') &&
        hexDigit(pair[i + 2]) >= 0)
        i += 2;
    if (i >= pair.size() || hexDigit(pair[i]) < 0) throw std::invalid_argument("invalid stoi argument");
    int value = 0;
    for (; i < pair.size() && hexDigit(pair[i]) >= 0; ++i) value = value * 16 + hexDigit(pair[i]);
    return negative ? -value : value;
}

template <class Char>
ColorF parse(std::basic_string_view<Char> text)
{
    const auto digits = trimSpaces(text);
    if (digits.size() != 6 && digits.size() != 8) throw std::runtime_error(invalidText);
    ColorF c;
    c.r = parsePair(digits.substr(0, 2)) / 255.0f;
    c.g = parsePair(digits.substr(2, 2)) / 255.0f;
    c.b = parsePair(digits.substr(4, 2)) / 255.0f;
    c.a = digits.size() == 8 ? parsePair(digits.substr(6, 2)) / 255.0f : 1.0f;
    return c;
}

template <class Char>
void setFromText(RGB8& colour, std::basic_string_view<Char> text)
{
    const auto digits = trimSpaces(text);
    if (digits.empty()) throw std::runtime_error(invalidText);
    if (digits.size() != 6) return;
    const int r = parsePair(digits.substr(0, 2));
    const int g = parsePair(digits.substr(2, 2));
    const int b = parsePair(digits.substr(4, 2));
    colour = {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
}

uint8_t toByte(float x)
{
    const float v = std::round(x * 255.0f);
    if (!std::isfinite(v) || v < -2147483648.0f || v >= 2147483648.0f) return 0;
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

}  // namespace

RGB8 RGB8::fromFloat(float r, float g, float b)
{
    return {toByte(r), toByte(g), toByte(b)};
}

std::string RGB8::toString() const
{
    return System::String::formatNarrow("%02x%02x%02x", r, g, b);
}

std::wstring RGB8::toWString() const
{
    return System::String::formatWide(L"%02x%02x%02x", r, g, b);
}

void RGB8::fromString(std::string_view text)
{
    setFromText(*this, text);
}

void RGB8::fromString(std::wstring_view text)
{
    setFromText(*this, text);
}

ColorF parseRGBA(std::string_view text)
{
    return parse(text);
}

ColorF parseRGBA(std::wstring_view text)
{
    return parse(text);
}

std::array<float, 3> convertRgbToHsv(float r, float g, float b)
{
    float max, d, e;
    if (r >= g && r >= b) {
        max = r;
        d = r - std::min(g, b);
        e = (g - b) / d;
    } else if (g >= b) {
        max = g;
        d = g - std::min(r, b);
        e = (b - r) / d + 2;
    } else {
        max = b;
        d = b - std::min(r, g);
        e = (r - g) / d + 4;
    }
    float hue = std::fmod((d > 0 ? e : 0.0f) / 6.0f, 1.0f);
    if (hue < 0) hue += 1.0f;
    return {hue, max > 0 ? d / max : 0.0f, max};
}

ColorF convertHsvToRgb(float h, float s, float v)
{
    float a = std::fmod(h, 1.0f) * 6.0f;
    if (a < 0) a += 6.0f;
    const float c = (1 - s) * v;
    const float k = v - c;
    // A hue that is not a number falls to the last sector rather than to an undefined cast.
    const int sector = (a >= 0 && a < 6) ? static_cast<int>(a) : 6;
    switch (sector) {
        case 0:
            return {v, c + k * a, c, 1.0f};
        case 1:
            return {c + k * (2 - a), v, c, 1.0f};
        case 2:
            return {c, v, c + k * (a - 2), 1.0f};
        case 3:
            return {c, c + k * (4 - a), v, 1.0f};
        case 4:
            return {c + k * (a - 4), c, v, 1.0f};
        default:
            return {v, c, c + k * (6 - a), 1.0f};
    }
}

}  // namespace Media
