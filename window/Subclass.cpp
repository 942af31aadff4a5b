#include "window/Subclass.h"

#include "core/Failure.h"

namespace Window {

using namespace Platform::Ui;

Subclass::~Subclass()
{
    // A destructor never throws: a control already gone has no subclass left.
    if (window) removeWindowSubclass(window, &Subclass::subclassProc, reinterpret_cast<uintptr_t>(this));
    window = 0;
}

void Subclass::registerProc(Hwnd hwnd, Procedure proc)
{
    if (!setWindowSubclass(hwnd, &Subclass::subclassProc, reinterpret_cast<uintptr_t>(this),
                           reinterpret_cast<uintptr_t>(this)))
        throw System::makeLastErrorException("SetWindowSubclass", "Window::Subclass::registerProc");
    procedure = std::move(proc);
    window = hwnd;
}

void Subclass::removeProc()
{
    if (!window) return;
    const Hwnd hwnd = window;
    window = 0;
    if (!removeWindowSubclass(hwnd, &Subclass::subclassProc, reinterpret_cast<uintptr_t>(this)))
        throw System::makeLastErrorException("RemoveWindowSubclass", "Window::Subclass::removeProc");
}

LResult Subclass::subclassProc(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam, uintptr_t, uintptr_t refData)
{
    auto* self = reinterpret_cast<Subclass*>(refData);
    if (!self) return defSubclassProc(hwnd, message, wParam, lParam);
    // Kept for the call: the procedure may drop itself on WM_DESTROY.
    const Procedure proc = self->procedure;
    if (message == WmDestroy) self->removeProc();
    return proc(self, hwnd, message, wParam, lParam);
}

}  // namespace Window
