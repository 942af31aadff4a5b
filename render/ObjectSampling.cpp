#include "render/ObjectSampling.h"

#include <algorithm>
#include <cmath>

namespace Effect {

namespace {

using Shaders::ObjectSampling;

// The footprint the program compares with its threshold: the texels a
// target pixel spans along each image axis.
constexpr double threshold = 1.05;
// How far from the threshold or from a sample-count step a footprint must
// lie for the program's own derivatives, rounded per pixel, to agree.
constexpr double margin = 0.01;
// How near whole pixels and unit steps an unscaled draw must land for one
// filtered sample at the texel's centre to be that texel.
constexpr double exact = 1e-4;

bool nearInteger(double v)
{
    return std::abs(v - std::round(v)) <= exact;
}

}  // namespace

ObjectSampling objectSampling(const Platform::Math::Matrix4& objectToClip, uint32_t imageWidth, uint32_t imageHeight,
                              uint32_t width, uint32_t height)
{
    if (imageWidth == 0 || imageHeight == 0 || width == 0 || height == 0) return ObjectSampling::perPixel;
    const float hw = static_cast<float>(imageWidth) * 0.5f, hh = static_cast<float>(imageHeight) * 0.5f;
    // Texel-space corners (0,0), (w,0) and (0,h) on the target, in pixels.
    const float corners[3][2] = {{-hw, -hh}, {hw, -hh}, {-hw, hh}};
    double px[3], py[3], w0 = 0;
    for (int i = 0; i < 3; ++i) {
        const auto p = Platform::Math::transform({corners[i][0], corners[i][1], 0.0f, 1.0f}, objectToClip);
        if (!(p.w > 1e-6f)) return ObjectSampling::perPixel;
        if (i == 0) w0 = p.w;
        // A depth that varies over the quad makes the footprint vary per pixel.
        if (std::abs(p.w - w0) > 1e-6 * w0) return ObjectSampling::perPixel;
        px[i] = (p.x / p.w + 1.0) * 0.5 * width;
        py[i] = (1.0 - p.y / p.w) * 0.5 * height;
    }
    const auto w4 = Platform::Math::transform({hw, hh, 0.0f, 1.0f}, objectToClip).w;
    if (std::abs(w4 - w0) > 1e-6 * w0) return ObjectSampling::perPixel;

    // Pixels per texel along the image's axes, and its inverse.
    const double ax = (px[1] - px[0]) / imageWidth, ay = (py[1] - py[0]) / imageWidth;
    const double bx = (px[2] - px[0]) / imageHeight, by = (py[2] - py[0]) / imageHeight;
    const double det = ax * by - bx * ay;
    if (!(std::abs(det) > 1e-12)) return ObjectSampling::perPixel;

    const bool axisAligned = (std::abs(std::abs(ax) - 1.0) <= exact && std::abs(ay) <= exact && std::abs(bx) <= exact &&
                              std::abs(std::abs(by) - 1.0) <= exact) ||
                             (std::abs(ax) <= exact && std::abs(std::abs(ay) - 1.0) <= exact &&
                              std::abs(std::abs(bx) - 1.0) <= exact && std::abs(by) <= exact);
    if (axisAligned && nearInteger(px[0]) && nearInteger(py[0])) return ObjectSampling::fetch;
    // Halved upright with every corner at whole pixels, each pixel's 2 x 2
    // footprint samples are the centres of texels inside the image (even
    // sides: the last pixel's second texel is the last one), and their mean
    // is one filtered sample at the pixel's centre.
    if (imageWidth % 2 == 0 && imageHeight % 2 == 0 && nearInteger(px[0]) && nearInteger(py[0]) &&
        std::abs(px[1] - px[0] - imageWidth / 2) <= exact && std::abs(py[1] - py[0]) <= exact &&
        std::abs(px[2] - px[0]) <= exact && std::abs(py[2] - py[0] - imageHeight / 2) <= exact)
        return ObjectSampling::halved;

    // Texels per pixel: the rows of the inverse give d(texel)/d(pixel).
    const double fu = (std::abs(by) + std::abs(bx)) / std::abs(det);
    const double fv = (std::abs(ay) + std::abs(ax)) / std::abs(det);
    if (fu < threshold - margin && fv < threshold - margin) return ObjectSampling::filtered;
    if (!(fu > threshold + margin || fv > threshold + margin)) return ObjectSampling::perPixel;
    // The program's sample count per axis, from a footprint a margin larger.
    const double most = std::max(fu, fv) + margin;
    const int n = static_cast<int>(std::clamp(most * 0.5 + 1.5, 1.0, 16.0));
    return n <= 2   ? ObjectSampling::average2
           : n <= 4 ? ObjectSampling::average4
           : n <= 8 ? ObjectSampling::average8
                    : ObjectSampling::average16;
}

bool coversTarget(const Platform::Math::Matrix4& objectToClip, uint32_t imageWidth, uint32_t imageHeight,
                  uint32_t width, uint32_t height)
{
    const float hw = static_cast<float>(imageWidth) * 0.5f, hh = static_cast<float>(imageHeight) * 0.5f;
    const float corners[4][2] = {{-hw, -hh}, {hw, -hh}, {-hw, hh}, {hw, hh}};
    double left = 1e30, top = 1e30, right = -1e30, bottom = -1e30;
    for (const auto& c : corners) {
        const auto p = Platform::Math::transform({c[0], c[1], 0.0f, 1.0f}, objectToClip);
        if (!(p.w > 1e-6f)) return false;
        const double x = std::round((p.x / p.w + 1.0) * 0.5 * width), y = std::round((1.0 - p.y / p.w) * 0.5 * height);
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
    return left <= 0 && top <= 0 && right >= width && bottom >= height;
}

}  // namespace Effect
