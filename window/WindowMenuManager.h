#pragma once
// The main window's menu bar: five menus whose items the main menus fill,
// the bar's id -> command map, and the parts refreshed whenever one of its
// menus opens: enable, check and text handlers and numbered item lists.
// Also the modal section every dialog and message box opens.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "window/Menu.h"

namespace Window {

class WindowMenuManager;

class WindowMenu : public BaseMenu {
public:
    using ItemList = MenuItemList;

    WindowMenu(WindowMenuManager& bar, const std::wstring& caption, int position);
    // The caption in the bar again (translated).
    void updateCaption();

    int position;
};

class WindowMenuManager : public RootMenu {
public:
    static constexpr int menuCount = 5;
    // "ファイル", "編集", "表示", "設定", "その他".
    static const std::array<const wchar_t*, menuCount> captions;

    WindowMenuManager();
    ~WindowMenuManager() override;
    WindowMenuManager(const WindowMenuManager&) = delete;
    WindowMenuManager& operator=(const WindowMenuManager&) = delete;

    void setWindowMenu(Platform::Ui::Hwnd window);
    WindowMenu& getMenu(int position) { return *menus_[static_cast<size_t>(position)]; }

    // WM_INITMENUPOPUP: every handler and list of the whole bar.
    void refreshMenus();
    void addEnableHandler(const MenuItem& item, std::function<bool()> handler) override;
    void addCheckHandler(const MenuItem& item, std::function<bool()> handler) override;
    void addTextHandler(const MenuItem& item, std::function<std::wstring()> handler);
    MenuItemList* addItemList(Platform::Ui::Hmenu menu, int count, const std::function<void(int)>& command,
                              MenuEntryProvider provider, MenuEntryVersion version) override;
    // Deletes every item of the five menus.
    void clearWindowMenu();
    // After a language change: the items and their shortcuts are made again
    // under new ids by fillMenus.
    void rebuildMenus();
    // While a file output runs the five menus are greyed.
    void greyMenus(bool grey);
    // The bar shows its menus as they are now (after items were added).
    void redrawBar();

    // The main menus' builders, and what the window does after a rebuild.
    std::function<void(WindowMenuManager&)> fillMenus;
    std::function<void()> relayout;

    // The part of the item's text before its first tab becomes text.
    static bool setMenuItemText(Platform::Ui::Hmenu bar, int id, const std::wstring& text);

    size_t handlerCount() const { return enable_.size() + check_.size() + text_.size(); }
    // Asks every enable and check rule of the bar, as a refresh does, without
    // telling the menus: what a refresh costs beyond its rules.
    int evaluateRules() const
    {
        int on = 0;
        for (const auto& [id, e] : enable_) on += e.handler();
        for (const auto& [id, c] : check_) on += c.handler();
        return on;
    }

private:
    // The menu that holds the item is told directly: a search of the whole
    // bar for each handler would cost more than most rules do.
    template <class Result>
    struct ItemHandler {
        Platform::Ui::Hmenu menu = 0;
        std::function<Result()> handler;
    };

    std::array<std::unique_ptr<WindowMenu>, menuCount> menus_;
    std::unordered_map<int, ItemHandler<bool>> enable_;
    std::unordered_map<int, ItemHandler<bool>> check_;
    std::unordered_map<int, ItemHandler<std::wstring>> text_;
    std::vector<std::unique_ptr<MenuItemList>> lists_;
    Platform::Ui::Hwnd window_ = 0;
};

// Every modal dialog and message box: playback stops and every window of
// the program takes no input until it closes; a window that was disabled
// already stays so.
class DisableWindowSection {
public:
    DisableWindowSection();
    ~DisableWindowSection();
    DisableWindowSection(const DisableWindowSection&) = delete;
    DisableWindowSection& operator=(const DisableWindowSection&) = delete;

    // The windows besides the main one: the floating frames.
    static inline std::function<std::vector<Platform::Ui::Hwnd>()> frameWindows;

private:
    std::vector<std::pair<Platform::Ui::Hwnd, bool>> windows_;
};

}  // namespace Window
