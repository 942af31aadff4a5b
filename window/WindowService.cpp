#include "window/WindowService.h"

#include <algorithm>
#include <stdexcept>

#include "core/Failure.h"
#include "core/GlobalTables.h"
#include "core/ProcessFlags.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/TranslateService.h"
#include "edit/EditService.h"
#include "edit/UndoService.h"
#include "media/resource/ResourceService.h"
#include "platform/ui/Frame.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "resources/Resources.h"
#include "window/DropTarget.h"
#include "window/ListBox.h"
#include "window/Menu.h"
#include "window/ShortcutService.h"
#include "window/ToolTips.h"
#include "window/TrayIcon.h"
#include "window/WindowClient.h"
#include "window/WindowInput.h"

namespace Window {

using namespace Platform::Ui;

namespace {

WindowService* lastService = nullptr;

System::IniFile* settingsFile()
{
    return System::getInstance<Setting::SettingService>() ? &Setting::SettingService::mainSettingsFile() : nullptr;
}

// A dark background in the style: the toolkit's menus and boxes should not
// stand out light against it.
bool darkStyle()
{
    const auto* settings = System::getInstance<Setting::SettingService>();
    if (!settings) return false;
    try {
        const auto pieces = settings->styleConfig.getSection("Color").findValue("Background").split(",");
        if (pieces.front().empty()) return false;
        const System::ColorRGBA c = pieces.front().toRGBA();
        return 0.2126f * c.red + 0.7152f * c.green + 0.0722f * c.blue < 0.5f;
    } catch (const std::exception&) {
        return false;  // the theme brushes report a bad colour
    }
}

}  // namespace

WindowService::WindowService(WindowMouseService* mouse)
    : WindowMouse(mouse ? *mouse : *WindowMouseService::instance(), 0, &area_, 0),
      mouse_(mouse ? *mouse : *WindowMouseService::instance())
{
    if (System::IniFile* file = settingsFile()) section_.load(*file);
    lastService = this;
    setDarkTheme(darkStyle());
    // The window outlives the service after a fatal error or for a restart:
    // messages that still arrive (a worker's late event command) go to the
    // default procedure then, not into the freed service.
    manager_ = createWindow(title_, {x, y, w, h},
                            [this, alive = alive_](Hwnd hw, uint32_t m, WParam wp, LParam lp) -> LResult {
                                if (!*alive) return defWindowProc(hw, m, wp, lp);
                                return classWindowProc(hw, m, wp, lp, hookSet_ ? this : nullptr);
                            });
    if (!manager_) throw std::runtime_error("CreateWindowExW failed at Window::WindowService::createWindowManager");
    hookSet_ = true;
    window = manager_;
    if (const Resources::Resource* icon = Resources::find(L"Icon107")) setWindowIcon(manager_, icon->data, icon->size);
    createRenderTarget(manager_);
    footerFormat_.format.setGenerator([](std::shared_ptr<Platform::Text::TextFormat>* slot) {
        if (auto* resources = Resource::ResourceService::instance()) {
            *slot = resources->textFormats[7].get();
            return;
        }
        auto* settings = System::getInstance<Setting::SettingService>();
        if (!settings) throw System::makeMessageException("Window::WindowFooter", "no style file.");
        *slot = Resource::TextFormat::createFromStyle(settings->styleConfig, "Footer");
    });
    footer = std::make_unique<WindowFooter>(*this, footerFormat_, &mouse_, settingsFile() ? Global::footerHeight : 24);
    if (!hooks.paint) hooks.paint = [this] { footer->draw(); };
    mouse_.cursor.window = manager_;
    mouse_.cursor.defaultCursor = mouse_.cursor.wanted = &WindowMouseService::arrow;
    const WindowRect client = getClientRect(manager_);
    area_ = {0, 0, client.width, client.height};
    previousCommandWindow_ = Event::commandWindow();
    Event::setCommandWindow(manager_);
    PopupMenu::owner = manager_;
    if (Event::EventService* e = events_.get())
        e->setCommandHandler(Event::EventCommandType::RefreshWindows, [this](LParam) { updateWindowLayout(); });
    setWindowMenu(manager_);
    setWindowInputMenuHook([this](bool enabled) { greyMenus(!enabled); });
    Platform::Ui::setMessageBoxHooks(
        {[this] { return manager_; },
         []() -> std::shared_ptr<void> { return std::make_shared<DisableWindowSection>(); }});
    if (auto* translate = Translate::translateService()) translate->setRebuildHandler([this] { rebuildMenus(); });
    if (ShortcutService* shortcuts = ShortcutService::instance()) {
        shortcuts->runMenuCommand = [this](int id) { runCommand(id); };
        shortcuts->cancelPress = [this] { mouse_.cancelPress(); };
        shortcuts->recording = [] {
            const Undo::UndoService* undo = Undo::UndoService::instance();
            return undo && undo->recording;
        };
        if (!mouse_.hooks.executeShortcut)
            mouse_.hooks.executeShortcut = [shortcuts](Hwnd, uint32_t vk, uint32_t) {
                return shortcuts->executeShortcut(vk);
            };
    }
    showWindow(manager_, zoom == 1 ? SwMaximize : SwShow);
    footer->setProgress(L"Initializing...", nullptr, 0);
}

WindowService::~WindowService()
{
    destroying_ = true;
    *alive_ = false;
    if (PopupMenu::owner == manager_) PopupMenu::owner = 0;
    if (Event::EventService* e = events_.get()) e->setCommandHandler(Event::EventCommandType::RefreshWindows, {});
    setWindowInputMenuHook({});
    ListBox::destroy();
    ToolTips::destroy();
    TrayIcon::destroy();
    Platform::Ui::setMessageBoxHooks({});
    if (auto* translate = Translate::translateService()) translate->setRebuildHandler({});
    if (ShortcutService* shortcuts = ShortcutService::instance()) {
        shortcuts->runMenuCommand = {};
        shortcuts->cancelPress = {};
    }
    if (Event::commandWindow() == manager_) Event::setCommandWindow(previousCommandWindow_);
    // After a fatal error or for a restart the window stays as it is.
    if (!System::recoverySaved && !System::restartRequested && isWindow(manager_)) destroyWindow(manager_);
    if (System::IniFile* file = settingsFile()) section_.save(*file);
    for (const auto& [fd, callback] : waitMap_) Platform::Ui::removeWaitHandle(Platform::Os::WaitHandle{fd});
    if (lastService == this) lastService = nullptr;
}

WindowService* WindowService::instance()
{
    if (auto* s = System::getInstance<WindowService>()) return s;
    return lastService;
}

bool WindowService::setTitle(const std::wstring& title)
{
    if (title == title_) return false;
    title_ = title;
    if (manager_) setWindowTitle(manager_, title_);
    return true;
}

int WindowService::processMessage()
{
    return runMessageLoop();
}

void WindowService::addWaitHandle(Platform::Os::WaitHandle handle, std::function<void()> callback)
{
    if (waitMap_.count(handle.fd)) return;
    waitMap_[handle.fd] = callback;
    Platform::Ui::addWaitHandle(handle, std::move(callback));
}

void WindowService::removeWaitHandle(Platform::Os::WaitHandle handle)
{
    if (waitMap_.erase(handle.fd)) Platform::Ui::removeWaitHandle(handle);
}

LResult WindowService::classWindowProc(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam, WindowProcHook* hook)
{
    if (!hook) return defaultWindowProc(hwnd, message, wParam, lParam);
    if (windowInputBlocks(hwnd, message, wParam, lParam)) return 0;
    // An open list box closes at a click in any window of the program.
    if (ListBox::isOpen()) {
        if (message == WmLButtonDown) {
            ListBox::hide();
            return defaultWindowProc(hwnd, message, wParam, lParam);
        }
        if (message == WmRButtonDown || message == WmContextMenu)
            return defaultWindowProc(hwnd, message, wParam, lParam);
    }
    if (mouse_.dispatchMessage(hwnd, message, wParam, lParam)) return 0;
    return hook->windowProc(hwnd, message, wParam, lParam);
}

LResult WindowService::defaultWindowProc(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam)
{
    switch (message) {
        case WmCreate:
            DropTarget::Register(hwnd);
            return 0;
        case WmDestroy:
            DropTarget::Revoke(hwnd);
            if (hwnd == manager_ && !destroying_) postQuitMessage(0);
            return 0;
        case WmGetMinMaxInfo:
            if (auto* info = reinterpret_cast<MinMaxInfo*>(lParam)) {
                info->minTrackSize.x = std::max(info->minTrackSize.x, 256);
                info->minTrackSize.y = std::max(info->minTrackSize.y, 256);
            }
            break;
    }
    return defWindowProc(hwnd, message, wParam, lParam);
}

LResult WindowService::windowProc(Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam)
{
    switch (message) {
        case WmSize:
            area_ = {0, 0, pointX(lParam) & 0xFFFF, pointY(lParam) & 0xFFFF};
            resize(area_.width, area_.height);
            if (hooks.resize) hooks.resize(area_.width, area_.height);
            return 0;
        case WmPaint: {
            DrawSection section(*this, 0, 0, area.width, area.height);
            // The empty dock shows the background; the panels paint over it.
            target->fillRectangle({0, 0, static_cast<float>(area.width), static_cast<float>(area.height)}, *brush(0));
            paintDock();
            return 0;
        }
        case WmClose: {
            bool agreed = true;
            if (hooks.mayClose)
                agreed = hooks.mayClose();
            else if (Edit::EditService* edit = Edit::EditService::instance())
                agreed = edit->confirmDiscardProject();
            if (agreed) return defaultWindowProc(hwnd, message, wParam, lParam);
            return 0;
        }
        case WmWindowPosChanged: {
            const WindowPlacement p = getWindowPlacement(hwnd);
            if (!p.minimized) {
                zoom = p.maximized ? 1 : 0;
                if (!p.maximized) {
                    x = p.restored.x;
                    y = p.restored.y;
                    w = p.restored.width;
                    h = p.restored.height;
                }
            }
            return defaultWindowProc(hwnd, message, wParam, lParam);
        }
        case WmCommand:
            if (lParam == 0) runCommand(static_cast<int>(wParam & 0xFFFF));
            return 0;
        case WmInitMenuPopup:
            refreshMenus();
            return 0;
        case WmUser:
            if (Event::EventService* e = events_.get()) e->processEventCommandMessage(wParam, lParam);
            return 0;
    }
    return defaultWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace Window
