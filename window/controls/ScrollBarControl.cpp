#include "window/controls/ScrollBarControl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "window/controls/ControlPaint.h"

namespace Control {

namespace {

const Platform::Draw::Point upTriangle[3] = {{0.2f, 0.7f}, {0.8f, 0.7f}, {0.5f, 0.25f}};
const Platform::Draw::Point downTriangle[3] = {{0.2f, 0.3f}, {0.8f, 0.3f}, {0.5f, 0.75f}};
const Platform::Draw::Point leftTriangle[3] = {{0.7f, 0.2f}, {0.7f, 0.8f}, {0.25f, 0.5f}};
const Platform::Draw::Point rightTriangle[3] = {{0.3f, 0.2f}, {0.3f, 0.8f}, {0.75f, 0.5f}};

Media::RenderTarget::Icon triangle(const Platform::Draw::Point* points)
{
    Media::RenderTarget::Icon i;
    i.triangle = points;
    return i;
}

}  // namespace

ScrollBarControl::BarMouse::BarMouse(ScrollBarControl& bar_)
    : WindowMouse(*bar_.service, bar_.window, &area, std::max(300, bar_.depth + 2)), bar(bar_)
{
}

void ScrollBarControl::BarMouse::leftDown(int x, int y)
{
    service->beginDrag(x, y, service->cursor.defaultCursor);
    bar.dragStart = bar.viewStart;
    bar.paint();
}

void ScrollBarControl::BarMouse::mouseDrag(int dx, int dy)
{
    if (bar.trackLength <= 0) return;
    const int64_t span = int64_t{bar.maximum} - bar.minimum;
    const int64_t d = bar.vertical ? dy : dx;
    bar.changePosition(static_cast<int32_t>(span * d / bar.trackLength + bar.dragStart));
}

void ScrollBarControl::BarMouse::mouseEnter()
{
    bar.paint();
}

void ScrollBarControl::BarMouse::mouseLeave()
{
    bar.paint();
}

void ScrollBarControl::BarMouse::pressCancel()
{
    bar.paint();
}

ScrollBarControl::ScrollBarControl(Window::WindowControlHost& host, int32_t x, int32_t y, int32_t thickness)
    : WindowControlRenderTarget(host, x, y, thickness, 0),
      barBrush(brushBackground),
      firstArrow(*this, 0, 0, 0, 0, Media::RenderTarget::Icon{}),
      secondArrow(*this, 0, 0, 0, 0, Media::RenderTarget::Icon{}),
      thumb(*this)
{
    wheelFlag = true;
    initButtons(thickness, 0);
    resize();
}

ScrollBarControl::ScrollBarControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t width, int32_t height)
    : WindowControlRenderTarget(parent, x, y, width, height),
      barBrush(brushBackground),
      firstArrow(*this, 0, 0, 0, 0, Media::RenderTarget::Icon{}),
      secondArrow(*this, 0, 0, 0, 0, Media::RenderTarget::Icon{}),
      thumb(*this)
{
    wheelFlag = true;
    initButtons(width, height);
    resize();
}

void ScrollBarControl::initButtons(int32_t width, int32_t height)
{
    if (height <= 0)
        vertical = true;
    else if (width <= 0)
        vertical = false;
    else
        vertical = width < height;
    firstArrow.icon = triangle(vertical ? upTriangle : leftTriangle);
    secondArrow.icon = triangle(vertical ? downTriangle : rightTriangle);
    firstArrow.onClick = [this](ButtonControl&) { changePosition(viewStart - lineStep); };
    secondArrow.onClick = [this](ButtonControl&) { changePosition(viewStart + lineStep); };
}

void ScrollBarControl::placeArrows()
{
    const int32_t a = arrowLength;
    // Zero-length arrows would stretch: they go instead.
    firstArrow.visible = secondArrow.visible = visible && a > 0;
    if (vertical) {
        firstArrow.setPlacement(0, 0, 0, std::max(1, a));
        secondArrow.setPlacement(0, -std::max(1, a), 0, std::max(1, a));
    } else {
        firstArrow.setPlacement(0, 0, std::max(1, a), 0);
        secondArrow.setPlacement(-std::max(1, a), 0, std::max(1, a), 0);
    }
    firstArrow.updateLayout();
    secondArrow.updateLayout();
}

void ScrollBarControl::setViewRange(int32_t start, int32_t end)
{
    start = std::clamp(start, minimum, std::max(minimum, maximum));
    end = std::clamp(end, start, std::max(start, maximum));
    viewStart = start;
    viewEnd = end;
    const double n = static_cast<double>(int64_t{maximum} - minimum + 1);
    startFraction = static_cast<float>((int64_t{start} - minimum) / n);
    endFraction = static_cast<float>((int64_t{end} - minimum + 1) / n);
    updateThumb();
}

void ScrollBarControl::changePosition(int32_t wanted)
{
    const int32_t last = std::max(minimum, static_cast<int32_t>(int64_t{maximum} - (int64_t{viewEnd} - viewStart)));
    wanted = std::clamp(wanted, minimum, last);
    if (wanted != viewStart && onScroll) onScroll(*this, wanted);
}

