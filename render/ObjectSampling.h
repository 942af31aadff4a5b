#pragma once
// The object program's sampling class for one flat draw, judged on the CPU
// from the transform the draw already has, so that the pixel program runs
// without a branch on the footprint. Where a pixel could fall either side of
// the per-pixel threshold (perspective, or a scale within a hair of it) the
// class is the per-pixel one, so that every class gives the general
// program's pixels.
#include <cstdint>

#include "platform/math/Matrix.h"
#include "shaders/BuiltinShaders.h"

namespace Effect {

// objectToClip takes the image's unit quad scaled to imageWidth x
// imageHeight (corners at +-half the size, y down) to clip space; the
// target is width x height pixels.
Shaders::ObjectSampling objectSampling(const Platform::Math::Matrix4& objectToClip, uint32_t imageWidth,
                                       uint32_t imageHeight, uint32_t width, uint32_t height);

// Whether that quad, its corners rounded to whole pixels, covers all of the
// target; false when a corner lies behind the eye.
bool coversTarget(const Platform::Math::Matrix4& objectToClip, uint32_t imageWidth, uint32_t imageHeight,
                  uint32_t width, uint32_t height);

}  // namespace Effect
