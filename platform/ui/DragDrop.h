#pragma once
// Files dragged onto a window, in the shape of OLE's drop target: the
// window's handler hears enter (with the dragged paths, or none when the
// data holds no file list), over, leave and drop, each at the pointer's
// screen point, and answers the effect. On GTK the window is a drag
// destination for "text/uri-list" without default actions: the first
// motion asks for the data and keeps the paths; the leave GTK sends before
// a drop waits for an idle call and is dropped when the drop follows; a
// drop is finished as done only when accepted, never with delete.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Window.h"

namespace Platform::Ui {

enum : uint32_t { DropEffectNone = 0, DropEffectCopy = 1 };

class DropTargetHandler {
public:
    virtual ~DropTargetHandler() = default;
    // files: null when the data holds no file list.
    virtual uint32_t dragEnter(const std::vector<std::wstring>* files, ScreenPoint point) = 0;
    virtual uint32_t dragOver(ScreenPoint point) = 0;
    virtual void dragLeave() = 0;
    virtual uint32_t drop(ScreenPoint point) = 0;
};

// The window owns the handler until revoked; false (error 1400 for no
// window, 183 when one is registered) otherwise.
bool registerDragDrop(Hwnd hwnd, std::unique_ptr<DropTargetHandler> handler);
// Deletes the handler; false when none is registered.
bool revokeDragDrop(Hwnd hwnd);
// A destroyed window's handler goes with it.
void forgetDropTarget(Hwnd hwnd);

namespace Headless {
// A drag as GTK delivers it, at client points: motion (files null: no file
// list), leave, drop (GTK's leave, then the drop). Each answers the effect
// the source was told; dragDrop whether the drop was finished as done.
uint32_t dragMotion(Hwnd hwnd, const std::vector<std::wstring>* files, int x, int y);
void dragLeave(Hwnd hwnd);
bool dragDrop(Hwnd hwnd, int x, int y);
// Runs the idle calls a leave left waiting.
void runPendingLeaves();
}  // namespace Headless

}  // namespace Platform::Ui
