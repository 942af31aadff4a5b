// The list dialogs on an X server through XTest: keys caught in the
// shortcut cell, reader rows and font rows dragged into a new order.
#include <memory>
#include <string>
#include <vector>

#include "core/IniFile.h"
#include "dialogs/InputPluginDialog.h"
#include "dialogs/MenuDefineDialog.h"
#include "dialogs/ShortcutKeyDialog.h"
#include "platform/ui/Menu.h"
#include "plugin/InputPlugin.h"
#include "plugin/InputService.h"
#include "render/CacheService.h"
#include "tests/dialogs/DialogDriver.h"
#include "tests/edit/ServiceFixture.h"
#include "window/ShortcutService.h"

using namespace Platform::Ui;
using namespace DialogDriver;

namespace {

using ListDialogsX11 = X11DialogOn<EditTest::ServiceFixture>;

// The screen point of a cell of the list.
std::pair<int, int> cellPoint(Hwnd list, int line, int column, int dx = -1)
{
    const WindowRect box = getControlScreenRect(list);
    const WindowRect cell = listCellRect(list, line, column);
    return {box.x + cell.x + (dx < 0 ? cell.width / 2 : dx), box.y + cell.y + cell.height / 2};
}

std::function<bool()> clickCell(std::function<Hwnd()> list, int line, int column)
{
    return [=] {
        const auto [x, y] = cellPoint(list(), line, column);
        FakeInput::motion(x, y);
        FakeInput::button(1, true);
        FakeInput::button(1, false);
        return true;
    };
}

// Press on one line, move in steps, release on another.
std::vector<std::function<bool()>> dragRow(std::function<Hwnd()> list, int from, int to)
{
    return {[=] {
                const auto [x, y] = cellPoint(list(), from, 0);
                FakeInput::motion(x, y);
                FakeInput::button(1, true);
                return true;
            },
            [=] {
                const auto [x, y] = cellPoint(list(), (from + to) / 2, 0);
                FakeInput::motion(x, y);
                return true;
            },
            settle(),
            [=] {
                const auto [x, y] = cellPoint(list(), to, 0);
                FakeInput::motion(x, y);
                return true;
            },
            settle(),
            [=] {
                const auto [x, y] = cellPoint(list(), to, 0);
                FakeInput::motion(x, y);
                FakeInput::button(1, false);
                return true;
            },
            settle()};
}

template <class... S>
std::vector<std::function<bool()>> steps(S... parts)
{
    std::vector<std::function<bool()>> out;
    auto add = [&out](auto&& part) {
        if constexpr (std::is_convertible_v<decltype(part), std::function<bool()>>)
            out.push_back(part);
        else
            out.insert(out.end(), part.begin(), part.end());
    };
    (add(parts), ...);
    return out;
}

}  // namespace

TEST_F(ListDialogsX11, TheKeyCellCatchesCtrlShiftSTabAndEnterAndTheMenuItemShowsTheNewKey)
{
    Hmenu file = createPopupMenu();
    appendMenu(file, 0, 40001, L"上書き保存\tCtrl+S");
    Window::ShortcutService shortcuts(dir.wfile(L"data/keyboard.ini"));
    shortcuts.registerShortcut(L"ファイル:上書き保存", 0x4053, {}, file, 40001);
    shortcuts.registerShortcut(L"ファイル:開く", 0x404F, {});
    shortcuts.registerShortcut(L"ファイル:閉じる", 0, {});
    Dialog::ShortcutKeyDialog dialog;
    auto list = [&dialog] { return dialog.list->control; };
    std::vector<std::wstring> cell;
    auto record = [&] {
        cell.push_back(getWindowText(dialog.list->columns[1].editor->control));
        return true;
    };
    Driver driver(steps(shown(), clickCell(list, 0, 1), settle(),
                        keyStep(GDK_KEY_s, {GDK_KEY_Control_L, GDK_KEY_Shift_L}), settle(), record,
                        clickCell(list, 1, 1), settle(), keyStep(GDK_KEY_Tab), settle(), record, clickCell(list, 2, 1),
                        settle(), keyStep(GDK_KEY_Return), settle(), record, shot("shortcut-keys.png"),
                        clickCell(list, 0, 0), settle(), clickStep(okButton)));
    ASSERT_TRUE(dialog.show(shortcuts));
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(cell, (std::vector<std::wstring>{L"Ctrl+Shift+S", L"Tab", L"Enter"}));
    EXPECT_EQ(shortcuts.entries()[0].code, 0x6053);
    EXPECT_EQ(shortcuts.entries()[1].code, 0x09);
    EXPECT_EQ(shortcuts.entries()[2].code, 0x0D);
    EXPECT_EQ(getMenuString(file, 40001, MfByCommand), L"上書き保存\tCtrl+Shift+S");
    destroyMenu(file);
}

TEST_F(ListDialogsX11, ReaderRowsDraggedIntoANewOrderBecomeTheirPriorities)
{
    System::IniFile main;
    Plugin::InputService input(main);
    Cache::CacheService caches(main, &input);
    const auto before = input.plugins();
    ASSERT_GE(before.size(), 3u);
    Dialog::InputPluginDialog dialog;
    auto list = [&dialog] { return dialog.list->control; };
    Driver driver(steps(shown(), dragRow(list, 0, 2), shot("input-plugins.png"), clickStep(okButton)));
    ASSERT_TRUE(dialog.show(input, caches, *edit));
    EXPECT_TRUE(driver.finished());
    const auto after = input.plugins();
    EXPECT_EQ(after[0], before[1]);
    EXPECT_EQ(after[1], before[2]);
    EXPECT_EQ(after[2], before[0]);
    EXPECT_EQ(after[2]->priority, 2);
}

namespace {

class FontLike final : public Menu::MenuDefineBase {
public:
    FontLike(const std::wstring& name, int32_t order, const std::wstring& label)
        : MenuDefineBase("Font", name, order, label, true), name_(name)
    {
    }
    const std::wstring& getName() const override { return name_; }

private:
    std::wstring name_;
};

class ManyFontsDialog : public Dialog::MenuDefineDialog<FontLike> {
public:
    explicit ManyFontsDialog(std::vector<FontLike*> fonts)
        : MenuDefineDialog(L"フォントメニューの設定"), fonts_(std::move(fonts))
    {
    }

protected:
    void createItems(ListView& rows) override { addRows(rows, fonts_); }

private:
    std::vector<FontLike*> fonts_;
};

}  // namespace

TEST_F(ListDialogsX11, TwoThousandFontRowsOpenAndADragKeepsUpWithThePointer)
{
    std::vector<std::unique_ptr<FontLike>> fonts;
    std::vector<FontLike*> rows;
    for (int i = 0; i < 2000; ++i) {
        fonts.push_back(std::make_unique<FontLike>(L"フォント " + std::to_wstring(i), i, i % 3 ? L"" : L"和文\\明朝"));
        rows.push_back(fonts.back().get());
    }
    ManyFontsDialog dialog(rows);
    auto list = [&dialog] { return dialog.list->control; };
    std::wstring underPointer;
    Driver driver(steps(
        shown(), dragRow(list, 1, 6),
        [&] {
            underPointer = dialog.list->getItem(6)->getText(0);
            return true;
        },
        clickCell(list, 3, 0), settle(), shot("font-menu.png"), clickStep(okButton)));
    ASSERT_TRUE(dialog.show());
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(underPointer, L"フォント 1");
    EXPECT_EQ(fonts[1]->order, 6);
    EXPECT_EQ(fonts[2]->order, 1);
    EXPECT_EQ(fonts[1999]->order, 1999);
}
