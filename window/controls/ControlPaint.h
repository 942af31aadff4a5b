#pragma once
// What the controls of this folder share for painting: the theme brushes by
// their place in the window's list, and a drawing section over a control's
// visible part whose origin is the control's own top-left corner, so that a
// control scrolled or clipped by its parent still draws in its own
// coordinates.
#include "window/WindowControl.h"

namespace Control {

enum ControlBrush : int {
    brushBackground = 0,
    brushGrouping = 3,
    brushGroupingHover = 4,
    brushGroupingSelect = 5,
    brushBorder = 6,
    brushBorderFocus = 7,
    brushBorderSelect = 8,
    brushTitleHeader = 13,
    brushText = 14,
    brushTextDisable = 15,
    brushTextSelect = 16,
    brushButtonBody = 17,
    brushButtonBodyHover = 18,
    brushButtonBodyPress = 19,
    brushButtonBodyDisable = 20,
    brushButtonBodySelect = 21,
    brushSliderCursor = 22,
    brushTrackBarRange = 23,
    brushZoomGauge = 24,
    brushZoomGaugeHover = 25,
    brushZoomGaugeOff = 26,
    brushZoomGaugeOffHover = 27,
    brushFrameRangeSelect = 51,
    brushAnchor = 58,
    brushAnchorHover = 63,
    brushAnchorEdge = 64,
};

class PaintSection : public Media::RenderTarget::DrawSection {
public:
    explicit PaintSection(Window::WindowControlRenderTarget& control)
        : DrawSection(control, control.visibleRect.x, control.visibleRect.y,
                      control.visibleRect.x + control.visibleRect.width,
                      control.visibleRect.y + control.visibleRect.height)
    {
        control.origin = {control.controlRect.x, control.controlRect.y};
    }
};

// The controls a control holds: laid out against its rectangle, clipped to
// its visible part, one level deeper.
struct NestedHost : Window::WindowControlHost {
    explicit NestedHost(Window::WindowControl& holder) : WindowControlHost(holder.host->owner, holder.depth)
    {
        clip = &holder.visibleRect;
        source = &holder.controlRect;
        layoutRect = holder.controlRect;
    }
};

// Nothing of the control can be seen.
inline bool nothingVisible(const Window::WindowControl& c)
{
    return !c.visible || c.visibleRect.width <= 0 || c.visibleRect.height <= 0;
}

// The colour of a button-like part by its state.
inline int stateBrush(const Window::WindowMouse& m)
{
    return !m.enabled  ? brushButtonBodyDisable
           : m.pressed ? brushButtonBodyPress
           : m.hovered ? brushButtonBodyHover
                       : brushButtonBody;
}

}  // namespace Control

namespace Control {

// Paints the controls placed directly in a host; nested controls are
// painted by their parents.
inline void paintHost(Window::WindowControlHost& host)
{
    for (size_t i = 0; i < host.controls.size(); ++i) {
        Window::WindowControl* c = host.controls[i];
        if (c->parentRect == &host.layoutRect && c->visible) c->paint();
    }
}

}  // namespace Control
