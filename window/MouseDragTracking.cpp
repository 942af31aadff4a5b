#include "window/MouseDragTracking.h"

namespace Window {

// The modes are the held keys themselves: Ctrl (17) for a selection, and
// 0x10000, the wait for the focus to move, for a range.
bool MouseDragTracking::hasDragTarget() const
{
    return target_.service->getHeld() == &target_;
}

int32_t MouseDragTracking::dragMode() const
{
    return hasDragTarget() ? static_cast<int32_t>(target_.service->getHeldKey()) : 0;
}

void MouseDragTracking::startDrag(int32_t mode)
{
    target_.service->holdKey(target_, static_cast<uint32_t>(mode));
}

}  // namespace Window
