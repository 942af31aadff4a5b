#pragma once
// The owner of the main window and of the UI loop. Every message of its
// windows goes to the input dispatch first and then to the window's own
// procedure; the service is itself the target of depth 0 covering the whole
// client area. It keeps the main window's frame in section "Window".
#include <functional>
#include <map>
#include <string>

#include "core/Config.h"
#include "core/EventService.h"
#include "media/resource/RenderTargetWindow.h"
#include "platform/os/Wait.h"
#include "window/WindowMouse.h"

namespace Window {

class WindowProcHook {
public:
    virtual ~WindowProcHook() = default;
    virtual Platform::Ui::LResult windowProc(Platform::Ui::Hwnd hwnd, uint32_t message, Platform::Ui::WParam wParam,
                                             Platform::Ui::LParam lParam) = 0;
};

class WindowService : public WindowMouse, public WindowProcHook, public Media::RenderTargetWindow {
public:
    // What the panels, the menu bar and the footer give the main window once
    // they exist.
    struct Hooks {
        std::function<void(int width, int height)> resize;
        // Inside the drawing section of the whole client area.
        std::function<void()> paint;
        std::function<bool()> mayClose;  // the edit service's discard question
    };

    explicit WindowService(WindowMouseService* mouse = nullptr);
    ~WindowService() override;

    static WindowService* instance();

    // Runs until WM_QUIT; handler exceptions leave it.
    int processMessage();
    // A handle already present keeps its first callback.
    void addWaitHandle(Platform::Os::WaitHandle handle, std::function<void()> callback);
    void removeWaitHandle(Platform::Os::WaitHandle handle);

    Platform::Ui::Hwnd getManagerWindow() const { return manager_; }
    const std::wstring& getTitle() const { return title_; }

    // The procedure of every window of the class: lock, input dispatch, hook.
    Platform::Ui::LResult classWindowProc(Platform::Ui::Hwnd hwnd, uint32_t message, Platform::Ui::WParam wParam,
                                          Platform::Ui::LParam lParam, WindowProcHook* hook);
    Platform::Ui::LResult defaultWindowProc(Platform::Ui::Hwnd hwnd, uint32_t message, Platform::Ui::WParam wParam,
                                            Platform::Ui::LParam lParam);
    Platform::Ui::LResult windowProc(Platform::Ui::Hwnd hwnd, uint32_t message, Platform::Ui::WParam wParam,
                                     Platform::Ui::LParam lParam) override;

    Hooks hooks;

    // Section "Window".
    int32_t x = 0, y = 0, w = 1280, h = 720, zoom = 0;

private:
    WindowMouseService& mouse_;
    Event::EventInstance events_;
    std::wstring title_ = L"Toriva Kelmat2";
    Platform::Ui::Hwnd manager_ = 0;
    Platform::Ui::Hwnd previousCommandWindow_ = 0;
    bool hookSet_ = false;
    bool destroying_ = false;
    MouseRect area_;
    std::map<int, std::function<void()>> waitMap_;
    System::Config::Section section_{"Window"};
    System::Config::Int xParam_{section_, "x", &x, 0};
    System::Config::Int yParam_{section_, "y", &y, 0};
    System::Config::Int wParam_{section_, "w", &w, 1280};
    System::Config::Int hParam_{section_, "h", &h, 720};
    System::Config::Int zoomParam_{section_, "zoom", &zoom, 0};
};

}  // namespace Window
