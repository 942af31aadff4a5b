#pragma once
// The handles of effect positions that a preview frame carries: effects
// append them while the frame renders, projecting their 3D positions into
// normalised device coordinates; the preview lays them out, draws them and
// turns gestures on them into anchor events for the owning effect.
// Items, type numbers, flag bits and index values are shared with every
// effect that fills a list, so they are fixed.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/math/Matrix.h"

namespace Edit {
class Object;
}
namespace Effect {
class EffectBase;
}

namespace Anchor {

using Platform::Math::Matrix4;
using Platform::Math::Vector4;

struct Point {
    float x = 0, y = 0;
};

struct Point3 {
    float x = 0, y = 0, z = 0;
};

class AnchorItem {
public:
    enum Type : int32_t {
        typeImageButton = 1,
        typeCross = 2,
        typeColorRing = 3,
        typeAxisHandle = 4,
        typeEdgeHandle = 5,
        typePoint = 6,
        typeSmallPoint = 7,
        typeLargePoint = 8,
        typeRectangle = 9,
        typeColorPath = 10,
        typePath = 11,
        typeDot = 12,
        typeGridLine = 13,
        typeCameraView = 14,
    };

    enum Flag : int32_t {
        flagAxisX = 0x4,
        flagAxisY = 0x8,
        flagAxisZ = 0x10,
        flagTooltip = 0x8000,
        flagSelectable = 0x10000,
        flagImageButton = 0x20000,
        flagClickOnly = 0x40000,
        flagKeyPoint = 0x80000,
        flagAxisHandle = 0x100000,
        flagSizeEdge = 0x200000,
        flagSourceSize = 0x400000,
        flagSnap = 0x2000000,
        flagSnapGuides = 0x4000000,
        flagNotDrawn = 0x8000000,
        flagNoHitTest = 0x10000000,
        flagHidden = 0x20000000,
        flagNoShiftConstraint = 0x40000000,
    };

    // Index values besides key points 0 .. 99999999.
    static constexpr int32_t indexWholeObject = 100000000;
    static constexpr int32_t indexClippingButton = 200000000;
    static constexpr int32_t indexCameraModeButton = 200000001;

    int32_t type = 0;
    std::shared_ptr<Edit::Object> object;
    std::shared_ptr<Effect::EffectBase> effect;
    int32_t index = 0;
    int32_t flags = 0;
    // The owning effect, also where effect is null; never dereferenced here.
    const Effect::EffectBase* effectKey = nullptr;
    float color[4] = {0, 0, 0, 0};
    int32_t image = 0;
    // The item's points live in its list (AnchorList::points).
    uint32_t pointOffset = 0;
    uint32_t pointCount = 0;
    Point planePoints[4];
    int32_t planePointCount = 0;
    Matrix4 matrix{{{0}}};
    Vector4 data0, data1, data2, data3, data4;
    std::string label;
    int32_t tag = 0;
    float screenCenterX = 0, screenCenterY = 0;
    float screenRadius = 0;
};

class AnchorList {
public:
    using ObjectRef = std::shared_ptr<Edit::Object>;
    using EffectRef = std::shared_ptr<Effect::EffectBase>;

    AnchorList() = default;
    AnchorList(const AnchorList&) = delete;
    AnchorList& operator=(const AnchorList&) = delete;

    // A clip point is kept when w / z - 1 > 0 in single precision: behind
    // the camera or outside the depth range it is not.
    static bool isVisible(const Vector4& clip);

