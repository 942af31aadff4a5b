#include "render/AnchorEffect.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "core/EventService.h"
#include "core/Failure.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Layer.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/MovementBase.h"
#include "effect/MovementDirectory.h"
#include "render/AnchorEvent.h"
#include "render/ControlState.h"
#include "render/ObjectContext.h"
#include "render/OutputView.h"
#include "render/RenderService.h"

namespace Effect {

using Anchor::AnchorItem;
using Anchor::Point3;
using Platform::Math::transform;

namespace {

constexpr int32_t wholeObject = AnchorItem::indexWholeObject;

std::mutex panelMutex;
// Shared so that a collection takes the panel's functions without copying them.
std::shared_ptr<const AnchorSettingPanel> settingPanel = std::make_shared<AnchorSettingPanel>();

std::shared_ptr<const AnchorSettingPanel> panel()
{
    std::lock_guard lock(panelMutex);
    return settingPanel;
}

// The edit settings the anchors read; the settings' defaults without an edit service.
struct Settings {
    bool centerAnchor = false;
    bool movePoints = true;
    bool snap = true;
};

Settings settings()
{
    Settings s;
    if (Edit::EditService* edit = Edit::EditService::instance()) {
        const Edit::EditSettings& e = edit->getSettings();
        s.centerAnchor = e.displayObjectCenterAnchor != 0;
        s.movePoints = e.displayObjectMovePoint != 0;
        s.snap = e.anchorObjectMoveSnap != 0;
    }
    return s;
}

Vector4 point(float x, float y, float z)
{
    return {x, y, z, 1.0f};
}

Vector4 position(const Render::OutputView& view)
{
    return point(view.x, view.y, view.z);
}

void zeroCentre(Render::OutputView& view)
{
    view.cx = view.cy = view.cz = 0;
}

Matrix4 objectToScreen(const Render::OutputView& view)
{
    return view.getWorldMatrix() * view.getViewMatrix();
}

const Render::GroupVideoControlState* groupOf(const Render::OutputView& view)
{
    return view.groupState();
}

Render::CameraControlState* cameraOf(const Render::OutputView& view)
{
    if (!view.camera || view.camera->effects.empty()) return nullptr;
    // The walk's record, which the camera's closing call takes its state from.
    if (view.cameraRecord && view.cameraRecord->object == view.camera && view.cameraRecord->filled())
        return const_cast<Render::CameraRecord*>(view.cameraRecord.get());
    return dynamic_cast<Render::CameraControlState*>(view.camera->effects.front().get());
}

bool isFinite(const Vector4& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// A path buffer per render worker, grown once.
std::vector<Vector4>& pathBuffer()
{
    thread_local std::vector<Vector4> buffer;
    buffer.clear();
    return buffer;
}

}  // namespace

// ---------------------------------------------------------------------------

void AnchorEffectBase::setSettingPanel(AnchorSettingPanel p)
{
    auto shared = std::make_shared<const AnchorSettingPanel>(std::move(p));
    std::lock_guard lock(panelMutex);
    settingPanel = std::move(shared);
}

std::span<EffectItemNumber* const> AnchorEffectBase::anchorNumbers() const
{
    if (!anchorGroup) return {};
    return anchorGroup->members;
}

bool AnchorEffectBase::anyKeyed() const
{
    for (const EffectItemNumber* n : anchorNumbers())
        if (n->values.size() >= 2) return true;
    return false;
}

bool AnchorEffectBase::keyAdmissible(int32_t key, int32_t m) const
{
    size_t most = 0;
    for (const EffectItemNumber* n : anchorNumbers()) most = std::max(most, n->values.size());
    if (key >= 1 && key <= m && most > 1 && most != static_cast<size_t>(m) + 2) return false;
    for (const EffectItemNumber* n : anchorNumbers())
        if (n->movement && n->movement->isValueEditable(*n, key)) return true;
    return false;
}

bool AnchorEffectBase::keyValues(int32_t key, int32_t m, float (&out)[3]) const
{
    out[0] = out[1] = out[2] = 0;
    const auto numbers = anchorNumbers();
    for (size_t i = 0; i < numbers.size() && i < 3; ++i) {
        const int32_t index = numbers[i]->keyValueIndex(key, m);
        if (index < 0 || numbers[i]->values.empty()) return false;
        out[i] = static_cast<float>(numbers[i]->valueAt(index));
    }
    return true;
}

bool AnchorEffectBase::isFocusObject(const Render::ObjectContext& ctx) const
{
    return ctx.scene && ctx.object && ctx.scene->focusObject == ctx.object;
}

bool AnchorEffectBase::isFilter() const
{
    return self_.kind == EffectBase::kindFilter;
}

void AnchorEffectBase::moveTo(Render::ObjectContext& ctx, double time)
{
    ctx.time = time;
    ctx.frame = static_cast<int32_t>(std::clamp(std::trunc(time), -2147483648.0, 2147483647.0));
    ctx.subFrame = 0;
    if (ctx.object) ctx.sectionTime = Render::computeSectionTime(*ctx.object, ctx.frame, ctx.time);
}

void AnchorEffectBase::moveToKey(Render::ObjectContext& ctx, int32_t key)
{
    moveTo(ctx, ctx.object ? ctx.object->keyFrame(key) : 0);
}

void AnchorEffectBase::collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height)
{
    if (!ctx.anchors || !ctx.object || self_.lock) return;
    if (ctx.scene && ctx.scene->getLayer(ctx.layer).layer->lock) return;
    const auto& effects = ctx.object->effects;
    const auto it =
        std::find_if(effects.begin(), effects.end(), [this](const EffectRef& e) { return e.get() == &self_; });
    if (it == effects.end()) return;
    if (isFilter() && !isFocusObject(ctx)) return;
    // The key points and the path move the context; the effects collected
    // after this one must see it as it was, section time included.
    const int32_t frame = ctx.frame;
    const double time = ctx.time;
    const Render::SectionTime sectionTime = ctx.sectionTime;
    const float x = ctx.view.x, y = ctx.view.y, z = ctx.view.z;
    const EffectRef self = *it;
    struct Restore {
        Render::ObjectContext& c;
        int32_t frame;
        double time;
        Render::SectionTime sectionTime;
        float x, y, z;
        ~Restore()
        {
            c.frame = frame;
            c.time = time;
            c.subFrame = 0;
            c.sectionTime = sectionTime;
            c.view.x = x;
            c.view.y = y;
            c.view.z = z;
        }
    } restore{ctx, frame, time, sectionTime, x, y, z};
    addAnchors(ctx, self, width, height);
}

bool AnchorEffectBase::anchorEvent(Anchor::AnchorEvent& event)
{
    switch (event.code) {
        case Anchor::AnchorEvent::codeDrag:
            dragAnchor(event);
            return true;
        case Anchor::AnchorEvent::codeClick:
            selectAnchorFrame(event);
            return true;
        case Anchor::AnchorEvent::codeDoubleClick:
            if (event.index < wholeObject && (event.flags & AnchorItem::flagKeyPoint) && event.object)
                if (Edit::EditService* edit = Edit::EditService::instance())
                    edit->setCursorFrame(event.object->keyFrame(event.index));
            return true;
        default:
            return false;
    }
}

Anchor::AnchorItem& AnchorEffectBase::createAnchor(Anchor::AnchorList& list, const ObjectRef& object,
                                                   const EffectRef& effect, int32_t index, const Point3& p,
                                                   Matrix4 matrix, int32_t flags)
{
    if (isFilter()) return list.addPoint(object, effect, index, p, matrix, flags);
    return list.addLargePoint(object, effect, index, p, matrix, flags);
}

void AnchorEffectBase::setCurrentAnchor(Render::ObjectContext&, const EffectRef&, int32_t, int32_t)
{
    throw System::makeMessageException("Effect::AnchorEffectBase::setCurrentAnchor", "not implement.");
}

void AnchorEffectBase::setSectionAnchor(Render::ObjectContext&, const EffectRef&, int32_t, int32_t)
{
    throw System::makeMessageException("Effect::AnchorEffectBase::setSectionAnchor", "not implement.");
}

void AnchorEffectBase::addCenterCross(Anchor::AnchorList& list, const EffectRef& effect, const Point3& p,
                                      const Matrix4& matrix)
{
    const Vector4 c = transform(point(p.x, p.y, p.z), matrix);
    if (!isFilter()) {
        list.addCross(effect.get(), c);
        return;
    }
    float colour[4];
    Anchor::styleColour("Anchor", colour);
    list.addCross(effect.get(), c, colour);
}

void AnchorEffectBase::selectAnchorFrame(Anchor::AnchorEvent& event)
{
    if (event.index == AnchorItem::indexClippingButton) {
        Edit::EditService* edit = Edit::EditService::instance();
        Render::RenderService* render = Render::RenderService::find();
        if (edit && render)
            Edit::EditCommand::setVisibleClippingObjectView(*edit, render->video.visibleClippingObject == 0);
        return;
    }
    if (event.index >= wholeObject || event.index < 0 || !event.object) return;
    const auto p = panel();
    if (!p->shownObject || !p->setCurrentFrame) return;
    int32_t before = 0;
    if (!p->shownObject(before)) return;
    p->setCurrentFrame(event.object->keyFrame(event.index));
    int32_t after = before;
    p->shownObject(after);
    if (after == before) return;
    if (Edit::EditService* edit = Edit::EditService::instance())
        if (Event::EventService* events = edit->getEventService()) events->settingSectionChanged.notify(after);
}

void AnchorEffectBase::addMotionPath(Render::ObjectContext& ctx, const EffectRef& self)
{
    if (!ctx.anchors || !ctx.object || !anyKeyed()) return;
    bool allIgnore = true;
    for (const EffectItemNumber* n : anchorNumbers()) {
        if (!n->movement || !n->movement->hasMotionPath()) return;
        if (!(n->flags & EffectItemNumber::flagIgnoreMidPoints)) allIgnore = false;
    }
    const Edit::Object& object = *ctx.object;
    const int32_t count = allIgnore ? 64 : 32 * ctx.sectionTime.count;
    const bool dots = ctx.forceMotionPath || settings().movePoints;
    const double start = object.start;
    const double step = static_cast<double>(object.end - object.start) / count;
    const int32_t m = object.midPointCount();
    std::vector<Vector4>& path = pathBuffer();
    int32_t next = 0;
    for (int32_t i = 0; i <= count; ++i) {
        const double t = start + step * i;
        const Vector4 p = getAnchorPosition(ctx, t);
        path.push_back(p);
        if (dots && i % 4 == 0) ctx.anchors->addDot(self.get(), p);
        // Every mid point passed gets its exact position, so that the path
        // goes through the key points however coarse the samples are.
        while (next < m && t >= start + object.midPoints[next]) {
            path.push_back(getAnchorPosition(ctx, start + object.midPoints[next]));
            ++next;
        }
    }
    ctx.anchors->addPath(self.get(), path.data(), static_cast<int32_t>(path.size()));
}

// ---------------------------------------------------------------------------

void MoveEffect::addAnchors(Render::ObjectContext& ctx, const EffectRef& self, int32_t width, int32_t height)
{
    centerAnchor = ctx.customDrawn || settings().centerAnchor;
    int32_t areaFlags = AnchorItem::flagSelectable;
    int32_t keyFlags = AnchorItem::flagKeyPoint;
    const auto* group = groupOf(ctx.view);
    if (!ctx.view.camera && (!ctx.view.group || (group && group->flat))) {
        areaFlags |= AnchorItem::flagSnap | AnchorItem::flagSnapGuides;
        keyFlags |= AnchorItem::flagSnap;
    }
    if (ctx.object->clipping && ctx.clippingDisplay && ctx.showClippingAnchor) {
        bool visible = true;
        if (ctx.worker)
            visible = ctx.worker->visibleClippingObject != 0;
        else if (const Render::RenderService* render = Render::RenderService::find())
            visible = render->video.visibleClippingObject != 0;
        ctx.anchors->addImageButton(ctx.object, self, AnchorItem::indexClippingButton, visible ? 3 : 4);
    }
    addObjectAnchor(ctx, self, width, height, areaFlags);
    if (!isFocusObject(ctx)) return;
    const auto p = panel();
    int32_t section = 0;
    if (!p->shownObject || p->shownObject(section) != ctx.object) return;
    addEditHandles(ctx, self, section, width, height);
    if (!anyKeyed()) return;
    const int32_t count = ctx.sectionTime.count;
    for (int32_t k = 0; k <= count; ++k) addKeyPointAnchor(ctx, self, k, width, height, keyFlags);
    addMotionPath(ctx, self);
}

void MoveEffect::addObjectAnchor(Render::ObjectContext& ctx, const EffectRef& self, int32_t width, int32_t height,
                                 int32_t flags)
{
    Render::OutputView view = ctx.getOutputView();
    if (ctx.customDrawn) zeroCentre(view);
    const Matrix4 v = view.getViewMatrix();
    const Matrix4 m = view.getWorldMatrix() * v;
    const Matrix4 p = view.getWorldViewMatrix();
    const bool focus = isFocusObject(ctx);
    if (!focus || anyKeyed()) flags |= AnchorItem::flagHidden;
    AnchorItem& item = ctx.customDrawn
                           ? ctx.anchors->addLargePoint(ctx.object, self, wholeObject, {}, m, flags)
                           : ctx.anchors->addRectangle(ctx.object, self, wholeObject, width, height, m, flags);
    item.matrix = p;
    item.data0 = item.data1 = position(view);
    if (!focus) return;
    ctx.anchors->addCross(self.get(), transform(point(view.cx, view.cy, view.cz), m));
    if (const auto* group = groupOf(view)) {
        float colour[4];
        Anchor::styleColour("CenterGroup", colour);
        ctx.anchors->addCross(self.get(), transform(point(0, 0, 0), group->groupMatrix * v), colour);
    }
    if (Render::CameraControlState* camera = cameraOf(view)) {
        Vector4 at = position(view);
        if (const auto* group = groupOf(view)) at = transform(at, group->groupMatrix);
        camera->focusPosition[0] = at.x;
        camera->focusPosition[1] = at.y;
        camera->focusPosition[2] = at.z;
        camera->focusPosition[3] = at.w;
    }
}

void MoveEffect::addEditHandles(Render::ObjectContext& ctx, const EffectRef& self, int32_t key, int32_t width,
                                int32_t height)
{
    const Edit::Object& object = *ctx.object;
    const int32_t mids = object.midPointCount();
    if (!keyAdmissible(key, mids)) return;
    Render::OutputView view = ctx.getOutputView();
    if (anyKeyed()) {
        float k[3];
        if (!keyValues(key, mids, k)) return;
        const float ox = ctx.view.x, oy = ctx.view.y, oz = ctx.view.z;
        moveToKey(ctx, key);
        view = ctx.getOutputView();
        view.x = k[0] + ox;
        view.y = k[1] + oy;
        view.z = k[2] + oz;
    }
    const Matrix4 m = objectToScreen(view);
    const Matrix4 p = view.getWorldViewMatrix();
    int32_t index = wholeObject;
    if (ctx.frame == object.end)
        index = ctx.sectionTime.count;
    else if (ctx.sectionTime.offset == 0.0)
        index = ctx.sectionTime.index;
    if (view.camera) {
        const float x = view.x, y = view.y, z = view.z;
        const Vector4 c0 = transform(point(x, y, z), p);
        const Vector4 ends[3] = {transform(point(x - 40, y, z), p), transform(point(x, y - 40, z), p),
                                 transform(point(x, y, z - 40), p)};
        const int32_t axisFlags[3] = {AnchorItem::flagAxisHandle | AnchorItem::flagAxisX,
                                      AnchorItem::flagAxisHandle | AnchorItem::flagAxisY,
                                      AnchorItem::flagAxisHandle | AnchorItem::flagAxisZ};
        for (int i = 0; i < 3; ++i)
            ctx.anchors->addAxisHandle(c0, ends[i], ctx.object, self, index, {x, y, z}, p, axisFlags[i]);
    }
    EffectItemNumber* size = getSizeItem(object);
    if (!size || centerAnchor || !isSizeEditable(ctx) || !size->isKeyEditable(ctx.valueContext())) return;
    Vector4 d = transform({view.cx, view.cy, view.cz, 0}, view.getRotationMatrix());
    d.w = static_cast<float>(size->getValue(ctx.valueContext()) * 0.01);
    ctx.anchors->addRectangleEdges(ctx.object, self, index, width, height, {ctx.view.x, ctx.view.y, ctx.view.z}, d,
                                   view.getTransformMatrix(), m, p, size == zoomItem ? 0 : AnchorItem::flagSourceSize);
}

void MoveEffect::addKeyPointAnchor(Render::ObjectContext& ctx, const EffectRef& self, int32_t key, int32_t width,
                                   int32_t height, int32_t flags)
{
    const int32_t mids = ctx.object->midPointCount();
    float k[3];
    if (!keyAdmissible(key, mids) || !keyValues(key, mids, k)) return;
    const float ox = ctx.view.x, oy = ctx.view.y, oz = ctx.view.z;
    moveToKey(ctx, key);
    Render::OutputView view = ctx.getOutputView();
    if (centerAnchor) zeroCentre(view);
    view.x = k[0] + ox;
    view.y = k[1] + oy;
    view.z = k[2] + oz;
    const Matrix4 m = objectToScreen(view);
    AnchorItem& item = isSizeEditable(ctx) ? ctx.anchors->addRectangle(ctx.object, self, key, width, height, m, flags)
                                           : ctx.anchors->addLargePoint(ctx.object, self, key, {}, m, flags);
    item.matrix = view.getWorldViewMatrix();
    // The drag moves the key's own position through the matrix.
    item.data0 = item.data1 = position(view);
}

Vector4 MoveEffect::getAnchorPosition(Render::ObjectContext& ctx, double time)
{
    moveTo(ctx, time);
    Render::OutputView view = ctx.getOutputView();
    if (centerAnchor) zeroCentre(view);
    return transform(point(0, 0, 0), objectToScreen(view));
}

EffectItemNumber* MoveEffect::getSizeItem(const Edit::Object& object) const
{
    if (self_.kind == EffectBase::kindOutput && !object.effects.empty() &&
        object.effects.front()->kind == EffectBase::kindInput) {
        for (EffectItem* item : object.effects.front()->items) {
            auto* number = dynamic_cast<EffectItemNumber*>(item);
            if (number && number->name == L"サイズ") {
                if (number->movement && number->movement == MovementDirectory::noMovePointer()) return number;
                break;
            }
        }
    }
    return zoomItem;
}

bool MoveEffect::isSizeEditable(const Render::ObjectContext& ctx) const
{
    if (centerAnchor) return false;
    if (ctx.frame == ctx.object->start || ctx.frame == ctx.object->end) return true;
    for (const EffectItemNumber* n : anchorNumbers())
        if (!n->movement || !n->movement->anchorsAnyFrame) return false;
    const EffectItemNumber* size = getSizeItem(*ctx.object);
    return !size || (size->movement && size->movement->anchorsAnyFrame);
}

void MoveEffect::dragAnchor(Anchor::AnchorEvent& event)
{
    Vector4 moved;
    if (!event.getMovedPosition(moved, event.data0, event.matrix, static_cast<float>(event.lastX),
                                static_cast<float>(event.lastY)))
        return;
    const Vector4 current = event.data1;
    const float dz = moved.z - current.z;
    event.data1 = moved;
    if (event.flags & AnchorItem::flagSizeEdge) {
        dragEdge(event);
        return;
    }
    const auto numbers = anchorNumbers();
    const int32_t mids = event.object ? event.object->midPointCount() : 0;
    const auto add = [&](size_t i, float delta) {
        if (i < numbers.size() && delta != 0) numbers[i]->addValueBySection(event.index, mids, delta);
    };
    if (event.flags & AnchorItem::flagAxisHandle) {
        const float s = event.data2.x;
        if (event.flags & AnchorItem::flagAxisX) add(0, s * (moved.x - current.x));
        if (event.flags & AnchorItem::flagAxisY) add(1, s * (moved.y - current.y));
        if (event.flags & AnchorItem::flagAxisZ) add(2, s * dz);
        return;
    }
    if (settings().snap && (event.flags & AnchorItem::flagSnap)) {
        snapAnchorPosition(event, moved);
        event.data1 = {moved.x, moved.y, event.data1.z, event.data1.w};
    }
    add(0, moved.x - current.x);
    add(1, moved.y - current.y);
    add(2, dz);
}

void MoveEffect::snapAnchorPosition(const Anchor::AnchorEvent& event, Vector4& moved) const
{
    if (!event.control) return;
    const Anchor::AnchorList& list = event.control->getAnchorList();
    const AnchorItem* anchor = nullptr;
    for (const AnchorItem& item : list.items())
        if (item.object == event.object && item.effect == event.effect && item.index == event.index &&
            item.flags == event.flags) {
            anchor = &item;
            break;
        }
    if (!anchor) return;
    const Edit::EditService* edit = Edit::EditService::instance();
    const Edit::Scene* scene = edit ? edit->getCurrentScene().get() : nullptr;
    if (!scene) return;
    const Anchor::VideoRect rect = event.control->getVideoRect();
    const float tx = 8.0f / (std::max(1.0f, rect.right - rect.left) * 0.5f);
    const float ty = 8.0f / (std::max(1.0f, rect.bottom - rect.top) * 0.5f);
    const float hx = static_cast<float>(scene->width) * 0.5f;
    const float hy = -static_cast<float>(scene->height) * 0.5f;
    const auto guides = event.control->getSnapPoints();
    const Vector4& a = event.data0;
    float ex = 0, ey = 0;
    const auto match = [&](const Anchor::Point& s) {
        for (const Anchor::SnapPoint& g : guides) {
            if (g.object && (g.object == event.object.get() || g.object->selected)) continue;
            const float x = g.x - (s.x + (moved.x - a.x) / hx);
            const float y = g.y - (s.y + (moved.y - a.y) / hy);
            if (std::fabs(x) < tx) ex = x;
            if (std::fabs(y) < ty) ey = y;
        }
    };
    if (anchor->flags & AnchorItem::flagSnapGuides) {
        for (const Anchor::SnapPoint& g : guides)
            if (g.object && g.object->selected) match({g.x, g.y});
    } else {
        for (const Anchor::Point& s : list.points(*anchor)) match(s);
    }
    moved.x += hx * ex;
    moved.y += hy * ey;
}

void MoveEffect::dragEdge(Anchor::AnchorEvent& event)
{
    if (!event.object) return;
    const Vector4& pivot = event.data2;
    const Vector4& start = event.data0;
    const Vector4& current = event.data1;
    const Vector4& d = event.data3;
    const Vector4& base = event.data4;
    const float ax = start.x - pivot.x, ay = start.y - pivot.y, az = start.z - pivot.z;
    const float bx = current.x - pivot.x, by = current.y - pivot.y;
    const float lengthA = std::sqrt(ax * ax + ay * ay);
    const float lengthB = std::sqrt(bx * bx + by * by);
    // Past the pivot the rectangle keeps its smallest size instead of turning over.
    const float numerator = ax * bx + ay * by > 0 ? std::max(lengthB, 16.0f) : 16.0f;
    const float s = numerator / std::max(lengthA, 16.0f);
    const Vector4 q{pivot.x + s / 2 * ax + s * d.x, pivot.y + s / 2 * ay + s * d.y, pivot.z + s / 2 * az + s * d.z, 1};
    if (!isFinite(q) || !std::isfinite(s * d.w)) return;
    const int32_t mids = event.object->midPointCount();
    if (EffectItemNumber* size = getSizeItem(*event.object))
        size->setValueBySection(event.index, mids, s * d.w * 100.0);
    const auto numbers = anchorNumbers();
    const float values[3] = {q.x - base.x, q.y - base.y, q.z - base.z};
    for (size_t i = 0; i < numbers.size() && i < 3; ++i) numbers[i]->setValueBySection(event.index, mids, values[i]);
}

void MoveEffect::addPositionToView(const Render::ObjectContext& ctx, Render::OutputView& view) const
{
    const auto numbers = anchorNumbers();
    const ValueContext v = ctx.valueContext();
    float* axes[3] = {&view.x, &view.y, &view.z};
    for (size_t i = 0; i < numbers.size() && i < 3; ++i) *axes[i] += static_cast<float>(numbers[i]->getValue(v));
}

// ---------------------------------------------------------------------------

void MoveXYAnchorEffect::addAnchors(Render::ObjectContext& ctx, const EffectRef& self, int32_t, int32_t)
{
    setCurrentAnchor(ctx, self, wholeObject, 0);
    if (!isFocusObject(ctx) || !anyKeyed()) return;
    const int32_t count = ctx.sectionTime.count;
    for (int32_t k = 0; k <= count; ++k) setSectionAnchor(ctx, self, k, AnchorItem::flagKeyPoint);
    addMotionPath(ctx, self);
}

void MoveXYAnchorEffect::setCurrentAnchor(Render::ObjectContext& ctx, const EffectRef& self, int32_t index,
                                          int32_t flags)
{
    const auto numbers = anchorNumbers();
    if (numbers.size() < 2) return;
    const ValueContext v = ctx.valueContext();
    const auto x = static_cast<float>(numbers[0]->getValue(v));
    const auto y = static_cast<float>(numbers[1]->getValue(v));
    Render::OutputView view = ctx.getOutputView();
    zeroCentre(view);
    const Matrix4 m = objectToScreen(view);
    const bool focus = isFocusObject(ctx);
    const bool keyed = anyKeyed();
    if (!focus || keyed) flags |= AnchorItem::flagHidden;
    if (!isFilter()) flags |= AnchorItem::flagSelectable;
    AnchorItem& item = createAnchor(*ctx.anchors, ctx.object, self, index, {x, y, 0}, m, flags);
    item.matrix = m;
    item.data0 = item.data1 = point(x, y, 0);
    if (focus && keyed) addCenterCross(*ctx.anchors, self, {x, y, 0}, m);
}

void MoveXYAnchorEffect::setSectionAnchor(Render::ObjectContext& ctx, const EffectRef& self, int32_t key, int32_t flags)
{
    const int32_t mids = ctx.object->midPointCount();
    float k[3];
    if (!keyAdmissible(key, mids) || !keyValues(key, mids, k)) return;
    moveToKey(ctx, key);
    Render::OutputView view = ctx.getOutputView();
    zeroCentre(view);
    const Matrix4 m = objectToScreen(view);
    AnchorItem& item = createAnchor(*ctx.anchors, ctx.object, self, key, {k[0], k[1], 0}, m, flags);
    item.matrix = m;
    item.data0 = item.data1 = point(k[0], k[1], 0);
}

Vector4 MoveXYAnchorEffect::getAnchorPosition(Render::ObjectContext& ctx, double time)
{
    moveTo(ctx, time);
    Render::OutputView view = ctx.getOutputView();
    zeroCentre(view);
    const auto numbers = anchorNumbers();
    const ValueContext v = ctx.valueContext();
    const float x = numbers.size() > 0 ? static_cast<float>(numbers[0]->getValueAtTime(v, time)) : 0;
    const float y = numbers.size() > 1 ? static_cast<float>(numbers[1]->getValueAtTime(v, time)) : 0;
    return transform(point(x, y, 0), objectToScreen(view));
}

void MoveXYAnchorEffect::dragAnchor(Anchor::AnchorEvent& event)
{
    Vector4 moved;
    if (!event.getMovedPosition(moved, event.data0, event.matrix, static_cast<float>(event.lastX),
                                static_cast<float>(event.lastY)))
        return;
    const Vector4 current = event.data1;
    event.data1 = {moved.x, moved.y, current.z, moved.w};
    const auto numbers = anchorNumbers();
    const int32_t mids = event.object ? event.object->midPointCount() : 0;
    const float deltas[2] = {moved.x - current.x, moved.y - current.y};
    for (size_t i = 0; i < numbers.size() && i < 2; ++i)
        if (deltas[i] != 0) numbers[i]->addValueBySection(event.index, mids, deltas[i]);
}

}  // namespace Effect
