#include "panels/settings/EffectColorPreviewControl.h"

#include "media/Color.h"
#include "panels/settings/ColorCircleImage.h"
#include "panels/settings/EffectColorSettingComponent.h"
#include "window/controls/ControlPaint.h"

namespace Component {

EffectColorPreviewControl::EffectColorPreviewControl(Window::WindowControlHost& host,
                                                     EffectColorSettingComponent& window_)
    : WindowControlRenderTarget(host, 0, 0, 1, 1), window(window_)
{
}

void EffectColorPreviewControl::resize()
{
    cornerX = controlRect.width * 3 / 4;
    cornerY = controlRect.height * 3 / 4;
}

void EffectColorPreviewControl::mouseMove(int x, int y)
{
    const bool inside = x >= cornerX && y >= cornerY;
    if (inside == cornerHover) return;
    cornerHover = inside;
    paint();
}

void EffectColorPreviewControl::mouseLeave()
{
    if (!cornerHover) return;
    cornerHover = false;
    paint();
}

void EffectColorPreviewControl::leftDown(int, int)
{
    if (!cornerHover) return;
    const ColorRgba a = window.previous, b = window.current;
    if (Media::RGB8::fromFloat(a.red, a.green, a.blue) == Media::RGB8::fromFloat(b.red, b.green, b.blue)) return;
    // One step for the items and the panel's two colours.
    window.beginGesture(true);
    window.previous = b;
    window.setCurrentColor(a);
    window.applyColor();
    window.endGesture();
}

void EffectColorPreviewControl::paint()
{
    if (Control::nothingVisible(*this)) return;
    Control::PaintSection section(*this);
    const float w = static_cast<float>(controlRect.width), h = static_cast<float>(controlRect.height);
    const ColorRgba c = window.current, p = window.previous;
    colour_.setColor({c.red, c.green, c.blue, 1.0f});
    fillRectangle(0, 0, w - 3, h - 3, colour_);
    float g = contrastGrey(c.red, c.green, c.blue);
    colour_.setColor({g, g, g, 1.0f});
    drawRectangle(0, 0, w - 3, h - 3, colour_, 1.0f);
    const float hx = static_cast<float>(cornerX), hy = static_cast<float>(cornerY);
    colour_.setColor({p.red, p.green, p.blue, 1.0f});
    fillRectangle(hx, hy, w, h, colour_);
    g = contrastGrey(p.red, p.green, p.blue);
    colour_.setColor({g, g, g, 1.0f});
    drawRectangle(hx, hy, w, h, colour_, 1.5f);
    if (cornerHover) {
        drawRectangle(hx + 1, hy + 1, w - 1, h - 1, *brushes->brush(Control::brushAnchorEdge), 3.0f);
        drawRectangle(hx + 1, hy + 1, w - 1, h - 1, *brushes->brush(Control::brushAnchorHover), 2.0f);
    }
}

}  // namespace Component
