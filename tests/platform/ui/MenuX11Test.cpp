// GTK menus under an X server, driven with XTest through xdotool: the bar
// asks its window to refresh before a menu shows and posts the chosen
// command; a popup returns its choice from a loop in which messages flow.
#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"

using namespace Platform::Ui;

namespace {

class MenuX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!hasDisplay()) GTEST_SKIP() << "needs an X display";
        pixels.assign(static_cast<size_t>(320) * 200, 0x00FFFFFF);
        hwnd = createWindow(L"menus", {40, 60, 320, 200}, [this](Hwnd h, uint32_t m, WParam w, LParam l) -> LResult {
            seen.push_back({m, w});
            if (onMessage) onMessage(m, w, l);
            if (m == WmSysKeyDown && w == takenKey) return 0;  // as a shortcut does
            return withDefaults ? defWindowProc(h, m, w, l) : 0;
        });
        setWindowImage(hwnd, {reinterpret_cast<const uint8_t*>(pixels.data()), 320 * 4u, 320, 200});
    }
    void TearDown() override
    {
        if (hwnd && isWindow(hwnd)) destroyWindow(hwnd);
    }
    static void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }
    bool pumpUntil(const std::function<bool()>& done, uint32_t limit = 3000)
    {
        const uint32_t start = messageTime();
        while (messageTime() - start < limit) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            Msg msg;
            while (peekMessage(msg, true)) {
                translateMessage(msg);
                dispatchMessage(msg);
            }
            if (done()) return true;
            g_usleep(2000);
        }
        return false;
    }
    bool saw(uint32_t message, WParam wParam) const
    {
        for (const auto& s : seen)
            if (s.first == message && s.second == wParam) return true;
        return false;
    }
    std::vector<uint32_t> pixels;
    Hwnd hwnd = 0;
    std::vector<std::pair<uint32_t, WParam>> seen;
    std::function<void(uint32_t, WParam, LParam)> onMessage;
    bool withDefaults = false;
    WParam takenKey = 0;
};

}  // namespace

TEST_F(MenuX11, BarMenuRefreshesBeforeItShowsAndPostsTheChosenCommand)
{
    const Hmenu bar = createMenu();
    const Hmenu file = createPopupMenu();
    appendMenu(file, MfString, 7, L"&Open\tCtrl+O");
    appendMenu(file, MfString, 8, L"&Greyed");
    appendMenu(bar, MfPopup, file, L"&File");
    ASSERT_TRUE(setMenu(hwnd, bar));
    onMessage = [&](uint32_t m, WParam w, LParam) {
        // The refresh greys the first item: the menu must show it greyed.
        if (m == WmInitMenuPopup && w == file) enableMenuItem(bar, 7, MfGrayed);
    };
    showWindow(hwnd, SwShow);
    ASSERT_TRUE(pumpUntil([&] { return saw(WmPaint, 0) && getClientRect(hwnd).height > 0; }));
    const ScreenPoint area = clientToScreen(hwnd, {0, 0});
    ASSERT_GT(area.y, 60 + 5);  // the bar lies above the drawing area
    run("xdotool mousemove " + std::to_string(area.x + 15) + " " + std::to_string(area.y - 8) + " click 1");
    ASSERT_TRUE(pumpUntil([&] { return saw(WmInitMenuPopup, file); }));
    pumpUntil([] { return false; }, 300);  // let the menu draw
    run("import -window root /tmp/menu-bar-open.png");
    // The first selectable item is now the second: Down Return chooses it.
    run("xdotool key Down Return");
    ASSERT_TRUE(pumpUntil([&] { return saw(WmCommand, 8); }));
    EXPECT_FALSE(saw(WmCommand, 7));
    EXPECT_EQ(getClientRect(hwnd).width, 320);
    setMenu(hwnd, 0);
    destroyMenu(bar);
}

