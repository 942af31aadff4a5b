#include "objects/Camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>

#include "core/Failure.h"
#include "core/StringConvert.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Layer.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemLayerObject.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/EffectItemSelect.h"
#include "effect/MovementDirectory.h"
#include "filters/ColorFilters.h"
#include "media/ConstantBuffer.h"
#include "media/Direct3DService.h"
#include "media/ResourceBuffer.h"
#include "media/resource/FrameDraw.h"
#include "media/resource/RenderBuffer.h"
#include "media/resource/ResourceService.h"
#include "media/resource/StateLists.h"
#include "media/resource/VertexList.h"
#include "platform/gpu/GpuLock.h"
#include "render/AnchorEvent.h"
#include "render/AnchorList.h"
#include "render/LayerTarget.h"
#include "render/ObjectContext.h"
#include "render/OutputView.h"
#include "render/RenderService.h"
#include "render/RenderWorker.h"
#include "shaders/CameraShaders.h"

namespace Effect {

namespace Gpu = Platform::Gpu;
using Platform::Math::degreeToRadian;
using Platform::Math::inverse;
using Platform::Math::transform;
using Platform::Math::Vector4;

namespace {

template <class Item>
Item* itemOf(const BuiltinEffect& effect, const wchar_t* name)
{
    auto* item = dynamic_cast<Item*>(effect.findItem(name));
    if (!item)
        throw System::makeNoteException("Effect::CameraControl", "item not found.", System::String::toAnsi(name));
    return item;
}

float valueOf(const EffectItemNumber* item, const Render::ObjectContextBase& ctx)
{
    return static_cast<float>(item->getValue(ctx.valueContext()));
}

// Fields of the camera record.
enum CameraField { eyeAt = 0, targetAt = 4, upAt = 8, rollAt = 12, focalAt = 13 };

bool normalise(float (&v)[3])
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(length > 0.0f) || !std::isfinite(length)) return false;
    for (float& c : v) c /= length;
    return true;
}

