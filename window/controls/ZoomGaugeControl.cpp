#include "window/controls/ZoomGaugeControl.h"

#include <algorithm>

#include "window/ToolTips.h"
#include "window/controls/ControlPaint.h"

namespace Control {

ZoomGaugeControl::ZoomGaugeControl(Window::WindowControlHost& host, int32_t x, int32_t y, int32_t width, int32_t height)
    : WindowControlRenderTarget(host, x, y, width, height)
{
    wheelFlag = true;
    resize();
}

ZoomGaugeControl::ZoomGaugeControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t width, int32_t height)
    : WindowControlRenderTarget(parent, x, y, width, height)
{
    wheelFlag = true;
    resize();
}

void ZoomGaugeControl::resize()
{
    barCount = static_cast<int32_t>(Edit::FrameZoom::levels.size()) - 1;
    const int32_t width = controlRect.width;
    barPitch = width / barCount;
    if (barPitch < 2) barPitch = 1;
    leftOffset = (width - barCount * barPitch) / 2;
}

int32_t ZoomGaugeControl::indexAt(int x) const
{
    // Truncating toward zero: only a pointer a whole pitch left of the bars picks entry 0.
    return std::clamp((x - leftOffset) / barPitch + 1, 0, barCount);
}

void ZoomGaugeControl::propose(const Edit::FrameZoom& wanted)
{
    if (wanted.get() != zoom.get() && onChange) onChange(*this, wanted);
}

void ZoomGaugeControl::leftDown(int x, int)
{
    service->beginClick();
    paint();
    Edit::FrameZoom wanted;
    wanted.set(Edit::FrameZoom::levels[static_cast<size_t>(indexAt(x))]);
    propose(wanted);
}

void ZoomGaugeControl::mouseMove(int x, int)
{
    if (!pressed) return;
    Edit::FrameZoom wanted;
    wanted.set(Edit::FrameZoom::levels[static_cast<size_t>(indexAt(x))]);
    propose(wanted);
}

void ZoomGaugeControl::mouseEnter()
{
    paint();
}

void ZoomGaugeControl::mouseLeave()
{
    paint();
}

void ZoomGaugeControl::pressCancel()
{
    paint();
}

void ZoomGaugeControl::wheel(int, int, int delta)
{
    propose(Edit::FrameZoom::step(zoom, delta <= 0 ? -1 : 1));
}

void ZoomGaugeControl::hoverTip()
{
    Window::ToolTips::showAtCursor(L"レイヤー表示の拡大率を変更", -1);
}

void ZoomGaugeControl::paint()
{
    if (nothingVisible(*this)) return;
    PaintSection section(*this);
    fillBackground(*brushes->brush(brushBackground));
    const int lit = hovered ? brushZoomGaugeHover : brushZoomGauge;
    const int off = hovered ? brushZoomGaugeOffHover : brushZoomGaugeOff;
    const float bottom = static_cast<float>(controlRect.height - 2);
    for (int32_t i = 0; i < barCount; ++i) {
        const float left = static_cast<float>(leftOffset + i * barPitch);
        const float right = static_cast<float>(leftOffset + (i + 1) * barPitch - 1);
        if (right <= left || bottom <= 2) continue;
        fillRectangle(left, 2, right, bottom, *brushes->brush(i < litBars ? lit : off));
    }
}

}  // namespace Control
