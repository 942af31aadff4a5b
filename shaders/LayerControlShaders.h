#pragma once
// The compiled shaders of the scene change and the part filter.
#include "shaders/BuiltinShaders.h"

namespace Shaders::Embedded {

// "シーンチェンジ": the slice, offset and random-line passes.
extern const Blob SceneChangeSlice, SceneChangeOffset, SceneChangeRandomLine;
// "部分フィルタ": the filtered copy and the mask as the two blend sources.
extern const Blob PartFilterMask;

}  // namespace Shaders::Embedded
