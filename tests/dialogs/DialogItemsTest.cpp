// The items' checks, readings and refusal tips, each through a dialog that
// the user submits with a typed text.
#include "dialogs/DialogItems.h"
#include "dialogs/InputDialogs.h"

#include <clocale>
#include <functional>
#include <string>

#include "platform/ui/KeyState.h"
#include "platform/ui/TipWindow.h"
#include "tests/dialogs/DialogFixture.h"
#include "window/ShortcutService.h"
#include "window/ToolTips.h"

using namespace Platform::Ui;
using namespace Dialog;

namespace {

struct Outcome {
    bool accepted = false;
    std::wstring tip;
    WindowRect control, tipAt;
};

}  // namespace

class DialogItemsTest : public DialogFixture {
protected:
    void TearDown() override
    {
        Window::ToolTips::destroy();
        DialogFixture::TearDown();
    }
    // One item in a dialog of its own: the text is typed (as a paste, so
    // that no digit filter drops letters) and Enter pressed.
    Outcome submit(const std::function<DialogItem*(DialogTemplate&)>& make, const std::wstring& typed)
    {
        Window::ToolTips::dismiss();
        DialogTemplate dialog(L"項目");
        DialogItem* item = make(dialog);
        Outcome out;
        script([&](Hwnd d) {
            setWindowText(item->control, typed);
            out.control = getControlScreenRect(item->control);
            Headless::pressKey(item->control, VkReturn);
            if (!Headless::dialogEnded(d)) Headless::closeDialog(d);
        });
        out.accepted = dialog.create(0, owner);
        if (Window::ToolTips::shown()) {
            out.tip = Window::ToolTips::text();
            out.tipAt = tipRect(Window::ToolTips::window());
        }
        return out;
    }
};

TEST_F(DialogItemsTest, ChecksAcceptAndRefuseWithTheirMessages)
{
    // The message, a blank, and the detail that starts with two blanks.
    const std::wstring chars = L"使用できない文字が含まれています   \\ / :*? \"'<>|%=,.";
    const std::wstring labelChars = L"使用できない文字が含まれています   / :*? \"'<>|%=,.";
    const std::wstring format = L"フォーマットが正しくありません";
    auto moveFrame = [](DialogTemplate& d) -> DialogItem* { return d.addItemMoveFrameText(L"", L""); };
    auto required = [](DialogTemplate& d) -> DialogItem* { return d.addNameText(L"", true); };
    auto optional = [](DialogTemplate& d) -> DialogItem* { return d.addNameText(L"", false); };
    auto name = [](DialogTemplate& d) -> DialogItem* { return d.addItemNameText(L"", L""); };
    auto folder = [](DialogTemplate& d) -> DialogItem* { return d.addItem<DialogItemNameFolderComboBox>(L"", L""); };
    auto nameCombo = [](DialogTemplate& d) -> DialogItem* { return d.addItem<DialogItemNameComboBox>(L"", L""); };
    struct Case {
        std::function<DialogItem*(DialogTemplate&)> make;
        std::wstring typed;
        bool accepted;
        std::wstring tip;
    };
    const Case cases[] = {
        {moveFrame, L"5", true, L""},
        {moveFrame, L"30", true, L""},
        {moveFrame, L"1.5", true, L""},
        {moveFrame, L"0.25", true, L""},
        {moveFrame, L"5f", true, L""},
        {moveFrame, L"", false, L"必須項目です"},
        {moveFrame, L"1.", false, L"値が不正です"},
        {moveFrame, L".5", false, L"値が不正です"},
        {moveFrame, L"5F", false, L"値が不正です"},
        {moveFrame, L" 5", false, L"値が不正です"},
        {moveFrame, L"-1", false, L"値が不正です"},
        {moveFrame, L"1.5f", false, L"値が不正です"},
        {required, L"", false, L"必須項目です"},
        {optional, L"", true, L""},
        {name, L"a.b", false, chars},
        {name, L"a,b", false, chars},
        {name, L"a b", true, L""},
        {name, L"a-b", true, L""},
        {nameCombo, L"", true, L""},
        {folder, L"A\\B", true, L""},
        {folder, L"", true, L""},
        {folder, L"\\A", false, format},
        {folder, L"A\\", false, format},
        {folder, L"A\\\\B", false, format},
        {folder, L"A/B", false, labelChars},
    };
    for (const Case& c : cases) {
        const Outcome o = submit(c.make, c.typed);
        EXPECT_EQ(o.accepted, c.accepted) << System::String::wideToUtf8(c.typed);
        EXPECT_EQ(o.tip, c.tip) << System::String::wideToUtf8(c.typed);
    }
}

