// The main window's menu bar, its modal section and the keyboard shortcuts,
// on the headless backend (its hook chooses in menus).
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/EventService.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "edit/EditService.h"
#include "edit/UndoService.h"
#include "media/Direct2DService.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "tests/support/TestSupport.h"
#include "window/ShortcutService.h"
#include "window/WindowInput.h"
#include "window/WindowService.h"

using namespace Platform::Ui;

namespace {

class MenuBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setHeadless(true);
        std::filesystem::create_directories(dir.file("data"));
        Setting::SettingFolders folders;
        folders.data = dir.wfile(L"data");
        folders.install = System::String::utf8ToWide(std::string(std::getenv("TORIVA_SOURCE_DIR")) + "/defaults");
        folders.measure = [] { return Platform::Os::SystemMetrics(); };
        System::acquireInstance<Setting::SettingService>(folders);
        System::acquireInstance<Media::Direct2DService>();
        System::acquireInstance<Event::EventService>().createCommandWindow();
    }
    void start(const std::string& keyboardIni = "")
    {
        if (!keyboardIni.empty()) TestSupport::writeFile(dir.file("keyboard.ini"), keyboardIni);
        shortcuts = std::make_unique<Window::ShortcutService>(dir.wfile(L"keyboard.ini"));
        mouse = std::make_unique<Window::WindowMouseService>();
        service = std::make_unique<Window::WindowService>(mouse.get());
        drain();
    }
    void TearDown() override
    {
        Headless::setPopupMenuAnswer({});
        service.reset();
        mouse.reset();
        shortcuts.reset();
        Window::setWindowInput(true, nullptr);
        System::releaseInstance<Event::EventService>();
        System::releaseInstance<Media::Direct2DService>();
        System::releaseInstance<Setting::SettingService>();
    }
    void drain()
    {
        Msg msg;
        while (peekMessage(msg, true)) {
            translateMessage(msg);
            dispatchMessage(msg);
        }
    }
    // Opens bar menu position and chooses the item at index (-1: none).
    void open(int position, int index = -1)
    {
        Headless::setPopupMenuAnswer([index](Hmenu m) -> uint32_t { return index < 0 ? 0u : getMenuItemId(m, index); });
        Headless::openMenuBarItem(service->getManagerWindow(), position);
        drain();
    }
    void key(uint32_t keyval, uint32_t modifiers)
    {
        Headless::key(service->getManagerWindow(), keyval, true, modifiers);
        Headless::key(service->getManagerWindow(), keyval, false, modifiers);
        drain();
    }
    TestSupport::TempDir dir;
    std::unique_ptr<Window::ShortcutService> shortcuts;
    std::unique_ptr<Window::WindowMouseService> mouse;
    std::unique_ptr<Window::WindowService> service;
};

}  // namespace

TEST_F(MenuBarTest, EveryHandlerRunsWhicheverMenuOpensAndChoicesRunTheirCommand)
{
    start();
    Window::WindowMenu& file = service->getMenu(0);
    EXPECT_EQ(getMenuString(service->menu, 0, MfByPosition), L"ファイル");
    EXPECT_EQ(getMenuString(service->menu, 4, MfByPosition), L"その他");
    bool canSave = false, snapping = true;
    std::wstring undoText = L"元に戻す";
    std::vector<int> ran;
    Window::MenuItem save = file.insertItem(L"保存", [&] { ran.push_back(-1); });
    save.setEnableHandler([&] { return canSave; });
    Window::MenuItem snap = service->getMenu(2).insertItem(L"スナップ", {});
    snap.setCheckHandler([&] { return snapping; });
    Window::MenuItem undo = service->getMenu(1).insertItem(L"元に戻す\tCtrl+Z", {});
    service->addTextHandler(undo, [&] { return undoText; });
    std::vector<std::wstring> recent = {L"a.tkp", L"b.tkp", L"c.tkp", L"d.tkp"};
    Window::BaseMenu recentMenu(file, L"最近のファイル");
    Window::MenuItemList* list = recentMenu.insertItemList(
        3, [&](int i) { ran.push_back(i); },
        [&](Window::MenuEntries& out) {
            for (const std::wstring& entry : recent) out.add(entry);
        });
    ASSERT_NE(list, nullptr);
    // Opening the last menu refreshes the first one's items too.
    open(4);
    EXPECT_EQ(getMenuState(service->menu, save.id, MfByCommand) & MfGrayed, MfGrayed);
    EXPECT_EQ(getMenuState(service->menu, snap.id, MfByCommand) & MfChecked, MfChecked);
    // Four entries for three ids: only three show, numbered as mnemonics.
    ASSERT_EQ(getMenuItemCount(recentMenu.menu), 3);
    EXPECT_EQ(getMenuString(recentMenu.menu, 1, MfByPosition), L"&2 b.tkp");
    EXPECT_EQ(getMenuItemId(recentMenu.menu, 1), static_cast<uint32_t>(list->firstId + 1));
    canSave = true;
    snapping = false;
    undoText = L"移動を元に戻す";
    open(0, 0);
    EXPECT_EQ(getMenuState(service->menu, save.id, MfByCommand) & (MfGrayed | MfChecked), 0u);
    EXPECT_EQ(getMenuState(service->menu, snap.id, MfByCommand) & MfChecked, 0u);
    EXPECT_EQ(getMenuString(service->menu, undo.id, MfByCommand), L"移動を元に戻す\tCtrl+Z");
    // The first item of the File menu was chosen; then the list's second.
    Headless::setPopupMenuAnswer([&](Hmenu) { return static_cast<uint32_t>(list->firstId + 1); });
    Headless::openMenuBarItem(service->getManagerWindow(), 0);
    drain();
    EXPECT_EQ(ran, (std::vector<int>{-1, 1}));
}

