// The frames and seconds pair kept in step at a frame rate, and the
// read-only table dialog, on the headless host.
#include "dialogs/FrameLengthDialog.h"

#include <string>
#include <vector>

#include "dialogs/ListViewDialog.h"
#include "tests/dialogs/DialogFixture.h"
#include "window/ToolTips.h"

using namespace Platform::Ui;
using namespace Dialog;

namespace {

// Counts every update the edits report, so an answer back shows up.
class CountingDialog : public FrameLengthDialog {
public:
    using FrameLengthDialog::FrameLengthDialog;
    bool hookMessage(Hwnd dialog, uint32_t message, WParam wParam, LParam lParam) override
    {
        if (message == WmCommand && static_cast<uint32_t>(wParam >> 16) == EnUpdate) ++updates;
        return FrameLengthDialog::hookMessage(dialog, message, wParam, lParam);
    }
    int updates = 0;
};

}  // namespace

class FrameLengthDialogTest : public DialogFixture {
protected:
    void TearDown() override
    {
        Window::ToolTips::destroy();
        DialogFixture::TearDown();
    }
};

TEST_F(FrameLengthDialogTest, EachTypedFieldRewritesTheOtherOnceAndNeverBack)
{
    struct Case {
        int32_t rate, scale;
        bool seconds;  // typed into the seconds field, else the frames field
        std::wstring typed, other;
    };
    const std::vector<Case> cases = {
        {30000, 1001, false, L"100", L"3.336667"},
        {30000, 1001, true, L"1", L"30"},
        {30000, 1001, true, L"0.5", L"15"},
        {30, 1, true, L"2.5", L"75"},
        {30, 1, false, L"45", L"1.5"},
        {30, 1, false, L"60", L"2"},
        // Beyond the int range of frames: 0, not an undefined conversion.
        {30, 1, true, L"1e12", L"0"},
        {30, 1, true, L"-1e12", L"0"},
        {30, 1, true, L"nan", L"0"},
        // Unreadable or cleared: the other field empties, no error.
        {30, 1, true, L"", L""},
        {30, 1, false, L"", L""},
        {30, 1, true, L"abc", L""},
        {30, 1, true, L"1e999", L""},
        {30, 1, false, L"99999999999", L""},
        // Read as far as it is a number.
        {30, 1, true, L"2x", L"60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << "/" << c.scale << " " << (c.seconds ? "s " : "f ")
                                        << System::String::wideToUtf8(c.typed));
        CountingDialog dialog(L"指定時間に移動", c.rate, c.scale, 7);
        std::wstring other;
        int updates = -1;
        script([&](Hwnd) {
            Hwnd typedInto = c.seconds ? dialog.secondsItem->control : dialog.framesItem->control;
            Hwnd answer = c.seconds ? dialog.framesItem->control : dialog.secondsItem->control;
            dialog.updates = 0;
            Headless::typeText(typedInto, c.typed);
            other = getWindowText(answer);
            updates = dialog.updates;
        });
        EXPECT_FALSE(dialog.create(0, owner));
        EXPECT_EQ(other, c.other);
        // The typed update and the write's; the write's own update stops.
        EXPECT_EQ(updates, 2);
    }
}

TEST_F(FrameLengthDialogTest, BlanksAroundANumberChangeNothingAndTheOpeningShowsBoth)
{
    for (int32_t initial : {0, 100}) {
        CountingDialog dialog(L"空のフレームを挿入", 30, 1, initial);
        std::vector<std::wstring> seen;
        int updates = -1;
        script([&](Hwnd) {
            seen.push_back(getWindowText(dialog.secondsItem->control));
            seen.push_back(getWindowText(dialog.framesItem->control));
            Headless::typeText(dialog.framesItem->control, L"61");
            dialog.updates = 0;
            // The frames edit takes digits only; the seconds edit takes blanks.
            Headless::typeText(dialog.secondsItem->control, L" 2.033333 ");
            updates = dialog.updates;
            seen.push_back(getWindowText(dialog.secondsItem->control));
            seen.push_back(getWindowText(dialog.framesItem->control));
        });
        EXPECT_FALSE(dialog.create(0, owner));
        const std::wstring opened = initial == 0 ? L"0" : L"3.333333";
        EXPECT_EQ(seen, (std::vector<std::wstring>{opened, std::to_wstring(initial), L" 2.033333 ", L"61"}));
        // Only the typed update; nothing was written.
        EXPECT_EQ(updates, 1);
    }
}