// The view of a camera record: look-to from its eye along target - eye (the
// target moved 1 along z when both meet), turned by its roll.
Matrix4 viewOf(const CameraView& camera, float (&look)[3])
{
    const auto& c = camera.values;
    look[0] = c[targetAt] - c[eyeAt];
    look[1] = c[targetAt + 1] - c[eyeAt + 1];
    look[2] = c[targetAt + 2] - c[eyeAt + 2];
    if (look[0] == 0 && look[1] == 0 && look[2] == 0) look[2] = 1;
    const float eye[3] = {c[eyeAt], c[eyeAt + 1], c[eyeAt + 2]};
    const float r = c[rollAt] * degreeToRadian;
    const float cr = std::cos(r), sr = std::sin(r);
    const Matrix4 roll = Matrix4::rows({cr, sr, 0, 0, -sr, cr, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    return Render::lookToUpright(eye, look) * roll;
}

Matrix4 projectionOf(float width, float height, float focal)
{
    const float w = width > 0 ? width : 1, h = height > 0 ? height : 1;
    return Matrix4::rows({2 * focal / w, 0, 0, 0,   //
                          0, -2 * focal / h, 0, 0,  //
                          0, 0, 0, 1,               //
                          0, 0, focal / 20, 0});
}

// The image rectangle's corners at the focal distance, in world space:
// top left, top right, bottom right, bottom left.
bool cornersOf(const Matrix4& view, float width, float height, float focal, Vector4 (&out)[4])
{
    Matrix4 back;
    if (!inverse(view, back)) return false;
    const float hw = width / 2, hh = height / 2;
    const Vector4 corners[4] = {{-hw, -hh, focal, 1}, {hw, -hh, focal, 1}, {hw, hh, focal, 1}, {-hw, hh, focal, 1}};
    for (int i = 0; i < 4; ++i) out[i] = transform(corners[i], back);
    return true;
}

Media::RenderBuffer* frameOf(const Render::ObjectContext& ctx)
{
    return ctx.view.target;
}

void frameSize(const Render::ObjectContext& ctx, float& w, float& h)
{
    if (const Media::RenderBuffer* f = frameOf(ctx); f && f->width && f->height) {
        w = static_cast<float>(f->width);
        h = static_cast<float>(f->height);
        return;
    }
    w = ctx.scene ? static_cast<float>(ctx.scene->width) : 1920.0f;
    h = ctx.scene ? static_cast<float>(ctx.scene->height) : 1080.0f;
}

Edit::Scene* displayScene(const Render::ObjectContext& ctx)
{
    if (ctx.worker)
        if (const auto& current = ctx.worker->getEditService().getCurrentScene()) return current.get();
    return ctx.scene;
}

std::mutex refusedCursorMutex;
std::function<void()>& refusedCursor()
{
    static std::function<void()> hook;
    return hook;
}

void showRefusedCursor()
{
    std::function<void()> hook;
    {
        std::lock_guard lock(refusedCursorMutex);
        hook = refusedCursor();
    }
    if (hook) hook();
}

constexpr int32_t cameraAnchorFlags = 0x40000000;
constexpr int32_t everyKey = EffectItemNumber::wholeObjectKey;
constexpr int blendOver = 0;
// The threshold program of the shared list.
constexpr int brightPass = 20;
constexpr int multiplyAlpha = 9;
// Colour added, alpha over.
constexpr int blendAddOver = 12;

}  // namespace

void setCameraRefusedCursor(std::function<void()> hook)
{
    std::lock_guard lock(refusedCursorMutex);
    refusedCursor() = std::move(hook);
}

// ---------------------------------------------------------------------------

CameraControlResource::CameraControlResource()
{
    Gpu::GpuLock lock;
    guide.loadFromMemory(Shaders::Embedded::CameraGuideLine.data, Shaders::Embedded::CameraGuideLine.size);
    Media::ConstantBufferCommon::create(constants, nullptr, 16);
}

CameraControlEffect::CameraControlEffect()
    : MoveEffect(static_cast<BuiltinEffect&>(*this)),
      x_(itemOf<EffectItemNumber>(*this, L"X")),
      y_(itemOf<EffectItemNumber>(*this, L"Y")),
      z_(itemOf<EffectItemNumber>(*this, L"Z")),
      targetX_(itemOf<EffectItemNumber>(*this, L"目標X")),
      targetY_(itemOf<EffectItemNumber>(*this, L"目標Y")),
      targetZ_(itemOf<EffectItemNumber>(*this, L"目標Z")),
      roll_(itemOf<EffectItemNumber>(*this, L"傾き")),
      fieldOfView_(itemOf<EffectItemNumber>(*this, L"視野角")),
      group_(itemOf<EffectItemNumberGroup>(*this, L"Group")),
      group2_(itemOf<EffectItemNumberGroup>(*this, L"Group2")),
      targetLayer_(itemOf<EffectItemLayerObject>(*this, L"目標レイヤー"))
{
    anchorGroup = group_;
    centerAnchor = true;
}

std::shared_ptr<EffectBase> CameraControlEffect::create()
{
    auto made = std::make_shared<CameraControlEffect>();
    made->shareResource(*this);
    return made;
}

void CameraControlEffect::getOutputView(Render::ObjectContext& ctx, Render::OutputView& view)
{
    addPositionToView(ctx, view);
}

bool CameraControlEffect::isTargetRelative(const Render::ObjectContext& ctx) const
{
    if (targetLayer_->movement != MovementDirectory::noMovePointer() || targetLayer_->values.empty()) return false;
    return static_cast<int64_t>(std::llround(targetLayer_->valueAt(0))) - 1 == ctx.layer;
}

void CameraControlEffect::getTarget(Render::ObjectContext& ctx, float (&out)[4])
{
    const float offset[3] = {valueOf(targetX_, ctx), valueOf(targetY_, ctx), valueOf(targetZ_, ctx)};
    float base[3];
    if (isTargetRelative(ctx)) {
        base[0] = valueOf(x_, ctx);
        base[1] = valueOf(y_, ctx);
        base[2] = valueOf(z_, ctx);
    } else {
        getTargetPosition(*targetLayer_, base, ctx);
    }
    for (int i = 0; i < 3; ++i) out[i] = base[i] + offset[i];
    out[3] = 1;
}

const CameraView& CameraControlEffect::chosenCamera(const Render::ObjectContext& ctx) const
{
    if (freeView)
        if (const Edit::Scene* scene = displayScene(ctx)) return scene->cameraView;
    return effectCamera;
}

void CameraControlEffect::controlVideo(Render::ObjectContext& ctx)
{
    if (!ctx.view.camera)
        setup(ctx);
    else
        finish(ctx);
}

void CameraControlEffect::setup(Render::ObjectContext& ctx)
{
    ctx.view.group.reset();
    ctx.view.camera = ctx.object;
    freeView = ctx.worker && ctx.worker->cameraFreeView != 0 && ctx.anchors != nullptr;

    auto& c = effectCamera.values;
    c[eyeAt] = valueOf(x_, ctx);
    c[eyeAt + 1] = valueOf(y_, ctx);
    c[eyeAt + 2] = valueOf(z_, ctx);
    c[eyeAt + 3] = 1;
    float target[4];
    getTarget(ctx, target);
    std::copy(target, target + 4, c.begin() + targetAt);
    c[upAt] = 0, c[upAt + 1] = 1, c[upAt + 2] = 0, c[upAt + 3] = 0;
    c[rollAt] = valueOf(roll_, ctx);
    float w, h;
    frameSize(ctx, w, h);
    const float fov = valueOf(fieldOfView_, ctx);
    c[focalAt] = fov > 0 ? (h / 2) / std::tan(fov * 0.5f * degreeToRadian) : 1024.0f;

    // The lights of this camera register now; the matrices come after, since
    // a scripted camera effect may move the camera here.
    // Each camera's 3D picture is its own: what an earlier camera left in
    // the side buffers is already in the frame.
    if (Media::RenderBuffer* frame = frameOf(ctx)) frame->clearSideBuffers();
    ctx.collectTargetObjects(EffectBase::mediaCamera, cameraTargets_);
    ctx.preLoadVideo();

    const CameraView& chosen = chosenCamera(ctx);
    const Matrix4 v = viewOf(chosen, look);
    view = v;
    viewProjection = v * projectionOf(w, h, chosen.values[focalAt]);
    for (int i = 0; i < 3; ++i) {
        eye[i] = chosen.values[eyeAt + i];
        Render::CameraControlState::target[i] = chosen.values[eyeAt + i] + look[i];
    }
    focal = chosen.values[focalAt];
    std::fill(std::begin(focusPosition), std::end(focusPosition), 0.0f);
    // The opening call adds no anchors.
    ctx.anchors = nullptr;
}

void CameraControlEffect::finish(Render::ObjectContext& ctx)
{
    ctx.view.group.reset();
    Media::RenderBuffer* frame = frameOf(ctx);
    if (!frame || !frame->texture) return;
    float w, h;
    frameSize(ctx, w, h);
    if (!frame->lights.empty()) {
        Vector4 corners[4];
        if (cornersOf(view, w, h, focal, corners)) {
            float rays[4][3];
            for (int i = 0; i < 4; ++i) {
                float r[3] = {eye[0] - corners[i].x, eye[1] - corners[i].y, eye[2] - corners[i].z};
                if (!normalise(r)) r[0] = r[1] = 0, r[2] = -1;
                std::copy(r, r + 3, rays[i]);
            }
            drawLighting(ctx, *frame, rays);
        }
    }
    if (ctx.anchors) drawGuides(ctx, *frame);
    composeTransparent(*frame);
    ctx.collectTargetObjects(EffectBase::mediaCamera, cameraTargets_);
    ctx.controlFilterVideo();
}

// ---------------------------------------------------------------------------
// Guides

void CameraControlEffect::drawLine(Media::RenderBuffer& frame, const float (&from)[3], const float (&to)[3],
                                   const Matrix4& matrix, const float (&colour)[4], float width)
{
    if (!shaderList || !frame.texture) return;
    Vector4 a = transform({from[0], from[1], from[2], 1}, matrix);
    Vector4 b = transform({to[0], to[1], to[2], 1}, matrix);
    const auto ahead = [](const Vector4& p) {
        const float t = p.z != 0 ? p.w / p.z - 1 : -1;
        return std::isfinite(t) ? t : -1.0f;
    };
    const float ta = ahead(a), tb = ahead(b);
    if (ta <= 0 && tb <= 0) return;
    const auto cut = [](const Vector4& keep, const Vector4& drop, float tk, float td) {
        const float f = tk / (tk - td);
        return Vector4{keep.x + (drop.x - keep.x) * f, keep.y + (drop.y - keep.y) * f, keep.z + (drop.z - keep.z) * f,
                       keep.w + (drop.w - keep.w) * f};
    };
    if (ta <= 0) a = cut(b, a, tb, ta);
    if (tb <= 0) b = cut(a, b, ta, tb);
    if (!(a.w != 0) || !(b.w != 0)) return;
    a = {a.x / a.w, a.y / a.w, a.z / a.w, 1};
    b = {b.x / b.w, b.y / b.w, b.z / b.w, 1};
    const float hw = static_cast<float>(frame.width) / 2, hh = static_cast<float>(frame.height) / 2;
    float dx = (b.x - a.x) * hw, dy = (b.y - a.y) * hh;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length > 0 && std::isfinite(length)) {
        dx /= length;
        dy /= length;
    } else {
        dx = dy = 0;
    }
    const float kx = -dy / hw * width, ky = dx / hh * width;
    if (!std::isfinite(a.x + a.y + a.z + b.x + b.y + b.z + kx + ky)) return;

    Gpu::GpuLock lock;
    auto& d3d = Media::Direct3DService::Get();
    auto& context = *d3d.context;
    CommonResource& r = commonResource();
    Resource::ShaderList& list = *shaderList;
    // The strip start - k, start + k, end - k, end + k as the quad's corners.
    thread_local Media::VertexListQuadPosUv strip;
    strip.vertices = {{a.x - kx, a.y - ky, a.z, 0, 0, 1, 0},
                      {a.x + kx, a.y + ky, a.z, 0, 1, 1, 0},
                      {b.x + kx, b.y + ky, b.z, 1, 1, 1, 0},
                      {b.x - kx, b.y - ky, b.z, 1, 0, 1, 0}};
    Resource::Object3DConstants constants{};
    constants.projection[0] = constants.projection[5] = constants.projection[10] = constants.projection[15] = 1;
    constants.alpha = 1;
    context.updateSubresource(list.constants3D, &constants);
    context.vsSetConstantBuffer(0, list.constants3D);
    context.updateSubresource(r.constants, colour);
    context.psSetConstantBuffer(0, r.constants);
    d3d.setBlendState(blendStates->get(blendOver));
    d3d.setRasterizerState(rasterizerStates->get(0));
    bindDepthTargets(frame);
    d3d.setVertexShader(list.vertexShaders3D[0]);
    d3d.setPixelShader(r.guide);
    strip.draw();
    context.omSetRenderTargets(0, nullptr);
}

