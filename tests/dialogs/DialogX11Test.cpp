// Dialogs on an X server: typed into and clicked through XTest while their
// modal loop runs, and photographed for a look at the finished window.
#include <gdk/gdkkeysyms.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/IniFile.h"
#include "core/LogService.h"
#include "dialogs/DialogItemListView.h"
#include "dialogs/DialogItems.h"
#include "dialogs/FileDialog.h"
#include "dialogs/FrameLengthDialog.h"
#include "dialogs/InputDialogs.h"
#include "dialogs/LogSettingDialog.h"
#include "dialogs/MessageDialog.h"
#include "platform/ui/DialogHost.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TipWindow.h"
#include "tests/dialogs/DialogDriver.h"
#include "window/ShortcutService.h"
#include "window/ToolTips.h"

using namespace Platform::Ui;
using namespace Dialog;
using namespace DialogDriver;

using DialogX11 = X11DialogOn<>;

TEST_F(DialogX11, TwoItemsAreTypedIntoTabbedThroughAndSubmittedWithOk)
{
    DialogTemplate dialog(L"シーンを作成");
    DialogItemText* name = dialog.addItemText(L"名前", L"");
    DialogItemInteger* number = dialog.addItemInteger(L"サンプリングレート", 1, 1, 100);
    std::wstring typedName, typedNumber;
    bool openAfterEnter = false;
    Driver driver({shown(), clickStep([&] { return name->control; }), settle(), typeText("abc"), keyStep(GDK_KEY_Tab),
                   settle(), keyStep(GDK_KEY_a, {GDK_KEY_Control_L}), typeText("12x"), settle(),
                   [&] {
                       typedName = getWindowText(name->control);
                       typedNumber = getWindowText(number->control);
                       return true;
                   },
                   shot("two-items.png"),
                   [&] {
                       // Enter submits only with "EnableEnterSubmit" on.
                       tap(GDK_KEY_Return);
                       return true;
                   },
                   settle(),
                   [&] {
                       openAfterEnter = currentDialog() != 0;
                       clickOn(getDlgItem(currentDialog(), 6));
                       return true;
                   }});
    EXPECT_TRUE(dialog.create(0, 0));
    EXPECT_TRUE(driver.finished());
    EXPECT_TRUE(openAfterEnter);
    EXPECT_EQ(typedName, L"abc");
    EXPECT_EQ(typedNumber, L"12");  // digits only
    EXPECT_EQ(name->text, L"abc");
    EXPECT_EQ(number->value, 12);
}

TEST_F(DialogX11, EscapeCancelsAndARefusalTipShowsBelowTheControl)
{
    DialogTemplate dialog(L"確認");
    DialogItemText* name = dialog.addNameText(L"", true);
    dialog.addItemStatic(L"名前は必ず入れてください");
    WindowRect control, tip;
    std::wstring tipText;
    Driver driver({shown(), clickStep([] { return getDlgItem(currentDialog(), 6); }),
                   [&] {
                       if (!Window::ToolTips::shown()) return false;
                       control = getControlScreenRect(name->control);
                       tip = tipRect(Window::ToolTips::window());
                       tipText = Window::ToolTips::text();
                       return true;
                   },
                   settle(), shot("refusal.png"), clickStep([&] { return name->control; }), settle(),
                   keyStep(GDK_KEY_Escape)});
    EXPECT_FALSE(dialog.create(0, 0));
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(tipText, L"必須項目です");
    EXPECT_EQ(tip.x, control.x);
    EXPECT_EQ(tip.y, control.y + control.height + 1);
    EXPECT_EQ(Window::ToolTips::timeOut(), 3000);
}

TEST_F(DialogX11, TheKeyItemTakesEveryKeyWithItsModifiers)
{
    Window::ShortcutService names((std::filesystem::temp_directory_path() / "toriva-x11-keys.ini").wstring());
    DialogTemplate dialog(L"ショートカットキー");
    auto* key = dialog.addItem<DialogItemKeyCode>(L"キー", 0);
    dialog.addItemStatic(L"");
    std::vector<std::pair<int, std::wstring>> seen;
    auto record = [&] {
        seen.push_back({key->code, getWindowText(key->control)});
        return true;
    };
    Driver driver({shown(), clickStep([&] { return key->control; }), settle(),
                   keyStep(GDK_KEY_s, {GDK_KEY_Control_L, GDK_KEY_Shift_L}), settle(), record,
                   keyStep(GDK_KEY_Control_L), settle(), record, shot("key-item.png"), keyStep(GDK_KEY_Tab), settle(),
                   record, keyStep(GDK_KEY_Return), settle(), record, keyStep(GDK_KEY_Escape), settle(), [&] {
                       // Escape was a key too: the dialog stays.
                       EXPECT_NE(currentDialog(), 0u);
                       clickOn(getDlgItem(currentDialog(), 6));
                       return true;
                   }});
    EXPECT_TRUE(dialog.create(0, 0));
    const std::vector<std::pair<int, std::wstring>> expected{
        {0x6053, L"Ctrl+Shift+S"}, {0x6053, L"Ctrl+Shift+S"}, {0x09, L"Tab"}, {0x0D, L"Enter"}};
    EXPECT_EQ(seen, expected);
}

