// The report list on the headless host: sorting by the header, rows dragged
// with their checks, check boxes, in-place editors that refuse, the menu.
#include "dialogs/DialogItemListView.h"

#include <string>
#include <vector>

#include "platform/ui/Menu.h"
#include "tests/dialogs/DialogFixture.h"

using namespace Platform::Ui;
using namespace Dialog;

namespace {

struct Row : DialogItemListViewBase::Item {
    Row(std::wstring n, std::wstring v, bool c = false) : name(std::move(n)), value(std::move(v)), checked(c) {}
    const wchar_t* getText(int column) override { return column == 0 ? name.c_str() : value.c_str(); }
    void loadEditor(int, DialogItem& editor) override { static_cast<DialogItemText&>(editor).text = value; }
    void storeEditor(int, DialogItem& editor) override { value = static_cast<DialogItemText&>(editor).text; }
    void setChecked(bool c) override { checked = c; }
    bool isChecked() override { return checked; }
    std::wstring name, value;
    bool checked;
};

// Headless geometry: a 24-pixel header, 20-pixel lines, the check box in
// the first 20 pixels of the first column.
int lineY(int line)
{
    return 24 + line * 20 + 10;
}

}  // namespace

class DialogItemListViewTest : public DialogFixture {
protected:
    void TearDown() override
    {
        Headless::setPopupMenuAnswer({});
        DialogFixture::TearDown();
    }
    DialogItemListView<Row>* makeList(DialogTemplate& dialog, const std::vector<std::wstring>& names,
                                      bool dragging = false)
    {
        auto* list = dialog.addItem<DialogItemListView<Row>>(300, dragging);
        list->columns.push_back({L"名前", 150, nullptr, true});
        auto editor = std::make_unique<DialogItemNameText>(L"", L"", true);
        list->columns.push_back({L"値", 150, std::move(editor), true});
        for (const auto& n : names) list->rows.push_back(std::make_unique<Row>(n, n + L"の値"));
        return list;
    }
    static std::vector<std::wstring> order(DialogItemListView<Row>& list)
    {
        std::vector<std::wstring> out;
        for (Row* r : list.getItemViewList()) out.push_back(r->name);
        return out;
    }
};

TEST_F(DialogItemListViewTest, AHeaderClickSortsNaturallyAndTheNextReverses)
{
    DialogTemplate dialog(L"一覧");
    auto* list = makeList(dialog, {L"item10", L"Item2", L"item1"});
    std::vector<std::vector<std::wstring>> seen;
    script([&](Hwnd d) {
        Headless::clickHeader(list->control, 0);
        seen.push_back(order(*list));
        Headless::clickHeader(list->control, 0);
        seen.push_back(order(*list));
        Headless::clickButton(getDlgItem(d, 6));
    });
    EXPECT_TRUE(dialog.create(0, owner));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (std::vector<std::wstring>{L"item1", L"Item2", L"item10"}));
    EXPECT_EQ(seen[1], (std::vector<std::wstring>{L"item10", L"Item2", L"item1"}));
    // The final order is kept after the dialog closed.
    EXPECT_EQ(order(*list), seen[1]);
}

TEST_F(DialogItemListViewTest, ADraggedRowMovesTheRowsBetweenWithTheirChecks)
{
    DialogTemplate dialog(L"順序");
    auto* list = makeList(dialog, {L"a", L"b", L"c", L"d", L"e"}, true);
    list->checkBoxes = true;
    list->rows[1]->setChecked(true);
    list->rows[3]->setChecked(true);
    std::vector<bool> marks;
    script([&](Hwnd d) {
        Headless::listMouse(list->control, WmLButtonDown, 60, lineY(0));
        for (int line = 1; line <= 3; ++line) Headless::listMouse(list->control, WmMouseMove, 60, lineY(line));
        Headless::listMouse(list->control, WmLButtonUp, 60, lineY(3));
        for (int line = 0; line < 5; ++line) marks.push_back(listGetCheck(list->control, line));
        Headless::clickButton(getDlgItem(d, 6));
    });
    EXPECT_TRUE(dialog.create(0, owner));
    EXPECT_EQ(order(*list), (std::vector<std::wstring>{L"b", L"c", L"d", L"a", L"e"}));
    EXPECT_EQ(marks, (std::vector<bool>{true, false, true, false, false}));
    EXPECT_FALSE(list->dragging);
}

