#pragma once
// The owner of the main window and of the UI loop. Every message of its
// windows goes to the input dispatch first and then to the window's own
// procedure; the service is itself the target of depth 0 covering the whole
// client area. It keeps the main window's frame in section "Window".
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Config.h"
#include "core/EventService.h"
#include "media/resource/RenderTargetWindow.h"
#include "media/resource/TextFormatList.h"
#include "platform/os/Wait.h"
#include "window/WindowFooter.h"
#include "window/WindowMenuManager.h"
#include "window/WindowMouse.h"

namespace Window {

class WindowClient;

class WindowProcHook {
public:
    virtual ~WindowProcHook() = default;
    virtual Platform::Ui::LResult windowProc(Platform::Ui::Hwnd hwnd, uint32_t message, Platform::Ui::WParam wParam,
                                             Platform::Ui::LParam lParam) = 0;
};

class WindowService : public WindowMouse,
                      public WindowProcHook,
                      public Media::RenderTargetWindow,
                      public WindowMenuManager {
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
    // The caption of the main window; false when it already was the text.
    bool setTitle(const std::wstring& title);

    // The procedure of every window of the class: lock, input dispatch, hook.
    Platform::Ui::LResult classWindowProc(Platform::Ui::Hwnd hwnd, uint32_t message, Platform::Ui::WParam wParam,
                                          Platform::Ui::LParam lParam, WindowProcHook* hook);
    Platform::Ui::LResult defaultWindowProc(Platform::Ui::Hwnd hwnd, uint32_t message, Platform::Ui::WParam wParam,
                                            Platform::Ui::LParam lParam);
    Platform::Ui::LResult windowProc(Platform::Ui::Hwnd hwnd, uint32_t message, Platform::Ui::WParam wParam,
                                     Platform::Ui::LParam lParam) override;

    Hooks hooks;
    // The status strip; it shows "Initializing..." until start-up clears it.
    std::unique_ptr<WindowFooter> footer;

    // The panel registry, keyed by untranslated title; an entry outlives
    // its panel (client null) and keeps its order for a rebuilt one.
    struct WindowClientReference {
        WindowClient* client = nullptr;
        int32_t order = 0;
    };
    void registerClient(WindowClient& client);
    void unregisterClient(WindowClient& client);
    void appendDocked(WindowClient& client);
    const std::unordered_map<std::wstring, WindowClientReference>& getClients() const { return clients_; }
    // Docked panels, hidden ones included, in registration order.
    const std::vector<WindowClient*>& getDockedList() const { return docked_; }

    // The dock layout: the client area less the footer, tiled by the docked
    // panels and their separators.
    void resize(int32_t width, int32_t height);
    // Also event command 7: the docked panels for the current client size,
    // and every floating frame shown or hidden as its panel is.
    void updateWindowLayout();
    void updateDockLayout();
    // Makes room for a hidden docked panel about to be shown.
    void dockWindow(WindowClient& client);
    // The panel takes the place of its group's shown member.
    void swapGroupWindow(WindowClient& client);
    void setWindowGroup(WindowClient& client, bool grouped);
    void showWindowClient(WindowClient& client);
    // The visible docked panels of an area in layout order (by top in the
    // left and right areas, by left elsewhere).
    std::vector<WindowClient*> visibleInArea(int32_t area) const;
    // Painting inside the manager's drawing section: the docked panels and
    // their tab strips, then the empty dock, the footer and the separators.
    void paintDock();

    // The separators: the service's own input between the panels.
    void mouseMove(int x, int y) override;
    void leftDown(int x, int y) override;
    void mouseDrag(int dx, int dy) override;
    void pressCancel() override;
    // The panels along the separator under the point, before it first;
    // false when none lies there or its line cannot be dragged.
    bool hitSeparator(int x, int y);
    bool collectSeparatorLine();
    const std::vector<WindowClient*>& getDragGroup() const { return dragGroup_; }
    int32_t getDockWidth() const { return dockWidth_; }
    int32_t getDockHeight() const { return dockHeight_; }

    // Section "Window".
    int32_t x = 0, y = 0, w = 1280, h = 720, zoom = 0;

private:
    Resource::TextFormat footerFormat_;
    void distribute();
    void moveSeparator(int displacement);
    void exchangePanels(bool backward);
    void paintSeparators();

    WindowMouseService& mouse_;
    Event::EventInstance events_;
    std::wstring title_ = L"Toriva Kelmat2";
    Platform::Ui::Hwnd manager_ = 0;
    Platform::Ui::Hwnd previousCommandWindow_ = 0;
    bool hookSet_ = false;
    bool destroying_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    MouseRect area_;
    int32_t dockWidth_ = 0, dockHeight_ = 0;
    std::unordered_map<std::wstring, WindowClientReference> clients_;
    std::vector<WindowClient*> docked_;
    std::vector<WindowClient*> dragGroup_;
    uint8_t dragOrientation_ = 0;
    float dragPosition_ = 0;
    // Scratch lists of the layout pass, kept so that a drag step allocates nothing.
    std::vector<WindowClient*> areaScratch_;
    std::vector<std::pair<float, WindowClient*>> sortScratch_;
    std::vector<std::pair<int32_t, int32_t>> distanceScratch_;
    std::map<int, std::function<void()>> waitMap_;
    System::Config::Section section_{"Window"};
    System::Config::Int xParam_{section_, "x", &x, 0};
    System::Config::Int yParam_{section_, "y", &y, 0};
    System::Config::Int wParam_{section_, "w", &w, 1280};
    System::Config::Int hParam_{section_, "h", &h, 720};
    System::Config::Int zoomParam_{section_, "zoom", &zoom, 0};
};

}  // namespace Window