TEST_F(DialogX11, TheTrustDialogIgnoresEnterAndTrustsOnItsButton)
{
    bool openAfterEnter = false;
    Driver driver({shown(), settle(), keyStep(GDK_KEY_Return), settle(),
                   [&] {
                       openAfterEnter = currentDialog() != 0;
                       return true;
                   },
                   shot("trust.png"), clickStep([] { return getDlgItem(currentDialog(), 6); })});
    EXPECT_TRUE(TrustDialog::show(L"scripts\\テスト.anm2", false));
    EXPECT_TRUE(openAfterEnter);
    // Refused with its own button.
    Driver refuse({shown(), settle(), clickStep([] { return getDlgItem(currentDialog(), 2); })});
    EXPECT_FALSE(TrustDialog::show(L"plugin.tvf2", true));
}

TEST_F(DialogX11, AConfirmationIsFalseOnCancelAndEscape)
{
    for (bool escape : {true, false}) {
        Driver driver({settle(), settle(), shot(escape ? "confirm.png" : "confirm-cancel.png"),
                       [&] {
                           // No window manager gives the box the keyboard.
                           return std::system("xdotool search --name '^Toriva Kelmat2$' windowfocus 2>/dev/null") == 0;
                       },
                       settle(),
                       [&] {
                           if (escape) {
                               tap(GDK_KEY_Escape);
                           } else {
                               tap(GDK_KEY_Tab);
                               tap(GDK_KEY_Right);
                               tap(GDK_KEY_space);
                           }
                           return true;
                       }});
        EXPECT_FALSE(showConfirm(L"現在の編集データは破棄されますがよろしいですか？"));
    }
}

namespace {

struct ListRow : DialogItemListViewBase::Item {
    ListRow(std::wstring n, bool c) : name(std::move(n)), checked(c) {}
    const wchar_t* getText(int column) override
    {
        shown = column == 0 ? name : L"説明 " + name;
        return shown.c_str();
    }
    void loadEditor(int, DialogItem&) override {}
    void storeEditor(int, DialogItem&) override {}
    void setChecked(bool c) override { checked = c; }
    bool isChecked() override { return checked; }
    std::wstring name, shown;
    bool checked;
};

}  // namespace

