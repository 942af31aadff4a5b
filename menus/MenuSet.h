#pragma once
// The main menus, made after the panels in the bar's order and rebuilt in
// that order after a language change.
#include <functional>
#include <memory>
#include <vector>

#include "menus/MenuBase.h"

namespace Menu {

class MenuSet {
public:
    // Fills the bar of the window service in its slot.
    MenuSet();
    explicit MenuSet(Window::WindowMenuManager& bar);
    ~MenuSet();
    MenuSet(const MenuSet&) = delete;
    MenuSet& operator=(const MenuSet&) = delete;

    void createMenus();

    Window::WindowMenuManager& bar;
    std::vector<std::unique_ptr<MenuBase>> menus;

private:
    std::function<void(Window::WindowMenuManager&)> previousFill_;
};

}  // namespace Menu