TEST_F(MenuBarTest, AListWithAnUnchangedVersionIsNotAskedAgain)
{
    start();
    std::vector<std::wstring> recent = {L"a.tkp"};
    uint64_t version = 1;
    int asked = 0;
    Window::BaseMenu recentMenu(service->getMenu(0), L"最近のファイル");
    recentMenu.insertItemList(
        5, {},
        [&](Window::MenuEntries& out) {
            ++asked;
            for (const std::wstring& entry : recent) out.add(entry);
        },
        [&] { return version; });
    open(0);
    open(1);
    EXPECT_EQ(asked, 1);
    recent.insert(recent.begin(), L"b.tkp");
    ++version;
    open(0);
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(getMenuItemCount(recentMenu.menu), 2);
    EXPECT_EQ(getMenuString(recentMenu.menu, 0, MfByPosition), L"&1 b.tkp");
    // Items taken from the list by someone else are made again.
    deleteMenu(recentMenu.menu, 0, MfByPosition);
    open(0);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(getMenuItemCount(recentMenu.menu), 2);
}

TEST_F(MenuBarTest, ALockedWindowGreysTheBarAndTakesNoMenuCommand)
{
    start();
    int ran = 0;
    const Window::MenuItem item = service->getMenu(1).insertItem(L"削除", [&] { ++ran; });
    Window::setWindowInput(false, nullptr);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(getMenuState(service->menu, i, MfByPosition) & MfGrayed, MfGrayed) << i;
    postMessage(service->getManagerWindow(), WmCommand, static_cast<WParam>(item.id), 0);
    drain();
    EXPECT_EQ(ran, 0);
    Window::setWindowInput(true, nullptr);
    EXPECT_EQ(getMenuState(service->menu, 1, MfByPosition) & MfGrayed, 0u);
    postMessage(service->getManagerWindow(), WmCommand, static_cast<WParam>(item.id), 0);
    drain();
    EXPECT_EQ(ran, 1);
}

TEST_F(MenuBarTest, AModalSectionEnablesOnlyWhatWasEnabled)
{
    start();
    const Hwnd frame =
        createWindow(L"frame", {0, 0, 100, 100}, [](Hwnd, uint32_t, WParam, LParam) -> LResult { return 0; });
    const Hwnd disabledFrame =
        createWindow(L"frame2", {0, 0, 100, 100}, [](Hwnd, uint32_t, WParam, LParam) -> LResult { return 0; });
    enableWindow(disabledFrame, false);
    Window::DisableWindowSection::frameWindows = [&] { return std::vector<Hwnd>{frame, disabledFrame, frame}; };
    {
        // A message box opens the section through the window service's hook.
        bool enabledDuring = true;
        Window::DisableWindowSection section;
        enabledDuring = isWindowEnabled(service->getManagerWindow()) || isWindowEnabled(frame);
        EXPECT_FALSE(enabledDuring);
        messageBox(L"text", L"caption", MbOk);  // nested: opens and closes its own
        EXPECT_FALSE(isWindowEnabled(frame));
    }
    EXPECT_TRUE(isWindowEnabled(service->getManagerWindow()));
    EXPECT_TRUE(isWindowEnabled(frame));
    EXPECT_FALSE(isWindowEnabled(disabledFrame));
    Window::DisableWindowSection::frameWindows = {};
    destroyWindow(frame);
    destroyWindow(disabledFrame);
}

TEST_F(MenuBarTest, AMessageBoxStopsPlaybackFirst)
{
    start();
    Undo::UndoService undo;
    Edit::EditService edit(System::getInstance<Event::EventService>(), &undo);
    undo.setEditService(&edit);
    std::vector<std::string> order;
    edit.hooks.stopPlayer = [&] {
        order.push_back(isWindowEnabled(service->getManagerWindow()) ? "stop" : "stop after disabling");
    };
    messageBox(L"text", L"caption", MbOk);
    EXPECT_EQ(order, std::vector<std::string>{"stop"});
    EXPECT_TRUE(isWindowEnabled(service->getManagerWindow()));
    undo.setEditService(nullptr);
}