void CameraControlEffect::drawGuides(Render::ObjectContext& ctx, Media::RenderBuffer& frame)
{
    const Edit::Scene* scene = ctx.scene;
    if (ctx.worker && ctx.worker->cameraGrid != 0 && scene) {
        const float range = scene->gridRange, step = scene->gridStep;
        static const float grey[4] = {0.4f, 0.4f, 0.4f, 0.8f};
        // A step too small for the range would draw lines without end.
        if (step > 0 && range >= 0 && range / step <= 10000) {
            for (float v = -range; v <= range; v += step) {
                drawLine(frame, {v, 0, -range}, {v, 0, range}, viewProjection, grey, 1);
                drawLine(frame, {-range, 0, v}, {range, 0, v}, viewProjection, grey, 1);
            }
        }
    }
    if (isFocusObject(ctx)) {
        focusPosition[0] = effectCamera.values[targetAt];
        focusPosition[1] = effectCamera.values[targetAt + 1];
        focusPosition[2] = effectCamera.values[targetAt + 2];
        focusPosition[3] = 1;
    }
    if (focusPosition[3] > 0) {
        const float fx = focusPosition[0], fy = focusPosition[1], fz = focusPosition[2];
        constexpr float far = 1000000;
        static const float xColour[4] = {0.4f, 0.15f, 0.15f, 0.4f}, zColour[4] = {0.15f, 0.15f, 0.4f, 0.4f},
                           yColour[4] = {0.1f, 0.2f, 0.1f, 0.4f};
        drawLine(frame, {-far, fy, fz}, {far, fy, fz}, viewProjection, xColour, 1.5f);
        drawLine(frame, {fx, fy, -far}, {fx, fy, far}, viewProjection, zColour, 1.5f);
        drawLine(frame, {fx, -far, fz}, {fx, far, fz}, viewProjection, yColour, 1.5f);
    }
    if (!freeView) return;
    // The effect camera seen from the display camera.
    static const float white[4] = {1, 1, 1, 0.8f};
    const auto& c = effectCamera.values;
    const float e[3] = {c[eyeAt], c[eyeAt + 1], c[eyeAt + 2]};
    const float t[3] = {c[targetAt], c[targetAt + 1], c[targetAt + 2]};
    drawLine(frame, e, t, viewProjection, white, 1.5f);
    float effectLook[3];
    const Matrix4 effectView = viewOf(effectCamera, effectLook);
    Vector4 corners[4];
    if (!cornersOf(effectView, static_cast<float>(frame.width), static_cast<float>(frame.height), c[focalAt], corners))
        return;
    for (int i = 0; i < 4; ++i) {
        const Vector4& p = corners[i];
        const Vector4& q = corners[(i + 1) % 4];
        drawLine(frame, {p.x, p.y, p.z}, {q.x, q.y, q.z}, viewProjection, white, 1);
        drawLine(frame, e, {p.x, p.y, p.z}, viewProjection, white, 1.5f);
    }
    if (!shaderList) return;
    // The pyramid's sides in translucent black, through the coloured depth program.
    thread_local Media::VertexListTrianglePosColor faces;
    faces.vertices.clear();
    for (int i = 0; i < 4; ++i) {
        const Vector4& p = corners[i];
        const Vector4& q = corners[(i + 1) % 4];
        faces.vertices.push_back({e[0], e[1], e[2], 0, 0, 0, 0.3f});
        faces.vertices.push_back({p.x, p.y, p.z, 0, 0, 0, 0.3f});
        faces.vertices.push_back({q.x, q.y, q.z, 0, 0, 0, 0.3f});
    }
    Gpu::GpuLock lock;
    auto& d3d = Media::Direct3DService::Get();
    Resource::Object3DConstants constants{};
    const Matrix4 columns = viewProjection.transposed();
    std::memcpy(constants.projection, columns.m, sizeof(constants.projection));
    constants.alpha = 1;
    d3d.context->updateSubresource(shaderList->constants3D, &constants);
    d3d.context->vsSetConstantBuffer(0, shaderList->constants3D);
    d3d.context->psSetConstantBuffer(0, shaderList->constants3D);
    d3d.setBlendState(blendStates->get(blendOver));
    d3d.setRasterizerState(rasterizerStates->get(0));
    bindDepthTargets(frame);
    faces.setShaderDepth();
    faces.draw();
    d3d.context->omSetRenderTargets(0, nullptr);
}

