#include "panels/settings/EffectColorCircleControl.h"

#include <cmath>

#include "media/Color.h"
#include "panels/settings/EffectColorSettingComponent.h"
#include "window/controls/ControlPaint.h"

namespace Component {

namespace {

constexpr float turn = 6.2831855f;

}  // namespace

EffectColorCircleControl::EffectColorCircleControl(Window::WindowControlHost& host,
                                                   EffectColorSettingComponent& window_)
    : WindowControlRenderTarget(host, 0, 0, 1, 1), window(window_)
{
}

EffectColorCircleControl::~EffectColorCircleControl() = default;

void EffectColorCircleControl::resize()
{
    geometry = ColorCircleGeometry::of(controlRect.width, controlRect.height);
    updateImage();
}

void EffectColorCircleControl::updateImage()
{
    const int32_t d = geometry.diameter;
    if (d <= 0) return;
    const auto side = static_cast<uint32_t>(d);
    if (bitmap_ && image.width == side && image.height == side && cachedHue_ == window.hue &&
        cachedAngle_ == window.colorCircleAngle)
        return;
    cachedHue_ = window.hue;
    cachedAngle_ = window.colorCircleAngle;
    renderColorCircle(image, geometry, window.hue, window.colorCircleAngle);
    ++remakes;
    if (target) bitmap_ = image.createRenderTargetBitmap(*target, Platform::Draw::AlphaMode::premultiplied).get();
}

void EffectColorCircleControl::paint()
{
    if (Control::nothingVisible(*this)) return;
    Control::PaintSection section(*this);
    fillBackground(*brushes->brush(Control::brushGrouping));
    const int32_t d = geometry.diameter;
    if (d <= 0) return;
    updateImage();
    const float ox = static_cast<float>(geometry.x), oy = static_cast<float>(geometry.y);
    if (bitmap_) drawBitmap(*bitmap_, ox, oy, ox + d, oy + d, 1.0f, Platform::Draw::InterpolationMode::nearestNeighbor);
    const float cx = ox + d * 0.5f, cy = oy + d * 0.5f;
    const float t = static_cast<float>(geometry.ring), s = static_cast<float>(geometry.square);
    const Platform::Draw::Brush& hover = *brushes->brush(Control::brushAnchorHover);
    if (zone == 1) {
        drawCircle(cx, cy, d / 2.0f, hover, 1.5f);
        drawCircle(cx, cy, (d - 2 * t) / 2.0f, hover, 1.5f);
    } else if (zone == 2) {
        const float u = s / 2 + 0.5f;
        drawRectangle(cx - u, cy - u, cx + u, cy + u, hover, 1.2f);
    }
    const Platform::Draw::Brush& anchor = *brushes->brush(Control::brushAnchor);
    const float phi = (window.hue - window.colorCircleAngle / 360.0f) * turn;
    const float sn = std::sin(phi), cs = std::cos(phi);
    const float mx = cx + (d - t) / 2 * sn, my = cy - (d - t) / 2 * cs;
    const float ax = (t - 2) / 2 * sn, ay = -(t - 2) / 2 * cs;
    const float wx = 1.5f * -cs, wy = 1.5f * -sn;
    drawLine(mx + ax + wx, my + ay + wy, mx - ax + wx, my - ay + wy, anchor, 2.0f);
    drawLine(mx + ax - wx, my + ay - wy, mx - ax - wx, my - ay - wy, anchor, 2.0f);
    drawLine(mx + ax + wx, my + ay + wy, mx + ax - wx, my + ay - wy, anchor, 2.0f);
    drawLine(mx - ax + wx, my - ay + wy, mx - ax - wx, my - ay - wy, anchor, 2.0f);
    const float px = cx + (window.saturation - 0.5f) * s, py = cy + (0.5f - window.value) * s;
    drawCircle(px, py, 3.5f, *brushes->brush(Control::brushAnchorEdge), 4.0f);
    drawCircle(px, py, 3.5f, anchor, 2.0f);
}

void EffectColorCircleControl::mouseMove(int x, int y)
{
    lastX_ = x;
    lastY_ = y;
    const int32_t z = geometry.zoneAt(x, y);
    if (z == zone) return;
    zone = z;
    paint();
}

void EffectColorCircleControl::mouseLeave()
{
    zone = 0;
    paint();
}

void EffectColorCircleControl::leftDown(int x, int y)
{
    mouseMove(x, y);
    if (zone == 0 || dragMode != 0) return;
    dragMode = zone;
    // Drag positions are control positions.
    if (service)
        service->beginDrag(controlRect.x - visibleRect.x, controlRect.y - visibleRect.y, service->cursor.wanted);
    window.beginGesture();
    applyPosition(x, y);
}

void EffectColorCircleControl::mouseDrag(int dx, int dy)
{
    if (dragMode == 0) return;
    lastX_ = dx;
    lastY_ = dy;
    applyPosition(dx, dy);
}

void EffectColorCircleControl::leftUp(int, int)
{
    endDrag();
}

void EffectColorCircleControl::pressCancel()
{
    endDrag();
}

void EffectColorCircleControl::cancelDrag()
{
    endDrag();
}

void EffectColorCircleControl::endDrag()
{
    if (dragMode == 0) return;
    dragMode = 0;
    window.endGesture();
    mouseMove(lastX_, lastY_);
}

void EffectColorCircleControl::applyPosition(int x, int y)
{
    if (geometry.diameter <= 0) return;
    if (dragMode == 1) {
        float h;
        if (!geometry.hueAt(x, y, window.colorCircleAngle, h)) return;
        window.hue = h;
    } else if (dragMode == 2) {
        geometry.saturationValueAt(x, y, window.saturation, window.value);
    } else {
        return;
    }
    const Media::ColorF c = Media::convertHsvToRgb(window.hue, window.saturation, window.value);
    window.current = {c.r, c.g, c.b, window.current.alpha};
    window.applyColor();
}

}  // namespace Component
