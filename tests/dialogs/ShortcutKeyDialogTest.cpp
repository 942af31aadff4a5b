// The shortcut key dialog on the headless host over a real shortcut service:
// keys caught in the key cell, resets, and OK storing the changed codes,
// their menu texts and the key file, which it reports when unwritable.
#include "dialogs/ShortcutKeyDialog.h"

#include <filesystem>

#include "core/File.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"
#include "tests/dialogs/DialogFixture.h"
#include "window/ShortcutService.h"

using namespace Platform::Ui;

namespace {

int lineY(int line)
{
    return 24 + line * 20 + 10;
}

class ShortcutKeyDialogTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        menu = createPopupMenu();
        appendMenu(menu, 0, 40001, L"上書き保存\tCtrl+S");
        appendMenu(menu, 0, 40002, L"開く\tCtrl+O");
        start(dir.wfile(L"keyboard.ini"));
    }
    void TearDown() override
    {
        shortcuts.reset();
        destroyMenu(menu);
        Headless::setMessageBoxAnswer({});
        DialogFixture::TearDown();
    }
    void start(const std::wstring& path)
    {
        shortcuts = std::make_unique<Window::ShortcutService>(path);
        shortcuts->registerShortcut(L"ファイル:上書き保存", 0x4053, {}, menu, 40001);
        shortcuts->registerShortcut(L"ファイル:開く", 0x404F, {}, menu, 40002);
        shortcuts->registerShortcut(L"再生", 0x20, [] {});
    }
    std::vector<int> codes()
    {
        std::vector<int> out;
        for (const auto& e : shortcuts->entries()) out.push_back(e.code);
        return out;
    }
    std::string keyFile() { return TestSupport::readFile(dir.file("keyboard.ini")); }
    // Opens the key cell of the line and presses the key there.
    void press(Dialog::ShortcutKeyDialog& dialog, int line, uint32_t key, uint32_t modifiers = 0)
    {
        Headless::listMouse(dialog.list->control, WmLButtonDown, 460, lineY(line));
        Headless::pressKey(dialog.list->columns[1].editor->control, key, modifiers);
    }

    Hmenu menu = 0;
    std::unique_ptr<Window::ShortcutService> shortcuts;
};

TEST_F(ShortcutKeyDialogTest, CaughtKeysAreStoredWithTheirMenuTextsAndOnlyChangedEntriesSaved)
{
    Dialog::ShortcutKeyDialog dialog;
    std::vector<std::wstring> cell;
    script([&](Hwnd d) {
        Hwnd editor = dialog.list->columns[1].editor->control;
        press(dialog, 0, 'S', KeyControl | KeyShift);
        cell.push_back(getWindowText(editor));
        // Modifiers alone change nothing.
        Headless::pressKey(editor, VkControl, KeyControl);
        Headless::pressKey(editor, VkShift, KeyShift);
        Headless::pressKey(editor, VkMenu, KeyAlt);
        cell.push_back(getWindowText(editor));
        // A key without a name clears the key; two entries may share one.
        press(dialog, 1, 0x5B);
        cell.push_back(getWindowText(editor));
        press(dialog, 2, 'S', KeyControl | KeyShift);
        Headless::clickButton(getDlgItem(d, 6));
    });
    ASSERT_TRUE(dialog.show(*shortcuts));
    EXPECT_EQ(cell, (std::vector<std::wstring>{L"Ctrl+Shift+S", L"Ctrl+Shift+S", L""}));
    EXPECT_EQ(codes(), (std::vector<int>{0x6053, 0, 0x6053}));
    EXPECT_EQ(getMenuString(menu, 40001, MfByCommand), L"上書き保存\tCtrl+Shift+S");
    EXPECT_EQ(getMenuString(menu, 40002, MfByCommand), L"開く");
    const std::string file = keyFile();
    EXPECT_NE(file.find("[shortcut.0]"), std::string::npos);
    EXPECT_NE(file.find("[shortcut.2]"), std::string::npos);
    EXPECT_EQ(file.find("[shortcut.3]"), std::string::npos);
    EXPECT_NE(file.find("code=24659"), std::string::npos);

    // The next start reads them back.
    start(dir.wfile(L"keyboard.ini"));
    EXPECT_EQ(codes()[1], 0);
}

TEST_F(ShortcutKeyDialogTest, CancelKeepsEntriesAndFileAndOkAfterResetAllWritesAnEmptyFile)
{
    shortcuts->entries()[0].code = 0x7041;
    shortcuts->entries()[2].code = 0;
    ASSERT_TRUE(shortcuts->saveShortcut());
    const std::string saved = keyFile();
    for (bool ok : {false, true}) {
        Dialog::ShortcutKeyDialog dialog;
        Headless::setPopupMenuAnswer([](Hmenu popup) {
            // "全てのショートカットキーを標準に戻す" is the last entry.
            return getMenuItemId(popup, getMenuItemCount(popup) - 1);
        });
        script([&](Hwnd d) {
            press(dialog, 1, 'Q', KeyControl);
            Headless::listMouse(dialog.list->control, WmRButtonUp, 60, lineY(0));
            if (ok)
                Headless::clickButton(getDlgItem(d, 6));
            else
                Headless::closeDialog(d);
        });
        EXPECT_EQ(dialog.show(*shortcuts), ok);
        Headless::setPopupMenuAnswer({});
        if (!ok) {
            EXPECT_EQ(codes(), (std::vector<int>{0x7041, 0x404F, 0}));
            EXPECT_EQ(keyFile(), saved);
        }
    }
    EXPECT_EQ(codes(), (std::vector<int>{0x4053, 0x404F, 0x20}));
    EXPECT_EQ(getMenuString(menu, 40001, MfByCommand), L"上書き保存\tCtrl+S");
    EXPECT_EQ(keyFile(), "");
}

TEST_F(ShortcutKeyDialogTest, AKeyFileThatCannotBeWrittenIsReportedAndTheKeysStay)
{
    start(dir.wfile(L"missing/keyboard.ini"));
    std::wstring box;
    Headless::setMessageBoxAnswer([&](const std::wstring& text, const std::wstring&, uint32_t) {
        box = text;
        return 1;
    });
    Dialog::ShortcutKeyDialog dialog;
    script([&](Hwnd d) {
        press(dialog, 2, VkReturn);
        Headless::clickButton(getDlgItem(d, 6));
    });
    EXPECT_TRUE(dialog.show(*shortcuts));
    EXPECT_EQ(codes()[2], 0x0D);
    EXPECT_NE(box.find(L"ショートカットキーの設定を保存出来ませんでした"), std::wstring::npos);
    EXPECT_NE(box.find(L"missing"), std::wstring::npos);
}

}  // namespace
