#include "window/DropTarget.h"

#include "core/Failure.h"
#include "platform/os/Error.h"
#include "platform/ui/Window.h"

namespace Window {

using namespace Platform::Ui;

void DropTarget::Register(Hwnd hwnd)
{
    if (!registerDragDrop(hwnd, std::make_unique<DropTarget>(hwnd)))
        throw System::makeLastErrorException("RegisterDragDrop", "Window::DropTarget::Register");
}

void DropTarget::Revoke(Hwnd hwnd)
{
    if (!revokeDragDrop(hwnd)) {
        Platform::Os::setLastError(Platform::Os::ErrorInvalidWindowHandle);
        throw System::makeLastErrorException("RevokeDragDrop", "Window::DropTarget::Revoke");
    }
}

uint32_t DropTarget::send(uint32_t message, ScreenPoint point)
{
    data_.screenX = point.x;
    data_.screenY = point.y;
    data_.accepted = false;
    sendMessage(window_, message, 0, reinterpret_cast<LParam>(&data_));
    if (message == WmUser + 1 && data_.accepted && getFocus() != window_) setFocus(window_);
    return data_.accepted ? DropEffectCopy : DropEffectNone;
}

uint32_t DropTarget::dragEnter(const std::vector<std::wstring>* files, ScreenPoint point)
{
    data_.files = files ? *files : std::vector<std::wstring>{};
    // Refused for the whole drag: no target hears of it.
    if (!files) return DropEffectNone;
    return send(WmUser + 1, point);
}

uint32_t DropTarget::dragOver(ScreenPoint point)
{
    return send(WmUser + 1, point);
}

void DropTarget::dragLeave()
{
    data_.files.clear();
    sendMessage(window_, WmUser + 3, 0, 0);
}

uint32_t DropTarget::drop(ScreenPoint point)
{
    const uint32_t effect = send(WmUser + 2, point);
    data_.files.clear();
    sendMessage(window_, WmUser + 3, 0, 0);
    return effect;
}

}  // namespace Window
