#pragma once
// The interface text format the controls use, with its fallback, and the
// state colour of a button face (the brushes are ControlPaint.h's).
#include <memory>

#include "media/resource/RenderTargetWindow.h"
#include "media/resource/ResourceMixins.h"
#include "media/resource/TextFormatList.h"
#include "window/WindowControl.h"
#include "window/controls/ControlPaint.h"

namespace Control {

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

}  // namespace Control
