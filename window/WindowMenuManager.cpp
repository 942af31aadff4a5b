#include "window/WindowMenuManager.h"

#include <algorithm>
#include <cwchar>

#include "core/Failure.h"
#include "core/TranslateService.h"
#include "edit/EditService.h"
#include "platform/ui/Window.h"
#include "window/ShortcutService.h"
#include "window/WindowService.h"

namespace Window {

using namespace Platform::Ui;

namespace {

std::wstring menuText(const std::wstring& text)
{
    const Translate::TranslateService* t = Translate::translateService();
    return t ? t->translateMenu(text) : text;
}

void deleteAll(Hmenu menu)
{
    while (getMenuItemCount(menu) > 0)
        if (!deleteMenu(menu, 0, MfByPosition))
            throw System::makeLastErrorException("DeleteMenu", "Window::WindowMenu::DeleteMenuItem");
}

}  // namespace

const std::array<const wchar_t*, WindowMenuManager::menuCount> WindowMenuManager::captions = {
    L"ファイル", L"編集", L"表示", L"設定", L"その他"};

// --- item lists ------------------------------------------------------------------

void MenuItemList::updateItemList(bool numbered)
{
    if (shortcutsRegistered) return;
    std::vector<std::wstring> entries = provider ? provider() : std::vector<std::wstring>();
    // Only the reserved ids: more entries would take other commands' ids.
    const size_t shown = std::min(entries.size(), static_cast<size_t>(std::max(count, 0)));
    if (filled && numbered == shownNumbered && entries == shownEntries &&
        getMenuItemCount(menu) == static_cast<int>(shown))
        return;
    deleteAll(menu);
    for (size_t i = 0; i < shown; ++i) {
        std::wstring text = entries[i];
        if (numbered) {
            wchar_t buffer[260];
            std::swprintf(buffer, 260, L"&%d %ls", static_cast<int>(i + 1), entries[i].c_str());
            text = buffer;
        }
        if (!appendMenu(menu, MfString, static_cast<uintptr_t>(firstId + static_cast<int>(i)), text))
            throw System::makeLastErrorException("AppendMenu", "Window::WindowMenu::ItemList::updateItemList");
    }
    shownEntries = std::move(entries);
    shownNumbered = numbered;
    filled = true;
}

void MenuItemList::registerShortcut(WindowMenu& owner)
{
    updateItemList(false);
    shortcutsRegistered = true;
    ShortcutService* shortcuts = ShortcutService::instance();
    if (!shortcuts) return;
    const std::wstring caption = menuText(owner.caption);
    const int n = getMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        const uint32_t id = getMenuItemId(menu, i);
        shortcuts->registerShortcut(caption + L":" + getMenuString(menu, static_cast<uint32_t>(i), MfByPosition), 0, {},
                                    menu, static_cast<int>(id));
    }
}

MenuItemList* BaseMenu::insertItemList(int count, const std::function<void(int)>& command,
                                       std::function<std::vector<std::wstring>()> provider)
{
    return root->addItemList(menu, count, command, std::move(provider));
}

// --- the bar ---------------------------------------------------------------------

WindowMenu::WindowMenu(WindowMenuManager& bar, const std::wstring& caption, int position_)
    : BaseMenu(bar, caption), position(position_)
{
}

void WindowMenu::updateCaption()
{
    const Hmenu bar = root->menu;
    setMenuItemText(bar, static_cast<uint32_t>(position), true, menuText(caption));
}

WindowMenuManager::WindowMenuManager() : RootMenu(createMenu())
{
    if (!menu) throw System::makeLastErrorException("CreateMenu", "Window::WindowMenuManager::WindowMenuManager");
    for (int i = 0; i < menuCount; ++i)
        menus_[static_cast<size_t>(i)] = std::make_unique<WindowMenu>(*this, captions[i], i);
}

WindowMenuManager::~WindowMenuManager()
{
    if (window_ && isWindow(window_) && Platform::Ui::getMenu(window_) == menu) Platform::Ui::setMenu(window_, 0);
    destroyMenu(menu);
}

