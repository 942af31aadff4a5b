#pragma once
// The text of movement-parameter preset files ("*.params"): one
// "name=v1,v2,..." entry a line, ";" starting a comment.
#include <string>
#include <string_view>
#include <vector>

namespace Effect::MovementParamsFile {

struct Entry {
    std::string name;    // UTF-8
    std::string values;  // the text after the "="
};

// Entries in file order; lines without exactly one "=" are ignored.
std::vector<Entry> readEntries(std::string_view text);

// Each comma-separated part read from its longest leading decimal number.
// Throws std::invalid_argument or std::out_of_range for a part that is not a
// number or does not fit a double. An empty text gives no values.
std::vector<double> parseValues(std::string_view text);

// "%f" with the trailing zeros (and a bare point) cut: 0.5, 2, -1.25.
std::string formatValue(double value);

// The one line the program writes: "params=" and the values, then CR LF.
std::string formatFile(const std::vector<double>& values);

}  // namespace Effect::MovementParamsFile
