#pragma once
// The seek bar of the player: a position inside [minimum, maximum] shown by
// a cursor that drags, and two highlighted intervals (the track range and
// the frame range selection). Input only proposes positions to the owner,
// who sets them back.
#include <functional>

#include "window/WindowControl.h"

namespace Control {

class TrackBarControl : public Window::WindowControlRenderTarget {
public:
    // The cursor's hit area, above the bar.
    class BarMouse : public Window::WindowMouse {
    public:
        explicit BarMouse(TrackBarControl& bar);
        void mouseDrag(int dx, int dy) override;
        void leftDown(int x, int y) override;
        void mouseEnter() override;
        void mouseLeave() override;
        void pressCancel() override;

        Window::MouseRect area;
        TrackBarControl& bar;
    };

    TrackBarControl(Window::WindowControlHost& host, int32_t x, int32_t y, int32_t width, int32_t height);
    TrackBarControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t width, int32_t height);
    ~TrackBarControl() override = default;

    void leftDown(int x, int y) override;
    void paint() override;
    void resize() override;
    void updateLayout() override;

    // minimum = min(n, 0), maximum = max(n, 0); the rest re-clamped.
    void setMaximum(int32_t n);
    void setPosition(int32_t p);
    void setTrackRange(int32_t start, int32_t end);
    void setSelectRange(int32_t start, int32_t end);
    // Proposes a position to the owner when it differs.
    void changePosition(int32_t wanted);
    void updatePositions();

    int32_t minimum = 0, maximum = 0, position = 0;
    int32_t trackStart = 0, trackEnd = 0;
    int32_t selectStart = 0, selectEnd = 0;
    int32_t usableWidth = 0;
    float r = 3, inset = 0;
    float positionFraction = 0;
    float cursorX = 0;
    float trackFraction[2] = {0, 0}, trackPixel[2] = {0, 0};
    float selectFraction[2] = {0, 0}, selectPixel[2] = {0, 0};
    std::function<void(TrackBarControl&, int32_t)> onChange = [](TrackBarControl&, int32_t) {};

private:
    float fractionOf(int32_t v) const;
    void clampRange(int32_t& start, int32_t& end, float fraction[2]);

    int32_t dragStart_ = 0;

public:
    BarMouse cursor;
};

}  // namespace Control
