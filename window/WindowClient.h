#pragma once
// The base of every dockable panel: a windowless input target of depth 100
// with a title, a layout section "Window.<name>" in the main settings file,
// and one of three placements: docked in an area of the main window, one
// tab of its area's group, or floating in a frame of its own. Switching
// between docked and floating rebuilds the panel (recreateClient).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/Config.h"
#include "core/GlobalTables.h"
#include "media/resource/RenderTargetWindow.h"
#include "window/Menu.h"
#include "window/WindowMouse.h"

namespace Window {

class WindowService;
class WindowFloating;
class WindowGroupTab;

// Default placement: fractions of the dock area, the area (0 left, 1 right,
// 2 top, 3 bottom, 4 centre) and whether it starts shown.
struct WindowClientLayout {
    float left = 0, top = 0, right = 1, bottom = 1;
    int32_t area = 0;
    bool visible = true;
};

// The keys of a panel's layout section.
struct WindowClientLayoutValues {
    float left = 0, top = 0, right = 1, bottom = 1;
    int32_t area = 0;
    int32_t hide = 0;
    int32_t group = 0;  // 0 ungrouped; else the tab position (10000 and up: just joined)
    int32_t floating = 0;
    int32_t x = 0, y = 0, w = 0, h = 0;  // the frame's screen position and outer size
    int32_t zoom = 0;
};

// Where a hidden panel is parked.
constexpr MouseRect parkedRect{65536, 65536, 0, 0};

class WindowClient : public WindowMouse {
public:
    // title stays the caller's for the panel's life; sectionName is
    // "Window." and the panel's name; separateMode 0 cannot float, 1 can,
    // 2 can in a frame without caption.
    WindowClient(const wchar_t* title, const std::string& sectionName, const WindowClientLayout& layout,
                 int32_t separateMode);
    ~WindowClient() override;

    // The option menu at the cursor (right click that reached no control).
    void contextMenu(int x, int y) override;
    virtual void paint() = 0;
    virtual void resize() {}
    // Panels add their own items first and call this last.
    virtual void createOptionMenu(BaseMenu& menu);
    virtual std::wstring getTitle() const;
    virtual void setVisible(bool visible);
    // Deletes this panel and builds a new one of its class; nothing may
    // touch the old one afterwards.
    virtual void recreateClient() = 0;

    void showContextMenu();
    void updateLayout(bool force);
    // Takes the tab strip off the top of the candidate rectangle.
    void updateGroupTab(int32_t left, int32_t& top, int32_t right, int32_t bottom);

    void insertAreaMenu(BaseMenu& menu);
    void insertMoveMenu(BaseMenu& menu);
    void insertSeparateMenu(BaseMenu& menu);
    // The close item's command: hides a shown panel, shows a hidden one.
    void toggleVisible();

    void setArea(int32_t area);
    void setFloating(bool floating);
    // Among the visible docked panels of the area, in layout order.
    void moveUp();
    void moveDown();
    void moveFirst();
    void moveLast();

    // 0 left, 1 top, 2 right, 3 bottom.
    float& edge(int index);
    float edge(int index) const { return const_cast<WindowClient*>(this)->edge(index); }

    bool isHidden() const { return layout.hide != 0; }
    bool isGrouped() const { return layout.group != 0; }
    bool isFloating() const { return floatingFrame != nullptr; }
    const wchar_t* getRawTitle() const { return title; }
    const std::string& getSectionName() const { return sectionName_; }
    // The window that shows the panel: its frame, or the manager window.
    Platform::Ui::Hwnd getTopWindow() const { return window; }

    WindowService* windowService;
    MouseRect clientRect;
    const wchar_t* title;
    std::unique_ptr<WindowFloating> floatingFrame;
    std::unique_ptr<WindowGroupTab> groupTab;
    int32_t separateMode;
    WindowClientLayoutValues layout;
    // While in a separator drag: the edge on the separator and the opposite one.
    int8_t nearEdge = 0, farEdge = 0;

private:
    void storeSection();

    std::string sectionName_;
    System::Config::Section section_;
    System::Config::Float leftParam_, topParam_, rightParam_, bottomParam_;
    System::Config::Int areaParam_, hideParam_, groupParam_, floatingParam_, xParam_, yParam_, wParam_, hParam_,
        zoomParam_;
};

// A panel drawn on its window's shared target.
class WindowClientRenderTarget : public WindowClient, public Media::RenderTarget {
public:
    WindowClientRenderTarget(const wchar_t* title, const std::string& sectionName, const WindowClientLayout& layout,
                             int32_t separateMode);

    Media::RenderTargetWindow* brushes;
    Media::RenderTargetWindow* images;
};

// The panels of the program: section name, untranslated title, separate mode
// and default placement. Explorers add ":" and their number to name and title.
struct PanelDefaults {
    const char* sectionName;
    const wchar_t* title;
    int32_t separateMode;
    WindowClientLayout layout;
};
PanelDefaults panelDefaults(Global::Panel panel);

}  // namespace Window
