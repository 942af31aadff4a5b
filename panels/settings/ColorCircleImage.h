#pragma once
// The picture of the colour panel's hue circle: a ring of every hue around a
// square of saturation (left to right) and value (top to bottom) for one hue,
// computed into premultiplied RGBA bytes, and the geometry both the picture
// and the pointer use. Plain arithmetic, so that it is tested by its pixels.
#include <cstdint>

namespace Media {
class ImageBuffer;
}

namespace Component {

struct ColorCircleGeometry {
    int32_t diameter = 0;  // D, the ring's outer diameter and the picture's side; 0: nothing
    int32_t ring = 0;      // t
    int32_t square = 0;    // S
    int32_t offset = 0;    // E, the square's place inside the picture
    int32_t x = 0, y = 0;  // the picture's place in the control

    // For a control of width by height pixels.
    static ColorCircleGeometry of(int32_t width, int32_t height);
    // 0 none, 1 ring, 2 square: the nearer of the two within 9 pixels.
    int32_t zoneAt(int32_t px, int32_t py) const;
    // The hue at a control point, measured from the top clockwise; false at
    // the exact centre (no angle).
    bool hueAt(int32_t px, int32_t py, int32_t baseAngle, float& hue) const;
    // Saturation and value at a control point, clamped to 0..1.
    void saturationValueAt(int32_t px, int32_t py, float& saturation, float& value) const;
};

// The ring for the base angle (the hue drawn at the top, in degrees) and the
// square for the hue into a diameter-square image of format 28; the rest is
// transparent. The image's storage is reused when its size stays.
void renderColorCircle(Media::ImageBuffer& image, const ColorCircleGeometry& geometry, float hue, int32_t baseAngle);

// The grey that stands out against a colour: luminance + 0.66 below one half,
// else - 0.66, kept within 0.2..0.8.
float contrastGrey(float red, float green, float blue);

}  // namespace Component