void WindowMenuManager::setWindowMenu(Hwnd window)
{
    if (!Platform::Ui::setMenu(window, menu))
        throw System::makeLastErrorException("SetMenu", "Window::WindowMenuManager::setWindowMenu");
    window_ = window;
}

void WindowMenuManager::refreshMenus()
{
    for (auto& [id, handler] : enable_)
        enableMenuItem(menu, static_cast<uint32_t>(id), MfByCommand | (handler() ? MfEnabled : MfGrayed));
    for (auto& [id, handler] : check_)
        checkMenuItem(menu, static_cast<uint32_t>(id), MfByCommand | (handler() ? MfChecked : MfUnchecked));
    for (auto& [id, handler] : text_) setMenuItemText(menu, id, handler());
    for (auto& list : lists_) list->updateItemList(true);
}

void WindowMenuManager::addEnableHandler(int id, std::function<bool()> handler)
{
    enable_.emplace(id, std::move(handler));
}

void WindowMenuManager::addCheckHandler(int id, std::function<bool()> handler)
{
    check_.emplace(id, std::move(handler));
}

void WindowMenuManager::addTextHandler(int id, std::function<std::wstring()> handler)
{
    text_.emplace(id, std::move(handler));
}

MenuItemList* WindowMenuManager::addItemList(Hmenu list, int count, const std::function<void(int)>& command,
                                             std::function<std::vector<std::wstring>()> provider)
{
    auto made = std::make_unique<MenuItemList>();
    made->menu = list;
    made->count = count;
    made->provider = std::move(provider);
    made->firstId = 40000 + static_cast<int>(commands.size());
    for (int i = 0; i < count; ++i)
        registerCommand([command, i] {
            if (command) command(i);
        });
    lists_.push_back(std::move(made));
    return lists_.back().get();
}

bool WindowMenuManager::setMenuItemText(Hmenu bar, int id, const std::wstring& text)
{
    return setMenuItemTextBeforeTab(bar, static_cast<uint32_t>(id), text);
}

void WindowMenuManager::clearWindowMenu()
{
    for (auto& m : menus_) deleteAll(m->menu);
}

void WindowMenuManager::rebuildMenus()
{
    clearWindowMenu();
    if (ShortcutService* s = ShortcutService::instance())
        s->removeShortcut([](const Shortcut& e) { return e.menu != 0; });
    enable_.clear();
    check_.clear();
    text_.clear();
    lists_.clear();
    for (auto& m : menus_) m->updateCaption();
    if (fillMenus) fillMenus(*this);
    if (window_) drawMenuBar(window_);
    if (relayout) relayout();
}

void WindowMenuManager::redrawBar()
{
    if (window_) drawMenuBar(window_);
}

void WindowMenuManager::greyMenus(bool grey)
{
    for (int i = 0; i < menuCount; ++i)
        enableMenuItem(menu, static_cast<uint32_t>(i), MfByPosition | (grey ? MfGrayed : MfEnabled));
    if (window_) drawMenuBar(window_);
}

// --- modal section -----------------------------------------------------------------

DisableWindowSection::DisableWindowSection()
{
    if (Edit::EditService* edit = Edit::EditService::instance())
        if (edit->hooks.stopPlayer) edit->hooks.stopPlayer();
    std::vector<Hwnd> all;
    if (WindowService* service = WindowService::instance()) all.push_back(service->getManagerWindow());
    if (frameWindows)
        for (Hwnd w : frameWindows()) all.push_back(w);
    for (Hwnd w : all) {
        bool seen = false;
        for (const auto& [h, enabled] : windows_) seen = seen || h == w;
        if (!seen && isWindow(w)) windows_.push_back({w, isWindowEnabled(w)});
    }
    for (const auto& [h, enabled] : windows_)
        if (enabled) enableWindow(h, false);
}

DisableWindowSection::~DisableWindowSection()
{
    for (const auto& [h, enabled] : windows_)
        if (enabled && isWindow(h)) enableWindow(h, true);
}

}  // namespace Window
