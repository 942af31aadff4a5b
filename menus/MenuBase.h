#pragma once
// The five menus of the main window's menu bar. Each fills the bar entry it
// was given from empty; a language change empties the bar and fills it again.
#include "window/WindowMenuManager.h"

namespace Menu {

class MenuBase {
public:
    explicit MenuBase(Window::WindowMenu& root) : root(root) {}
    virtual ~MenuBase() = default;
    MenuBase(const MenuBase&) = delete;
    MenuBase& operator=(const MenuBase&) = delete;

    virtual void createMenu() = 0;

    Window::WindowMenu& root;
};

}  // namespace Menu
