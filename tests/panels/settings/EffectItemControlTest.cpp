// The editor rows: the one discrete change with its undo step and the same
// item of the other selected objects, row clicks, row slices.
#include <gtest/gtest.h>

#include "effect/EffectItemNumber.h"
#include "effect/EffectService.h"
#include "effect/ItemControlTable.h"
#include "tests/panels/settings/PanelFixture.h"

using namespace PanelTest;

namespace {

class ItemEditors : public PanelFixture {
protected:
    void SetUp() override { openPanel(); }
    Component::EffectItemCheckControl& checkEditor(size_t block, size_t row)
    {
        auto* c = dynamic_cast<Component::EffectItemCheckControl*>(panel->blocks.at(block)->editors.at(row).get());
        EXPECT_NE(c, nullptr);
        return *c;
    }
};

TEST_F(ItemEditors, ACheckChangesTheSameItemOfEverySelectedObjectInOneUndoStep)
{
    auto shownFilter = std::make_shared<CheckFilter>();
    auto shown = mediaObject(0, shownFilter);
    auto sameA = std::make_shared<CheckFilter>(), sameB = std::make_shared<CheckFilter>();
    auto a = mediaObject(1, sameA), b = mediaObject(2, sameB);
    // Another definition at that place, and the same definition whose item has another name.
    auto otherDefinition = std::make_shared<CheckFilter>(L"別のフィルタ");
    auto otherName = std::make_shared<CheckFilter>(L"チェック", L"別の名前");
    auto c = mediaObject(3, otherDefinition), d = mediaObject(4, otherName);
    for (auto& o : {shown, a, b, c, d}) scene().addSelection(o);
    focus(shown);
    const size_t stepsBefore = scene().undoHistory.steps.size();

    Component::EffectItemCheckControl& editor = checkEditor(1, 0);
    clickOn(editor.check);
    EXPECT_TRUE(shownFilter->first.value);
    EXPECT_TRUE(sameA->first.value);
    EXPECT_TRUE(sameB->first.value);
    EXPECT_FALSE(otherDefinition->first.value);
    EXPECT_FALSE(otherName->first.value);
    EXPECT_FALSE(sameA->second.value);
    EXPECT_EQ(scene().undoHistory.steps.size(), stepsBefore + 1);

    undo->undo();
    drain();
    EXPECT_FALSE(shownFilter->first.value);
    EXPECT_FALSE(sameA->first.value);
    EXPECT_FALSE(sameB->first.value);
    EXPECT_FALSE(checkEditor(1, 0).check.checked);
}

TEST_F(ItemEditors, OnlyTheShownObjectChangesWithoutASelection)
{
    auto shownFilter = std::make_shared<CheckFilter>(), other = std::make_shared<CheckFilter>();
    auto shown = mediaObject(0, shownFilter);
    mediaObject(1, other);
    focus(shown);
    Component::EffectItemCheckControl& editor = checkEditor(1, 1);
    // The label toggles as the box does.
    clickOn(editor.label);
    EXPECT_TRUE(shownFilter->second.value);
    EXPECT_FALSE(other->second.value);
    EXPECT_TRUE(checkEditor(1, 1).check.checked);
    clickOn(checkEditor(1, 1).label);
    EXPECT_FALSE(shownFilter->second.value);
}

TEST_F(ItemEditors, ARowWithoutAClickCallbackTakesNoPress)
{
    auto filter = std::make_shared<ButtonFilter>();
    auto shown = mediaObject(0, filter);
    focus(shown);
    Component::EffectItemBaseControl& row = *panel->blocks[1]->editors[2];
    ASSERT_FALSE(row.clickCallback);
    const int x = row.controlRect.x + 1, y = row.controlRect.y + row.controlRect.height / 2;
    Platform::Ui::Headless::pointerMove(hwnd(), x, y);
    drain();
    Platform::Ui::Headless::button(hwnd(), 1, true, x, y);
    drain();
    EXPECT_FALSE(row.pressed);
    Platform::Ui::Headless::button(hwnd(), 1, false, x, y);
    drain();
}

TEST_F(ItemEditors, ButtonItemsShareARowAndAPushReachesTheOwner)
{
    auto filter = std::make_shared<ButtonFilter>();
    auto shown = mediaObject(0, filter);
    focus(shown);
    const auto& editors = panel->blocks[1]->editors;
    ASSERT_EQ(editors.size(), 3u);
    const Window::MouseRect l = editors[0]->controlRect, r = editors[1]->controlRect, p = editors[2]->controlRect;
    const Window::MouseRect block = panel->blocks[1]->controlRect;
    EXPECT_EQ(l.y, r.y);
    EXPECT_EQ(l.x, block.x);
    EXPECT_EQ(l.x + l.width, r.x);
    EXPECT_EQ(r.x + r.width, block.x + block.width);
    EXPECT_EQ(p.y, l.y + l.height);
    EXPECT_EQ(block.height, Component::EffectSetting::headerRowHeight() + 2 * editors[0]->rowHeight);

    auto& right = dynamic_cast<Component::EffectItemCheckButtonControl&>(*editors[1]);
    clickOn(right.button);
    EXPECT_TRUE(filter->right.value);
    EXPECT_FALSE(filter->left.value);
    clickOn(dynamic_cast<Component::EffectItemButtonControl&>(*panel->blocks[1]->editors[2]).button);
    EXPECT_EQ(filter->pushes, 1);
}

TEST_F(ItemEditors, AHiddenCheckShowsNoRowAndAnItemWithoutEditorIsSkipped)
{
    auto filter = std::make_shared<CheckFilter>();
    filter->second.shown = false;
    auto shown = mediaObject(0, filter);
    focus(shown);
    ASSERT_EQ(panel->blocks[1]->editors.size(), 1u);
    EXPECT_EQ(panel->blocks[1]->editors[0]->getItem(), &filter->first);
    EXPECT_EQ(panel->blocks[1]->findItemControl(&filter->second), nullptr);
    EXPECT_THROW(panel->blocks[1]->editors[0]->updateFile(L"/tmp/a.png"), std::exception);
}

class NumberFilter : public TestEffect {
public:
    explicit NumberFilter(const wchar_t* name = L"数値", const wchar_t* itemName = L"X")
        : TestEffect(name, kindFilter), x(*this, itemName, 0, -100, 100, 0.1)
    {
    }
    Effect::EffectItemNumber x;
};

class NumberRow : public Component::EffectItemControl<Effect::EffectItemNumber> {
public:
    using EffectItemControl::EffectItemControl;
};

TEST_F(ItemEditors, SameNumberItemsAreTheShownOnesFirstThenTheSelectedOnesWithTheSameEffect)
{
    installEditor<Effect::EffectItemNumber, NumberRow>();
    // Number items take their movement from the registry.
    Effect::EffectService& registry = System::acquireInstance<Effect::EffectService>();
    (void)registry;
    auto shownFilter = std::make_shared<NumberFilter>(), same = std::make_shared<NumberFilter>();
    auto shown = mediaObject(0, shownFilter), a = mediaObject(1, same);
    auto b = mediaObject(2, std::make_shared<NumberFilter>(L"数値", L"Y"));
    auto c = mediaObject(3, std::make_shared<NumberFilter>(L"別"));
    for (auto& o : {shown, a, b, c}) scene().addSelection(o);
    focus(shown);
    std::vector<std::pair<Edit::Object*, Effect::EffectItemNumber*>> seen;
    panel->blocks[1]->editors[0]->forEachSameItem(
        [&](const std::shared_ptr<Edit::Object>& o, Effect::EffectItemNumber* n) { seen.emplace_back(o.get(), n); });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(shown.get(), &shownFilter->x));
    EXPECT_EQ(seen[1], std::make_pair(a.get(), &same->x));
    Effect::setItemControlConstructor(typeid(Effect::EffectItemNumber), nullptr);
    focus(nullptr);
    for (auto& o : {shown, a, b, c}) o->effects.clear();
    System::releaseInstance<Effect::EffectService>();
}

}  // namespace
