// The menu definition dialogs on the headless host: rows in menu order,
// written back as order 0, 1, 2 ... with their labels and visibility on OK
// only, and the right-click commands that rearrange them.
#include "dialogs/MenuDefineDialog.h"

#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/PopupMenuBuilder.h"
#include "effect/EffectMenuDefine.h"
#include "effect/EffectService.h"
#include "effect/MovementParams.h"
#include "effect/PaletteManager.h"
#include "platform/ui/DialogHost.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "tests/edit/EditFixture.h"
#include "tests/support/TestSupport.h"
#include "window/ToolTips.h"

using namespace Platform::Ui;

namespace {

class TestDefine final : public Menu::MenuDefineBase {
public:
    TestDefine(std::wstring name, int32_t order, std::wstring label, bool visible)
        : MenuDefineBase("Test", name, order, label, visible), name_(std::move(name))
    {
    }
    const std::wstring& getName() const override { return name_; }

private:
    std::wstring name_;
};

class TestMenuDialog : public Dialog::MenuDefineDialog<TestDefine> {
public:
    explicit TestMenuDialog(std::vector<TestDefine*> defines)
        : MenuDefineDialog(L"テスト"), defines_(std::move(defines))
    {
    }

protected:
    void createItems(ListView& rows) override { addRows(rows, defines_); }

private:
    std::vector<TestDefine*> defines_;
};

// Headless geometry: a 24-pixel header, 20-pixel lines.
int lineY(int line)
{
    return 24 + line * 20 + 10;
}

// Chooses the popup entry of that text.
void answerMenu(const std::wstring& entry)
{
    Headless::setPopupMenuAnswer([entry](Hmenu menu) -> uint32_t {
        for (int i = 0; i < getMenuItemCount(menu); ++i)
            if (getMenuString(menu, static_cast<uint32_t>(i), MfByPosition) == entry) return getMenuItemId(menu, i);
        ADD_FAILURE() << "no entry";
        return 0;
    });
}

class MenuDefineDialogTest : public EditTest::EditFixture {
protected:
    MenuDefineDialogTest()
    {
        setHeadless(true);
        // Gaps, a tie and labels: "a" and "c" share "X", "b" and "e" have none.
        const struct {
            const wchar_t* name;
            int32_t order;
            const wchar_t* label;
        } rows[] = {{L"a", 3, L"X"}, {L"b", 7, L""}, {L"c", 7, L"X"}, {L"d", 20, L"Y"}, {L"e", 21, L""}};
        for (const auto& r : rows) defines.push_back(std::make_unique<TestDefine>(r.name, r.order, r.label, true));
        defines[3]->hide = 1;
    }
    ~MenuDefineDialogTest() override
    {
        Headless::setDialogScript({});
        Headless::setPopupMenuAnswer({});
        Window::ToolTips::destroy();
    }
    std::vector<TestDefine*> all() const
    {
        std::vector<TestDefine*> out;
        for (const auto& d : defines) out.push_back(d.get());
        return out;
    }
    // name:order:label:hide of every definition, in creation order.
    std::vector<std::wstring> state() const
    {
        std::vector<std::wstring> out;
        for (const auto& d : defines)
            out.push_back(d->getName() + L":" + std::to_wstring(d->order) + L":" + d->label + L":" +
                          std::to_wstring(d->hide));
        return out;
    }
    static std::vector<std::wstring> shownNames(Dialog::MenuDefineDialogBase::ListView& list)
    {
        std::vector<std::wstring> out;
        for (auto* row : list.getItemViewList()) out.push_back(row->displayName);
        return out;
    }