    // Point handles of 20 (addPoint), 12 (addSmallPoint) and 36 pixels
    // (addLargePoint) at (x, y, z, 1) times the matrix. The reference is
    // valid until the next add; a culled point returns the placeholder.
    AnchorItem& addPoint(const ObjectRef& object, const EffectRef& effect, int32_t index, const Point3& point,
                         const Matrix4& matrix, int32_t flags);
    AnchorItem& addSmallPoint(const ObjectRef& object, const EffectRef& effect, int32_t index, const Point3& point,
                              const Matrix4& matrix, int32_t flags);
    AnchorItem& addLargePoint(const ObjectRef& object, const EffectRef& effect, int32_t index, const Point3& point,
                              const Matrix4& matrix, int32_t flags);
    // The rectangle +-width/2 x +-height/2 clipped where it leaves the
    // visible range; fewer than three points left return the placeholder.
    AnchorItem& addRectangle(const ObjectRef& object, const EffectRef& effect, int32_t index, int32_t width,
                             int32_t height, const Matrix4& matrix, int32_t flags);
    // From two clip points; dropped when either is culled or both fall on one spot.
    void addAxisHandle(const Vector4& base, const Vector4& tip, const ObjectRef& object, const EffectRef& effect,
                       int32_t index, const Point3& origin, const Matrix4& matrix, int32_t flags);
    // A corner with its previous and next corner, all clip points; dropped
    // when any is culled or the corner coincides with a neighbour.
    void addEdgeHandle(const Vector4& corner, const Vector4& previous, const Vector4& next, const ObjectRef& object,
                       const EffectRef& effect, int32_t index, const Vector4& value0, const Vector4& value2,
                       const Point3& value4, const Vector4& value3, const Matrix4& matrix, int32_t flags);
    // The four size edges of a width x height rectangle: shown through the
    // screen matrix, each carrying its own and the opposite corner through
    // the data matrix, and the item matrix that drags go through.
    void addRectangleEdges(const ObjectRef& object, const EffectRef& effect, int32_t index, int32_t width,
                           int32_t height, const Point3& value4, const Vector4& value3, const Matrix4& dataMatrix,
                           const Matrix4& screenMatrix, const Matrix4& itemMatrix, int32_t flags);
    // One item per run of two or more visible clip points; coloured when a
    // colour (4 floats) is given.
    void addPath(const Effect::EffectBase* effect, const Vector4* points, int32_t count, const float* color = nullptr);
    void addCross(const Effect::EffectBase* effect, const Vector4& point, const float* color = nullptr);
    void addDot(const Effect::EffectBase* effect, const Vector4& point);
    // A 32 x 32 button at the video's top right; never culled.
    AnchorItem& addImageButton(const ObjectRef& object, const EffectRef& effect, int32_t index, int32_t image);
    // An item of another kind (grid lines, the camera's view) with its NDC points.
    AnchorItem& addItem(int32_t type, std::span<const Point> points);

    // Destroys every item and keeps the storage for the next frame.
    void clear();
    // Storage for that many items and points, so that appending allocates nothing.
    void reserve(size_t items, size_t points);
    bool empty() const { return items_.empty(); }
    size_t size() const { return items_.size(); }
    void swap(AnchorList& other) noexcept;

    std::span<AnchorItem> items() { return items_; }
    std::span<const AnchorItem> items() const { return items_; }
    AnchorItem& operator[](size_t i) { return items_[i]; }
    const AnchorItem& operator[](size_t i) const { return items_[i]; }
    // An item's points in NDC, and the pixel positions the layout gives them.
    std::span<const Point> points(const AnchorItem& item) const;
    std::span<Point> screenPoints(const AnchorItem& item);

    // What the returning adds give back when they append nothing: it is in
    // no list, so writes to it have no effect. One per thread.
    static AnchorItem& placeholder();

private:
    AnchorItem& append(int32_t type, const ObjectRef* object, const EffectRef* effect, const Effect::EffectBase* key,
                       int32_t index, int32_t flags);
    void pushPoint(const Vector4& clip);
    AnchorItem& addPointOf(int32_t type, const ObjectRef& object, const EffectRef& effect, int32_t index,
                           const Point3& point, const Matrix4& matrix, int32_t flags);

    std::vector<AnchorItem> items_;
    std::vector<Point> points_;
    std::vector<Point> screenPoints_;
};

// A colour of the style's section "Color" for anchors; white when it is
// missing or malformed (a render worker never fails on a style file).
void styleColour(const char* key, float (&out)[4]);

}  // namespace Anchor
