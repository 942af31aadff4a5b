#pragma once
// The compiled shaders of the camera control and its filters.
#include "shaders/BuiltinShaders.h"

namespace Shaders::Embedded {

// The guide lines of the camera's preview.
extern const Blob CameraGuideLine;
// The light bloom's box blur along rows and along columns.
extern const Blob CameraBloomHorizontal, CameraBloomVertical;
// The 3D finishing pass that leaves the side buffers cleared, without and with the normal buffers.
extern const Blob CameraResolveClearing, CameraResolveClearingNormals;

}  // namespace Shaders::Embedded
