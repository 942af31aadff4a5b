#pragma once
// The compiled shaders of the deformation and displacement filters.
#include "shaders/BuiltinShaders.h"

namespace Shaders::Embedded {

// "ラスター": horizontal, vertical, and both with random amplitudes.
extern const Blob RasterHorizontal, RasterVertical, RasterHorizontalRandom, RasterVerticalRandom;
// "波紋", "極座標変換".
extern const Blob Ripple, Polar;
// "ディスプレイスメントマップ": shift and scale, rotation.
extern const Blob DisplacementShiftScale, DisplacementRotation;

}  // namespace Shaders::Embedded
