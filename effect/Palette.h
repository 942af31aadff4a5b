#pragma once
// Palettes: named sets of 64 colour slots, each of which may carry a name,
// and their text file ("%Default%\<name>.palette", one slot a line).
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Effect {

struct PaletteColor {
    std::array<float, 4> color{0.0f, 0.0f, 0.0f, 1.0f};  // red, green, blue, alpha in 0..1
    std::wstring name;                                   // empty for an unnamed slot

    bool operator==(const PaletteColor&) const = default;
};

class Palette {
public:
    static constexpr size_t slotCount = 64;

    Palette(std::wstring name, std::vector<PaletteColor> colors);

    std::wstring name;
    std::vector<PaletteColor> colors;

    // The slots a palette file describes: black and unnamed unless a line
    // sets them; malformed lines are skipped.
    static std::vector<PaletteColor> parseText(std::string_view text);
    // The file text: every slot as "<index>=rrggbb[|name]" with CR LF.
    static std::string formatText(const std::vector<PaletteColor>& colors);
    // False for a name its line cannot hold: one with "=", "|", a line
    // break or a NUL would read back as another name, or lose its colour.
    static bool canStoreName(const std::wstring& name);
    // The built-in palette "default": eight named colours, each followed by
    // seven darker steps of itself.
    static std::vector<PaletteColor> defaultColors();
};

}  // namespace Effect