TEST_F(MenuBarTest, ShortcutsTakeSavedKeysAndNeverShareOne)
{
    start(
        "[shortcut.0]\r\nname=編集:上書き保存\r\ncode=16467\r\n"  // Ctrl+S
        "[shortcut.1]\r\nname=ファイル:開く\r\ncode=0\r\n"
        "[shortcut.2]\r\nname=編集:上書き保存\r\ncode=5\r\n");  // a second one keeps the first
    std::vector<std::string> ran;
    Window::WindowMenu& file = service->getMenu(0);
    Window::MenuItem open = file.insertItem(L"開く", [&] { ran.push_back("open"); });
    open.setShortcut(Window::Shortcut::ctrl | 'O');
    Window::MenuItem save = file.insertItem(L"保存", [&] { ran.push_back("save"); });
    save.setShortcut(Window::Shortcut::ctrl | 'S');
    Window::MenuItem saveAs = service->getMenu(1).insertItem(L"上書き保存", [&] { ran.push_back("overwrite"); });
    saveAs.setShortcut(0);
    shortcuts->registerShortcut(L"分割", Window::Shortcut::ctrl | 'S', [&] { ran.push_back("split"); });
    shortcuts->registerShortcut(L"K", 'K', [&] { ran.push_back("K"); });
    // Saved as no key; saved Ctrl+S takes the key away from its default owner.
    EXPECT_EQ(getMenuString(file.menu, open.id, MfByCommand), L"開く");
    EXPECT_EQ(getMenuString(file.menu, save.id, MfByCommand), L"保存");
    EXPECT_EQ(getMenuString(service->menu, saveAs.id, MfByCommand), L"上書き保存\tCtrl+S");
    EXPECT_EQ(shortcuts->findShortcut(Window::Shortcut::ctrl | 'S')->name, L"編集:上書き保存");
    EXPECT_EQ(shortcuts->entries()[3].code, 0);  // "分割": its default key is taken
    key(GDK_KEY_s, KeyControl);
    key(GDK_KEY_k, KeyControl | KeyShift);  // nothing bound: plain K runs
    key(GDK_KEY_k, KeyAlt);                 // Alt stays: nothing runs
    EXPECT_EQ(ran, (std::vector<std::string>{"overwrite", "K"}));
    EXPECT_EQ(Window::Shortcut::getCodeName(0x6041), L"Ctrl+Shift+A");
    EXPECT_EQ(Window::Shortcut::getCodeName(0x10FF), L"");
    // Only what differs from the defaults is written, in CR LF lines.
    shortcuts->saveShortcut();
    EXPECT_EQ(TestSupport::readFile(dir.file("keyboard.ini")),
              "[shortcut.0]\r\nname=ファイル:開く\r\ncode=0\r\n"
              "[shortcut.1]\r\nname=ファイル:保存\r\ncode=0\r\n"
              "[shortcut.2]\r\nname=編集:上書き保存\r\ncode=16467\r\n"
              "[shortcut.3]\r\nname=分割\r\ncode=0\r\n");
}

TEST_F(MenuBarTest, AShortcutDuringAPressCancelsItAndAnOpenUndoStepRunsNothing)
{
    start();
    struct Button : Window::WindowMouse {
        Button(Window::WindowMouseService& s, Hwnd w) : WindowMouse(s, w, &area, 100) {}
        void leftDown(int, int) override { pressed = true; }
        void pressCancel() override { ++cancels; }
        Window::MouseRect area{0, 0, 100, 100};
        int cancels = 0;
    } button(*mouse, service->getManagerWindow());
    int ran = 0;
    shortcuts->registerShortcut(L"再生", VkSpace, [&] { ++ran; });
    const Hwnd hwnd = service->getManagerWindow();
    Headless::pointerMove(hwnd, 10, 10);
    Headless::button(hwnd, 1, true, 10, 10);
    drain();
    ASSERT_TRUE(button.pressed);
    key(GDK_KEY_space, 0);
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(button.pressed);
    EXPECT_EQ(button.cancels, 1);  // a repeat button stops repeating
    Headless::button(hwnd, 1, false, 10, 10);
    drain();
    bool recording = true;
    shortcuts->recording = [&] { return recording; };
    key(GDK_KEY_space, 0);
    EXPECT_EQ(ran, 1);
}

TEST_F(MenuBarTest, AKeyboardFileWithoutCodeStopsStartUp)
{
    TestSupport::writeFile(dir.file("keyboard.ini"), "[shortcut.0]\r\nname=ファイル:開く\r\n");
    try {
        Window::ShortcutService s(dir.wfile(L"keyboard.ini"));
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("ini file parameter undefined."), std::string::npos) << e.what();
    }
    TestSupport::writeFile(dir.file("keyboard.ini"), "[shortcut.0]\r\nname=x\r\ncode=ctrl\r\n");
    EXPECT_THROW(Window::ShortcutService(dir.wfile(L"keyboard.ini")), std::exception);
}