TEST_F(DialogX11, TheListSortsByItsHeaderMovesDraggedRowsAndTogglesOnlyItsChecks)
{
    DialogTemplate dialog(L"一覧");
    auto* list = dialog.addItem<DialogItemListView<ListRow>>(240, true);
    list->checkBoxes = true;
    list->columns.push_back({L"名前", 200, nullptr, true});
    list->columns.push_back({L"説明", 200, nullptr, true});
    for (const wchar_t* n : {L"item10", L"item2", L"項目3", L"項目4"})
        list->rows.push_back(std::make_unique<ListRow>(n, n[0] == L'項'));
    std::vector<std::wstring> afterSort;
    auto names = [&] {
        std::vector<std::wstring> out;
        for (ListRow* r : list->getItemViewList()) out.push_back(r->name);
        return out;
    };
    auto at = [&](int line, int column, int dx = 0) {
        const WindowRect box = getControlScreenRect(list->control);
        const WindowRect cell = listCellRect(list->control, line, column);
        return std::pair<int, int>{box.x + cell.x + (dx ? dx : cell.width / 2), box.y + cell.y + cell.height / 2};
    };
    Driver driver({shown(),
                   [&] {
                       // The header sits above line 0.
                       const auto [x, y] = at(0, 0);
                       FakeInput::motion(x, y - listCellRect(list->control, 0, 0).height);
                       FakeInput::button(1, true);
                       FakeInput::button(1, false);
                       return true;
                   },
                   settle(),
                   [&] {
                       afterSort = names();
                       const auto [x, y] = at(0, 0);
                       FakeInput::motion(x, y);
                       FakeInput::button(1, true);
                       return true;
                   },
                   [&] {
                       const auto [x, y] = at(2, 0);
                       FakeInput::motion(x, y);
                       return true;
                   },
                   settle(),
                   [&] {
                       const auto [x, y] = at(2, 0);
                       FakeInput::motion(x, y);
                       FakeInput::button(1, false);
                       return true;
                   },
                   settle(),
                   [&] {
                       // The check box of line 0, then elsewhere on line 1.
                       const WindowRect box = getControlScreenRect(list->control);
                       const WindowRect cell = listCellRect(list->control, 0, 0);
                       FakeInput::motion(box.x + cell.x + 10, box.y + cell.y + cell.height / 2);
                       FakeInput::button(1, true);
                       FakeInput::button(1, false);
                       return true;
                   },
                   settle(),
                   [&] {
                       const auto [x, y] = at(1, 1);
                       FakeInput::motion(x, y);
                       FakeInput::button(1, true);
                       FakeInput::button(1, false);
                       return true;
                   },
                   settle(), shot("list.png"), clickStep([] { return getDlgItem(currentDialog(), 6); })});
    EXPECT_TRUE(dialog.create(0, 0));
    EXPECT_EQ(afterSort, (std::vector<std::wstring>{L"item2", L"item10", L"項目3", L"項目4"}));
    // item2 dragged from line 0 to line 2.
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"item10", L"項目3", L"item2", L"項目4"}));
    std::vector<bool> checks;
    for (ListRow* r : list->getItemViewList()) checks.push_back(r->checked);
    EXPECT_EQ(checks, (std::vector<bool>{true, true, false, true}));
}

TEST_F(DialogX11, TheSaveChooserOpensOnTheEntryOfTheExtensionExtendsTheNameAndShowsTheStrip)
{
    const std::filesystem::path folder = shots / "chooser";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    struct Strip : FileDialogTemplate {
        void initialize() override { setItemText(1003, L"1920x1080 / 30fps / 48khz / 00:10.03 / PNG透明色:あり"); }
    } strip;
    const std::wstring filter(L"Image (*.png)\0*.png\0Movie (*.avi;*.mp4)\0*.avi;*.mp4\0\0", 54);
    std::wstring path = folder.wstring() + L"/clip.mp4";
    Driver driver({settle(), settle(), settle(),
                   [&] {
                       // No window manager gives the chooser the keyboard.
                       return std::system("xdotool search --name '^出力$' windowfocus 2>/dev/null") == 0;
                   },
                   settle(), keyStep(GDK_KEY_a, {GDK_KEY_Control_L}), typeText("movie"), settle(), shot("chooser.png"),
                   keyStep(GDK_KEY_Return)});
    ASSERT_TRUE(showSaveFileDialog(path, filter, L"出力", &strip, true, OfnOverwritePrompt));
    EXPECT_EQ(path, folder.wstring() + L"/movie.avi");
}

TEST_F(DialogX11, TypedSecondsShowTheirFramesAndEnterConfirmsTheFrameLength)
{
    FrameLengthDialog dialog(L"指定時間に移動", 30, 1, 0);
    std::wstring frames, seconds;
    Driver driver({shown(), clickStep([&] { return dialog.secondsItem->control; }), settle(),
                   keyStep(GDK_KEY_a, {GDK_KEY_Control_L}), typeText("2.5"), settle(),
                   [&] {
                       frames = getWindowText(dialog.framesItem->control);
                       seconds = getWindowText(dialog.secondsItem->control);
                       return true;
                   },
                   shot("frame-length.png"), keyStep(GDK_KEY_Return)});
    EXPECT_TRUE(dialog.create(0, 0));
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(seconds, L"2.5");
    EXPECT_EQ(frames, L"75");
    EXPECT_EQ(dialog.framesItem->value, 75);
}

TEST_F(DialogX11, TheLogSettingsShowTheirLevelsAndEscapeKeepsThem)
{
    System::IniFile main;
    Log::LogOptions options;
    options.folder = (shots / "log").wstring();
    options.debugger = false;
    Log::LogService log(main, options);
    Driver driver({shown(), shot("log-settings.png"), keyStep(GDK_KEY_Escape)});
    EXPECT_FALSE(LogSettingDialog().show(log));
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(log.fileLogLevel, 4);
}
