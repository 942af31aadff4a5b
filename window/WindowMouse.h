#pragma once
// Panels and controls are rectangles inside a few top-level windows, not
// windows of their own: each is a WindowMouse, and the one WindowMouseService
// turns the window messages into calls on the right target (hit test, press
// and capture, drag, keyboard focus, hover, drop target, held key, colour
// pick, cursor, double clicks and drag thresholds).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Window.h"
#include "window/DropData.h"

namespace Window {

class WindowMouseService;

struct MouseRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// The input method's state the focused edit box keeps in step with its font.
struct ImeState {
    bool attached = true;
    Platform::Ui::Hwnd window = 0;
    std::wstring fontFace;
    int fontHeight = 0;
};

class WindowMouse {
public:
    // Registers with the process's service; rect belongs to the derived class.
    WindowMouse(Platform::Ui::Hwnd window, MouseRect* rect, int depth);
    WindowMouse(WindowMouseService& service, Platform::Ui::Hwnd window, MouseRect* rect, int depth);
    virtual ~WindowMouse();
    WindowMouse(const WindowMouse&) = delete;
    WindowMouse& operator=(const WindowMouse&) = delete;

    virtual void mouseMove(int x, int y);
    virtual void mouseDrag(int dx, int dy);
    virtual void cancelDrag();
    virtual bool dragKeyDown(uint32_t virtualKey);
    virtual void keyUp();
    virtual void leftDown(int x, int y);
    virtual void leftUp(int x, int y);
    virtual void rightDown(int x, int y);
    virtual void rightUp(int x, int y);
    virtual void mouseEnter();
    virtual void mouseLeave();
    virtual void pressCancel();
    virtual void wheel(int x, int y, int delta);
    virtual bool acceptWheel();
    virtual bool keyDown(uint32_t virtualKey);
    virtual bool charInput(wchar_t ch);
    virtual void textInput(const std::wstring& text);
    virtual void killFocus(WindowMouse* next);
    virtual void contextMenu(int x, int y);
    virtual bool imeStart(ImeState& ime);
    virtual bool dragOver(int x, int y, DropData& data);
    virtual bool drop(int x, int y, DropData& data);
    virtual void dragLeave();
    virtual void endColorPick(const uint8_t* rgb);
    virtual void hoverTip();

    bool isDragging() const;
    void restartHoverTracking();

    bool pressed = false;
    bool hovered = false;
    bool focused = false;
    bool enabled = true;
    bool visible = true;
    bool contextMenuFlag = false;
    bool rightButton = false;
    bool wheelFlag = false;
    bool dropFlag = false;
    WindowMouseService* service;
    MouseRect* rect;
    int depth;
    Platform::Ui::Hwnd window;
};

class WindowMouseService {
public:
    // A cursor record: a system cursor by its Windows id (0 hides the
    // pointer) or one of the program's cursor images, loaded on first use.
    struct CursorResource {
        int id;
        bool system;
        Platform::Ui::Cursor handle = 0;
    };
    static CursorResource hidden, arrow, sizeWE, sizeNS, sizeAll, hand, ibeam, no, wait, appStarting, cursor129,
        colorPick, cursor143, swapPanels, swapGroups;

    struct MouseCursor {
        Platform::Ui::Hwnd window = 0;
        CursorResource* defaultCursor = &arrow;
        CursorResource* wanted = &arrow;
        CursorResource* applied = nullptr;
        // Throws "LoadCursor" when the record cannot be loaded.
        void updateWindowCursor();
    };

    // What later subsystems give the dispatcher.
    struct Hooks {
        std::function<bool(Platform::Ui::Hwnd, uint32_t vk, uint32_t message)> executeShortcut;
        std::function<bool()> altLeftClickToRightClick;
    };

    // Drag threshold and double-click time of the system.
    WindowMouseService(int dragWidth = 4, int dragHeight = 4, uint32_t doubleClickTime = 500);
    ~WindowMouseService();
    WindowMouseService(const WindowMouseService&) = delete;
    WindowMouseService& operator=(const WindowMouseService&) = delete;
    // The service in its slot, else the one most recently constructed.
    static WindowMouseService* instance();

    bool dispatchMessage(Platform::Ui::Hwnd hwnd, uint32_t message, Platform::Ui::WParam wParam,
                         Platform::Ui::LParam lParam);
    WindowMouse* hitTest(Platform::Ui::Hwnd hwnd, int x, int y);
    WindowMouse* hitTestIf(Platform::Ui::Hwnd hwnd, int x, int y, bool (*predicate)(WindowMouseService&, WindowMouse&));