TEST_F(DialogItemsTest, NumbersReadLikeTheStandardConversionsInAnyLocale)
{
    // The test main runs with a comma-decimal LC_NUMERIC where one is installed.
    struct Case {
        std::wstring typed;
        bool accepted;
        int32_t value;
    };
    for (const Case& c :
         {Case{L"100", true, 100}, Case{L"1", true, 1}, Case{L"12ab", true, 12}, Case{L"0", false, 0},
          Case{L"101", false, 0}, Case{L"", false, 0}, Case{L"abc", false, 0}, Case{L"99999999999", false, 0}}) {
        DialogItemInteger* item = nullptr;
        const Outcome o =
            submit([&](DialogTemplate& d) -> DialogItem* { return item = d.addItemInteger(L"", 50, 1, 100); }, c.typed);
        EXPECT_EQ(o.accepted, c.accepted) << System::String::wideToUtf8(c.typed);
        if (c.accepted) {
            EXPECT_EQ(item->value, c.value);
        } else {
            EXPECT_EQ(o.tip, L"値が不正です (1 - 100)");
        }
    }
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        const std::string before = std::setlocale(LC_ALL, nullptr);
        std::setlocale(LC_ALL, locale);
        struct DoubleCase {
            std::wstring typed;
            bool accepted;
            double value;
        };
        for (const DoubleCase& c :
             {DoubleCase{L" 0.5 ", true, 0.5}, DoubleCase{L"1e-1", true, 0.1}, DoubleCase{L"1", true, 1.0},
              DoubleCase{L"nan", false, 0}, DoubleCase{L"1.5", false, 0}, DoubleCase{L"", false, 0}}) {
            DialogItemNumber* item = nullptr;
            const Outcome o = submit(
                [&](DialogTemplate& d) -> DialogItem* { return item = d.addItemNumber(L"", 0.25, 0.0, 1.0); }, c.typed);
            EXPECT_EQ(o.accepted, c.accepted) << locale << " " << System::String::wideToUtf8(c.typed);
            if (c.accepted) {
                EXPECT_DOUBLE_EQ(item->value, c.value);
            } else {
                EXPECT_EQ(o.tip, L"値が不正です (0 - 1)");
            }
        }
        std::setlocale(LC_ALL, before.c_str());
    }
    EXPECT_EQ(fromDouble(1.5), L"1.5");
    EXPECT_EQ(fromDouble(2.0), L"2");
}

TEST_F(DialogItemsTest, TheRefusalTipStandsOnePixelBelowTheControlForThreeSeconds)
{
    const Outcome o = submit([](DialogTemplate& d) -> DialogItem* { return d.addNameText(L"", true); }, L"");
    EXPECT_EQ(o.tipAt.x, o.control.x);
    EXPECT_EQ(o.tipAt.y, o.control.y + o.control.height + 1);
    EXPECT_EQ(Window::ToolTips::timeOut(), 3000);
}

