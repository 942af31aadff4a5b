#pragma once
// The notice that announces a finished file output: one at a time, titled
// "Toriva Kelmat2" with the program's icon, taken away after five seconds
// or when the next one comes.
#include <cstdint>
#include <functional>
#include <string>

namespace Window {

class TrayIcon {
public:
    static void notifyOutputComplete();
    static void remove();
    static bool shown();
    // The timer goes too (the window service's end).
    static void destroy();

    // Where notices go; the desktop's by default. Gives the notice's handle,
    // 0 with the reason in error.
    static inline std::function<uintptr_t(const std::wstring& title, const std::wstring& text, std::string& error)>
        show;
    static inline std::function<void(uintptr_t)> close;
};

}  // namespace Window
