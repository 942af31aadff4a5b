#include "render/AnchorEvent.h"

#include <algorithm>
#include <cmath>

namespace Anchor {

AnchorEvent AnchorEvent::fromItem(const AnchorItem& item, AnchorControl* control, int32_t code)
{
    AnchorEvent e;
    e.control = control;
    e.object = item.object;
    e.effect = item.effect;
    e.index = item.index;
    e.flags = item.flags;
    e.code = code;
    if (code == codeDrag || code == codeDragRight) {
        e.matrix = item.matrix;
        e.data0 = item.data0;
        e.data1 = item.data1;
        e.data2 = item.data2;
        e.data3 = item.data3;
        e.data4 = item.data4;
        e.label = item.label;
        e.tag = item.tag;
    }
    return e;
}

bool AnchorEvent::getMovedPosition(Vector4& out, const Vector4& position, const Matrix4& m, float dx, float dy) const
{
    Matrix4 inv;
    if (!Platform::Math::inverse(m, inv)) return false;
    Vector4 c = Platform::Math::transform(position, m);
    const float s = std::max(std::fabs(c.w), 1.0f);
    const VideoRect r = control ? control->getVideoRect() : VideoRect{};
    const float w = std::max(1.0f, r.right - r.left);
    const float h = std::max(1.0f, r.bottom - r.top);
    c.x += 2.0f * dx * s / w;
    c.y += -2.0f * dy * s / h;
    const Vector4 moved = Platform::Math::transform(c, inv);
    if (!std::isfinite(moved.x) || !std::isfinite(moved.y) || !std::isfinite(moved.z) || !std::isfinite(moved.w))
        return false;
    out = moved;
    return true;
}

}  // namespace Anchor
