#pragma once
// Where and how an object's image goes into the frame, and the matrices that
// every drawing, anchor projection and depth sort derives from it.
#include <cstdint>
#include <memory>

#include "platform/math/Matrix.h"
#include "render/ControlState.h"

namespace Media {
class RenderBuffer;
}
namespace Platform::Gpu {
class SamplerState;
}
namespace Edit {
class Object;
}

namespace Render {

// The left-handed look-to matrix with up (0, 1, 0), or (0, 0, 1) when the
// direction runs along y, which has no look-to matrix with that up.
Matrix4 lookToUpright(const float (&eye)[3], const float (&direction)[3]);

class OutputView {
public:
    float x = 0, y = 0, z = 0;     // frame pixels from the centre; z < 0 is towards the viewer
    float rx = 0, ry = 0, rz = 0;  // degrees
    float sx = 1, sy = 1, sz = 1;
    float cx = 0, cy = 0, cz = 0;  // centre of rotation and scaling from the image centre
    float alpha = 1;
    float shine = 0.7f;
    int32_t blend = 0;
    std::shared_ptr<Platform::Gpu::SamplerState> samplerOverride;
    bool hideBackFace = false;
    int32_t orientation = 0;
    Media::RenderBuffer* target = nullptr;
    std::shared_ptr<Edit::Object> camera;
    std::shared_ptr<Edit::Object> group;
    // The walk's records of those controls; each counts only while it
    // belongs to the object named above.
    std::shared_ptr<const CameraRecord> cameraRecord;
    std::shared_ptr<const GroupVideoRecord> groupRecord;

    Matrix4 getTransformMatrix() const;
    Matrix4 getRotationMatrix() const;
    Matrix4 getScreenMatrix(uint32_t width, uint32_t height) const;
    Matrix4 getWorldMatrix() const;
    Matrix4 getViewMatrix() const;
    Matrix4 getWorldViewMatrix() const;
    // The light's view-projection for shadows; the identity without a camera.
    Matrix4 getOutputMatrix(const LightView& light) const;

    // The governing controls' states: the walk's record, else what the
    // control's first effect keeps; null when there is none.
    const GroupVideoControlState* groupState() const;
    const CameraControlState* cameraState() const;
};

}  // namespace Render
