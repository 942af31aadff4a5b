#pragma once
// The one tooltip of the program: hover hints (time-out -1, gone at the next
// mouse input), messages (a positive time-out, gone after it) and feedback
// (0, until dismissed or replaced). Texts pass through the Message table and
// are cut to 1023 characters.
#include <string>

#include "platform/ui/TipWindow.h"

namespace Window {

class ToolTips {
public:
    static constexpr size_t textLimit = 1023;

    static void show(Platform::Ui::ScreenPoint point, const std::wstring& text, int timeOut);
    // Only a hover hint goes.
    static void hide();
    // Whatever its time-out.
    static void dismiss();
    // The window and the timer go (the window service's end).
    static void destroy();
    static void showAtCursor(const std::wstring& text, int timeOut);
    // Under the window, for three seconds: an invalid entry's message.
    static void showBelowWindow(Platform::Ui::Hwnd window, const std::wstring& caption, const std::wstring& text);

    static bool shown();
    static int timeOut();
    static const std::wstring& text();
    static Platform::Ui::TipWindow window();
    // What the time-out's timer does.
    static void timedOut();
    // Text updates sent to the window since the start (tests).
    static int textUpdates();
};

}  // namespace Window
