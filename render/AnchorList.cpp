#include "render/AnchorList.h"

#include "core/SettingService.h"
#include "core/Singleton.h"

#include <algorithm>

namespace Anchor {

using Platform::Math::transform;
using Platform::Math::transformStream;

namespace {

Point ndc(const Vector4& c)
{
    return {c.x / c.w, c.y / c.w};
}

bool sameSpot(const Vector4& a, const Vector4& b)
{
    return a.x == b.x && a.y == b.y;
}

// The visibility measure of the clipping: positive is kept.
float depthMargin(const Vector4& c)
{
    const float r = c.w / c.z;
    return r - 1.0f;
}

}  // namespace

bool AnchorList::isVisible(const Vector4& clip)
{
    return depthMargin(clip) > 0.0f;
}

AnchorItem& AnchorList::placeholder()
{
    thread_local AnchorItem item;
    return item;
}

void AnchorList::clear()
{
    items_.clear();
    points_.clear();
    screenPoints_.clear();
}

void AnchorList::reserve(size_t items, size_t points)
{
    items_.reserve(items);
    points_.reserve(points);
    screenPoints_.reserve(points);
}

void AnchorList::swap(AnchorList& other) noexcept
{
    items_.swap(other.items_);
    points_.swap(other.points_);
    screenPoints_.swap(other.screenPoints_);
}

std::span<const Point> AnchorList::points(const AnchorItem& item) const
{
    if (size_t{item.pointOffset} + item.pointCount > points_.size()) return {};
    return {points_.data() + item.pointOffset, item.pointCount};
}

std::span<Point> AnchorList::screenPoints(const AnchorItem& item)
{
    if (size_t{item.pointOffset} + item.pointCount > screenPoints_.size()) return {};
    return {screenPoints_.data() + item.pointOffset, item.pointCount};
}

AnchorItem& AnchorList::append(int32_t type, const ObjectRef* object, const EffectRef* effect,
                               const Effect::EffectBase* key, int32_t index, int32_t flags)
{
    AnchorItem& item = items_.emplace_back();
    item.type = type;
    if (object) item.object = *object;
    if (effect) item.effect = *effect;
    item.effectKey = key;
    item.index = index;
    item.flags = flags;
    item.pointOffset = static_cast<uint32_t>(points_.size());
    return item;
}

void AnchorList::pushPoint(const Vector4& clip)
{
    points_.push_back(ndc(clip));
    screenPoints_.emplace_back();
    ++items_.back().pointCount;
}

AnchorItem& AnchorList::addPointOf(int32_t type, const ObjectRef& object, const EffectRef& effect, int32_t index,
                                   const Point3& p, const Matrix4& matrix, int32_t flags)
{
    const Vector4 c = transform({p.x, p.y, p.z, 1.0f}, matrix);
    if (!isVisible(c)) return placeholder();
    AnchorItem& item = append(type, &object, &effect, effect.get(), index, flags | AnchorItem::flagTooltip);
    pushPoint(c);
    return item;
}

AnchorItem& AnchorList::addPoint(const ObjectRef& object, const EffectRef& effect, int32_t index, const Point3& point,
                                 const Matrix4& matrix, int32_t flags)
{
    return addPointOf(AnchorItem::typePoint, object, effect, index, point, matrix, flags);
}

AnchorItem& AnchorList::addSmallPoint(const ObjectRef& object, const EffectRef& effect, int32_t index,
                                      const Point3& point, const Matrix4& matrix, int32_t flags)
{
    return addPointOf(AnchorItem::typeSmallPoint, object, effect, index, point, matrix, flags);
}

AnchorItem& AnchorList::addLargePoint(const ObjectRef& object, const EffectRef& effect, int32_t index,
                                      const Point3& point, const Matrix4& matrix, int32_t flags)
{
    return addPointOf(AnchorItem::typeLargePoint, object, effect, index, point, matrix, flags);
}

AnchorItem& AnchorList::addRectangle(const ObjectRef& object, const EffectRef& effect, int32_t index, int32_t width,
                                     int32_t height, const Matrix4& matrix, int32_t flags)
{
    const float hw = static_cast<float>(width) / 2, hh = static_cast<float>(height) / 2;
    const Vector4 corners[4] = {{-hw, hh, 0, 1}, {-hw, -hh, 0, 1}, {hw, -hh, 0, 1}, {hw, hh, 0, 1}};
    Vector4 t[4];
    transformStream(corners, t, 4, matrix);
    float d[4];
    for (int i = 0; i < 4; ++i) d[i] = depthMargin(t[i]);
    // Sutherland-Hodgman against the one visibility plane: at most five points.
    Vector4 clipped[8];
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        const Vector4& a = t[i];
        const Vector4& b = t[(i + 1) % 4];
        const float da = d[i], db = d[(i + 1) % 4];
        if (!(da > 0) && !(db > 0)) continue;
        if (da > 0) clipped[n++] = a;
        if ((da > 0) != (db > 0)) {
            const float s = da / (da - db);
            clipped[n++] = {a.x - s * (a.x - b.x), a.y - s * (a.y - b.y), a.z - s * (a.z - b.z), a.w - s * (a.w - b.w)};
        }
    }
    if (n < 3) return placeholder();
    AnchorItem& item =
        append(AnchorItem::typeRectangle, &object, &effect, effect.get(), index, flags | AnchorItem::flagTooltip);
    for (int i = 0; i < n; ++i) pushPoint(clipped[i]);
    if (flags & (AnchorItem::flagSnap | AnchorItem::flagSnapGuides)) {
        const float z = transform({0, 0, 0, 1}, matrix).z;
        for (const Vector4& c : t)
            if (c.z == z) item.planePoints[item.planePointCount++] = ndc(c);
    }
    return item;
}