TEST_F(FrameLengthDialogTest, ConfirmingAnEmptyFieldIsRefusedAndOkGivesTheFrames)
{
    FrameLengthDialog dialog(L"オブジェクトの長さを変更", 30000, 1001, 10);
    bool stayed = false;
    std::wstring refusal;
    script([&](Hwnd d) {
        Headless::typeText(dialog.secondsItem->control, L"");
        Headless::pressKey(dialog.framesItem->control, VkReturn);
        stayed = !Headless::dialogEnded(d);
        if (Window::ToolTips::shown()) refusal = Window::ToolTips::text();
        Headless::typeText(dialog.secondsItem->control, L"1");
        Headless::pressKey(dialog.secondsItem->control, VkReturn);
    });
    ASSERT_TRUE(dialog.create(0, owner));
    EXPECT_TRUE(stayed);
    EXPECT_NE(refusal.find(L"値が不正です"), std::wstring::npos);
    EXPECT_EQ(dialog.framesItem->value, 30);

    // Cancel leaves the caller's count.
    int32_t frames = 10;
    script([](Hwnd d) {
        Headless::typeText(nth(d, L"Edit", 1), L"99");
        Headless::pressKey(nth(d, L"Edit", 1), VkEscape);
    });
    EXPECT_FALSE(FrameLengthDialog::show(L"指定時間に移動", 30, 1, frames));
    EXPECT_EQ(frames, 10);
}

TEST_F(FrameLengthDialogTest, TheListViewDialogIsAsHighAsItsColumnsAreWideAndSorts)
{
    ListViewDialog dialog(L"プラグイン情報");
    dialog.addColumn(L"名前", 550);
    dialog.addColumn(L"種類", 150);
    dialog.rows = {{L"b10", L"x"}, {L"B2", L"y"}, {L"a", L"z"}};
    WindowRect list;
    std::vector<std::vector<std::wstring>> orders;
    const auto order = [&dialog] {
        std::vector<std::wstring> out;
        for (auto* row : dialog.list->getItemViewList()) out.push_back(row->cells[0]);
        return out;
    };
    script([&](Hwnd d) {
        list = getControlRect(dialog.list->control);
        orders.push_back(order());
        Headless::clickHeader(dialog.list->control, 0);
        orders.push_back(order());
        Headless::clickHeader(dialog.list->control, 0);
        orders.push_back(order());
        Headless::clickButton(getDlgItem(d, 6));
    });
    EXPECT_TRUE(dialog.show());
    EXPECT_EQ(list.height, 700);
    EXPECT_GE(dialog.layoutResult.width, 700);
    EXPECT_TRUE(dialog.layoutResult.showOkButton);
    ASSERT_EQ(orders.size(), 3u);
    EXPECT_EQ(orders[0], (std::vector<std::wstring>{L"b10", L"B2", L"a"}));
    EXPECT_EQ(orders[1], (std::vector<std::wstring>{L"a", L"B2", L"b10"}));
    EXPECT_EQ(orders[2], (std::vector<std::wstring>{L"b10", L"B2", L"a"}));
    EXPECT_TRUE(dialog.rows.empty());

    // The rows were consumed: a second show of the same dialog has none.
    size_t shown = 99;
    script([&](Hwnd d) {
        shown = dialog.list->getItemViewList().size();
        Headless::clickButton(getDlgItem(d, 6));
    });
    EXPECT_TRUE(dialog.show());
    EXPECT_EQ(shown, 0u);
}