    std::vector<std::unique_ptr<TestDefine>> defines;
};

TEST_F(MenuDefineDialogTest, OkRenumbersInTheShownOrderAndCancelChangesNothing)
{
    // "b" and "c" tie: either may come first; both must get consecutive orders.
    Headless::setDialogScript([](Hwnd d) { Headless::clickButton(getDlgItem(d, 6)); });
    TestMenuDialog opened(all());
    ASSERT_TRUE(opened.show());
    std::vector<int32_t> orders;
    for (const auto& d : defines) orders.push_back(d->order);
    EXPECT_EQ(orders[0], 0);
    EXPECT_EQ(orders[1] + orders[2], 3);
    EXPECT_EQ(orders[3], 3);
    EXPECT_EQ(orders[4], 4);
    EXPECT_EQ(defines[3]->hide, 1);
    EXPECT_EQ(defines[2]->label, L"X");

    // Dragged, relabelled and unchecked, then cancelled.
    const std::vector<std::wstring> before = state();
    TestMenuDialog dialog(all());
    std::wstring relabelled, dragged;
    bool unchecked = false;
    Headless::setDialogScript([&](Hwnd d) {
        Hwnd list = dialog.list->control;
        Headless::listMouse(list, WmLButtonDown, 60, lineY(0));
        Headless::listMouse(list, WmMouseMove, 60, lineY(3));
        Headless::listMouse(list, WmLButtonUp, 60, lineY(3));
        Headless::listMouse(list, WmLButtonDown, 10, lineY(1));  // the check box
        Headless::listMouse(list, WmLButtonDown, 460, lineY(2));
        Headless::typeText(dialog.list->columns[1].editor->control, L"新しい");
        Headless::listMouse(list, WmLButtonDown, 60, lineY(4));
        relabelled = dialog.list->getItem(2)->getText(1);
        unchecked = !listGetCheck(list, 1);
        dragged = shownNames(*dialog.list)[3];
        Headless::closeDialog(d);
    });
    EXPECT_FALSE(dialog.show());
    EXPECT_EQ(dragged, L"a");
    EXPECT_EQ(relabelled, L"新しい");
    EXPECT_TRUE(unchecked);
    EXPECT_EQ(state(), before);
}

TEST_F(MenuDefineDialogTest, TheRightClickCommandsRearrangeTheRows)
{
    // Opened as a, b, c, d, e (orders made distinct first).
    for (size_t i = 0; i < defines.size(); ++i) defines[i]->order = static_cast<int32_t>(i);
    struct Case {
        const wchar_t* entry;
        int line;  // the right-clicked line, -1 below the rows
        std::vector<std::wstring> order;
    };
    const Case cases[] = {
        {L"先頭に移動", 3, {L"d", L"a", L"b", L"c", L"e"}},
        {L"最後に移動", 1, {L"a", L"c", L"d", L"e", L"b"}},
        {L"先頭に移動", -1, {L"a", L"b", L"c", L"d", L"e"}},
        {L"同じラベルの項目を全て先頭に移動", 4, {L"b", L"e", L"a", L"c", L"d"}},
        {L"同じラベルの項目を全て先頭に移動", -1, {L"a", L"b", L"c", L"d", L"e"}},
        {L"同じラベルの項目を全て最後に移動", 0, {L"b", L"d", L"e", L"a", L"c"}},
        {L"全ての項目をラベルのグループで纏める", 2, {L"a", L"c", L"b", L"e", L"d"}},
    };
    for (const Case& c : cases) {
        TestMenuDialog dialog(all());
        std::vector<std::wstring> shown;
        answerMenu(c.entry);
        Headless::setDialogScript([&](Hwnd d) {
            Headless::listMouse(dialog.list->control, WmRButtonUp, 60, lineY(c.line < 0 ? 8 : c.line));
            shown = shownNames(*dialog.list);
            Headless::closeDialog(d);
        });
        dialog.show();
        EXPECT_EQ(shown, c.order) << c.entry << " on line " << c.line;
    }

    // Grouping distinct labels keeps the order; every check follows the commands.
    for (auto& d : defines) d->label = d->getName();
    for (bool visible : {false, true}) {
        TestMenuDialog dialog(all());
        std::vector<std::wstring> shown;
        std::vector<bool> checks;
        Headless::setDialogScript([&](Hwnd d) {
            answerMenu(L"全ての項目をラベルのグループで纏める");
            Headless::listMouse(dialog.list->control, WmRButtonUp, 60, lineY(2));
            shown = shownNames(*dialog.list);
            answerMenu(visible ? L"全ての項目の表示を有効にする" : L"全ての項目の表示を無効にする");
            Headless::listMouse(dialog.list->control, WmRButtonUp, 60, lineY(8));
            for (int line = 0; line < 5; ++line) checks.push_back(listGetCheck(dialog.list->control, line));
            Headless::clickButton(getDlgItem(d, 6));
        });
        ASSERT_TRUE(dialog.show());
        EXPECT_EQ(shown, (std::vector<std::wstring>{L"a", L"b", L"c", L"d", L"e"}));
        EXPECT_EQ(checks, std::vector<bool>(5, visible));
        for (const auto& d : defines) EXPECT_EQ(d->hide, visible ? 0 : 1) << d->getName();
    }
}

TEST_F(MenuDefineDialogTest, AHeaderClickAndATypedNestedLabelAreStoredAtOk)
{
    defines[0]->label = L"";
    TestMenuDialog dialog(all());
    std::vector<std::wstring> offered;
    Headless::setDialogScript([&](Hwnd d) {
        Hwnd list = dialog.list->control;
        // Descending by name: e, d, c, b, a.
        Headless::clickHeader(list, 0);
        Headless::clickHeader(list, 0);
        Headless::listMouse(list, WmLButtonDown, 460, lineY(4));
        offered = comboEntries(dialog.list->columns[1].editor->control);
        Headless::typeText(dialog.list->columns[1].editor->control, L"A\\B");
        Headless::clickButton(getDlgItem(d, 6));
    });
    ASSERT_TRUE(dialog.show());
    EXPECT_EQ(state(), (std::vector<std::wstring>{L"a:4:A\\B:0", L"b:3::0", L"c:2:X:0", L"d:1:Y:1", L"e:0::0"}));
    EXPECT_EQ(offered, (std::vector<std::wstring>{L"X", L"Y"}));

    // The menus nest it: "A", then "B", holding "a".
    Window::PopupMenu menu;
    std::vector<Menu::MenuDefineBase*> shown;
    for (TestDefine* d : all()) shown.push_back(d);
    Menu::insertDefineMenu(
        menu, shown, [](Menu::MenuDefineBase*) { return std::function<void()>([] {}); },
        [](const Menu::MenuDefineBase*) { return false; });
    Hmenu nested = 0;
    for (int i = 0; i < getMenuItemCount(menu.menu); ++i)
        if (getMenuString(menu.menu, static_cast<uint32_t>(i), MfByPosition) == L"A") nested = getSubMenu(menu.menu, i);
    ASSERT_NE(nested, 0u);
    ASSERT_EQ(getMenuString(nested, 0, MfByPosition), L"B");
    EXPECT_EQ(getMenuString(getSubMenu(nested, 0), 0, MfByPosition), L"a");
}

TEST_F(MenuDefineDialogTest, EffectsAndAliasesShareOneOrder)
{
    TestSupport::writeFile(aliasFile("エイリアス.object"), "");
    effects->registerAlias(L"object", Effect::AliasDefine::kindObjectAlias);
    ASSERT_EQ(effects->getAliasList().size(), 1u);
    Effect::AliasDefine& alias = *effects->getAliasList()[0];
    alias.order = -1;
    const std::vector<Effect::EffectMenuDefine*> opened = effects->getEffectMenuList(0, 0, 0);
    ASSERT_GT(opened.size(), 4u);
    ASSERT_EQ(opened[0], &alias);

    Dialog::EffectMenuDialog dialog;
    Headless::setDialogScript([&](Hwnd d) {
        Hwnd list = dialog.list->control;
        EXPECT_EQ(listItemCount(list), static_cast<int>(opened.size()));
        Headless::listMouse(list, WmLButtonDown, 60, lineY(0));
        Headless::listMouse(list, WmMouseMove, 60, lineY(2));
        Headless::listMouse(list, WmLButtonUp, 60, lineY(2));
        Headless::clickButton(getDlgItem(d, 6));
    });
    ASSERT_TRUE(dialog.show());
    EXPECT_EQ(opened[1]->order, 0);
    EXPECT_EQ(opened[2]->order, 1);
    EXPECT_EQ(alias.order, 2);
    EXPECT_EQ(opened[3]->order, 3);
}

TEST_F(MenuDefineDialogTest, EachKindListsItsOwnDefinitions)
{
    Effect::MovementParamsManager& params = effects->getMovementParamsManager();
    Effect::PaletteManager& palettes = effects->getPaletteManager();
    const struct {
        std::function<std::unique_ptr<Dialog::MenuDefineDialogBase>()> make;
        size_t rows;
    } kinds[] = {
        {[] { return std::make_unique<Dialog::MovementMenuDialog>(); }, effects->getMovementList().size()},
        {[] { return std::make_unique<Dialog::MovementParamsMenuDialog>(); }, params.getMovementParamsList().size()},
        {[] { return std::make_unique<Dialog::PresetColorMenuDialog>(); }, palettes.getPresetColorList().size()},
    };
    ASSERT_GT(kinds[0].rows, 3u);
    for (const auto& kind : kinds) {
        auto dialog = kind.make();
        int lines = -1;
        Headless::setDialogScript([&](Hwnd d) {
            lines = listItemCount(dialog->list->control);
            Headless::closeDialog(d);
        });
        EXPECT_FALSE(dialog->show());
        EXPECT_EQ(lines, static_cast<int>(kind.rows)) << dialog->title;
    }
}

}  // namespace