void AnchorList::addAxisHandle(const Vector4& base, const Vector4& tip, const ObjectRef& object,
                               const EffectRef& effect, int32_t index, const Point3& origin, const Matrix4& matrix,
                               int32_t flags)
{
    if (!isVisible(base) || !isVisible(tip) || sameSpot(base, tip)) return;
    AnchorItem& item = append(AnchorItem::typeAxisHandle, &object, &effect, effect.get(), index, flags);
    pushPoint(base);
    pushPoint(tip);
    pushPoint({base.x + 1.0f, base.y, base.z, base.w});
    item.matrix = matrix;
    item.data0 = item.data1 = {origin.x, origin.y, origin.z, 1.0f};
}

void AnchorList::addEdgeHandle(const Vector4& corner, const Vector4& previous, const Vector4& next,
                               const ObjectRef& object, const EffectRef& effect, int32_t index, const Vector4& value0,
                               const Vector4& value2, const Point3& value4, const Vector4& value3,
                               const Matrix4& matrix, int32_t flags)
{
    if (!isVisible(corner) || !isVisible(previous) || !isVisible(next)) return;
    if (sameSpot(corner, previous) || sameSpot(corner, next)) return;
    AnchorItem& item = append(AnchorItem::typeEdgeHandle, &object, &effect, effect.get(), index, flags);
    pushPoint(corner);
    pushPoint(previous);
    pushPoint(next);
    item.matrix = matrix;
    item.data0 = item.data1 = value0;
    item.data2 = value2;
    item.data3 = value3;
    item.data4 = {value4.x, value4.y, value4.z, 1.0f};
}

void AnchorList::addRectangleEdges(const ObjectRef& object, const EffectRef& effect, int32_t index, int32_t width,
                                   int32_t height, const Point3& value4, const Vector4& value3,
                                   const Matrix4& dataMatrix, const Matrix4& screenMatrix, const Matrix4& itemMatrix,
                                   int32_t flags)
{
    const float hw = static_cast<float>(width) / 2, hh = static_cast<float>(height) / 2;
    const Vector4 corners[4] = {{-hw, -hh, 0, 1}, {hw, -hh, 0, 1}, {hw, hh, 0, 1}, {-hw, hh, 0, 1}};
    Vector4 t[4], s[4];
    transformStream(corners, t, 4, screenMatrix);
    transformStream(corners, s, 4, dataMatrix);
    static constexpr int32_t cornerFlags[4] = {0x2080a0, 0x2080c0, 0x208120, 0x208140};
    for (int i = 0; i < 4; ++i)
        addEdgeHandle(t[i], t[(i + 3) % 4], t[(i + 1) % 4], object, effect, index, s[i], s[(i + 2) % 4], value4, value3,
                      itemMatrix, flags | cornerFlags[i]);
}

void AnchorList::addPath(const Effect::EffectBase* effect, const Vector4* points, int32_t count, const float* color)
{
    const int32_t type = color ? AnchorItem::typeColorPath : AnchorItem::typePath;
    int32_t i = 0;
    while (i < count) {
        while (i < count && !isVisible(points[i])) ++i;
        int32_t end = i;
        while (end < count && isVisible(points[end])) ++end;
        if (end - i >= 2) {
            AnchorItem& item = append(type, nullptr, nullptr, effect, 0, 0);
            if (color) std::copy(color, color + 4, item.color);
            for (int32_t k = i; k < end; ++k) pushPoint(points[k]);
        }
        i = end;
    }
}

void AnchorList::addCross(const Effect::EffectBase* effect, const Vector4& point, const float* color)
{
    if (!isVisible(point)) return;
    AnchorItem& item =
        append(color ? AnchorItem::typeColorRing : AnchorItem::typeCross, nullptr, nullptr, effect, 0, 0);
    if (color) std::copy(color, color + 4, item.color);
    pushPoint(point);
}

void AnchorList::addDot(const Effect::EffectBase* effect, const Vector4& point)
{
    if (!isVisible(point)) return;
    append(AnchorItem::typeDot, nullptr, nullptr, effect, 0, 0);
    pushPoint(point);
}

AnchorItem& AnchorList::addImageButton(const ObjectRef& object, const EffectRef& effect, int32_t index, int32_t image)
{
    AnchorItem& item = append(AnchorItem::typeImageButton, &object, &effect, effect.get(), index, 0x68000);
    item.image = image;
    // A pixel size, not NDC.
    points_.push_back({0, 0});
    points_.push_back({32, 32});
    screenPoints_.resize(points_.size());
    item.pointCount = 2;
    return item;
}

AnchorItem& AnchorList::addItem(int32_t type, std::span<const Point> points)
{
    AnchorItem& item = append(type, nullptr, nullptr, nullptr, 0, 0);
    points_.insert(points_.end(), points.begin(), points.end());
    screenPoints_.resize(points_.size());
    item.pointCount = static_cast<uint32_t>(points.size());
    return item;
}

void styleColour(const char* key, float (&out)[4])
{
    out[0] = out[1] = out[2] = out[3] = 1.0f;
    const auto* service = System::getInstance<Setting::SettingService>();
    if (!service) return;
    const System::IniFile::VALUE& value = service->color.get().findValue(key);
    if (value.empty()) return;
    try {
        const System::ColorRGBA c = value.toRGBA();
        out[0] = c.red;
        out[1] = c.green;
        out[2] = c.blue;
        out[3] = c.alpha;
    } catch (const std::exception&) {
        // Logged when built; the anchor stays white.
    }
}

}  // namespace Anchor
