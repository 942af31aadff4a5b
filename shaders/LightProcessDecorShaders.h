#pragma once
// The compiled shaders of the processing, light and decoration filters.
#include "shaders/BuiltinShaders.h"

namespace Shaders::Embedded {

// "ノイズ除去", "モザイク" (the block lookup), "シャープ", "インターレース解除", "ノイズ".
extern const Blob NoiseReduction, Mosaic, Sharpen, Deinterlace, NoisePattern;

}  // namespace Shaders::Embedded
