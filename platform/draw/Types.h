#pragma once
// The vocabulary of the 2D drawing layer: points, rectangles, colours,
// matrices and the enumerations of paths, strokes, brushes and bitmaps. The
// enumerations keep Direct2D's numbers so that tables written against it
// read the same here. Result codes are the device layer's.
#include <cstdint>

#include "platform/gpu/Types.h"

namespace Platform::Draw {

using Gpu::E_FAIL;
using Gpu::E_INVALIDARG;
using Gpu::E_OUTOFMEMORY;
using Gpu::failed;
using Gpu::HRESULT;
using Gpu::S_OK;
// A call made in the wrong state (drawing outside BeginDraw, a closed sink).
constexpr HRESULT D2DERR_WRONG_STATE = static_cast<HRESULT>(0x88990001);
constexpr HRESULT D2DERR_NOT_INITIALIZED = static_cast<HRESULT>(0x88990002);
// A bitmap larger than the surfaces can hold.
constexpr HRESULT D2DERR_MAX_TEXTURE_SIZE_EXCEEDED = static_cast<HRESULT>(0x8899000F);
constexpr HRESULT D2DERR_UNSUPPORTED_PIXEL_FORMAT = static_cast<HRESULT>(0x88982F80);

struct Point {
    float x = 0, y = 0;
};
struct Size {
    float width = 0, height = 0;
};
struct SizeU {
    uint32_t width = 0, height = 0;
};
struct Rect {
    float left = 0, top = 0, right = 0, bottom = 0;
};
struct RectU {
    uint32_t left = 0, top = 0, right = 0, bottom = 0;
};
struct PointU {
    uint32_t x = 0, y = 0;
};
// Straight (not premultiplied) red, green, blue, alpha.
struct Color {
    float r = 0, g = 0, b = 0, a = 0;
};
// Row-vector 3x2 matrix: (x, y) -> (x m11 + y m21 + dx, x m12 + y m22 + dy).
struct Matrix {
    float m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
    static Matrix translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
};

enum class FillMode : uint32_t { alternate = 0, winding = 1 };
enum class FigureBegin : uint32_t { filled = 0, hollow = 1 };
enum class FigureEnd : uint32_t { open = 0, closed = 1 };
enum class SweepDirection : uint32_t { counterClockwise = 0, clockwise = 1 };
enum class ArcSize : uint32_t { small = 0, large = 1 };

struct ArcSegment {
    Point point;         // end point
    Size size;           // radii
    float rotation = 0;  // degrees, of the ellipse's x axis
    SweepDirection sweep = SweepDirection::counterClockwise;
    ArcSize arcSize = ArcSize::small;
};
struct QuadraticBezierSegment {
    Point point1, point2;  // control, end
};
struct BezierSegment {
    Point point1, point2, point3;  // controls, end
};

enum class CapStyle : uint32_t { flat = 0, square = 1, round = 2, triangle = 3 };
enum class LineJoin : uint32_t { miter = 0, bevel = 1, round = 2, miterOrBevel = 3 };
enum class DashStyle : uint32_t { solid = 0, dash = 1, dot = 2, dashDot = 3, dashDotDot = 4, custom = 5 };

struct StrokeStyleProperties {
    CapStyle startCap = CapStyle::flat;
    CapStyle endCap = CapStyle::flat;
    CapStyle dashCap = CapStyle::flat;
    LineJoin lineJoin = LineJoin::miter;
    float miterLimit = 10;  // in half stroke widths
    DashStyle dashStyle = DashStyle::solid;
    float dashOffset = 0;  // in stroke widths
};

enum class ExtendMode : uint32_t { clamp = 0, wrap = 1, mirror = 2 };
// Gradients interpolate the stored (gamma-encoded) values.
enum class Gamma : uint32_t { gamma22 = 0 };
struct GradientStop {
    float position = 0;
    Color color;
};
struct LinearGradientBrushProperties {
    Point startPoint, endPoint;
};

enum class AntialiasMode : uint32_t { perPrimitive = 0, aliased = 1 };
enum class TextAntialiasMode : uint32_t { defaultMode = 0, clearType = 1, grayscale = 2, aliased = 3 };
// multiSampleLinear stands for Direct2D's mode of that name: a box filter
// when reducing, linear when enlarging.
enum class InterpolationMode : uint32_t { nearestNeighbor = 0, linear = 1, multiSampleLinear = 2 };

enum class AlphaMode : uint32_t { unknown = 0, premultiplied = 1, straight = 2, ignore = 3 };
struct PixelFormat {
    int32_t format = Gpu::Format::unknown;
    AlphaMode alphaMode = AlphaMode::unknown;
};
namespace BitmapOptions {
constexpr uint32_t none = 0;
constexpr uint32_t target = 0x1;
constexpr uint32_t cannotDraw = 0x2;
}  // namespace BitmapOptions
struct BitmapProperties {
    PixelFormat pixelFormat;
    float dpiX = 96, dpiY = 96;
    uint32_t options = BitmapOptions::none;
};

// The largest side a bitmap may have (the limit of Cairo's image surfaces).
constexpr uint32_t maxBitmapSide = 32767;

}  // namespace Platform::Draw