// ---------------------------------------------------------------------------
// Anchors

bool CameraControlEffect::keyEditable(const Render::ObjectContext& ctx) const
{
    const ValueContext v = ctx.valueContext();
    return group_->isKeyEditable(v) && group2_->isKeyEditable(v);
}

void CameraControlEffect::collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height)
{
    if (!ctx.anchors || !ctx.object || lock) return;
    if (ctx.scene && ctx.scene->getLayer(ctx.layer).layer->lock) return;
    const auto& effects = ctx.object->effects;
    const auto it = std::find_if(effects.begin(), effects.end(), [this](const auto& e) { return e.get() == this; });
    if (it == effects.end()) return;
    const EffectRef self = *it;
    Anchor::AnchorList& list = *ctx.anchors;

    float e[3], t[4];
    if (freeView) {
        const CameraView& display = chosenCamera(ctx);
        std::copy_n(display.values.begin() + eyeAt, 3, e);
        std::copy_n(display.values.begin() + targetAt, 4, t);
    } else {
        e[0] = valueOf(x_, ctx);
        e[1] = valueOf(y_, ctx);
        e[2] = valueOf(z_, ctx);
        getTarget(ctx, t);
    }
    if (isFocusObject(ctx)) {
        const auto& c = effectCamera.values;
        list.addCross(this, transform({c[targetAt], c[targetAt + 1], c[targetAt + 2], 1}, viewProjection));
    }
    if (ctx.showCameraAnchor)
        list.addImageButton(ctx.object, self, Anchor::AnchorItem::indexCameraModeButton,
                            freeView           ? 0
                            : keyEditable(ctx) ? 1
                                               : 2);

    const Edit::Object& object = *ctx.object;
    int32_t key = everyKey;
    if (ctx.frame == object.end)
        key = ctx.sectionTime.count;
    else if (ctx.sectionTime.offset == 0.0)
        key = ctx.sectionTime.index;
    Anchor::AnchorItem& item = list.addItem(Anchor::AnchorItem::typeCameraView, {});
    item.object = ctx.object;
    item.effect = self;
    item.effectKey = this;
    item.index = key;
    item.flags = cameraAnchorFlags;
    item.matrix = viewProjection;
    item.data0 = {valueOf(targetX_, ctx), valueOf(targetY_, ctx), valueOf(targetZ_, ctx), 1};
    item.data1 = {t[0], t[1], t[2], 1};
    const float dx = e[0] - t[0], dy = e[1] - t[1], dz = e[2] - t[2];
    item.data2 = {std::atan2(std::sqrt(dx * dx + dz * dz), dy), std::atan2(dx, dz),
                  std::sqrt(dx * dx + dy * dy + dz * dz), !freeView && isTargetRelative(ctx) ? 1.0f : 0.0f};

    if (freeView) MoveEffect::collectAnchor(ctx, width, height);
    ctx.collectCameraFilterAnchors(width, height);
}

