#pragma once
// What the preview hands an effect when the user presses, double-clicks or
// drags one of its anchors: the item's identity and data, the gesture's
// offsets, and the control the anchor is shown in.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "render/AnchorList.h"

namespace Anchor {

// The video's rectangle inside the control, in pixels.
struct VideoRect {
    float left = 0, top = 0, right = 0, bottom = 0;
};

// A point drags snap to, in NDC; object is the object it belongs to or null.
struct SnapPoint {
    const Edit::Object* object = nullptr;
    float x = 0, y = 0;
};

// The part of the preview's anchor control that drags read.
class AnchorControl {
public:
    virtual ~AnchorControl() = default;
    virtual VideoRect getVideoRect() const = 0;
    // The anchors as the control laid them out.
    virtual const AnchorList& getAnchorList() const = 0;
    virtual std::span<const SnapPoint> getSnapPoints() const = 0;
};

class AnchorEvent {
public:
    enum Code : int32_t { codeDrag = 1, codeClick = 2, codeDoubleClick = 3, codeDragRight = 4 };

    AnchorControl* control = nullptr;
    std::shared_ptr<Edit::Object> object;
    std::shared_ptr<Effect::EffectBase> effect;
    int32_t index = 0;
    int32_t flags = 0;
    int32_t code = 0;
    Matrix4 matrix{{{0}}};
    Vector4 data0, data1, data2, data3, data4;
    std::string label;
    int32_t tag = 0;
    // The total drag offset from the press, and its change since the last step, in pixels.
    int32_t lastX = 0, lastY = 0;
    int32_t deltaX = 0, deltaY = 0;
    // The modifier keys held during the gesture.
    bool shift = false, ctrl = false;

    // The event of a drag step on an item: its identity and data copied.
    static AnchorEvent fromItem(const AnchorItem& item, AnchorControl* control, int32_t code);

    // The position moved by a pixel offset on screen, through the matrix
    // and back. False, out unchanged, when the matrix has no inverse or the
    // result is not finite (an object scaled to 0): a drag then changes nothing.
    bool getMovedPosition(Vector4& out, const Vector4& position, const Matrix4& matrix, float dx, float dy) const;
};

}  // namespace Anchor
