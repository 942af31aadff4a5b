#pragma once
// The player bar's time counter and its two drag buttons: the volume, which
// changes the player's volume by dragging up and down, and the zoom, which
// zooms the picture by dragging up and down with the left button and
// scrolls it with the right one.
#include <cstdint>
#include <memory>
#include <string>

#include "window/controls/ButtonControl.h"

namespace Edit {
class EditService;
}
namespace Platform::Text {
class TextLayout;
}

namespace Component {

class PreviewControl;

// The playback time while playing, else the cursor's, as "00:00:00.00".
class TimeCounterControl : public Window::WindowControlRenderTarget {
public:
    TimeCounterControl(Window::WindowControl& parent, Edit::EditService& edit, int32_t x, int32_t y, int32_t width,
                       int32_t height);
    ~TimeCounterControl() override;
    void paint() override;

    // The counter's width: "00:00:00.00" in the "PreviewTime" format, plus 2.
    static int32_t counterWidth();
    // The frame the counter shows.
    int32_t shownFrame() const;
    // The text of the last paint (UTF-8).
    const char* text() const { return text_; }

    Edit::EditService& edit;

private:
    Control::ControlFont font_{4};
    // One layout whose text changes per frame, so that playback allocates nothing.
    std::shared_ptr<Platform::Text::TextLayout> layout_;
    char text_[32] = {};
};

class VolulmeButtonControl : public SliderButtonControl {
public:
    using SliderButtonControl::SliderButtonControl;

    int getValue() override;
    std::wstring getText() override;
    void setValue(int startValue, int delta) override;
    void pressCancel() override;
    void contextMenu(int x, int y) override;

    // The player's volume; applied through the player.
    static void applyVolume(int32_t percent);
};

class ZoomButtonControl : public Control::BitmapButtonControl {
public:
    enum Mode { modeNone, modeZoom, modeScroll };

    template <class Parent>
    ZoomButtonControl(Parent& parent, int32_t x, int32_t y, int32_t width, int32_t height, PreviewControl& preview_)
        : BitmapButtonControl(parent, x, y, width, height, nullptr), preview(preview_)
    {
        rightButton = true;
        contextMenuFlag = true;
    }

    void leftDown(int x, int y) override;
    void rightDown(int x, int y) override;
    void mouseDrag(int dx, int dy) override;
    void pressCancel() override;
    void contextMenu(int x, int y) override;

    // The zoom a drag of dy pixels (down positive) makes of z0: 1 % of
    // growth per 2 pixels up, at least one step, within 10 .. 4000.
    static int32_t draggedZoom(int32_t z0, int32_t dy);
    // "WindowSize" for 0, else the percentage and "%".
    static std::wstring zoomText(int32_t zoom);

    PreviewControl& preview;
    Mode mode = modeNone;
    int32_t pressZoom = 0;
    int32_t scrollStartX = 0, scrollStartY = 0;
};

}  // namespace Component