bool CameraControlEffect::anchorEvent(Anchor::AnchorEvent& event)
{
    switch (event.code) {
        case Anchor::AnchorEvent::codeDrag:
            dragAnchor(event);
            return true;
        case Anchor::AnchorEvent::codeClick:
            if (event.index == Anchor::AnchorItem::indexCameraModeButton)
                if (Edit::EditService* edit = Edit::EditService::instance()) {
                    const auto* worker = Render::RenderService::find();
                    const bool on = worker && worker->video.cameraFreeView != 0;
                    Edit::EditCommand::setCameraFreeView(*edit, !on);
                }
            selectAnchorFrame(event);
            return true;
        case Anchor::AnchorEvent::codeDoubleClick:
            if (event.index <= 99999999 && (event.flags & Anchor::AnchorItem::flagKeyPoint) && event.object)
                if (Edit::EditService* edit = Edit::EditService::instance()) {
                    const Edit::Object& o = *event.object;
                    const int32_t mids = o.midPointCount();
                    int32_t frame = o.start;
                    if (event.index > mids)
                        frame = o.end;
                    else if (event.index > 0)
                        frame = o.start + o.midPoints[event.index - 1];
                    edit->setCursorFrame(frame);
                }
            return true;
        case Anchor::AnchorEvent::codeDragRight:
            orbitCamera(event);
            return true;
        default:
            return false;
    }
}

