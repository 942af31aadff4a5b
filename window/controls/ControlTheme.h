#pragma once
// What the controls share: the theme brushes they name by their place in the
// window's list, the interface text format with its fallback, and the state
// colour of a button face.
#include <memory>

#include "media/resource/RenderTargetWindow.h"
#include "media/resource/ResourceMixins.h"
#include "media/resource/TextFormatList.h"
#include "window/WindowControl.h"

namespace Control {

// Indices into Media::RenderTargetWindow::brush.
enum ThemeBrush : int {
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
};

// The interface text formats of the resource service; while there is none
// (tools, tests without a GPU) the style file's own, made on first use.
class ControlFont : public Resource::FontResource {
public:
    // 0 "Control", 2 "EditControl" and the others of Resource::TextFormatList.
    explicit ControlFont(int index = 0) : index_(index) {}
    Resource::TextFormat& uiFormat();

private:
    int index_;
    std::unique_ptr<Resource::TextFormat> own_;
};

// enabled ? (pressed ? press : hovered ? hover : body) : disabled.
int stateBrush(bool enabled, bool pressed, bool hovered);

// A drawing section on the control's visible rectangle whose origin is the
// control's full rectangle, so that drawing is relative to the control.
class ControlSection {
public:
    explicit ControlSection(Window::WindowControlRenderTarget& control);
    ControlSection(const ControlSection&) = delete;
    ControlSection& operator=(const ControlSection&) = delete;

private:
    Media::RenderTarget::DrawSection section_;
};

// Visible with something of it inside its clip.
bool isPaintable(const Window::WindowControl& control);

}  // namespace Control