TEST_F(MenuX11, AltAndF10OpenTheBarUnlessTheWindowTakesTheKey)
{
    const Hmenu bar = createMenu();
    const Hmenu file = createPopupMenu();
    const Hmenu edit = createPopupMenu();
    appendMenu(file, MfString, 7, L"&Open");
    appendMenu(edit, MfString, 9, L"&Copy");
    appendMenu(bar, MfPopup, file, L"&File");
    appendMenu(bar, MfPopup, edit, L"&Edit");
    ASSERT_TRUE(setMenu(hwnd, bar));
    withDefaults = true;
    showWindow(hwnd, SwShow);
    ASSERT_TRUE(pumpUntil([&] { return saw(WmPaint, 0) && getClientRect(hwnd).height > 0; }));
    const ScreenPoint area = clientToScreen(hwnd, {0, 0});
    const std::string click =
        "xdotool mousemove " + std::to_string(area.x + 150) + " " + std::to_string(area.y + 80) + " click 1";
    struct Case {
        const char* keys;
        WParam taken;
        Hmenu opens;  // 0: none
        uint32_t command;
    } cases[] = {
        {"F10", 0, file, 7},     {"alt", 0, file, 7}, {"alt+e", 0, edit, 9}, {"alt+x", 0, 0, 0},  // no menu marks it
        {"F10", VkF1 + 9, 0, 0},                                                                  // a shortcut took it
        {"alt+shift", 0, 0, 0},  // another key came between
    };
    auto keysArrived = [&] {
        for (const auto& m : seen)
            if (m.first == WmSysKeyDown) return true;
        return false;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        takenKey = c.taken;
        // The keys go to the focused window, and other tests' windows on the
        // shared display may take the focus or the pointer: a try whose
        // click or keys went elsewhere is made again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            seen.clear();
            run(click);
            if (!pumpUntil([&] { return saw(WmLButtonUp, 0); }, 2000)) continue;
            setFocus(hwnd);  // as the program's press does
            ASSERT_TRUE(pumpUntil([&] { return getFocus() == hwnd; }));
            seen.clear();
            run(std::string("xdotool key ") + c.keys);
            if (pumpUntil(keysArrived, 1500)) break;
        }
        ASSERT_TRUE(keysArrived());
        if (!c.opens) {
            pumpUntil([] { return false; }, 400);
            EXPECT_FALSE(saw(WmInitMenuPopup, file) || saw(WmInitMenuPopup, edit));
            continue;
        }
        ASSERT_TRUE(pumpUntil([&] { return saw(WmInitMenuPopup, c.opens); }));
        pumpUntil([] { return false; }, 200);  // let the menu take the keyboard
        if (c.opens == edit) run("import -window root /tmp/menu-by-key.png");
        run("xdotool key Return");
        ASSERT_TRUE(pumpUntil([&] { return saw(WmCommand, c.command); }));
        pumpUntil([] { return false; }, 300);  // the menu's grab ends at the server
    }
    takenKey = 0;
    setMenu(hwnd, 0);
    destroyMenu(bar);
}

TEST_F(MenuX11, AMenuWhoseRefreshAddsItemsOpensByKeyAgainAfterEscape)
{
    const Hmenu bar = createMenu();
    const Hmenu file = createPopupMenu();
    appendMenu(file, MfString, 7, L"&Open");
    appendMenu(bar, MfPopup, file, L"&File");
    ASSERT_TRUE(setMenu(hwnd, bar));
    // As a recent-files list does: every refresh brings one more entry.
    int added = 0;
    onMessage = [&](uint32_t m, WParam w, LParam) {
        if (m == WmInitMenuPopup && w == file) appendMenu(file, MfString, 100 + added++, L"entry");
    };
    withDefaults = true;
    showWindow(hwnd, SwShow);
    ASSERT_TRUE(pumpUntil([&] { return saw(WmPaint, 0) && getClientRect(hwnd).height > 0; }));
    const ScreenPoint area = clientToScreen(hwnd, {0, 0});
    const std::string click =
        "xdotool mousemove " + std::to_string(area.x + 150) + " " + std::to_string(area.y + 80) + " click 1";
    for (const char* close : {"Escape", "Return"}) {
        SCOPED_TRACE(close);
        // A click that arrives shows the window still takes input.
        bool opened = false;
        for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
            seen.clear();
            run(click);
            if (!pumpUntil([&] { return saw(WmLButtonUp, 0); }, 2000)) continue;
            setFocus(hwnd);
            ASSERT_TRUE(pumpUntil([&] { return getFocus() == hwnd; }));
            seen.clear();
            run("xdotool key F10");
            opened = pumpUntil([&] { return saw(WmInitMenuPopup, file); }, 1500);
        }
        ASSERT_TRUE(opened);
        pumpUntil([] { return false; }, 200);
        run(std::string("xdotool key ") + close);
        pumpUntil([] { return false; }, 300);
    }
    EXPECT_TRUE(saw(WmCommand, 7));
    setMenu(hwnd, 0);
    destroyMenu(bar);
}

TEST_F(MenuX11, ARefreshThatMovesCheckMarksChoosesNothing)
{
    const Hmenu bar = createMenu();
    const Hmenu view = createPopupMenu();
    appendMenu(view, MfString, 7, L"&Grid");
    appendMenu(view, MfString, 8, L"&Ruler\tCtrl+R");
    appendMenu(bar, MfPopup, view, L"&View");
    ASSERT_TRUE(setMenu(hwnd, bar));
    bool on = false;
    onMessage = [&](uint32_t m, WParam w, LParam) {
        if (m != WmInitMenuPopup || w != view) return;
        on = !on;
        checkMenuItem(bar, 7, on ? MfChecked : MfUnchecked);
        checkMenuItem(bar, 8, on ? MfUnchecked : MfChecked);
    };
    showWindow(hwnd, SwShow);
    ASSERT_TRUE(pumpUntil([&] { return saw(WmPaint, 0); }));
    // GTK sets a mark by activating its item: that must post no command.
    for (int opening = 0; opening < 3; ++opening) ASSERT_TRUE(prepareMenuBarItem(hwnd, 0));
    pumpUntil([] { return false; }, 200);
    EXPECT_FALSE(saw(WmCommand, 7));
    EXPECT_FALSE(saw(WmCommand, 8));
    setMenu(hwnd, 0);
    destroyMenu(bar);
}

