#include "render/OutputView.h"

#include <cmath>

#include "edit/Object.h"
#include "effect/EffectBase.h"
#include "media/resource/RenderBuffer.h"

namespace Render {

using Platform::Math::degreeToRadian;

namespace {

template <class State>
const State* stateOf(const std::shared_ptr<Edit::Object>& object)
{
    if (!object || object->effects.empty()) return nullptr;
    return dynamic_cast<const State*>(object->effects.front().get());
}

}  // namespace

Matrix4 lookToUpright(const float (&eye)[3], const float (&direction)[3])
{
    const float d[3] = {direction[0], direction[1], direction[2]};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // cross((0, 1, 0), d) = (d.z, 0, -d.x): nothing left of it once d is along y.
    const float across = length > 0 ? std::sqrt(d[2] * d[2] + d[0] * d[0]) / length : 0.0f;
    static const float up[3] = {0, 1, 0}, forward[3] = {0, 0, 1};
    return Matrix4::lookToLH(eye, d, across > 1e-6f ? up : forward);
}

const GroupVideoControlState* OutputView::groupState() const
{
    // Before the control's task filled its record (the walk looking ahead) the effect's own state stands in.
    if (group && groupRecord && groupRecord->object == group && groupRecord->filled()) return groupRecord.get();
    return stateOf<GroupVideoControlState>(group);
}

const CameraControlState* OutputView::cameraState() const
{
    if (camera && cameraRecord && cameraRecord->object == camera && cameraRecord->filled()) return cameraRecord.get();
    return stateOf<CameraControlState>(camera);
}

Matrix4 OutputView::getRotationMatrix() const
{
    return Matrix4::scaling(sx, sy, sz) * Matrix4::rotationZ(rz * degreeToRadian) *
           Matrix4::rotationY(ry * degreeToRadian) * Matrix4::rotationX(rx * degreeToRadian);
}

Matrix4 OutputView::getTransformMatrix() const
{
    return Matrix4::translation(-cx, -cy, -cz) * getRotationMatrix() * Matrix4::translation(x, y, z);
}

Matrix4 OutputView::getScreenMatrix(uint32_t width, uint32_t height) const
{
    const float w = static_cast<float>(width ? width : 1);
    const float h = static_cast<float>(height ? height : 1);
    const Matrix4 p = Matrix4::rows({2048.0f / w, 0, 0, 0,   //
                                     0, -2048.0f / h, 0, 0,  //
                                     0, 0, 0, 1,             //
                                     0, 0, 51.2f, 0});
    return Matrix4::translation(-x, -y, 1024.0f) * p * Matrix4::translation(2.0f * x / w, -2.0f * y / h, 0);
}

Matrix4 OutputView::getWorldMatrix() const
{
    if (const auto* g = groupState()) return getTransformMatrix() * g->groupMatrix;
    return getTransformMatrix();
}

Matrix4 OutputView::getViewMatrix() const
{
    if (const auto* c = cameraState()) return c->viewProjection;
    if (const auto* g = groupState()) return g->viewMatrix;
    return getScreenMatrix(target ? target->width : 0, target ? target->height : 0);
}

Matrix4 OutputView::getWorldViewMatrix() const
{
    const auto* c = cameraState();
    const auto* g = groupState();
    if (c && g) return g->groupMatrix * c->viewProjection;
    if (c) return c->viewProjection;
    if (g) return g->groupMatrix * g->viewMatrix;
    return Matrix4::translation(0, 0, -z) * getViewMatrix();
}

Matrix4 OutputView::getOutputMatrix(const LightView& light) const
{
    const auto* c = cameraState();
    if (!c) return {};
    const float eye[3] = {c->target[0] + light.offset[0], c->target[1] + light.offset[1],
                          c->target[2] + light.offset[2]};
    const float direction[3] = {-light.offset[0], -light.offset[1], -light.offset[2]};
    const float e = light.extent != 0.0f ? light.extent : 1.0f;
    const float d = light.depth != 0.0f ? light.depth : 1.0f;
    const Matrix4 projection = Matrix4::rows({2.0f / e, 0, 0, 0,   //
                                              0, -2.0f / e, 0, 0,  //
                                              0, 0, 1.0f / d, 0,   //
                                              0, 0, 0.5f, 1});
    return lookToUpright(eye, direction) * projection;
}

}  // namespace Render
