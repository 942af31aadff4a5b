#pragma once
// Controls: windowless rectangles inside a panel, placed relative to their
// parent by a layout rectangle (a negative x or y counts from the far edge,
// a width or height of 0 or less stretches to that edge minus its
// magnitude), clipped to their parent's visible area, and drawn on the
// shared target of the top-level window that shows the panel.
#include <functional>
#include <string>
#include <vector>

#include "media/resource/RenderTargetWindow.h"
#include "window/WindowMouse.h"

namespace Window {

class WindowClient;
class WindowControl;

// The controls of one panel (or of one control that holds controls).
class WindowControlHost {
public:
    // Clip and source are the owner panel's rectangle.
    WindowControlHost(WindowClient* owner, int32_t depth);
    ~WindowControlHost() = default;
    WindowControlHost(const WindowControlHost&) = delete;
    WindowControlHost& operator=(const WindowControlHost&) = delete;

    // Shifts the source by the scroll offsets, then lays out and resizes
    // every control in order (parents before their children).
    void updateLayout();

    WindowClient* owner;
    int32_t scrollX = 0, scrollY = 0;
    int32_t depth;
    const MouseRect* clip;
    const MouseRect* source;
    MouseRect layoutRect;
    std::vector<WindowControl*> controls;  // not owned, top-level and nested
};

class WindowControl : public WindowMouse {
public:
    WindowControl(WindowControlHost& host, int32_t x, int32_t y, int32_t width, int32_t height);
    // A nested control: in the parent's host, clipped to the parent's
    // visible area, placed against the parent's full rectangle.
    WindowControl(WindowControl& parent, int32_t x, int32_t y, int32_t width, int32_t height);
    ~WindowControl() override;

    virtual void paint() = 0;
    virtual void resize() {}
    // The layout rule applied to the layout rectangle and the parent.
    virtual void updateLayout();

    void setRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void setPlacement(int32_t x, int32_t y, int32_t width, int32_t height) { placement = {x, y, width, height}; }
    // The shared tooltip at the control's right edge, without a time-out.
    void showToolTip(const std::wstring& text);

    // In place of the shared tooltip when set (screen point, text).
    static std::function<void(Platform::Ui::ScreenPoint, const std::wstring&)>& toolTipHandler();

    WindowControlHost* host;
    MouseRect visibleRect;  // the hit-test rectangle
    MouseRect controlRect;
    MouseRect placement;
    const MouseRect* clip;
    const MouseRect* parentRect;
};

// The top-level window a panel is shown in: its frame while it floats, else
// the manager window.
Media::RenderTargetWindow& renderWindowOf(WindowClient& panel);

class WindowControlRenderTarget : public WindowControl, public Media::RenderTarget {
public:
    WindowControlRenderTarget(WindowControlHost& host, int32_t x, int32_t y, int32_t width, int32_t height);
    WindowControlRenderTarget(WindowControl& parent, int32_t x, int32_t y, int32_t width, int32_t height);

    Media::RenderTargetWindow* brushes;  // the window's theme brushes and images
    Media::RenderTargetWindow* images;
};

}  // namespace Window
