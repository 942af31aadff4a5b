#include "window/WindowMenuManager.h"

#include <algorithm>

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

void MenuEntries::add(std::wstring_view text)
{
    if (size_ == texts_.size())
        texts_.emplace_back(text);
    else
        texts_[size_].assign(text);
    ++size_;
}

bool MenuEntries::samePrefix(const MenuEntries& other, size_t n) const
{
    if (size_ < n || other.size_ < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (texts_[i] != other.texts_[i]) return false;
    return true;
}

void MenuItemList::updateItemList(bool numbered)
{
    if (shortcutsRegistered) return;
    const uint64_t now = version ? version() : 0;
    if (version && filled && now == shownVersion && numbered == shownNumbered &&
        getMenuItemCount(menu) ==
            static_cast<int>(std::min(shownEntries.size(), static_cast<size_t>(std::max(count, 0)))))
        return;
    shownVersion = now;
    asked.clear();
    if (provider) provider(asked);
    // Only the reserved ids: more entries would take other commands' ids.
    const size_t shown = std::min(asked.size(), static_cast<size_t>(std::max(count, 0)));
    if (filled && numbered == shownNumbered && getMenuItemCount(menu) == static_cast<int>(shown) &&
        asked.samePrefix(shownEntries, shown))
        return;
    deleteAll(menu);
    for (size_t i = 0; i < shown; ++i) {
        // Paths may be longer than any fixed buffer.
        const std::wstring text = numbered ? L"&" + std::to_wstring(i + 1) + L" " + asked[i] : asked[i];
        if (!appendMenu(menu, MfString, static_cast<uintptr_t>(firstId + static_cast<int>(i)), text))
            throw System::makeLastErrorException("AppendMenu", "Window::WindowMenu::ItemList::updateItemList");
    }
    std::swap(shownEntries, asked);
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

MenuItemList* BaseMenu::insertItemList(int count, const std::function<void(int)>& command, MenuEntryProvider provider,
                                       MenuEntryVersion version)
{
    return root->addItemList(menu, count, command, std::move(provider), std::move(version));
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
    for (auto& [id, e] : enable_)
        enableMenuItem(e.menu, static_cast<uint32_t>(id), MfByCommand | (e.handler() ? MfEnabled : MfGrayed));
    for (auto& [id, c] : check_)
        checkMenuItem(c.menu, static_cast<uint32_t>(id), MfByCommand | (c.handler() ? MfChecked : MfUnchecked));
    for (auto& [id, t] : text_) setMenuItemText(t.menu, id, t.handler());
    for (auto& list : lists_) list->updateItemList(true);
}

void WindowMenuManager::addEnableHandler(const MenuItem& item, std::function<bool()> handler)
{
    enable_.emplace(item.id, ItemHandler<bool>{item.menu, std::move(handler)});
}

void WindowMenuManager::addCheckHandler(const MenuItem& item, std::function<bool()> handler)
{
    check_.emplace(item.id, ItemHandler<bool>{item.menu, std::move(handler)});
}

void WindowMenuManager::addTextHandler(const MenuItem& item, std::function<std::wstring()> handler)
{
    text_.emplace(item.id, ItemHandler<std::wstring>{item.menu, std::move(handler)});
}

MenuItemList* WindowMenuManager::addItemList(Hmenu list, int count, const std::function<void(int)>& command,
                                             MenuEntryProvider provider, MenuEntryVersion version)
{
    auto made = std::make_unique<MenuItemList>();
    made->menu = list;
    made->count = count;
    made->provider = std::move(provider);
    made->version = std::move(version);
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