void CameraControlEffect::orbitCamera(Anchor::AnchorEvent& event)
{
    const float dx = static_cast<float>(event.deltaX), dy = static_cast<float>(event.deltaY);
    float offset[3] = {event.data0.x, event.data0.y, event.data0.z};
    float centre[3] = {event.data1.x, event.data1.y, event.data1.z};
    float polar = event.data2.x, azimuth = event.data2.y, distance = event.data2.z;
    const bool relative = event.data2.w != 0;
    const int32_t key = event.index;
    const Edit::Object* object = event.object.get();
    const int32_t mids = object ? object->midPointCount() : 0;
    // Both groups editable at the dragged key; for every key, at a frame
    // between keys, where only single values may change.
    const auto editable = [&]() {
        if (!object) return false;
        ValueContext v;
        v.object.start = object->start;
        v.object.end = object->end;
        v.object.midPoints = object->midPoints;
        v.layer = object->layer;
        if (key < everyKey) {
            v.frame = object->keyFrame(key);
        } else {
            const int32_t firstEnd = object->midPoints.empty() ? object->end : object->start + object->midPoints[0];
            v.frame = firstEnd - object->start > 1 ? object->start + 1 : object->start;
        }
        v.time = v.frame;
        v.sectionTime = Render::computeSectionTime(*object, v.frame, v.time);
        return group_->isKeyEditable(v) && group2_->isKeyEditable(v);
    };
    // The pixel drag (-dx, -dy) as a move in 3D at the target.
    const auto moved3D = [&](float(&out)[3]) {
        Vector4 at{centre[0], centre[1], centre[2], 1}, to;
        if (!event.getMovedPosition(to, at, event.matrix, -dx, -dy)) return false;
        out[0] = to.x - at.x, out[1] = to.y - at.y, out[2] = to.z - at.z;
        return std::isfinite(out[0] + out[1] + out[2]);
    };
    const bool free = Render::RenderService::find() && Render::RenderService::find()->video.cameraFreeView != 0;
    if (!relative || free) {
        if (event.shift) {
            float d[3];
            if (!moved3D(d)) return;
            for (int i = 0; i < 3; ++i) centre[i] += d[i], offset[i] += d[i];
        } else if (event.ctrl) {
            distance = std::max(distance + dy * 8, 4.0f);
        } else {
            constexpr float turn = 2 * 3.14159265358979f * 0.0005f;
            azimuth += dx * turn;
            polar = std::clamp(polar + dy * turn, 0.001f, 3.1405928f);
        }
        const float newEye[3] = {centre[0] + distance * std::sin(polar) * std::sin(azimuth),
                                 centre[1] + distance * std::cos(polar),
                                 centre[2] + distance * std::sin(polar) * std::cos(azimuth)};
        if (!std::isfinite(newEye[0] + newEye[1] + newEye[2])) return;
        if (free) {
            Edit::EditService* edit = Edit::EditService::instance();
            const auto scene = edit ? edit->getCurrentScene() : nullptr;
            if (!scene) return;
            float d[3] = {centre[0] - newEye[0], centre[1] - newEye[1], centre[2] - newEye[2]};
            const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            if (length < 256) {
                if (!normalise(d)) d[0] = 0, d[1] = 0, d[2] = 1;
                for (int i = 0; i < 3; ++i) centre[i] = newEye[i] + 256 * d[i];
            }
            auto& c = scene->cameraView.values;
            for (int i = 0; i < 3; ++i) {
                c[eyeAt + i] = newEye[i];
                c[targetAt + i] = centre[i];
            }
            c[eyeAt + 3] = 1;
            c[targetAt + 3] = 1;
            return;
        }
        if (!editable()) {
            showRefusedCursor();
            return;
        }
        EffectItemNumber* eyeItems[3] = {x_, y_, z_};
        for (int i = 0; i < 3; ++i) eyeItems[i]->setValueBySection(key, mids, newEye[i]);
        if (event.shift) {
            EffectItemNumber* offsets[3] = {targetX_, targetY_, targetZ_};
            for (int i = 0; i < 3; ++i) offsets[i]->setValueBySection(key, mids, offset[i]);
        }
        return;
    }
    if (!editable()) {
        showRefusedCursor();
        return;
    }
    float move[3];
    if (event.ctrl) {
        float along[3] = {offset[0], offset[1], offset[2]};
        if (!normalise(along)) along[0] = 0, along[1] = 0, along[2] = 1;
        for (int i = 0; i < 3; ++i) move[i] = along[i] * -dy * 8;
    } else if (!moved3D(move)) {
        return;
    }
    EffectItemNumber* eyeItems[3] = {x_, y_, z_};
    for (int i = 0; i < 3; ++i) eyeItems[i]->addValueBySection(key, mids, move[i]);
}

