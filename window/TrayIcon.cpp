#include "window/TrayIcon.h"

#include <memory>

#include "core/EventService.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "core/Timer.h"
#include "core/TranslateService.h"
#include "platform/ui/Notification.h"
#include "resources/Resources.h"

namespace Window {

namespace {

struct State {
    bool shown = false;
    bool registered = false;
    uintptr_t notice = 0;
    std::unique_ptr<System::Timer> timer;
};

State& state()
{
    static State s;
    return s;
}

uintptr_t showOnDesktop(const std::wstring& title, const std::wstring& text, std::string& error)
{
    const Resources::Resource* icon = Resources::find(L"Icon107");
    return Platform::Ui::showNotice(title, text, icon ? icon->data : nullptr, icon ? icon->size : 0, 5000, error);
}

}  // namespace

void TrayIcon::notifyOutputComplete()
{
    State& s = state();
    if (!s.registered) {
        s.registered = true;
        if (auto* events = System::getInstance<Event::EventService>())
            events->applicationEnd.add(nullptr, [] { remove(); });
    }
    const std::wstring message = Translate::translateMessage(L"ファイル出力が完了しました");
    remove();
    std::string error;
    const uintptr_t notice =
        show ? show(L"Toriva Kelmat2", message, error) : showOnDesktop(L"Toriva Kelmat2", message, error);
    if (!notice) {
        System::Log::warn("Window::TrayIcon::notifyOutputComplete", "notice not shown: %s", error.c_str());
        return;
    }
    s.notice = notice;
    s.shown = true;
    if (!s.timer) s.timer = std::make_unique<System::Timer>();
    s.timer->set(5000, [] { remove(); });
}

void TrayIcon::remove()
{
    State& s = state();
    if (!s.shown) return;
    if (close)
        close(s.notice);
    else
        Platform::Ui::closeNotice(s.notice);
    s.notice = 0;
    s.shown = false;
    if (s.timer) s.timer->clear();
}

void TrayIcon::destroy()
{
    remove();
    state().timer.reset();
}

bool TrayIcon::shown()
{
    return state().shown;
}

}  // namespace Window
