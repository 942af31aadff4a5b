#pragma once
// A scroll bar: a view [start, end] (inclusive) inside [minimum, maximum],
// with a track that pages on a click, a thumb that drags and the wheel. It
// never moves itself: it proposes a start to its owner, who sets the view.
#include <functional>

#include "window/WindowControl.h"
#include "window/controls/ButtonControl.h"
#include "window/controls/EditControl.h"

namespace Control {

class ScrollBarControl : public Window::WindowControlRenderTarget {
public:
    // The thumb's hit area.
    class BarMouse : public Window::WindowMouse {
    public:
        explicit BarMouse(ScrollBarControl& bar);
        void mouseDrag(int dx, int dy) override;
        void leftDown(int x, int y) override;
        void mouseEnter() override;
        void mouseLeave() override;
        void pressCancel() override;

        Window::MouseRect area;
        ScrollBarControl& bar;
    };

    // Vertical, over the host's full height.
    ScrollBarControl(Window::WindowControlHost& host, int32_t x, int32_t y, int32_t thickness);
    ScrollBarControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t width, int32_t height);
    ~ScrollBarControl() override = default;

    void leftDown(int x, int y) override;
    void wheel(int x, int y, int delta) override;
    void paint() override;
    void resize() override;
    void updateLayout() override;

    // A stretching height makes the bar vertical, else a stretching width
    // horizontal; fixed sizes go by the longer side. The arrows point along.
    void initButtons(int32_t width, int32_t height);
    void setViewRange(int32_t start, int32_t end);
    void changePosition(int32_t wanted);
    // Centres the view on the fraction of the range, proposing nothing.
    void setRatioPosition(float fraction);
    void updateThumb();

    int barBrush;
    int32_t minimum = 0, maximum = 0;
    int32_t viewStart = 0, viewEnd = 0;
    int32_t lineStep = 1;
    bool vertical = true;
    int32_t arrowLength = 0, trackLength = 0;
    float startFraction = 0, endFraction = 1;
    float thumbStart = 0, thumbEnd = 0;
    int32_t dragStart = 0;
    std::function<void(ScrollBarControl&, int32_t)> onScroll = [](ScrollBarControl&, int32_t) {};
    RepeatClickButtonControl firstArrow;   // toward the minimum
    RepeatClickButtonControl secondArrow;  // toward the maximum
    BarMouse thumb;

private:
    void placeArrows();
};

// A vertical bar over an edit box: its range is the box's text height, its
// view the box's visible part; moving it scrolls the box, and the box's own
// scrolling moves it. The box hands the wheel to it while focused.
class EditScrollBarControl : public ScrollBarControl {
public:
    // At x, thickness wide, over the full height.
    EditScrollBarControl(Window::WindowControl& parent, EditControl& box, int32_t x, int32_t thickness);
    EditScrollBarControl(Window::WindowControlHost& host, EditControl& box, int32_t x, int32_t thickness);
    ~EditScrollBarControl() override;

    void updateRange();

    EditControl& box;

private:
    void attach();
};

}  // namespace Control
