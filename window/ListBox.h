#pragma once
// The popup list that drop-down controls open under (or over) themselves:
// one self-drawn popup of the program, filled for each opening, taking the
// pointer and the keys while open. Choosing an item runs its command.
#include <functional>
#include <string>

#include "platform/ui/Window.h"

namespace Window {

class ListBox {
public:
    // Empties the list for a new opening (closing it when open).
    static void initialize();
    // Callers pass the text translated.
    static void addItem(const std::wstring& text, std::function<void()> command, bool isCurrent);
    // x, y, width, height: the control's rectangle in the window's client
    // pixels. Nothing when open already.
    static void show(Platform::Ui::Hwnd window, int x, int y, int width, int height, const void* owner);
    static bool isOpenFor(const void* owner);
    static bool isOpen();
    static void hide();
    // The window goes (the window service's end).
    static void destroy();
    static void executeSelection();
    static void moveSelection(int n);

    static Platform::Ui::Hwnd window();
    static int selected();
    static int topIndex();
    static int itemHeight();
    static int count();
    // The open list's place on the screen.
    static Platform::Ui::WindowRect placement();
};

}  // namespace Window