// ---------------------------------------------------------------------------
// Camera filters

namespace {

void appendLight(Render::ObjectContext& ctx, int32_t kind, const float (&direction)[3], const float (&colour)[3],
                 float remainder, float extent)
{
    Media::RenderBuffer* frame = frameOf(ctx);
    if (!frame) return;
    Media::LightRecord record{};
    std::memcpy(&record.values[0], &kind, sizeof(kind));
    std::copy(direction, direction + 3, record.values + 1);
    std::copy(colour, colour + 3, record.values + 4);
    record.values[7] = remainder;
    record.values[8] = extent;
    record.values[9] = extent;
    frame->lights.push_back(record);
    frame->shadows.emplace_back();
}

}  // namespace

CameraLightEffect::CameraLightEffect()
    : latitude_(itemOf<EffectItemNumber>(*this, L"緯度")),
      longitude_(itemOf<EffectItemNumber>(*this, L"経度")),
      tilt_(itemOf<EffectItemNumber>(*this, L"傾き")),
      brightness_(itemOf<EffectItemNumber>(*this, L"明るさ")),
      colour_(itemOf<EffectItemColor>(*this, L"色")),
      shadow_(itemOf<EffectItemCheck>(*this, L"影を付ける")),
      shadowRange_(itemOf<EffectItemInteger>(*this, L"影の範囲"))
{
    updateItemState();
}

void CameraLightEffect::preLoadVideo(Render::ObjectContext& ctx)
{
    const float phi = valueOf(latitude_, ctx) * degreeToRadian;
    const float lambda = valueOf(longitude_, ctx) * degreeToRadian;
    const float t = valueOf(tilt_, ctx) * degreeToRadian;
    // (0, 0, -1) x Rx(-phi) x Ry(-lambda) x Rz(t).
    const Matrix4 turn = Matrix4::rotationX(-phi) * Matrix4::rotationY(-lambda) * Matrix4::rotationZ(t);
    const Vector4 d = transform({0, 0, -1, 0}, turn);
    float direction[3] = {d.x, d.y, d.z};
    if (!normalise(direction)) direction[0] = 0, direction[1] = 0, direction[2] = -1;
    const float b = valueOf(brightness_, ctx) * 0.01f;
    const auto c = Filters::getColorF(*colour_, ctx);
    const float colour[3] = {c[0] * b, c[1] * b, c[2] * b};
    appendLight(ctx, shadow_->value ? 2 : 1, direction, colour, std::max(0.0f, 1 - b),
                static_cast<float>(shadowRange_->value));
}

bool CameraLightEffect::command(NotifyParam& param)
{
    if (param.code != EffectBase::notifyItemChanged) return false;
    updateItemState();
    if (param.scope) param.scope->refreshEffectPanels();
    return true;
}

void CameraLightEffect::updateItemState()
{
    shadowRange_->shown = shadow_->value;
}

std::shared_ptr<EffectBase> CameraLightEffect::create()
{
    return std::make_shared<CameraLightEffect>();
}

CameraLightAmbientEffect::CameraLightAmbientEffect()
    : brightness_(itemOf<EffectItemNumber>(*this, L"明るさ")), colour_(itemOf<EffectItemColor>(*this, L"色"))
{
}

void CameraLightAmbientEffect::preLoadVideo(Render::ObjectContext& ctx)
{
    const float b = valueOf(brightness_, ctx) * 0.01f;
    const auto c = Filters::getColorF(*colour_, ctx);
    static const float none[3] = {0, 0, 0};
    const float colour[3] = {c[0] * b, c[1] * b, c[2] * b};
    appendLight(ctx, 0, none, colour, 0, 0);
}

std::shared_ptr<EffectBase> CameraLightAmbientEffect::create()
{
    return std::make_shared<CameraLightAmbientEffect>();
}

// ---------------------------------------------------------------------------

