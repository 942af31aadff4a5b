#include "window/controls/TrackBarControl.h"

#include <algorithm>
#include <cmath>

#include "window/controls/ControlPaint.h"

namespace Control {

namespace {

int32_t roundHalfAway(float v)
{
    return static_cast<int32_t>(std::lround(v));
}

}  // namespace

TrackBarControl::BarMouse::BarMouse(TrackBarControl& bar_)
    : WindowMouse(*bar_.service, bar_.window, &area, 300), bar(bar_)
{
}

void TrackBarControl::BarMouse::leftDown(int x, int y)
{
    service->beginDrag(x, y, service->cursor.defaultCursor);
    bar.dragStart_ = bar.position;
    bar.paint();
}

void TrackBarControl::BarMouse::mouseDrag(int dx, int)
{
    if (bar.usableWidth <= 0) return;
    const int64_t span = int64_t{bar.maximum} - bar.minimum;
    bar.changePosition(static_cast<int32_t>(span * dx / bar.usableWidth + bar.dragStart_));
}

void TrackBarControl::BarMouse::mouseEnter()
{
    bar.paint();
}

void TrackBarControl::BarMouse::mouseLeave()
{
    bar.paint();
}

void TrackBarControl::BarMouse::pressCancel()
{
    bar.paint();
}

TrackBarControl::TrackBarControl(Window::WindowControlHost& host, int32_t x, int32_t y, int32_t width, int32_t height)
    : WindowControlRenderTarget(host, x, y, width, height), cursor(*this)
{
    updatePositions();
}

TrackBarControl::TrackBarControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t width, int32_t height)
    : WindowControlRenderTarget(parent, x, y, width, height), cursor(*this)
{
    updatePositions();
}

float TrackBarControl::fractionOf(int32_t v) const
{
    // The same scale for the cursor and the intervals, so the cursor's middle
    // sits on the interval marks of its position.
    return static_cast<float>(static_cast<double>(int64_t{v} - minimum) /
                              static_cast<double>(int64_t{maximum} - minimum + 1));
}

void TrackBarControl::clampRange(int32_t& start, int32_t& end, float fraction[2])
{
    start = std::clamp(start, minimum, maximum);
    end = std::clamp(end, start, maximum);
    fraction[0] = fractionOf(start);
    fraction[1] = fractionOf(end);
}

void TrackBarControl::setMaximum(int32_t n)
{
    minimum = std::min(n, 0);
    maximum = std::max(n, 0);
    position = std::clamp(position, minimum, maximum);
    positionFraction = fractionOf(position);
    clampRange(trackStart, trackEnd, trackFraction);
    clampRange(selectStart, selectEnd, selectFraction);
    updatePositions();
}

void TrackBarControl::setPosition(int32_t p)
{
    position = std::clamp(p, minimum, maximum);
    positionFraction = fractionOf(position);
    updatePositions();
}

void TrackBarControl::setTrackRange(int32_t start, int32_t end)
{
    trackStart = start;
    trackEnd = end;
    clampRange(trackStart, trackEnd, trackFraction);
    updatePositions();
}

void TrackBarControl::setSelectRange(int32_t start, int32_t end)
{
    selectStart = start;
    selectEnd = end;
    clampRange(selectStart, selectEnd, selectFraction);
    updatePositions();
}

void TrackBarControl::changePosition(int32_t wanted)
{
    wanted = std::clamp(wanted, minimum, maximum);
    if (wanted != position && onChange) onChange(*this, wanted);
}

void TrackBarControl::updateLayout()
{
    WindowControlRenderTarget::updateLayout();
    updatePositions();
}

void TrackBarControl::resize()
{
    updatePositions();
}

void TrackBarControl::updatePositions()
{
    const float h = static_cast<float>(visibleRect.height);
    const int32_t w = visibleRect.width;
    inset = h * 0.125f;
    r = std::max(3.0f, (h - 2 * inset) * 0.2f);
    usableWidth = w - roundHalfAway(2 * r);
    const float usable = static_cast<float>(usableWidth);
    cursorX = usable * positionFraction;
    for (int i = 0; i < 2; ++i) {
        trackPixel[i] = usable * trackFraction[i] + r;
        selectPixel[i] = usable * selectFraction[i] + r;
    }
    Window::MouseRect a{controlRect.x + roundHalfAway(cursorX), controlRect.y, roundHalfAway(2 * r),
                        controlRect.height};
    // Only the part of the cursor inside the bar's visible area takes input.
    const Window::MouseRect& v = visibleRect;
    const int32_t left = std::clamp(a.x, v.x, v.x + v.width), right = std::clamp(a.x + a.width, v.x, v.x + v.width);
    const int32_t top = std::clamp(a.y, v.y, v.y + v.height), bottom = std::clamp(a.y + a.height, v.y, v.y + v.height);
    cursor.area = {left, top, right - left, bottom - top};
    cursor.visible = visible;
    cursor.enabled = enabled;
}

void TrackBarControl::leftDown(int x, int y)
{
    if (usableWidth > 0) {
        // From the minimum, so that a range below zero maps as one above it.
        const int64_t span = int64_t{maximum} - minimum;
        changePosition(
            static_cast<int32_t>(static_cast<int64_t>(span * (x - static_cast<double>(r)) / usableWidth) + minimum));
    }
    if (service->getPressed() == this) {
        // The click goes on as a drag of the cursor, wherever the owner put it.
        service->passPress(cursor);
        const int32_t px = visibleRect.x + x, py = visibleRect.y + y;
        cursor.leftDown(px - cursor.area.x, py - cursor.area.y);
    }
}

void TrackBarControl::paint()
{
    if (nothingVisible(*this)) return;
    PaintSection section(*this);
    // The visible part, not the full rectangle: the positions are laid out on it.
    origin = {visibleRect.x, visibleRect.y};
    const float w = static_cast<float>(visibleRect.width), h = static_cast<float>(visibleRect.height);
    fillBackground(*brushes->brush(brushBackground));
    const auto& marker = *brushes->brush(brushButtonBodyDisable);
    if (trackStart != trackEnd) {
        fillRectangle(trackPixel[0], 1, trackPixel[1], h - 1, *brushes->brush(brushTrackBarRange));
        for (float x : trackPixel) {
            fillRectangle(std::floor(x), 0, std::floor(x) + 1, h, marker);
            if (inset > 1) {
                const Platform::Draw::Point top[3] = {{x - inset, 0}, {x + inset, 0}, {x, inset}};
                const Platform::Draw::Point bottom[3] = {{x - inset, h}, {x + inset, h}, {x, h - inset}};
                fillPath(top, marker);
                fillPath(bottom, marker);
            }
        }
    }
    fillRectangle(r, (h - r) / 2, w - r, (h + r) / 2, marker);
    if (selectStart != selectEnd)
        fillRectangle(selectPixel[0], (h - r) / 2, selectPixel[1], (h + r) / 2, *brushes->brush(brushFrameRangeSelect));
    fillRectangle(cursorX, inset - 1, cursorX + 2 * r, h - inset + 1, *brushes->brush(stateBrush(cursor)));
}

}  // namespace Control
