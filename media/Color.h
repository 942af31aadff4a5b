#pragma once
// Colour values shared by colour items, palettes, the colour panels, settings
// files, the text colour tag and scripts: the three-byte colour with its text
// form, colour text parsed into four floats, and RGB/HSV conversion.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Media {

// Four floats red, green, blue, alpha in 0 to 1 (the layout Direct2D colours have).
struct ColorF {
    float r = 0, g = 0, b = 0, a = 0;
};

struct RGB8 {
    uint8_t r = 0, g = 0, b = 0;

    // Each channel × 255, rounded half away from zero, clamped; not a number,
    // infinity or a value beyond 32 bits gives 0.
    static RGB8 fromFloat(float r, float g, float b);
    // Six lower-case hexadecimal digits.
    std::string toString() const;
    std::wstring toWString() const;
    // Six hexadecimal digits (spaces around them ignored). Another length
    // leaves the colour unchanged; empty text throws "RGB argument is invalid.".
    void fromString(std::string_view text);
    void fromString(std::wstring_view text);

    bool operator==(const RGB8&) const = default;
};

// Six or eight hexadecimal digits (spaces around them ignored); anything else
// throws "RGB argument is invalid.".
ColorF parseRGBA(std::string_view text);
ColorF parseRGBA(std::wstring_view text);

// Hue, saturation and value in 0 to 1 (hue 1 is a full turn).
std::array<float, 3> convertRgbToHsv(float r, float g, float b);
ColorF convertHsvToRgb(float h, float s, float v);

}  // namespace Media
