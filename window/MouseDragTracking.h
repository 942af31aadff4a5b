#pragma once
// The selection's drag tracking of a clicked control, kept by the mouse
// service's held key: a selection made while Ctrl is down lasts until Ctrl
// goes up, one made during a press until the focus moves.
#include "edit/EditCommandHooks.h"
#include "window/WindowMouse.h"

namespace Window {

class MouseDragTracking : public Edit::DragTracking {
public:
    explicit MouseDragTracking(WindowMouse& target) : target_(target) {}

    bool hasDragTarget() const override;
    int32_t dragMode() const override;
    void startDrag(int32_t mode) override;

private:
    WindowMouse& target_;
};

}  // namespace Window
