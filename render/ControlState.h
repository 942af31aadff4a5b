#pragma once
// What the control effects keep for the layers below them, as the walk and
// the output view read it. The group and camera controls derive from these
// beside Effect::EffectBase, so that the renderer finds them by a dynamic
// cast of a control object's first effect without knowing the controls.
#include <cstdint>

#include "platform/math/Matrix.h"

namespace Render {

using Platform::Math::Matrix4;

// The group control of video ("グループ制御") and of audio ("グループ制御(音声)").
struct GroupControlState {
    virtual ~GroupControlState() = default;
    // The layer of the group that governs this group's own object, -1 for
    // none; written by the walk before the group's control task is posted.
    int32_t parentLayer = -1;
};

struct GroupVideoControlState : GroupControlState {
    // Written by the group's controlVideo for the layers below it.
    Matrix4 groupMatrix;
    Matrix4 viewMatrix;
    // Zoom 100 with Z and the three rotations 0 at the frame: the anchors
    // of the group's members then snap.
    bool flat = false;
};

// One light of a camera as its shadow drawing needs it.
struct LightView {
    float offset[3] = {0, 0, 0};  // from the camera's target to the light
    float extent = 1.0f;          // shadow extent across
    float depth = 1.0f;           // shadow depth range
};

// The camera control ("カメラ制御"). Written by the camera's opening call;
// the objects of its range and its closing call read it.
struct CameraControlState {
    virtual ~CameraControlState() = default;
    Matrix4 viewProjection;
    // The chosen camera's view (without projection), for the lighting pass's rays.
    Matrix4 view;
    float eye[3] = {0, 0, -1024};
    float target[3] = {0, 0, 0};
    // Target minus eye, never zero.
    float look[3] = {0, 0, 1};
    float focal = 1024;
    bool freeView = false;
    // The scene's focus object's position, written by its anchors at every
    // collection; cleared (w = 0) by the opening call.
    float focusPosition[4] = {0, 0, 0, 1};
};

}  // namespace Render
