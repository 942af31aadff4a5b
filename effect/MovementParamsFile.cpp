#include "effect/MovementParamsFile.h"

#include <charconv>
#include <stdexcept>

#include <fmt/format.h>

#include "core/StringUtil.h"

namespace Effect::MovementParamsFile {
namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

double leadingDouble(std::string_view part)
{
    size_t i = 0;
    while (i < part.size() && isSpace(part[i])) ++i;
    // from_chars takes no "+"; a "+" in front of a number is still a number.
    if (i + 1 < part.size() && part[i] == '+' && part[i + 1] != '-') ++i;
    double value = 0;
    const auto [end, ec] = std::from_chars(part.data() + i, part.data() + part.size(), value);
    if (ec == std::errc::result_out_of_range) throw std::out_of_range("stod argument out of range");
    if (ec != std::errc() || end == part.data() + i) throw std::invalid_argument("invalid stod argument");
    return value;
}

}  // namespace

std::vector<Entry> readEntries(std::string_view text)
{
    std::vector<Entry> entries;
    for (std::string_view line : System::String::split(std::string(text), '\n')) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        if (line.empty() || line.front() == ';') continue;
        const auto parts = System::String::split(std::string(line), '=');
        if (parts.size() != 2) continue;
        entries.push_back({std::string(parts[0]), std::string(parts[1])});
    }
    return entries;
}

std::vector<double> parseValues(std::string_view text)
{
    std::vector<double> values;
    if (text.empty()) return values;
    for (std::string_view part : System::String::split(std::string(text), ',')) values.push_back(leadingDouble(part));
    return values;
}

std::string formatValue(double value)
{
    std::string s = fmt::format("{:f}", value);
    if (const size_t point = s.find('.'); point != std::string::npos) {
        size_t end = s.size();
        while (end > point + 1 && s[end - 1] == '0') --end;
        if (end == point + 1) --end;
        s.resize(end);
    }
    return s;
}

std::string formatFile(const std::vector<double>& values)
{
    std::string line = "params";
    for (size_t i = 0; i < values.size(); ++i) {
        line += i == 0 ? '=' : ',';
        line += formatValue(values[i]);
    }
    if (values.empty()) line += '=';
    line += "\r\n";
    return line;
}

}  // namespace Effect::MovementParamsFile
