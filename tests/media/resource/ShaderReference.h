#pragma once
// The built-in shaders' formulas on the CPU, written from their descriptions,
// for comparing GPU results pixel by pixel.
#include <algorithm>
#include <cmath>
#include <vector>

namespace Reference {

struct Px {
    float r = 0, g = 0, b = 0, a = 0;
    Px operator*(float k) const { return {r * k, g * k, b * k, a * k}; }
    Px operator+(const Px& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    float operator[](int i) const { return i == 0 ? r : i == 1 ? g : i == 2 ? b : a; }
};

inline float luma(float r, float g, float b)
{
    return 0.299f * r + 0.587f * g + 0.114f * b;
}

// c / c.a scaled to a; 0 where c.a is 0.
inline Px normalizedTo(float a, const Px& c)
{
    return c.a != 0.0f ? c * (a / c.a) : Px{};
}

inline Px fromYCbCr(float y, float cb, float cr)
{
    return {y + 1.402f * cr, y - 0.344f * cb - 0.714f * cr, y + 1.772f * cb, 0};
}

inline float cbOf(float r, float g, float b)
{
    return -0.169f * r - 0.331f * g + 0.5f * b;
}

inline float crOf(float r, float g, float b)
{
    return 0.5f * r - 0.419f * g - 0.081f * b;
}

// Blend-mode composition; false when the pixel is discarded.
inline bool compose(int blend, float alpha, const Px& s, const Px& d, Px& out)
{
    if (s.a < 0.001f) return false;
    const float sc[3] = {s.r, s.g, s.b}, dc[3] = {d.r, d.g, d.b};
    float rgb[3];
    switch (blend) {
        case 1:
            for (int i = 0; i < 3; ++i) rgb[i] = dc[i] * s.a + sc[i];
            break;
        case 2:
            for (int i = 0; i < 3; ++i) rgb[i] = dc[i] * s.a - sc[i];
            break;
        case 3:
            for (int i = 0; i < 3; ++i) rgb[i] = dc[i] * sc[i];
            break;
        case 4:
            for (int i = 0; i < 3; ++i) rgb[i] = dc[i] * (s.a - sc[i]) + sc[i];
            break;
        case 5:
            for (int i = 0; i < 3; ++i)
                rgb[i] = dc[i] < 0.5f ? 2 * dc[i] * sc[i] : 2 * (dc[i] * (s.a - sc[i]) + sc[i]) - s.a;
            break;
        case 6:
            for (int i = 0; i < 3; ++i) rgb[i] = std::max(sc[i], s.a * dc[i]);
            break;
        case 7:
            for (int i = 0; i < 3; ++i) rgb[i] = std::min(sc[i], s.a * dc[i]);
            break;
        case 8: {
            const float cr = s.a * d.r, cg = s.a * d.g, cb = s.a * d.b;
            const Px p = fromYCbCr(luma(s.r, s.g, s.b), cbOf(cr, cg, cb), crOf(cr, cg, cb));
            rgb[0] = p.r, rgb[1] = p.g, rgb[2] = p.b;
            break;
        }
        case 9: {
            const Px p = fromYCbCr(luma(s.a * d.r, s.a * d.g, s.a * d.b), cbOf(s.r, s.g, s.b), crOf(s.r, s.g, s.b));
            rgb[0] = p.r, rgb[1] = p.g, rgb[2] = p.b;
            break;
        }
        case 10:
            for (int i = 0; i < 3; ++i) rgb[i] = std::clamp(dc[i] * s.a + sc[i] - s.a, 0.0f, s.a);
            break;
        case 11:
            for (int i = 0; i < 3; ++i) rgb[i] = std::clamp(dc[i] * s.a + 2 * sc[i] - s.a, 0.0f, s.a);
            break;
        case 12:
            for (int i = 0; i < 3; ++i) rgb[i] = std::fabs(dc[i] * s.a - sc[i]);
            break;
        case 20:
            out = normalizedTo(std::min(s.a * alpha + d.a, 1.0f), s * alpha + d);
            return true;
        case 21:
            out = normalizedTo(std::min(s.a * alpha + d.a, 1.0f), s * alpha + d * (1 - s.a * alpha));
            return true;
        case 22:
            out = normalizedTo(std::max(d.a, s.a * alpha), s * alpha + d);
            return true;
        case 23:
            out = normalizedTo(std::max(d.a - s.a * alpha, 0.0f), d);
            return true;
        default:
            out = s * alpha;
            return true;
    }
    out = Px{rgb[0], rgb[1], rgb[2], s.a} * alpha;
    return true;
}

// The single-pixel compute shaders' blend rule.
inline Px pixelBlend(int blend, const Px& s, const Px& d)
{
    Px c;
    switch (blend) {
        case 0:
            c = s;
            break;
        case 1:
            c = {d.r * s.a + s.r, d.g * s.a + s.g, d.b * s.a + s.b, s.a};
            break;
        case 2:
            c = {d.r * s.a - s.r, d.g * s.a - s.g, d.b * s.a - s.b, s.a};
            break;
        case 3:
            c = {d.r * s.r, d.g * s.g, d.b * s.b, s.a};
            break;
        default:
            return s;
    }
    return d * (1 - c.a) + c;
}

enum class Address { wrap, mirror, clamp, border };

// A picture of w x h pixels, row-major, for sampling on the CPU.
struct Picture {
    int w = 0, h = 0;
    std::vector<Px> px;
    const Px& at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

inline int addressOf(int i, int n, Address mode, bool& outside)
{
    outside = false;
    switch (mode) {
        case Address::wrap:
            return ((i % n) + n) % n;
        case Address::mirror: {
            const int period = 2 * n;
            int k = ((i % period) + period) % period;
            return k < n ? k : period - 1 - k;
        }
        case Address::clamp:
            return std::clamp(i, 0, n - 1);
        case Address::border:
            if (i < 0 || i >= n) outside = true;
            return std::clamp(i, 0, n - 1);
    }
    return 0;
}

// Bilinear sampling as a Direct3D linear sampler does it.
inline Px sample(const Picture& p, float u, float v, Address au, Address av, const Px& border)
{
    const float x = u * p.w - 0.5f, y = v * p.h - 0.5f;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - x0, fy = y - y0;
    Px sum;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            bool ox = false, oy = false;
            const int xi = addressOf(x0 + i, p.w, au, ox), yi = addressOf(y0 + j, p.h, av, oy);
            const Px t = (ox || oy) ? border : p.at(xi, yi);
            const float wgt = (i ? fx : 1 - fx) * (j ? fy : 1 - fy);
            sum = sum + t * wgt;
        }
    return sum;
}

inline Px samplePoint(const Picture& p, float u, float v, Address au, Address av, const Px& border)
{
    bool ox = false, oy = false;
    const int xi = addressOf(static_cast<int>(std::floor(u * p.w)), p.w, au, ox);
    const int yi = addressOf(static_cast<int>(std::floor(v * p.h)), p.h, av, oy);
    return (ox || oy) ? border : p.at(xi, yi);
}

}  // namespace Reference