namespace {

// The check item of the shown menus whose label reads text.
GtkWidget* findCheckItem(GtkWidget* w, const char* text, GtkWidget* item = nullptr)
{
    if (GTK_IS_CHECK_MENU_ITEM(w)) item = w;
    if (item && GTK_IS_LABEL(w) && std::string(gtk_label_get_text(GTK_LABEL(w))) == text) return item;
    if (!GTK_IS_CONTAINER(w)) return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(w));
    GtkWidget* found = nullptr;
    for (GList* c = children; c && !found; c = c->next) found = findCheckItem(GTK_WIDGET(c->data), text, item);
    g_list_free(children);
    return found;
}

GtkWidget* findCheckItem(const char* text)
{
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* w = windows; w && !found; w = w->next) found = findCheckItem(GTK_WIDGET(w->data), text);
    g_list_free(windows);
    return found;
}

}  // namespace

// GTK flips an item's mark as it activates it; the model keeps the marks.
TEST_F(MenuX11, AChosenItemKeepsTheMarkTheModelGivesIt)
{
    const Hmenu bar = createMenu();
    const Hmenu view = createPopupMenu();
    appendMenu(view, MfString, 7, L"&Plain");
    appendMenu(view, MfString | MfChecked, 8, L"&Marked");
    appendMenu(bar, MfPopup, view, L"&View");
    ASSERT_TRUE(setMenu(hwnd, bar));
    showWindow(hwnd, SwShow);
    ASSERT_TRUE(pumpUntil([&] { return saw(WmPaint, 0) && getClientRect(hwnd).height > 0; }));
    const ScreenPoint area = clientToScreen(hwnd, {0, 0});
    const struct {
        const char* keys;
        uint32_t id;
    } choices[] = {{"Down Return", 7}, {"Down Down Return", 8}};
    for (const auto& c : choices) {
        SCOPED_TRACE(c.keys);
        seen.clear();
        run("xdotool mousemove " + std::to_string(area.x + 15) + " " + std::to_string(area.y - 8) + " click 1");
        ASSERT_TRUE(pumpUntil([&] { return saw(WmInitMenuPopup, view); }));
        pumpUntil([] { return false; }, 200);  // let the menu take the keyboard
        run(std::string("xdotool key ") + c.keys);
        ASSERT_TRUE(pumpUntil([&] { return saw(WmCommand, c.id); }));
        pumpUntil([] { return false; }, 300);  // the menu's grab ends at the server
        ASSERT_TRUE(prepareMenuBarItem(hwnd, 0));
        GtkWidget* plain = findCheckItem("Plain");
        GtkWidget* marked = findCheckItem("Marked");
        ASSERT_TRUE(plain && marked);
        EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(plain)));
        EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(marked)));
    }
    setMenu(hwnd, 0);
    destroyMenu(bar);
}

// A menu kept from one opening to the next shows every change since, also
// those deep in a submenu whose own items stay.
TEST_F(MenuX11, AReopenedMenuShowsWhatChangedInItsSubmenus)
{
    const Hmenu bar = createMenu();
    const Hmenu file = createPopupMenu();
    const Hmenu recent = createPopupMenu();
    appendMenu(recent, MfString, 30, L"Before\tCtrl+B");
    appendMenu(file, MfString, 7, L"&Open");
    appendMenu(file, MfPopup, recent, L"&Recent");
    appendMenu(bar, MfPopup, file, L"&File");
    ASSERT_TRUE(setMenu(hwnd, bar));
    showWindow(hwnd, SwShow);
    ASSERT_TRUE(pumpUntil([&] { return saw(WmPaint, 0); }));
    ASSERT_TRUE(prepareMenuBarItem(hwnd, 0));
    GtkWidget* item = findCheckItem("Before");
    ASSERT_TRUE(item);
    EXPECT_TRUE(gtk_widget_get_sensitive(item));
    // One change before each opening, the last opening after none.
    const std::function<void()> changes[] = {[&] { setMenuItemTextBeforeTab(bar, 30, L"After"); },
                                             [&] { enableMenuItem(bar, 30, MfGrayed); },
                                             [&] { checkMenuItem(bar, 30, MfChecked); }, [] {}};
    for (size_t step = 0; step < std::size(changes); ++step) {
        SCOPED_TRACE(step);
        changes[step]();
        ASSERT_TRUE(prepareMenuBarItem(hwnd, 0));
        EXPECT_EQ(findCheckItem("After"), item) << "the item is kept, its label follows";
        EXPECT_TRUE(findCheckItem("Ctrl+B"));
        EXPECT_EQ(gtk_widget_get_sensitive(item), step < 1);
        EXPECT_EQ(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item)), step >= 2);
    }
    setMenu(hwnd, 0);
    destroyMenu(bar);
}

