#pragma once
// The preview's editing camera of a scene. The model only stores and copies
// the values; six of them (0, 1, 2 and 4, 5, 6) go into the project file.
#include <array>

namespace Effect {

struct CameraView {
    std::array<float, 14> values{0.0f, 0.0f, -1024.0f, 1.0f, 0.0f, 0.0f, 0.0f,
                                 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1024.0f};
};

}  // namespace Effect
