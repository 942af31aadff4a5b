#include "window/ToolTips.h"

#include <memory>

#include "core/EventService.h"
#include "core/Singleton.h"
#include "core/Timer.h"
#include "core/TranslateService.h"
#include "platform/os/SystemMetrics.h"

namespace Window {

using namespace Platform::Ui;

namespace {

struct State {
    TipWindow tip = 0;
    std::wstring text;
    bool shown = false;
    int timeOut = 0;
    int updates = 0;
    std::unique_ptr<System::Timer> timer;
};

State& state()
{
    static State s;
    return s;
}

void initialize()
{
    State& s = state();
    if (s.tip) return;
    s.tip = createTipWindow();
    s.timer = std::make_unique<System::Timer>();
    if (auto* events = System::getInstance<Event::EventService>())
        events->applicationEnd.add(nullptr, [] {
            State& st = state();
            if (st.shown) showTip(st.tip, false);
            st.shown = false;
        });
}

void stop(State& s)
{
    s.shown = false;
    s.timeOut = 0;
    if (s.timer) s.timer->clear();
    showTip(s.tip, false);
}

}  // namespace

void ToolTips::show(ScreenPoint point, const std::wstring& text, int timeOut)
{
    initialize();
    State& s = state();
    if (timeOut != 0) {
        s.timeOut = timeOut;
        if (timeOut > 0) s.timer->set(static_cast<uint32_t>(timeOut), [] { timedOut(); });
    } else if (s.timeOut != 0) {
        s.timeOut = 0;
        s.timer->clear();
    }
    std::wstring shownText = Translate::translateMessage(text);
    if (shownText.size() > textLimit) shownText.resize(textLimit);
    if (shownText != s.text) {
        s.text = shownText;
        setTipText(s.tip, s.text);
        ++s.updates;
    }
    placeTip(s.tip, point.x, point.y);
    if (!s.shown) {
        s.shown = true;
        showTip(s.tip, true);
    }
    // Past the screen's right edge it moves left; the other edges stay.
    const WindowRect r = tipRect(s.tip);
    const int excess = r.x + r.width - screenRight();
    if (excess > 0) placeTip(s.tip, point.x - excess, point.y);
}

void ToolTips::hide()
{
    State& s = state();
    if (s.timeOut < 0 && s.shown) stop(s);
}

void ToolTips::dismiss()
{
    State& s = state();
    if (s.shown) stop(s);
}

void ToolTips::destroy()
{
    State& s = state();
    dismiss();
    s.timer.reset();
    if (s.tip) destroyTipWindow(s.tip);
    s.tip = 0;
    s.text.clear();
}

void ToolTips::showAtCursor(const std::wstring& text, int timeOut)
{
    static const int cursorHeight = Platform::Os::querySystemMetrics().cursorHeight;
    ScreenPoint p = getCursorPos();
    p.y += cursorHeight;
    show(p, text, timeOut);
}

void ToolTips::showBelowWindow(Hwnd window, const std::wstring& caption, const std::wstring& text)
{
    const WindowRect client = getClientRect(window);
    const ScreenPoint corner = clientToScreen(window, {0, client.height});
    show({corner.x, corner.y + 1}, Translate::translateMessage(caption) + L" " + text, 3000);
}

void ToolTips::timedOut()
{
    State& s = state();
    if (s.timeOut != 0 && s.shown) stop(s);
}

bool ToolTips::shown()
{
    return state().shown;
}

int ToolTips::timeOut()
{
    return state().timeOut;
}

const std::wstring& ToolTips::text()
{
    return state().text;
}

TipWindow ToolTips::window()
{
    return state().tip;
}

int ToolTips::textUpdates()
{
    return state().updates;
}

}  // namespace Window
