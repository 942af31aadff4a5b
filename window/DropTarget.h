#pragma once
// The drop target of a window of the program: turns the drag of files into
// the three window messages WM_USER+1 (over), +2 (drop) and +3 (leave),
// sent with the record, so that the input dispatch offers them to the
// panel or control under the pointer. The file list is read once, on
// enter; data without one is refused for the whole drag.
#include "platform/ui/DragDrop.h"
#include "window/DropData.h"

namespace Window {

class DropTarget : public Platform::Ui::DropTargetHandler {
public:
    explicit DropTarget(Platform::Ui::Hwnd hwnd) : window_(hwnd) {}

    // From WM_CREATE to WM_DESTROY; failures throw "RegisterDragDrop" and
    // "RevokeDragDrop".
    static void Register(Platform::Ui::Hwnd hwnd);
    static void Revoke(Platform::Ui::Hwnd hwnd);

    uint32_t dragEnter(const std::vector<std::wstring>* files, Platform::Ui::ScreenPoint point) override;
    uint32_t dragOver(Platform::Ui::ScreenPoint point) override;
    void dragLeave() override;
    // Reports copy only when the target accepted, so that a source never
    // deletes files nobody took.
    uint32_t drop(Platform::Ui::ScreenPoint point) override;

private:
    uint32_t send(uint32_t message, Platform::Ui::ScreenPoint point);

    Platform::Ui::Hwnd window_;
    DropData data_;
};

}  // namespace Window
