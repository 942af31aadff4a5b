#pragma once
// The frame of a floating panel: a top-level window of the manager's kind,
// owned by the main window, with its own drawing target. It passes size,
// paint and close to its panel and docks it again on "ウィンドウを統合".
#include "media/resource/RenderTargetWindow.h"
#include "window/WindowService.h"

namespace Window {

class WindowClient;

class WindowFloating : public WindowProcHook, public Media::RenderTargetWindow {
public:
    static constexpr uint32_t mergeCommand = 50000;

    explicit WindowFloating(WindowClient& panel);
    ~WindowFloating() override;

    // Hidden until the window layout shows it. Throws "CreateWindowExW".
    void createWindow();
    Platform::Ui::LResult windowProc(Platform::Ui::Hwnd hwnd, uint32_t message, Platform::Ui::WParam wParam,
                                     Platform::Ui::LParam lParam) override;

    WindowClient* panel;

private:
    bool hookSet_ = false;
};

}  // namespace Window