TEST_F(MenuX11, PopupReturnsTheChoiceWhileMessagesKeepFlowing)
{
    showWindow(hwnd, SwShow);
    ASSERT_TRUE(pumpUntil([&] { return saw(WmPaint, 0); }));
    const ScreenPoint area = clientToScreen(hwnd, {0, 0});
    run("xdotool mousemove " + std::to_string(area.x + 100) + " " + std::to_string(area.y + 50) + " click 3");
    ASSERT_TRUE(pumpUntil([&] { return saw(WmRButtonUp, 0); }));
    const Hmenu popup = createPopupMenu();
    const Hmenu sub = createPopupMenu();
    appendMenu(popup, MfString, 40000, L"一つ目");
    appendMenu(popup, MfString, 40001, L"二つ目\tCtrl+2");
    appendMenu(sub, MfString, 40002, L"下");
    appendMenu(popup, MfPopup, sub, L"サブ");
    struct Case {
        const char* keys;
        uint32_t expected;
    } cases[] = {{"Down Down Return", 40001}, {"Escape", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        uint32_t chosen = 0xFFFF;
        bool flowed = false;
        onMessage = [&](uint32_t m, WParam, LParam) {
            if (m == WmUser + 1) {
                chosen = trackPopupMenu(popup, TpmReturnCmd | TpmRightButton, area.x + 100, area.y + 50, hwnd);
                postQuitMessage(0);
            }
            if (m == WmUser + 5) flowed = popupMenuShowing();
        };
        // Keys arrive while the menu is open, and so does a message.
        run(std::string("(sleep 0.5; import -window root /tmp/menu-popup.png; xdotool key ") + c.keys + ") &");
        postMessage(hwnd, WmUser + 1, 0, 0);
        postMessage(hwnd, WmUser + 5, 0, 0);
        EXPECT_EQ(runMessageLoop(), 0);
        EXPECT_EQ(chosen, c.expected);
        EXPECT_TRUE(flowed);
        EXPECT_FALSE(popupMenuShowing());
    }
    destroyMenu(popup);
}

TEST_F(MenuX11, AMenuFilledAfterTheBarWasSetOpensAtTheSizeOfItsItems)
{
    pixels.assign(pixels.size(), 0);  // a black window: the menu shows against it
    setWindowImage(hwnd, {reinterpret_cast<const uint8_t*>(pixels.data()), 320 * 4u, 320, 200});
    const Hmenu bar = createMenu();
    const Hmenu edit = createPopupMenu();
    appendMenu(bar, MfPopup, edit, L"&Edit");
    ASSERT_TRUE(setMenu(hwnd, bar));
    // Filled once the bar exists, as the main menus are.
    for (int i = 0; i < 8; ++i)
        appendMenu(edit, MfString, static_cast<uintptr_t>(20 + i),
                   L"A long item text to make the menu wide " + std::to_wstring(i));
    showWindow(hwnd, SwShow);
    ASSERT_TRUE(pumpUntil([&] { return saw(WmPaint, 0) && getClientRect(hwnd).height > 0; }));
    const ScreenPoint area = clientToScreen(hwnd, {0, 0});
    run("xdotool mousemove " + std::to_string(area.x + 15) + " " + std::to_string(area.y - 8) + " click 1");
    ASSERT_TRUE(pumpUntil([&] { return saw(WmInitMenuPopup, edit); }));
    pumpUntil([] { return false; }, 300);
    run("import -window root /tmp/menu-filled-late.png");
    // Far right and low in the menu's area: the menu, not the black window.
    uint8_t rgb[3] = {};
    ASSERT_TRUE(getScreenPixel(area.x + 220, area.y + 150, rgb));
    EXPECT_GT(rgb[0] + rgb[1] + rgb[2], 3 * 60) << "the menu is smaller than its items";
    run("xdotool key Escape");
    pumpUntil([] { return false; }, 200);
    // The menu it replaced let go of the input.
    seen.clear();
    run("xdotool mousemove " + std::to_string(area.x + 150) + " " + std::to_string(area.y + 80) + " click 1");
    EXPECT_TRUE(pumpUntil([&] { return saw(WmLButtonUp, 0); }));
    setMenu(hwnd, 0);
    destroyMenu(bar);
}