void ScrollBarControl::setRatioPosition(float fraction)
{
    const int64_t span = int64_t{viewEnd} - viewStart;
    const int64_t range = int64_t{maximum} - minimum;
    if (span >= range) return;
    int64_t start = std::llround(static_cast<double>(range + 1) * fraction - static_cast<double>(span) * 0.5) + minimum;
    start = std::clamp<int64_t>(start, minimum, maximum - span);
    setViewRange(static_cast<int32_t>(start), static_cast<int32_t>(start + span));
}

void ScrollBarControl::updateLayout()
{
    WindowControlRenderTarget::updateLayout();
    resize();
}

void ScrollBarControl::resize()
{
    const int32_t along = vertical ? visibleRect.height : visibleRect.width;
    const int32_t across = vertical ? visibleRect.width : visibleRect.height;
    const int32_t half = along / 2;
    arrowLength = across < half - 3 ? across : (half < 3 ? 0 : half - 3);
    trackLength = std::max(0, along - 2 * arrowLength);
    placeArrows();
    updateThumb();
}

void ScrollBarControl::updateThumb()
{
    const float track = static_cast<float>(trackLength);
    thumbStart = track * startFraction - 3;
    thumbEnd = track * endFraction + 3;
    const Window::MouseRect& v = visibleRect;
    // The hit area stays on the track, so the arrows keep their ends.
    const int32_t trackFrom = (vertical ? v.y : v.x) + arrowLength;
    const int32_t from =
        std::clamp(trackFrom + static_cast<int32_t>(std::lround(thumbStart)), trackFrom, trackFrom + trackLength);
    const int32_t to = std::clamp(trackFrom + static_cast<int32_t>(std::lround(thumbStart)) +
                                      static_cast<int32_t>(std::lround(thumbEnd - thumbStart)) + 1,
                                  trackFrom, trackFrom + trackLength);
    if (vertical)
        thumb.area = {v.x, from, v.width, to - from};
    else
        thumb.area = {from, v.y, to - from, v.height};
    thumb.visible = visible;
    thumb.enabled = enabled;
}

void ScrollBarControl::leftDown(int x, int y)
{
    // A page is the whole view: the end is inclusive, so view 0..9 pages to 10.
    const float p = static_cast<float>((vertical ? y : x) - arrowLength);
    const int64_t page = int64_t{viewEnd} - viewStart + 1;
    const int64_t wanted = p < (thumbStart + thumbEnd) / 2 ? viewStart - page : viewStart + page;
    changePosition(static_cast<int32_t>(std::clamp<int64_t>(wanted, INT32_MIN, INT32_MAX)));
}

void ScrollBarControl::wheel(int, int, int delta)
{
    changePosition(delta <= 0 ? viewStart + lineStep : viewStart - lineStep);
}

void ScrollBarControl::paint()
{
    if (nothingVisible(*this)) return;
    PaintSection section(*this);
    origin = {visibleRect.x, visibleRect.y};
    fillBackground(*brushes->brush(barBrush));
    if (firstArrow.visible) firstArrow.paint();
    if (secondArrow.visible) secondArrow.paint();
    const float across = static_cast<float>(vertical ? visibleRect.width : visibleRect.height);
    const float g = std::max(0.2f * across, 0.5f);
    const float a = static_cast<float>(arrowLength);
    {
        const int32_t vx = visibleRect.x, vy = visibleRect.y;
        Media::RenderTarget::DrawSection track(*this, vertical ? vx : vx + arrowLength,
                                               vertical ? vy + arrowLength : vy,
                                               vertical ? vx + visibleRect.width : vx + arrowLength + trackLength,
                                               vertical ? vy + arrowLength + trackLength : vy + visibleRect.height);
        origin = {visibleRect.x, visibleRect.y};
        const auto& brush = *brushes->brush(stateBrush(thumb));
        if (vertical)
            fillRectangle(g, a + thumbStart, across - g, a + thumbEnd, brush);
        else
            fillRectangle(a + thumbStart, g, a + thumbEnd, across - g, brush);
    }
}

// --- EditScrollBarControl ----------------------------------------------------------

EditScrollBarControl::EditScrollBarControl(Window::WindowControl& parent, EditControl& box_, int32_t x,
                                           int32_t thickness)
    : ScrollBarControl(parent, x, 0, thickness, 0), box(box_)
{
    attach();
}

EditScrollBarControl::EditScrollBarControl(Window::WindowControlHost& host, EditControl& box_, int32_t x,
                                           int32_t thickness)
    : ScrollBarControl(host, x, 0, thickness), box(box_)
{
    attach();
}

EditScrollBarControl::~EditScrollBarControl()
{
    if (box.attachedScrollBar == this) box.attachedScrollBar = nullptr;
    box.onScroll = {};
}

void EditScrollBarControl::attach()
{
    box.attachedScrollBar = this;
    lineStep = 2 * static_cast<int32_t>(std::ceil(box.format().getLineHeight()));
    box.onScroll = [this](EditControl&) { updateRange(); };
    onScroll = [this](ScrollBarControl&, int32_t start) {
        box.scrollY = start;
        box.paint();
        updateRange();
    };
    updateRange();
}

void EditScrollBarControl::updateRange()
{
    const int32_t h = box.visibleRect.height;
    const int32_t top = h >= 9 ? box.marginY() + box.textHeight : 0;
    minimum = std::min(top, 0);
    maximum = std::max(top, 0);
    setViewRange(viewStart, viewEnd);
    setViewRange(box.scrollY, box.scrollY + box.innerHeight());
    paint();
}

}  // namespace Control
