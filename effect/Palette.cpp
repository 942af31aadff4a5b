#include "effect/Palette.h"

#include <cmath>
#include <limits>

#include "core/StringConvert.h"
#include "core/StringUtil.h"

namespace Effect {
namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The leading decimal integer after white space, as strtol reads it; false
// when there is none or it does not fit.
bool leadingInteger(std::string_view text, long long& out)
{
    size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const size_t first = i;
    long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (v > (std::numeric_limits<int>::max)()) return false;  // far outside any slot
        v = v * 10 + (text[i] - '0');
    }
    if (i == first) return false;
    out = negative ? -v : v;
    return true;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A colour pair read from its leading hexadecimal digits; -1 when it has none.
int hexPair(std::string_view pair)
{
    const int high = hexDigit(pair[0]);
    if (high < 0) return -1;
    const int low = hexDigit(pair[1]);
    return low < 0 ? high : high * 16 + low;
}

std::string_view trimSpaces(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

int toByte(float component)
{
    const double v = std::round(static_cast<double>(component) * 255.0);  // halves away from zero
    if (!(v > 0.0)) return 0;
    return v > 255.0 ? 255 : static_cast<int>(v);
}

}  // namespace

Palette::Palette(std::wstring n, std::vector<PaletteColor> c) : name(std::move(n)), colors(std::move(c)) {}

std::vector<PaletteColor> Palette::parseText(std::string_view text)
{
    std::vector<PaletteColor> slots(slotCount);
    // A text file ends at its first NUL, as every reader of text files has it.
    text = text.substr(0, text.find('\0'));
    for (std::string_view line : System::String::split(std::string(text), '\n')) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        if (line.empty() || line.front() == ';') continue;
        const auto parts = System::String::split(std::string(line), '=');
        if (parts.size() != 2) continue;
        long long index = 0;
        if (!leadingInteger(parts[0], index) || index < 0 || index >= static_cast<long long>(slotCount)) continue;
        const auto pieces = System::String::split(std::string(parts[1]), '|');
        // A colour that is not exactly six characters is not a colour: such a
        // line is skipped rather than giving the slot an arbitrary value.
        const std::string_view rgb = trimSpaces(pieces[0]);
        if (rgb.size() != 6) continue;
        const int r = hexPair(rgb.substr(0, 2)), g = hexPair(rgb.substr(2, 2)), b = hexPair(rgb.substr(4, 2));
        if (r < 0 || g < 0 || b < 0) continue;
        PaletteColor& slot = slots[static_cast<size_t>(index)];
        slot.color = {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f};
        // A name ends where a written line would end: a CR at its end would
        // be cut from the line it is written on.
        std::string_view name = pieces.size() > 1 ? std::string_view(pieces[1]) : std::string_view();
        while (!name.empty() && name.back() == '\r') name.remove_suffix(1);
        slot.name = System::String::utf8ToWide(name);
    }
    return slots;
}

std::string Palette::formatText(const std::vector<PaletteColor>& colors)
{
    static const char* const digits = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < colors.size(); ++i) {
        text += std::to_string(i);
        text += '=';
        for (int c = 0; c < 3; ++c) {
            const int v = toByte(colors[i].color[static_cast<size_t>(c)]);
            text += digits[v >> 4];
            text += digits[v & 15];
        }
        if (!colors[i].name.empty()) {
            text += '|';
            text += System::String::wideToUtf8(colors[i].name);
        }
        text += "\r\n";
    }
    return text;
}

bool Palette::canStoreName(const std::wstring& name)
{
    return name.find_first_of(std::wstring_view(L"=|\r\n\0", 5)) == std::wstring::npos;
}

std::vector<PaletteColor> Palette::defaultColors()
{
    struct Base {
        const wchar_t* name;
        float r, g, b;
    };
    static const Base bases[] = {
        {L"white", 1, 1, 1}, {L"red", 1, 0, 0},  {L"yellow", 1, 1, 0},  {L"green", 0, 1, 0},
        {L"aqua", 0, 1, 1},  {L"blue", 0, 0, 1}, {L"magenta", 1, 0, 1}, {L"black", 0, 0, 0},
    };
    std::vector<PaletteColor> slots;
    slots.reserve(slotCount);
    for (const Base& base : bases) {
        for (int k = 0; k < 8; ++k) {
            const float f = static_cast<float>(8 - k) / 8.0f;
            PaletteColor slot;
            slot.color = {base.r * f, base.g * f, base.b * f, 1.0f};
            if (k == 0) slot.name = base.name;
            slots.push_back(std::move(slot));
        }
    }
    return slots;
}

}  // namespace Effect
