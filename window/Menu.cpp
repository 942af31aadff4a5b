#include "window/Menu.h"

#include "core/Failure.h"
#include "core/TranslateService.h"
#include "window/WindowMouse.h"

namespace Window {

using namespace Platform::Ui;

namespace {

std::wstring menuText(const std::wstring& text)
{
    const Translate::TranslateService* t = Translate::translateService();
    return t ? t->translateMenu(text) : text;
}

}  // namespace

MenuItem& MenuItem::setRadioCheck()
{
    setMenuItemType(menu, static_cast<uint32_t>(id), false, MftRadioCheck);
    return *this;
}

MenuItem& MenuItem::check(bool checked)
{
    checkMenuItem(menu, static_cast<uint32_t>(id), MfByCommand | (checked ? MfChecked : MfUnchecked));
    return *this;
}

MenuItem& MenuItem::enable(bool enabled)
{
    enableMenuItem(menu, static_cast<uint32_t>(id), MfByCommand | (enabled ? MfEnabled : MfGrayed));
    return *this;
}

MenuItem& MenuItem::setEnableHandler(std::function<bool()> handler)
{
    if (root) root->addEnableHandler(*this, std::move(handler));
    return *this;
}

MenuItem& MenuItem::setCheckHandler(std::function<bool()> handler)
{
    if (root) root->addCheckHandler(*this, std::move(handler));
    return *this;
}

BaseMenu::BaseMenu(BaseMenu& parent, const std::wstring& caption_) : root(parent.root), caption(caption_)
{
    constexpr const char* place = "Window::BaseMenu::BaseMenu";
    menu = createPopupMenu();
    if (!menu) throw System::makeLastErrorException("CreatePopupMenu", place);
    if (!insertMenu(parent.menu, 0xFFFFFFFFu, MfByPosition | MfPopup, menu, menuText(caption))) {
        destroyMenu(menu);
        throw System::makeLastErrorException("InsertMenu", place);
    }
}

int BaseMenu::registerCommand(std::function<void()> command)
{
    const int id = 40000 + static_cast<int>(root->commands.size());
    root->commands.emplace(id, std::move(command));
    return id;
}

MenuItem BaseMenu::insertItem(const std::wstring& text, std::function<void()> command)
{
    const int id = registerCommand(std::move(command));
    if (!insertMenu(menu, 0xFFFFFFFFu, MfByPosition | MfString, static_cast<uintptr_t>(id), menuText(text)))
        throw System::makeLastErrorException("InsertMenu", "Window::BaseMenu::insertItem");
    return {menu, id, root, caption};
}

void BaseMenu::insertEntries(const Edit::EditCommand::MenuEntryList& entries)
{
    for (const Edit::EditCommand::MenuEntry& e : entries) {
        if (e.label.empty() && !e.command) {
            insertSeparator();
            continue;
        }
        MenuItem item = insertItem(e.label, e.command);
        if (e.greyed) item.enable(false);
    }
}

void BaseMenu::insertSeparator()
{
    if (!insertMenu(menu, 0xFFFFFFFFu, MfByPosition | MfSeparator, 0, L""))
        throw System::makeLastErrorException("InsertMenu", "Window::BaseMenu::insertSeparator");
}

int BaseMenu::getSubMenuPosition(const BaseMenu& submenu) const
{
    const int count = getMenuItemCount(menu);
    for (int i = 0; i < count; ++i)
        if (getSubMenu(menu, i) == submenu.menu) return i;
    return -1;
}

bool RootMenu::runCommand(int id)
{
    const auto it = commands.find(id);
    if (it == commands.end()) return false;
    // A copy: the command may rebuild the menu that holds it.
    const std::function<void()> command = it->second;
    if (command) command();
    return true;
}

PopupMenu::PopupMenu() : RootMenu(createPopupMenu())
{
    if (!menu) throw System::makeLastErrorException("CreatePopupMenu", "Window::PopupMenu::PopupMenu");
}

PopupMenu::~PopupMenu()
{
    destroyMenu(menu);
}

void PopupMenu::show(const std::function<void()>& afterClose)
{
    point = getCursorPos();
    active = true;
    uint32_t chosen = 0;
    try {
        const WindowMouseService::LatchHold latch(WindowMouseService::instance());
        chosen = trackPopupMenu(menu, TpmReturnCmd | TpmNoNotify | TpmRightButton, point.x, point.y, owner);
    } catch (...) {
        active = false;
        throw;
    }
    active = false;
    if (afterClose) afterClose();
    if (chosen) {
        struct Active {
            Active() { active = true; }
            ~Active() { active = false; }
        } running;
        runCommand(static_cast<int>(chosen));
    }
    // A key released while the menu was open gets its key-up.
    if (WindowMouseService* mouse = WindowMouseService::instance()) mouse->checkKeyRelease();
}

}  // namespace Window
