#include "panels/settings/ColorCircleImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/Color.h"
#include "media/ImageBuffer.h"
#include "media/PixelFormat.h"

namespace Component {

namespace {

constexpr float pi = 3.1415927f;
constexpr float turn = 6.2831855f;

uint8_t toByte(float v)
{
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0l, 255l));
}

float fraction(float v)
{
    return v - std::floor(v);
}

}  // namespace

ColorCircleGeometry ColorCircleGeometry::of(int32_t width, int32_t height)
{
    ColorCircleGeometry g;
    int32_t d = std::max(std::min(width, height) - 2, 0);
    const int32_t t = d / 8;
    const int32_t k = static_cast<int32_t>(static_cast<float>(d - 2 * t) * 0.70710677f);
    const int32_t s = std::max(k - 4, 0);
    // The square's steps divide by S - 1: a square of one pixel has none.
    if (s < 2) return g;
    g.diameter = d;
    g.ring = t;
    g.square = s;
    g.offset = (d - s) / 2;
    g.x = (width - d) / 2;
    g.y = (height - d) / 2;
    return g;
}

int32_t ColorCircleGeometry::zoneAt(int32_t px, int32_t py) const
{
    if (diameter <= 0) return 0;
    const int32_t x = px - this->x, y = py - this->y;
    const float dist = std::hypot(static_cast<float>(x) - diameter * 0.5f, static_cast<float>(y) - diameter * 0.5f);
    const int32_t r = std::abs(static_cast<int32_t>(dist) - (diameter - ring) / 2) - ring / 2;
    const int32_t q = std::max({offset - x, x - offset - square, offset - y, y - offset - square});
    if (r >= 9 && q >= 9) return 0;
    return r < q ? 1 : 2;
}

bool ColorCircleGeometry::hueAt(int32_t px, int32_t py, int32_t baseAngle, float& hue) const
{
    const float dx = static_cast<float>(px - x) - diameter * 0.5f;
    const float dy = static_cast<float>(py - y) - diameter * 0.5f;
    if (dx == 0.0f && dy == 0.0f) return false;
    hue = fraction(std::atan2(dx, -dy) / turn + static_cast<float>(baseAngle) / 360.0f + 1.0f);
    return true;
}

void ColorCircleGeometry::saturationValueAt(int32_t px, int32_t py, float& saturation, float& value) const
{
    const float steps = static_cast<float>(std::max(square - 1, 1));
    saturation = std::clamp(static_cast<float>(px - x - offset) / steps, 0.0f, 1.0f);
    value = std::clamp(1.0f - static_cast<float>(py - y - offset) / steps, 0.0f, 1.0f);
}

void renderColorCircle(Media::ImageBuffer& image, const ColorCircleGeometry& g, float hue, int32_t baseAngle)
{
    const int32_t d = g.diameter;
    if (d <= 0) return;
    const auto side = static_cast<uint32_t>(d);
    if (image.format != Media::PixelFormat::R8G8B8A8_UNORM || image.width != side || image.height != side) {
        image.format = Media::PixelFormat::R8G8B8A8_UNORM;
        image.allocate(side, side, 0);
    }
    for (uint32_t i = 0; i < side; ++i) std::memset(image.row(i), 0, side * 4);

    const float outer = d * 0.5f, inner = outer - static_cast<float>(g.ring);
    const float shift = 6.0f - static_cast<float>(baseAngle) / 60.0f;
    for (int32_t i = 0; i < d; ++i) {
        uint8_t* row = image.row(static_cast<uint32_t>(i));
        const float dy = static_cast<float>(i) - outer;
        for (int32_t j = 0; j < d; ++j) {
            const float dx = static_cast<float>(j) - outer;
            const float dist = std::hypot(dx, dy);
            if (dist < inner || dist > outer || (dx == 0.0f && dy == 0.0f)) continue;
            float whole;
            const float fr = std::modf((std::atan2(dx, dy) + pi) * 3.0f / pi + shift, &whole);
            const int32_t f = static_cast<int32_t>(std::lround(fr * 255.0f));
            const int32_t k = static_cast<int32_t>(whole) % 6;
            int32_t r = 0, gr = 0, b = 0;
            switch (k) {
                case 0:
                    r = 255, gr = 0, b = f;
                    break;
                case 1:
                    r = 255 - f, gr = 0, b = 255;
                    break;
                case 2:
                    r = 0, gr = f, b = 255;
                    break;
                case 3:
                    r = 0, gr = 255, b = 255 - f;
                    break;
                case 4:
                    r = f, gr = 255, b = 0;
                    break;
                case 5:
                    r = 255, gr = 255 - f, b = 0;
                    break;
                default:
                    break;
            }
            const int32_t a = static_cast<int32_t>(std::lround(std::min(dist - inner, outer - dist) * 255.0f));
            uint8_t* p = row + j * 4;
            if (a < 255) {
                p[0] = static_cast<uint8_t>(r * a / 255);
                p[1] = static_cast<uint8_t>(gr * a / 255);
                p[2] = static_cast<uint8_t>(b * a / 255);
                p[3] = static_cast<uint8_t>(a);
            } else {
                p[0] = static_cast<uint8_t>(r);
                p[1] = static_cast<uint8_t>(gr);
                p[2] = static_cast<uint8_t>(b);
                p[3] = 255;
            }
        }
    }

    const int32_t s = g.square;
    const Media::ColorF pure = Media::convertHsvToRgb(hue, 1.0f, 1.0f);
    const float steps = static_cast<float>(s - 1);
    for (int32_t j = 0; j < s; ++j) {
        uint8_t* row = image.row(static_cast<uint32_t>(g.offset + j)) + g.offset * 4;
        const float val = static_cast<float>(s - j - 1) / steps * 255.0f;
        for (int32_t i = 0; i < s; ++i) {
            const float sat = static_cast<float>(i) / steps;
            uint8_t* p = row + i * 4;
            p[0] = toByte(val * ((pure.r - 1.0f) * sat + 1.0f));
            p[1] = toByte(val * ((pure.g - 1.0f) * sat + 1.0f));
            p[2] = toByte(val * ((pure.b - 1.0f) * sat + 1.0f));
            p[3] = 255;
        }
    }
}

float contrastGrey(float red, float green, float blue)
{
    const float y = 0.299f * red + 0.587f * green + 0.114f * blue;
    return std::clamp(y < 0.5f ? y + 0.66f : y - 0.66f, 0.2f, 0.8f);
}

}  // namespace Component
