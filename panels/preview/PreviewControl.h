#pragma once
// The picture area of the preview: the frame on screen as a bitmap, drawn
// fitted or at a zoom percentage, scrolled by two bars when it is larger
// than the area, with the anchor layer over it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "panels/preview/AnchorWindowControl.h"
#include "platform/draw/DeviceContext.h"
#include "window/WindowControl.h"
#include "window/controls/LayoutControl.h"
#include "window/controls/ScrollBarControl.h"

namespace Media {
class PreviewFrameImage;
}
namespace Window {
class BaseMenu;
}

namespace Component {

class PreviewControl;
class PreviewFrameExchange;

// The frame and its handles.
class PreviewVideoControl : public Anchor::AnchorWindowControl {
public:
    PreviewVideoControl(Window::WindowControl& parent, PreviewControl& owner);
    void paint() override { procPaint(); }
    void procPaint();

    PreviewControl& owner;
};

class PreviewControl : public Window::WindowControlRenderTarget {
public:
    // zoom: the window's "DisplayZoom" (0 fits, else a percentage).
    PreviewControl(Window::WindowControlHost& host, int32_t* zoom, int32_t x, int32_t y, int32_t width, int32_t height);
    ~PreviewControl() override;

    void paint() override;
    void resize() override;

    // A preview frame: the bitmap of its image, its anchors when it brought
    // new ones, the layout and a repaint.
    void updateFrame(Media::PreviewFrameImage& image, PreviewFrameExchange& exchange);
    // A playback frame: its bitmap, and no handles.
    void showPlaybackFrame(Media::PreviewFrameImage& image);
    // Where the bitmap is drawn in the video control; switches the scroll mode.
    Platform::Draw::Rect getDisplayRect();
    void setScrollMode(bool on, int32_t contentWidth, int32_t contentHeight);
    // The view's start in content pixels, clamped.
    void scrollTo(int32_t x, int32_t y);
    // The percentage at which the bitmap fits the area; 100 without one.
    int32_t getFitZoom() const;
    // The zooms of system.conf's "PreviewZoom" as radio items, the current one
    // checked; choosing one zooms the picture.
    void fillZoomMenu(Window::BaseMenu& menu);
    // The levels of a "PreviewZoom" text; a piece that is not a number is
    // left out with a WARN line, negative ones without.
    static std::vector<int32_t> zoomLevels(const std::wstring& text);

    int32_t areaWidth() const { return layout.controlRect.width; }
    int32_t areaHeight() const { return layout.controlRect.height; }
    const std::shared_ptr<Platform::Draw::Bitmap>& getBitmap() const { return bitmap_; }

    int32_t* zoom;
    bool scrolling = true;
    int32_t scrollBarSize;
    Control::LayoutControl layout;
    PreviewVideoControl video;
    Control::ScrollBarControl horizontal;
    Control::ScrollBarControl vertical;

private:
    void makeBitmap(Media::PreviewFrameImage& image);
    void relayout();
    static float centreFraction(const Control::ScrollBarControl& bar);
    void setView(Control::ScrollBarControl& bar, int32_t visible, float fraction);

    std::shared_ptr<Platform::Draw::Bitmap> bitmap_;
};

}  // namespace Component
