#pragma once
// The row of bars of the timeline that shows and picks the horizontal zoom:
// one bar per step of the zoom table, lit up to the current step. A click
// or drag picks a step, the wheel moves one; the owner applies the zoom and
// sets the gauge back.
#include <functional>

#include "edit/FrameZoom.h"
#include "window/WindowControl.h"

namespace Control {

class ZoomGaugeControl : public Window::WindowControlRenderTarget {
public:
    ZoomGaugeControl(Window::WindowControlHost& host, int32_t x, int32_t y, int32_t width, int32_t height);
    ZoomGaugeControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t width, int32_t height);

    void mouseMove(int x, int y) override;
    void leftDown(int x, int y) override;
    void mouseEnter() override;
    void mouseLeave() override;
    void pressCancel() override;
    void wheel(int x, int y, int delta) override;
    void hoverTip() override;
    void paint() override;
    void resize() override;

    // The table entry a pointer x picks.
    int32_t indexAt(int x) const;

    Edit::FrameZoom zoom;
    int32_t barCount = 0;
    int32_t barPitch = 1;
    int32_t leftOffset = 0;
    int32_t litBars = 0;
    std::function<void(ZoomGaugeControl&, const Edit::FrameZoom&)> onChange = [](ZoomGaugeControl&,
                                                                                 const Edit::FrameZoom&) {};

private:
    void propose(const Edit::FrameZoom& wanted);
};

}  // namespace Control