    void registerMouse(WindowMouse& target);
    void unregisterMouse(WindowMouse& target);
    void setFocus(WindowMouse& target);
    bool releaseFocus(WindowMouse* next);
    // The input method's result string of the window.
    static std::wstring getImeResultString(Platform::Ui::Hwnd hwnd);
    void beginDrag(int x, int y, CursorResource* cursor);
    void beginClick();
    // The press goes on as a press of another target (a click on a track
    // that becomes a drag of its thumb); the old target is not told.
    void passPress(WindowMouse& target);
    void beginColorPick(WindowMouse& target);
    bool endColorPick();
    void leaveHover();
    void leaveDrag();
    void checkKeyRelease();
    // A shortcut cancels the press in progress: a drag ends with cancelDrag,
    // a click with pressCancel.
    void cancelPress();
    // A target waits for the key's release (0x10000: until the focus moves).
    void holdKey(WindowMouse& target, uint32_t key);
    // Popup menus release a held key.
    void releaseHeldKey();
    // For hit tests made outside a dispatch (the mouse activation check).
    void releaseLatch() { latch_ = false; }
    // Keeps every target out of the input while it lives, wherever it was
    // opened (a popup menu's loop, in which the queue keeps flowing).
    class LatchHold {
    public:
        explicit LatchHold(WindowMouseService* service) : service_(service), previous_(service && service->latch_)
        {
            if (service_) service_->latch_ = true;
        }
        ~LatchHold()
        {
            if (service_) service_->latch_ = previous_;
        }
        LatchHold(const LatchHold&) = delete;
        LatchHold& operator=(const LatchHold&) = delete;

    private:
        WindowMouseService* service_;
        bool previous_;
    };

    WindowMouse* getFocused() const { return focused_; }
    WindowMouse* getPressed() const { return pressed_; }
    WindowMouse* getHovered() const { return hovered_; }
    WindowMouse* getHeld() const { return held_; }
    uint32_t getHeldKey() const { return heldKey_; }
    // The pointer's last position in its window's client coordinates.
    Platform::Ui::ScreenPoint lastPointer() const;
    bool isDrag() const { return drag_; }
    bool isDragStarted() const { return dragStarted_; }
    bool isDoubleClick() const { return doubleClick_; }
    size_t targetCount() const { return registry_.size(); }

    MouseCursor cursor;
    ImeState ime;
    Hooks hooks;

private:
    friend class WindowMouse;
    struct Latch;
    void deliverMove(Platform::Ui::Hwnd hwnd, Platform::Ui::WParam wParam, Platform::Ui::LParam lParam);
    bool beginPress(Platform::Ui::Hwnd hwnd, uint32_t message, Platform::Ui::WParam wParam,
                    Platform::Ui::LParam lParam);
    bool rightButtonDown(Platform::Ui::Hwnd hwnd, int x, int y);
    bool nextIsSameKeyDown(Platform::Ui::Hwnd hwnd, uint32_t message, Platform::Ui::WParam wParam) const;
    void takePress(WindowMouse* target);
    void cancelPick();
    bool pressedAndStarted() const;
    void hideToolTip(bool whateverLimit);

    std::vector<WindowMouse*> registry_;
    WindowMouse* focused_ = nullptr;
    WindowMouse* pressed_ = nullptr;
    WindowMouse* hovered_ = nullptr;
    WindowMouse* dropTarget_ = nullptr;
    WindowMouse* held_ = nullptr;
    uint32_t heldKey_ = 0;
    WindowMouse* colorPick_ = nullptr;
    bool drag_ = false;
    int dragOriginX_ = 0, dragOriginY_ = 0;
    bool dragStarted_ = false;
    Platform::Ui::ScreenPoint savedScreen_;
    uint32_t lastPressMessage_ = 0;
    uint64_t lastPressTime_ = 0;
    Platform::Ui::LParam lastPressLParam_ = -1;
    Platform::Ui::LParam lastMoveLParam_ = -1;
    uint64_t lastWheelTime_ = 0;
    uint64_t wheelNow_ = 0;
    WindowMouse* lastWheelTarget_ = nullptr;
    WindowMouse* lastLeftTarget_ = nullptr;
    bool doubleClick_ = false;
    bool rightPressChangedFocus_ = false;
    bool syskeyHandled_ = false;
    bool latch_ = false;
    int dragWidth_, dragHeight_;
    uint32_t doubleClickTime_;
};

}  // namespace Window
