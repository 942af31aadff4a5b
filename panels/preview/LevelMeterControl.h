#pragma once
// The two-channel audio level meter at the preview's right edge: one bar per
// channel on a -60 .. 0 dB scale in green, yellow and red zones whose limits
// are the player's thresholds, a hold marker, a background marker and, while
// hovered during playback, the dB labels.
#include <array>
#include <cstdint>
#include <functional>

#include "render/LevelMeter.h"
#include "window/WindowControl.h"
#include "window/controls/ButtonControl.h"
#include "window/controls/ControlTheme.h"

namespace Component {

// One frame's levels in dB; the player's own record, so that its levels are
// copied into the meter as they are.
using LevelMeterValues = Render::LevelRecord;

class LevelMeterControl : public Window::WindowControlRenderTarget {
public:
    // The theme brushes of the zones: lit first, unlit second.
    enum ZoneBrush : int {
        brushRedLit = 72,
        brushRedUnlit,
        brushYellowLit,
        brushYellowUnlit,
        brushGreenLit,
        brushGreenUnlit
    };

    struct Geometry {
        int32_t bottom = 0, length = 1, barWidth = 1, left1 = 2, left2 = 5, marker = 3, yellow = 0, red = 0;
    };

    template <class Parent>
    LevelMeterControl(Parent& parent, int32_t x, int32_t y, int32_t width, int32_t height)
        : WindowControlRenderTarget(parent, x, y, width, height)
    {
        resize();
    }

    void paint() override;
    void resize() override;
    void mouseEnter() override { paint(); }
    void mouseLeave() override { paint(); }

    // Every level -60, then a repaint.
    void reset();
    void setValues(const LevelMeterValues& levels);

    // The meter's size and thresholds (dB) to pixels.
    static Geometry layout(int32_t width, int32_t height, int32_t thresholdRed, int32_t thresholdYellow);
    // Pixels above the bottom for a level: the length times (v + 60) / 60,
    // clamped to the length, halves away from zero.
    static int32_t heightOf(float decibels, int32_t length);

    LevelMeterValues values;
    int32_t thresholdRed = -3;
    int32_t thresholdYellow = -20;
    // Whether the scene plays; the labels show only then.
    std::function<bool()> playing;
    Geometry geometry;

private:
    void drawChannel(int32_t left, const float* levels);
    void drawLabels();

    Control::ControlFont font_{6};
    std::array<Control::LabelLayout, 12> labels_;
};

}  // namespace Component
