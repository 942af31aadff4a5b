#include "effect/ItemText.h"

#include <fmt/format.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace Effect::ItemText {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

size_t skipBlanks(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    return i;
}

}  // namespace

int32_t toInt(std::string_view text)
{
    size_t i = skipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    size_t digits = i;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == i) throw std::invalid_argument("invalid stoi argument");
    int64_t value = 0;
    for (size_t k = i; k < digits; ++k) {
        value = value * 10 + (text[k] - '0');
        if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1)
            throw std::out_of_range("stoi argument out of range");
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw std::out_of_range("stoi argument out of range");
    return static_cast<int32_t>(value);
}

double toDouble(std::string_view text)
{
    size_t i = skipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    // One sign only: from_chars would take a second "-" ("--5") as a number.
    if (first < last && (*first == '+' || *first == '-')) throw std::invalid_argument("invalid stod argument");
    auto format = std::chars_format::general;
    if (last - first >= 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
        // "0x" alone reads as 0 followed by an ignored "x", as strtod does;
        // hexadecimal digits may start at the point ("0x.8").
        const auto isHex = [&](const char* p) { return p < last && std::isxdigit(static_cast<unsigned char>(*p)); };
        if (isHex(first + 2) || (first + 2 < last && first[2] == '.' && isHex(first + 3))) {
            first += 2;
            format = std::chars_format::hex;
        }
    }
    double value = 0.0;
    const auto result = std::from_chars(first, last, value, format);
    if (result.ec == std::errc::invalid_argument) throw std::invalid_argument("invalid stod argument");
    if (result.ec == std::errc::result_out_of_range) throw std::out_of_range("stod argument out of range");
    return negative ? -value : value;
}

std::string fromInt(int64_t value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string fromDouble(double value)
{
    std::string s = fmt::format("{:.6f}", value);
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s;
}

std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    size_t begin = 0;
    for (;;) {
        const size_t end = text.find(separator, begin);
        if (end == std::string_view::npos) {
            pieces.push_back(text.substr(begin));
            return pieces;
        }
        pieces.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
}

}  // namespace Effect::ItemText