TEST_F(DialogItemListViewTest, OnlyTheCheckBoxTogglesItsRow)
{
    DialogTemplate dialog(L"選択");
    auto* list = makeList(dialog, {L"a", L"b"});
    list->checkBoxes = true;
    script([&](Hwnd d) {
        Headless::listMouse(list->control, WmLButtonDown, 8, lineY(1));
        Headless::listMouse(list->control, WmLButtonDown, 80, lineY(0));
        Headless::clickButton(getDlgItem(d, 6));
    });
    EXPECT_TRUE(dialog.create(0, owner));
    EXPECT_FALSE(list->rows[0]->isChecked());
    EXPECT_TRUE(list->rows[1]->isChecked());
}

TEST_F(DialogItemListViewTest, ARefusingEditorKeepsTheEditOpenAndOkStoresAnAcceptedOne)
{
    DialogTemplate dialog(L"編集");
    auto* list = makeList(dialog, {L"a", L"b"});
    DialogItem* editor = list->columns[1].editor.get();
    std::wstring loaded;
    bool shownOverCell = false, stillOpen = false, openAfterOk = false;
    script([&](Hwnd d) {
        Headless::listMouse(list->control, WmLButtonDown, 200, lineY(0));
        loaded = getWindowText(editor->control);
        const WindowRect cell = listCellRect(list->control, 0, 1);
        shownOverCell = isControlVisible(editor->control) && getControlRect(editor->control).x == cell.x &&
                        getControlRect(editor->control).y == cell.y;
        Headless::typeText(editor->control, L"");
        Headless::listMouse(list->control, WmLButtonDown, 200, lineY(1));
        stillOpen = list->editLine == 0 && isControlVisible(editor->control);
        Headless::clickButton(getDlgItem(d, 6));
        openAfterOk = !Headless::dialogEnded(d);
        Headless::typeText(editor->control, L"新しい値");
        Headless::clickButton(getDlgItem(d, 6));
    });
    EXPECT_TRUE(dialog.create(0, owner));
    EXPECT_EQ(loaded, L"aの値");
    EXPECT_TRUE(shownOverCell);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(openAfterOk);
    EXPECT_EQ(list->getItemList()[0]->value, L"新しい値");
    EXPECT_EQ(list->getItemList()[1]->value, L"bの値");
}

TEST_F(DialogItemListViewTest, ARightClickOpensTheMenuOnlyWithCommandsAndNamesTheRow)
{
    int opened = 0;
    Headless::setPopupMenuAnswer([&](Hmenu) {
        ++opened;
        return 0u;
    });
    for (bool commands : {false, true}) {
        DialogTemplate dialog(L"メニュー");
        auto* list = makeList(dialog, {L"a", L"b"});
        if (commands) list->menu.insertItem(L"削除", [] {});
        std::vector<DialogItemListViewBase::Item*> clicked;
        list->beforeMenu = [&] { clicked.push_back(list->clickedRow); };
        script([&](Hwnd d) {
            Headless::listMouse(list->control, WmRButtonUp, 60, lineY(1));
            Headless::listMouse(list->control, WmRButtonUp, 60, lineY(5));  // below the rows
            Headless::closeDialog(d);
        });
        dialog.create(0, owner);
        if (commands) {
            ASSERT_EQ(clicked.size(), 2u);
            EXPECT_EQ(clicked[0], list->rows[1].get());
            EXPECT_EQ(clicked[1], nullptr);
        } else {
            EXPECT_TRUE(clicked.empty());
        }
    }
    EXPECT_EQ(opened, 2);
}

TEST_F(DialogItemListViewTest, RowsWithoutColumnsShowNoLines)
{
    DialogTemplate dialog(L"空");
    auto* list = dialog.addItem<DialogItemListView<Row>>(200, false);
    list->rows.push_back(std::make_unique<Row>(L"a", L""));
    int lines = -1;
    script([&](Hwnd d) {
        lines = listItemCount(list->control);
        Headless::closeDialog(d);
    });
    dialog.create(0, owner);
    EXPECT_EQ(lines, 0);
}
