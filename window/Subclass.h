#pragma once
// A control's messages handed to a procedure before the control sees them:
// the procedure answers a message itself or passes it on with
// defSubclassProc. Every instance shares one subclass procedure whose id
// and reference data are the instance; the subclass goes when the control
// is destroyed or the instance is.
#include <functional>

#include "platform/ui/DialogHost.h"

namespace Window {

class Subclass {
public:
    using Procedure = std::function<Platform::Ui::LResult(Subclass* subclass, Platform::Ui::Hwnd hwnd, uint32_t message,
                                                          Platform::Ui::WParam wParam, Platform::Ui::LParam lParam)>;

    Subclass() = default;
    ~Subclass();
    Subclass(const Subclass&) = delete;
    Subclass& operator=(const Subclass&) = delete;

    // Throws "SetWindowSubclass" (the procedure is dropped) on failure.
    void registerProc(Platform::Ui::Hwnd hwnd, Procedure proc);
    // Throws "RemoveWindowSubclass" on failure; nothing without a window.
    void removeProc();
    static Platform::Ui::LResult subclassProc(Platform::Ui::Hwnd hwnd, uint32_t message, Platform::Ui::WParam wParam,
                                              Platform::Ui::LParam lParam, uintptr_t id, uintptr_t refData);

    Procedure procedure;
    Platform::Ui::Hwnd window = 0;
};

}  // namespace Window
