#pragma once
// The number readers and writers of item texts. They follow the standard
// library's stoi/stod rules (leading blanks, a sign, trailing characters
// ignored) and their error texts, but never depend on the C locale.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Effect::ItemText {

// Base-10 integer: throws std::invalid_argument "invalid stoi argument" when
// no digit follows the blanks and sign, std::out_of_range "stoi argument out
// of range" outside 32 bits.
int32_t toInt(std::string_view text);
// Decimal (or hexadecimal, inf, nan) floating text: "invalid stod argument",
// "stod argument out of range".
double toDouble(std::string_view text);

std::string fromInt(int64_t value);
// "%f", then trailing zeros after the point removed, and the point when
// nothing follows it.
std::string fromDouble(double value);

// Every separator makes a piece, so n separators give n + 1 pieces.
std::vector<std::string_view> split(std::string_view text, char separator);

}  // namespace Effect::ItemText