TEST_F(DialogItemsTest, AListShowsItsIndexAndTheChoiceReplacesIt)
{
    DialogTemplate dialog(L"一覧");
    DialogItemListBox* list = dialog.addItemListBox(L"種類", 2);
    for (const wchar_t* e : {L"一", L"二", L"三", L"四", L"五"}) list->addItem(e);
    list->selectItem(L"どれでもない");
    EXPECT_EQ(list->selectedIndex, 2);
    int shown = -1;
    std::wstring text;
    script([&](Hwnd d) {
        shown = comboGetCurSel(list->control);
        text = getWindowText(list->control);
        Headless::chooseEntry(list->control, 4);
        Headless::pressKey(list->control, VkReturn);
        if (!Headless::dialogEnded(d)) Headless::closeDialog(d);
    });
    EXPECT_TRUE(dialog.create(0, owner));
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(text, L"三");
    EXPECT_EQ(list->selectedIndex, 4);
    list->selectItem(L"二");
    EXPECT_EQ(list->selectedIndex, 1);
}

TEST_F(DialogItemsTest, AStaticLineGivesASingleItemDialogItsOkButton)
{
    DialogTemplate dialog(L"情報");
    dialog.addItemStatic(L"説明の一行");
    bool hasOk = false;
    script([&](Hwnd d) {
        hasOk = getDlgItem(d, 6) != 0;
        Headless::clickButton(getDlgItem(d, 6));
    });
    EXPECT_TRUE(dialog.create(0, owner));
    EXPECT_TRUE(hasOk);
}

TEST_F(DialogItemsTest, TheKeyItemReadsKeysWithTheirModifiers)
{
    Window::ShortcutService names(dir.wfile(L"keyboard.ini"));
    DialogTemplate dialog(L"キー");
    auto* key = dialog.addItem<DialogItemKeyCode>(L"キー", 0);
    dialog.addItemStatic(L"");
    struct Step {
        uint32_t vk, modifiers;
        int code;
        std::wstring text;
    };
    std::vector<std::pair<int, std::wstring>> seen;
    script([&](Hwnd d) {
        for (const Step& s : {Step{'S', KeyControl | KeyShift, 0x6053, L"Ctrl+Shift+S"},
                              Step{VkControl, KeyControl, 0x6053, L"Ctrl+Shift+S"}, Step{VkTab, 0, VkTab, L"Tab"},
                              Step{VkReturn, 0, VkReturn, L"Enter"}}) {
            Headless::pressKey(key->control, s.vk, s.modifiers);
            seen.push_back({key->code, getWindowText(key->control)});
            EXPECT_EQ(key->code, s.code);
            EXPECT_EQ(getWindowText(key->control), s.text);
        }
        // Enter and Escape stayed keys: the dialog is still open.
        Headless::pressKey(key->control, VkEscape);
        EXPECT_FALSE(Headless::dialogEnded(d));
        Headless::closeDialog(d);
    });
    dialog.create(0, owner);
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(DialogItemsTest, TheSceneDialogKeepsItsSizeWithinLimitsAndWritesBackOnlyWhatItShowed)
{
    for (const std::wstring& width : {std::wstring(L"16385"), std::wstring(L"31"), std::wstring(L"1280")}) {
        SceneDialogValues values;
        values.width = 1920;
        values.height = 1080;
        values.frameRate = 29.97;
        std::wstring tip;
        script([&](Hwnd d) {
            const Hwnd widthEdit = nth(d, L"Edit", 0);
            Headless::typeText(widthEdit, width);
            Headless::clickButton(getDlgItem(d, 6));
            if (Window::ToolTips::shown()) tip = Window::ToolTips::text();
            if (!Headless::dialogEnded(d)) Headless::closeDialog(d);
        });
        Window::ToolTips::dismiss();
        const bool ok = SceneDialog::show(L"プロジェクトを新規作成", values);
        EXPECT_EQ(ok, width == L"1280") << System::String::wideToUtf8(width);
        EXPECT_EQ(*values.width, ok ? 1280 : 1920);
        EXPECT_EQ(*values.height, 1080);
        EXPECT_FALSE(values.name.has_value());
        EXPECT_FALSE(values.audioRate.has_value());
        if (!ok) {
            EXPECT_EQ(tip, L"値が不正です (32 - 16384)");
        }
    }
}
