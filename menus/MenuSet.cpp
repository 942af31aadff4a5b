#include "menus/MenuSet.h"

#include "core/Singleton.h"
#include "menus/DisplayMenu.h"
#include "menus/EditMenu.h"
#include "menus/EtcMenu.h"
#include "menus/FileMenu.h"
#include "menus/SettingMenu.h"
#include "window/WindowService.h"

namespace Menu {

namespace {
Window::WindowMenuManager& serviceBar()
{
    return *System::getInstance<Window::WindowService>();
}
}  // namespace

MenuSet::MenuSet() : MenuSet(serviceBar()) {}

MenuSet::MenuSet(Window::WindowMenuManager& bar_) : bar(bar_), previousFill_(bar_.fillMenus)
{
    menus.push_back(std::make_unique<FileMenu>(bar.getMenu(0)));
    menus.push_back(std::make_unique<EditMenu>(bar.getMenu(1)));
    menus.push_back(std::make_unique<DisplayMenu>(bar.getMenu(2)));
    menus.push_back(std::make_unique<SettingMenu>(bar.getMenu(3)));
    menus.push_back(std::make_unique<EtcMenu>(bar.getMenu(4)));
    createMenus();
    // A language change empties the bar: what others hang on it first, then the menus.
    bar.fillMenus = [this](Window::WindowMenuManager& b) {
        if (previousFill_) previousFill_(b);
        createMenus();
    };
}

MenuSet::~MenuSet()
{
    bar.fillMenus = previousFill_;
}

void MenuSet::createMenus()
{
    for (auto& m : menus) m->createMenu();
}

}  // namespace Menu