CameraLightBloomResource::CameraLightBloomResource()
{
    Gpu::GpuLock lock;
    horizontal.loadFromMemory(Shaders::Embedded::CameraBloomHorizontal.data,
                              Shaders::Embedded::CameraBloomHorizontal.size);
    vertical.loadFromMemory(Shaders::Embedded::CameraBloomVertical.data, Shaders::Embedded::CameraBloomVertical.size);
    Media::ConstantBufferCommon::create(constants, nullptr, 16);
}

CameraLightBloomEffect::CameraLightBloomEffect()
    : strength_(itemOf<EffectItemNumber>(*this, L"強さ")), diffusion_(itemOf<EffectItemNumber>(*this, L"拡散"))
{
}

std::shared_ptr<EffectBase> CameraLightBloomEffect::create()
{
    auto made = std::make_shared<CameraLightBloomEffect>();
    made->shareResource(*this);
    return made;
}

void CameraLightBloomEffect::radii(int32_t r, int32_t (&out)[5])
{
    out[0] = out[1] = r / 16;
    out[2] = r / 8;
    out[3] = r / 4;
    out[4] = r / 2;
}

void CameraLightBloomEffect::controlVideo(Render::ObjectContext& ctx)
{
    const float s = valueOf(strength_, ctx) * 0.01f;
    const auto r = static_cast<int32_t>(std::lround(valueOf(diffusion_, ctx)));
    Media::RenderBuffer* frame = frameOf(ctx);
    if (!(s > 0) || r <= 0 || !frame || !frame->texture || !shaderList) return;
    Gpu::GpuLock lock;
    CommonResource& common = commonResource();
    auto& d3d = Media::Direct3DService::Get();
    Resource::ShaderList& list = *shaderList;
    auto a = Media::ResourceBuffer::create(frame->width, frame->height, frame->format);
    auto b = Media::ResourceBuffer::create(frame->width, frame->height, frame->format);
    // Only what is brighter than 1 remains.
    list.constantValues[0] = 1, list.constantValues[1] = 1, list.constantValues[2] = 1, list.constantValues[3] = 0;
    list.updateConstantBuffer();
    d3d.context->psSetConstantBuffer(0, list.constantBuffer);
    Media::FrameDraw::draw(list.pixelShaders[brightPass], *a, *frame);
    const float k = static_cast<float>(r) * s / 800.0f;
    int32_t radius[5];
    radii(r, radius);
    for (int step = 0; step < 5; ++step) {
        if (radius[step] > 0) {
            const struct {
                int32_t range;
                float divide;
                float spare[2];
            } constants{radius[step], 1.0f / static_cast<float>(2 * radius[step] + 1), {0, 0}};
            d3d.context->updateSubresource(common.constants, &constants);
            common.horizontal.draw(*b, *a, common.constants, nullptr);
            common.vertical.draw(*a, *b, common.constants, nullptr);
        }
        if (step == 0) continue;
        // The blurred bright parts times k added to the colour; the alpha
        // goes over the frame's, so that an opaque pixel stays opaque.
        list.constantValues[0] = k;
        list.updateConstantBuffer();
        Media::FrameDraw::draw(list.pixelShaders[multiplyAlpha], *frame, *a, list.constantBuffer,
                               blendStates->get(blendAddOver));
    }
}

// ---------------------------------------------------------------------------

MaterialSettingEffect::MaterialSettingEffect() : gloss_(itemOf<EffectItemNumber>(*this, L"光沢度")) {}

std::unique_ptr<Media::ResourceBuffer> MaterialSettingEffect::filterVideo(Render::ObjectContext& ctx,
                                                                          std::unique_ptr<Media::ResourceBuffer> image)
{
    ctx.view.shine = valueOf(gloss_, ctx) * 0.01f;
    return image;
}

std::shared_ptr<EffectBase> MaterialSettingEffect::create()
{
    return std::make_shared<MaterialSettingEffect>();
}

CameraOptionEffect::CameraOptionEffect()
    : facing_(itemOf<EffectItemSelect>(*this, L"オブジェクトの向き")),
      hideBackFace_(itemOf<EffectItemCheck>(*this, L"裏面を表示しない"))
{
}

std::unique_ptr<Media::ResourceBuffer> CameraOptionEffect::filterVideo(Render::ObjectContext& ctx,
                                                                       std::unique_ptr<Media::ResourceBuffer> image)
{
    ctx.view.hideBackFace = hideBackFace_->value;
    ctx.view.orientation = facing_->value;
    return image;
}

std::shared_ptr<EffectBase> CameraOptionEffect::create()
{
    return std::make_shared<CameraOptionEffect>();
}

}  // namespace Effect
