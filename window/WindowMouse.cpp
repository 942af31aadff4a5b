#include "window/WindowMouse.h"
#include "window/ToolTips.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "core/Singleton.h"
#include "platform/os/Clock.h"
#include "platform/os/Error.h"
#include "resources/Resources.h"

namespace Window {

using namespace Platform::Ui;

namespace {

WindowMouseService* lastService = nullptr;

int manhattan(const MouseRect& r, int x, int y)
{
    return std::abs(x - (r.x + r.width / 2)) + std::abs(y - (r.y + r.height / 2));
}

const char* systemCursorName(int id)
{
    switch (id) {
        case 0:
            return "none";
        case 32512:
            return "default";
        case 32513:
            return "text";
        case 32514:
            return "wait";
        case 32644:
            return "ew-resize";
        case 32645:
            return "ns-resize";
        case 32646:
            return "move";
        case 32648:
            return "not-allowed";
        case 32649:
            return "pointer";
        case 32650:
            return "progress";
        case 32652:
            return "grabbing";
        case 32653:
            return "alias";
    }
    return nullptr;
}

struct ProgramCursor {
    int id;
    const wchar_t* name;
    int hotX, hotY;
};
// The program's own cursor images and their hot spots.
constexpr ProgramCursor programCursors[] = {
    {129, L"Cursor129", 15, 15},
    {130, L"Cursor130", 2, 29},
    {143, L"Cursor143", 15, 15},
};

}  // namespace

WindowMouseService::CursorResource WindowMouseService::hidden{0, true}, WindowMouseService::arrow{32512, true},
    WindowMouseService::sizeWE{32644, true}, WindowMouseService::sizeNS{32645, true},
    WindowMouseService::sizeAll{32646, true}, WindowMouseService::hand{32649, true},
    WindowMouseService::ibeam{32513, true}, WindowMouseService::no{32648, true}, WindowMouseService::wait{32514, true},
    WindowMouseService::appStarting{32650, true}, WindowMouseService::cursor129{129, false},
    WindowMouseService::colorPick{130, false}, WindowMouseService::cursor143{143, false},
    WindowMouseService::swapPanels{32652, true}, WindowMouseService::swapGroups{32653, true};

void WindowMouseService::MouseCursor::updateWindowCursor()
{
    if (wanted == applied || !wanted) return;
    applied = wanted;
    CursorResource& c = *wanted;
    if (!c.handle) {
        if (c.system) {
            const char* name = systemCursorName(c.id);
            c.handle = name ? loadNamedCursor(name) : 0;
        } else {
            for (const auto& p : programCursors) {
                if (p.id != c.id) continue;
                if (const Resources::Resource* r = Resources::find(p.name))
                    c.handle = loadPngCursor(r->data, r->size, p.hotX, p.hotY);
            }
        }
        if (!c.handle) {
            applied = nullptr;
            Platform::Os::setLastError(Platform::Os::ErrorInvalidParameter);
            throw std::runtime_error(
                "LoadCursor failed at Window::WindowMouseService::MouseCursor::updateWindowCursor");
        }
    }
    if (window) setWindowCursor(window, c.handle);
}

// --- WindowMouse ---------------------------------------------------------------

WindowMouse::WindowMouse(Hwnd window_, MouseRect* rect_, int depth_)
    : WindowMouse(*WindowMouseService::instance(), window_, rect_, depth_)
{
}

WindowMouse::WindowMouse(WindowMouseService& s, Hwnd window_, MouseRect* rect_, int depth_)
    : service(&s), rect(rect_), depth(depth_), window(window_)
{
    s.registerMouse(*this);
}

WindowMouse::~WindowMouse()
{
    service->unregisterMouse(*this);
}

void WindowMouse::mouseMove(int, int) {}
void WindowMouse::mouseDrag(int, int) {}
void WindowMouse::cancelDrag() {}
bool WindowMouse::dragKeyDown(uint32_t)
{
    return false;
}
void WindowMouse::keyUp() {}
void WindowMouse::leftDown(int, int) {}
void WindowMouse::leftUp(int, int) {}
void WindowMouse::rightDown(int, int) {}
void WindowMouse::rightUp(int, int) {}
void WindowMouse::mouseEnter() {}
void WindowMouse::mouseLeave() {}
void WindowMouse::pressCancel() {}
void WindowMouse::wheel(int, int, int) {}
bool WindowMouse::acceptWheel()
{
    return true;
}
bool WindowMouse::keyDown(uint32_t)
{
    return false;
}
bool WindowMouse::charInput(wchar_t)
{
    return false;
}
void WindowMouse::textInput(const std::wstring& text)
{
    for (wchar_t c : text) charInput(c);
}
void WindowMouse::killFocus(WindowMouse*) {}
void WindowMouse::contextMenu(int, int) {}
bool WindowMouse::imeStart(ImeState&)
{
    return false;
}
bool WindowMouse::dragOver(int, int, DropData&)
{
    return false;
}
bool WindowMouse::drop(int, int, DropData&)
{
    return false;
}
void WindowMouse::dragLeave() {}
void WindowMouse::endColorPick(const uint8_t*) {}
void WindowMouse::hoverTip() {}

ScreenPoint WindowMouseService::lastPointer() const
{
    return {pointX(lastMoveLParam_), pointY(lastMoveLParam_)};
}

bool WindowMouse::isDragging() const
{
    return service->drag_ && service->pressed_ == this;
}

void WindowMouse::restartHoverTracking()
{
    if (service->hovered_ == this) trackMouseEvent(window, TmeHover | TmeLeave);
}

// --- WindowMouseService ----------------------------------------------------------

// Clears the latch when the outermost dispatch ends, also when an exception passes.
struct WindowMouseService::Latch {
    WindowMouseService& s;
    bool outer;
    explicit Latch(WindowMouseService& service) : s(service), outer(!service.latch_) {}
    ~Latch()
    {
        if (outer) s.latch_ = false;
    }
};

WindowMouseService::WindowMouseService(int dragWidth, int dragHeight, uint32_t doubleClickTime)
    : dragWidth_(std::max(1, dragWidth)), dragHeight_(std::max(1, dragHeight)), doubleClickTime_(doubleClickTime)
{
    lastService = this;
}

WindowMouseService::~WindowMouseService()
{
    if (lastService == this) lastService = nullptr;
    for (WindowMouse* t : registry_) t->service = nullptr;
}

WindowMouseService* WindowMouseService::instance()
{
    if (auto* s = System::getInstance<WindowMouseService>()) return s;
    return lastService;
}

void WindowMouseService::registerMouse(WindowMouse& target)
{
    registry_.push_back(&target);
}

void WindowMouseService::unregisterMouse(WindowMouse& target)
{
    const auto it = std::find(registry_.begin(), registry_.end(), &target);
    if (it != registry_.end()) {
        *it = registry_.back();
        registry_.pop_back();
    }
    for (WindowMouse** ref :
         {&focused_, &pressed_, &hovered_, &dropTarget_, &held_, &colorPick_, &lastWheelTarget_, &lastLeftTarget_})
        if (*ref == &target) *ref = nullptr;
    if (!pressed_) drag_ = false;
}

WindowMouse* WindowMouseService::hitTestIf(Hwnd hwnd, int x, int y,
                                           bool (*predicate)(WindowMouseService&, WindowMouse&))
{
    WindowMouse* result = pressed_;
    if (!result) {
        WindowMouse* best = nullptr;
        int bestDistance = 0;
        for (WindowMouse* t : registry_) {
            if (t->window != hwnd || !t->visible || !t->rect->contains(x, y)) continue;
            if (predicate && !predicate(*this, *t)) continue;
            const int d = manhattan(*t->rect, x, y);
            if (!best || t->depth > best->depth || (t->depth == best->depth && d < bestDistance)) {
                best = t;
                bestDistance = d;
            }
        }
        result = best && best->enabled ? best : nullptr;
    }
    if (!result || latch_) return nullptr;
    latch_ = true;
    return result;
}

WindowMouse* WindowMouseService::hitTest(Hwnd hwnd, int x, int y)
{
    return hitTestIf(hwnd, x, y, nullptr);
}

void WindowMouseService::hideToolTip(bool whateverLimit)
{
    if (whateverLimit)
        ToolTips::dismiss();
    else
        ToolTips::hide();
}

std::wstring WindowMouseService::getImeResultString(Hwnd hwnd)
{
    return immGetCompositionString(hwnd, GcsResultStr);
}

void WindowMouseService::setFocus(WindowMouse& target)
{
    if (focused_ == &target && target.focused) return;
    if (focused_ != &target) releaseFocus(nullptr);
    focused_ = &target;
    target.focused = true;
    Platform::Ui::setFocus(target.window);
    if (!ime.attached) {
        immAssociateContext(target.window, true);
        ime.attached = true;
        ime.window = target.window;
    } else if (!ime.window) {
        // Attached from the start: the window's own default context.
        ime.window = target.window;
    }
}

bool WindowMouseService::releaseFocus(WindowMouse* next)
{
    WindowMouse* f = focused_;
    if (!f || f == next) return false;
    if (f->focused) {
        f->focused = false;
        f->killFocus(next);
    }
    if (ime.attached) {
        if (ime.window) immAssociateContext(ime.window, false);
        ime.attached = false;
    }
    focused_ = nullptr;
    if (held_ && heldKey_ == 0x10000) {
        WindowMouse* h = held_;
        held_ = nullptr;
        h->keyUp();
    }
    cursor.wanted = cursor.defaultCursor;
    cursor.updateWindowCursor();
    return true;
}

void WindowMouseService::beginDrag(int x, int y, CursorResource* c)
{
    if (!pressed_) return;
    pressed_->pressed = true;
    drag_ = true;
    dragStarted_ = false;
    dragOriginX_ = pressed_->rect->x + x;
    dragOriginY_ = pressed_->rect->y + y;
    cursor.wanted = c;
    if (c == &hidden) savedScreen_ = getCursorPos();
}

void WindowMouseService::beginClick()
{
    if (!pressed_) return;
    pressed_->pressed = true;
    dragStarted_ = true;
}

void WindowMouseService::passPress(WindowMouse& target)
{
    if (!pressed_) return;
    pressed_->pressed = false;
    pressed_ = &target;
    drag_ = false;
}

void WindowMouseService::beginColorPick(WindowMouse& target)
{
    if (colorPick_ == &target) return;
    if (colorPick_) {
        WindowMouse* old = colorPick_;
        colorPick_ = nullptr;
        old->endColorPick(nullptr);
    }
    if (pressed_) {
        WindowMouse* p = pressed_;
        pressed_ = nullptr;
        drag_ = false;
        if (p->pressed) {
            p->pressed = false;
            p->pressCancel();
        }
    }
    leaveHover();
    colorPick_ = &target;
    cursor.wanted = &colorPick;
    // The click that ends the pick may land on any window of the screen; the
    // keyboard too, or the pointer crossing into another window would take
    // the focus (and end the pick) where focus follows the pointer.
    grabInput(target.window);
}

bool WindowMouseService::endColorPick()
{
    WindowMouse* t = colorPick_;
    if (!t) return false;
    uint8_t rgb[3];
    const bool outside = !t->rect->contains(pointX(lastMoveLParam_), pointY(lastMoveLParam_));
    const ScreenPoint p = getCursorPos();
    const bool read = outside && getScreenPixel(p.x, p.y, rgb);
    colorPick_ = nullptr;
    if (getCapture() == t->window) releaseCapture();
    cursor.wanted = cursor.defaultCursor;
    t->endColorPick(read ? rgb : nullptr);
    return true;
}

void WindowMouseService::cancelPick()
{
    if (!colorPick_) return;
    WindowMouse* t = colorPick_;
    colorPick_ = nullptr;
    if (getCapture() == t->window) releaseCapture();
    cursor.wanted = cursor.defaultCursor;
    t->endColorPick(nullptr);
}

void WindowMouseService::leaveHover()
{
    WindowMouse* h = hovered_;
    hovered_ = nullptr;
    if (h && h->hovered) {
        h->hovered = false;
        h->mouseLeave();
        trackMouseEvent(h->window, TmeCancel | TmeHover | TmeLeave);
    }
}

void WindowMouseService::leaveDrag()
{
    if (!dropTarget_) return;
    hideToolTip(true);
    WindowMouse* d = dropTarget_;
    dropTarget_ = nullptr;
    d->dragLeave();
}

void WindowMouseService::holdKey(WindowMouse& target, uint32_t key)
{
    held_ = &target;
    heldKey_ = key;
}

void WindowMouseService::releaseHeldKey()
{
    if (!held_) return;
    WindowMouse* h = held_;
    held_ = nullptr;
    h->keyUp();
}

void WindowMouseService::cancelPress()
{
    WindowMouse* p = pressed_;
    if (p && p->pressed) {
        p->pressed = false;
        if (drag_) {
            drag_ = false;
            p->cancelDrag();
        } else {
            // A click press hears of it too, or a repeat button would repeat
            // until the next press.
            p->pressCancel();
        }
    }
    drag_ = false;
    cursor.wanted = cursor.defaultCursor;
    cursor.updateWindowCursor();
}

void WindowMouseService::checkKeyRelease()
{
    if (!held_) return;
    const bool release = heldKey_ == 0x10000 ? focused_ == nullptr : getKeyState(heldKey_) >= 0;
    if (release) releaseHeldKey();
}

void WindowMouseService::takePress(WindowMouse* target)
{
    if (target == pressed_) return;
    WindowMouse* old = pressed_;
    pressed_ = nullptr;
    drag_ = false;
    if (old && old->pressed) {
        old->pressed = false;
        old->pressCancel();
    }
    pressed_ = target;
}

bool WindowMouseService::pressedAndStarted() const
{
    return pressed_ && pressed_->pressed && dragStarted_;
}

bool WindowMouseService::beginPress(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam)
{
    hideToolTip(false);
    if (getFocus() != hwnd) Platform::Ui::setFocus(hwnd);
    const uint64_t now = Platform::Os::tickCount();
    if (message == lastPressMessage_ && now - lastPressTime_ < doubleClickTime_ && lParam == lastPressLParam_) {
        doubleClick_ = true;
        return false;
    }
    lastPressMessage_ = message;
    lastPressTime_ = now;
    lastPressLParam_ = lParam;
    doubleClick_ = false;
    if (lParam != lastMoveLParam_) dispatchMessage(hwnd, WmMouseMove, wParam, lParam);
    return true;
}

bool WindowMouseService::rightButtonDown(Hwnd hwnd, int x, int y)
{
    WindowMouse* target = hitTestIf(hwnd, x, y, [](WindowMouseService&, WindowMouse& t) { return t.rightButton; });
    rightPressChangedFocus_ = releaseFocus(target);
    takePress(target);
    if (target && !target->pressed) target->rightDown(x - target->rect->x, y - target->rect->y);
    cursor.updateWindowCursor();
    const bool result = pressed_ && pressed_->pressed;
    latch_ = false;
    return result;
}

bool WindowMouseService::nextIsSameKeyDown(Hwnd hwnd, uint32_t message, WParam wParam) const
{
    Msg next;
    if (!peekMessage(next, hwnd, 0, 0, false)) return false;
    return next.message == message && next.wParam == wParam;
}

void WindowMouseService::deliverMove(Hwnd hwnd, WParam, LParam lParam)
{
    const int x = pointX(lParam), y = pointY(lParam);
    if (lParam != lastMoveLParam_) hideToolTip(false);
    if (drag_ && cursor.wanted == &hidden) {
        if (dragStarted_) {
            const ScreenPoint now = getCursorPos();
            if (now.x != savedScreen_.x || now.y != savedScreen_.y) {
                dragOriginX_ += savedScreen_.x - now.x;
                setCursorPos(savedScreen_.x, savedScreen_.y);
                return;
            }
        }
    } else {
        if (lParam == lastMoveLParam_) return;
    }
    lastMoveLParam_ = lParam;
    if (colorPick_) return;
    if (drag_) {
        if (!dragStarted_) {
            const int px = pointX(lastPressLParam_), py = pointY(lastPressLParam_);
            if (x == px && y == py) return;
            const bool small = std::abs(x - px) < dragWidth_ && std::abs(y - py) < dragHeight_;
            if (small && Platform::Os::tickCount() - lastPressTime_ < doubleClickTime_) return;
            dragStarted_ = true;
        }
        WindowMouse* t = hitTest(hwnd, x, y);
        if (t && t->pressed) t->mouseDrag(x - dragOriginX_, y - dragOriginY_);
        return;
    }
    cursor.wanted = cursor.defaultCursor;
    WindowMouse* t = hitTest(hwnd, x, y);
    if (t != hovered_) {
        leaveHover();
        if (t) {
            hovered_ = t;
            t->hovered = true;
            t->mouseEnter();
            // The target may have gone in its own handler.
            if (hovered_ == t) trackMouseEvent(t->window, TmeHover | TmeLeave);
        }
    }
    if (t && hovered_ == t) t->mouseMove(x - t->rect->x, y - t->rect->y);
}

bool WindowMouseService::dispatchMessage(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam)
{
    // Pointer input queued before a popup's or a handler's loop began
    // reaches nobody and changes no hover, press or focus: the loop eats it.
    if (latch_) switch (message) {
            case WmMouseMove:
            case WmNcMouseMove:
            case WmMouseLeave:
            case WmMouseHover:
            case WmLButtonDown:
            case WmLButtonUp:
            case WmRButtonDown:
            case WmRButtonUp:
            case WmMouseWheel:
            case WmContextMenu:
                return true;
        }
    Latch latch(*this);
    const int x = pointX(lParam), y = pointY(lParam);
    switch (message) {
        case WmActivate:
            if (wParam & 0xFFFF)
                checkKeyRelease();
            else
                endColorPick();
            return false;
        case WmKillFocus:
            releaseFocus(nullptr);
            return true;
        case WmContextMenu: {
            cancelPick();
            const ScreenPoint c = screenToClient(hwnd, {x, y});
            WindowMouse* t =
                hitTestIf(hwnd, c.x, c.y, [](WindowMouseService&, WindowMouse& m) { return m.contextMenuFlag; });
            if (t) t->contextMenu(c.x - t->rect->x, c.y - t->rect->y);
            cursor.updateWindowCursor();
            return true;
        }
        case WmNcMouseMove:
        case WmMouseLeave:
            leaveHover();
            cursor.updateWindowCursor();
            return true;
        case WmKeyDown: {
            if (nextIsSameKeyDown(hwnd, message, wParam)) return false;
            cancelPick();
            const uint32_t vk = static_cast<uint32_t>(wParam);
            if (drag_ && pressed_) {
                if (vk >= VkLeft && vk <= VkDown) dragStarted_ = true;
                if (pressed_->dragKeyDown(vk)) return true;
            }
            if (focused_) return focused_->keyDown(vk);
            return hooks.executeShortcut ? hooks.executeShortcut(hwnd, vk, message) : false;
        }
        case WmKeyUp:
            if (held_ && heldKey_ == static_cast<uint32_t>(wParam)) releaseHeldKey();
            return false;
        case WmChar:
            return focused_ ? focused_->charInput(static_cast<wchar_t>(wParam & 0x1FFFFF)) : false;
        case WmSysKeyDown:
            if (nextIsSameKeyDown(hwnd, message, wParam)) return false;
            cancelPick();
            syskeyHandled_ =
                hooks.executeShortcut ? hooks.executeShortcut(hwnd, static_cast<uint32_t>(wParam), message) : false;
            return syskeyHandled_;
        case WmSysChar:
            return syskeyHandled_;
        case WmImeStartComposition:
            if (focused_ && focused_->imeStart(ime)) return false;
            if (ime.attached) {
                // Nothing takes the text: the keys compose nothing from now on.
                immAssociateContext(ime.window ? ime.window : hwnd, false);
                ime.attached = false;
            }
            return false;
        case WmImeComposition:
            if ((lParam & GcsResultStr) && focused_ && ime.attached) {
                const std::wstring text = getImeResultString(focused_->window);
                if (!text.empty()) focused_->textInput(text);
            }
            return false;
        case WmMouseMove:
            deliverMove(hwnd, wParam, lParam);
            cursor.updateWindowCursor();
            return true;
        case WmLButtonDown: {
            if (endColorPick()) {
                cursor.updateWindowCursor();
                return false;
            }
            beginPress(hwnd, message, wParam, lParam);
            setCapture(hwnd);
            if (hooks.altLeftClickToRightClick && hooks.altLeftClickToRightClick() && getKeyState(VkMenu) < 0)
                return rightButtonDown(hwnd, x, y);
            WindowMouse* t = hitTest(hwnd, x, y);
            lastLeftTarget_ = t;
            releaseFocus(t);
            takePress(t);
            if (t && !t->pressed) t->leftDown(x - t->rect->x, y - t->rect->y);
            cursor.updateWindowCursor();
            // Only the service's reference: leftDown may have deleted its target.
            return pressed_ && pressed_->pressed;
        }
        case WmLButtonUp: {
            WindowMouse* t = hitTest(hwnd, x, y);
            const bool result = t && t == pressed_ && pressed_->pressed && dragStarted_;
            if (t && t->pressed) t->leftUp(x - t->rect->x, y - t->rect->y);
            releaseCapture();
            // A pick begun by this press takes the pointer for its own click.
            if (colorPick_) grabInput(colorPick_->window);
            cursor.updateWindowCursor();
            return result;
        }
        case WmRButtonDown:
            cancelPick();
            beginPress(hwnd, message, wParam, lParam);
            setCapture(hwnd);
            return rightButtonDown(hwnd, x, y);
        case WmRButtonUp: {
            WindowMouse* t = hitTestIf(hwnd, x, y, [](WindowMouseService&, WindowMouse& m) { return m.rightButton; });
            const bool started = t && t == pressed_ && pressed_->pressed && dragStarted_;
            if (t && t->pressed) t->rightUp(x - t->rect->x, y - t->rect->y);
            releaseCapture();
            cursor.updateWindowCursor();
            return rightPressChangedFocus_ ? true : started;
        }
        case WmMouseWheel: {
            const ScreenPoint c = screenToClient(hwnd, {x, y});
            const uint64_t now = Platform::Os::tickCount();
            wheelNow_ = now;
            WindowMouse* t = hitTestIf(hwnd, c.x, c.y, [](WindowMouseService& s, WindowMouse& m) {
                return m.wheelFlag && m.acceptWheel() &&
                       (&m == s.lastWheelTarget_ || s.wheelNow_ - s.lastWheelTime_ > s.doubleClickTime_);
            });
            releaseFocus(t);
            if (t) {
                lastWheelTarget_ = t;
                lastWheelTime_ = now;
                t->wheel(c.x - t->rect->x, c.y - t->rect->y, static_cast<int16_t>((wParam >> 16) & 0xFFFF));
            }
            cursor.updateWindowCursor();
            return true;
        }
        case WmCaptureChanged:
            if (pressed_) {
                WindowMouse* p = pressed_;
                pressed_ = nullptr;
                if (p->pressed) {
                    p->pressed = false;
                    p->pressCancel();
                }
            }
            drag_ = false;
            cursor.wanted = cursor.defaultCursor;
            cursor.updateWindowCursor();
            return true;
        case WmMouseHover:
            if (hovered_ && !hovered_->pressed) hovered_->hoverTip();
            return true;
        case WmUser + 1:
        case WmUser + 2: {
            auto* data = reinterpret_cast<DropData*>(lParam);
            if (!data || data->files.empty()) return true;
            const ScreenPoint c = screenToClient(hwnd, {data->screenX, data->screenY});
            WindowMouse* t = hitTestIf(hwnd, c.x, c.y, [](WindowMouseService&, WindowMouse& m) { return m.dropFlag; });
            if (message == WmUser + 2) hideToolTip(true);
            if (t != dropTarget_) {
                leaveDrag();
                dropTarget_ = t;
            }
            if (t) {
                const bool ok = message == WmUser + 1 ? t->dragOver(c.x - t->rect->x, c.y - t->rect->y, *data)
                                                      : t->drop(c.x - t->rect->x, c.y - t->rect->y, *data);
                if (ok) data->accepted = true;
            }
            return true;
        }
        case WmUser + 3:
            leaveDrag();
            return true;
    }
    return false;
}

}  // namespace Window
