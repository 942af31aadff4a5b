// The number editor over the real edit and undo services: the views, the
// gesture as one undo step over every selected object, typed values, the
// movement and its flags.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include "effect/EffectDefine.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/EffectService.h"
#include "effect/MovementBase.h"
#include "effect/MovementDirectory.h"
#include "panels/settings/EffectItemNumberControl.h"
#include "panels/settings/SettingIcons.h"
#include "panels/settings/TimeControlHook.h"
#include "tests/panels/settings/PanelFixture.h"

using namespace PanelTest;
namespace Headless = Platform::Ui::Headless;

namespace {

class PositionFilter : public TestEffect {
public:
    explicit PositionFilter(const wchar_t* name = L"位置")
        : TestEffect(name, kindFilter), x(*this, L"X", 0, -1000, 1000, 0.01), y(*this, L"Y", 0, -1000, 1000, 0.01)
    {
    }
    Effect::EffectItemNumber x;
    Effect::EffectItemNumber y;
};

// Y follows X and asks the panel to show it.
class FollowingFilter : public PositionFilter {
public:
    FollowingFilter() { x.notify = true; }
    bool command(NotifyParam& param) override
    {
        if (param.code != notifyItemChanged || param.item != &x) return false;
        y.values = x.values;
        param.scope->refreshSettingPanel = true;
        return true;
    }
};

class GroupedFilter : public PositionFilter {
public:
    Effect::EffectItemNumberGroup group{*this, L"座標", {&x, &y}};
};

class NumberEditor : public PanelFixture {
protected:
    void SetUp() override
    {
        openPanel();
        // Number items take their movement from the registry.
        registry = &System::acquireInstance<Effect::EffectService>();
    }
    void TearDown() override
    {
        focus(nullptr);
        for (auto& o : objects) o->effects.clear();
        objects.clear();
        // Its definitions save into the settings file, which goes with the dock.
        System::releaseInstance<Effect::EffectService>();
        PanelFixture::TearDown();
    }
    std::shared_ptr<PositionFilter> add(int32_t layer)
    {
        auto f = std::make_shared<PositionFilter>();
        objects.push_back(mediaObject(layer, f));
        return f;
    }
    Component::EffectItemNumberControl& editor()
    {
        auto* c = dynamic_cast<Component::EffectItemNumberControl*>(panel->blocks.at(1)->editors.at(0).get());
        EXPECT_NE(c, nullptr);
        return *c;
    }
    void type(uint32_t keyval, uint32_t modifiers = 0)
    {
        Headless::key(hwnd(), keyval, true, modifiers);
        Headless::key(hwnd(), keyval, false, modifiers);
        drain();
    }
    size_t steps() { return scene().undoHistory.steps.size(); }
    void clickIcon(const Component::EffectItemNumberControl& c)
    {
        const Window::MouseRect& a = c.movementButton.iconControl.area;
        clickAt(a.x + a.width / 2, a.y + a.height / 2);
    }

    Effect::EffectService* registry = nullptr;
    std::vector<std::shared_ptr<Edit::Object>> objects;
};

TEST_F(NumberEditor, SetValueRoundsHalvesAwayClampsAndIgnoresAnIndexOutsideTheList)
{
    // Scale 100, range -1000..1000 steps.
    Effect::EffectItemNumber n(L"X", 0, -10, 10, 0.01);
    n.values = {0, 0};
    const struct {
        double value;
        int32_t index;
        int32_t first, second;
    } cases[] = {{2.125, 0, 213, 0},    {-2.125, 0, -213, 0}, {50, 1, -213, 1000},
                 {-50, 0, -1000, 1000}, {7, 2, -1000, 1000},  {7, -1, -1000, 1000}};
    for (const auto& c : cases) {
        n.setValue(c.value, c.index);
        EXPECT_EQ(n.values[0], c.first) << c.value;
        EXPECT_EQ(n.values[1], c.second) << c.value;
    }
}

TEST_F(NumberEditor, ADragChangesEverySelectedObjectAndIsOneUndoStep)
{
    auto shown = add(0), a = add(1), b = add(2);
    for (auto& o : objects) scene().addSelection(o);
    focus(objects[0]);
    const size_t before = steps();
    Component::EffectItemNumberControl& e = editor();
    ASSERT_FALSE(e.twoValueView());  // one value: one slider
    const auto& r = e.startSlider.sliderButton.controlRect;
    const int y = r.y + r.height / 2, x0 = r.x + r.width / 2;
    Headless::pointerMove(hwnd(), x0, y);
    Headless::button(hwnd(), 1, true, x0, y);
    drain();
    for (int i = 1; i <= 200; ++i) {
        Headless::pointerMove(hwnd(), x0 + i, y);
        drain();
    }
    Headless::button(hwnd(), 1, false, x0 + 200, y);
    drain();
    const int32_t moved = shown->x.values[0];
    EXPECT_GT(moved, 0);
    EXPECT_EQ(a->x.values[0], moved);
    EXPECT_EQ(b->x.values[0], moved);
    EXPECT_EQ(steps(), before + 1);
    undo->undo();
    drain();
    EXPECT_EQ(shown->x.values[0], 0);
    EXPECT_EQ(a->x.values[0], 0);
    EXPECT_EQ(b->x.values[0], 0);
    EXPECT_EQ(editor().startSlider.value, 0);
    // Done again, the editor shows the dragged value once more.
    undo->redo();
    drain();
    EXPECT_EQ(shown->x.values[0], moved);
    EXPECT_EQ(editor().startSlider.value, moved);
    // The one-value row's hidden second slider neither paints over the
    // first nor takes its pointer.
    EXPECT_EQ(editor().endSlider.sliderButton.visibleRect.width, 0);
    EXPECT_GT(editor().startSlider.sliderButton.visibleRect.width, 0);
}

TEST_F(NumberEditor, ATypedValueClampsAndCommitsItsStepWhenTheBoxLosesFocus)
{
    auto shown = add(0);
    focus(objects[0]);
    const size_t before = steps();
    Component::EffectItemNumberControl& e = editor();
    clickOn(e.startSlider.sliderButton);
    ASSERT_TRUE(e.startSlider.editorOpen());
    for (uint32_t k : {GDK_KEY_5, GDK_KEY_0, GDK_KEY_0, GDK_KEY_0}) type(k);
    EXPECT_EQ(shown->x.values[0], 100000);  // 5000 beyond the maximum 1000
    EXPECT_EQ(steps(), before);             // still open while typing
    // Tab moves to the next editor's box.
    type(GDK_KEY_Tab);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_FALSE(e.startSlider.editorOpen());
    undo->undo();
    drain();
    EXPECT_EQ(shown->x.values[0], 0);
}

TEST_F(NumberEditor, AnEditorDeletedInMidGestureCommitsItsStep)
{
    auto shown = add(0);
    focus(objects[0]);
    const size_t before = steps();
    Component::EffectItemNumberControl& e = editor();
    clickOn(e.startSlider.sliderButton);
    type(GDK_KEY_7);
    EXPECT_EQ(shown->x.values[0], 700);
    panel->rebuildBlocks();
    drain();
    EXPECT_EQ(steps(), before + 1);
    undo->undo();
    drain();
    EXPECT_EQ(shown->x.values[0], 0);
}

TEST_F(NumberEditor, TheViewModeDecidesOneOrTwoSlidersAndTheValueIndex)
{
    auto f = add(0);
    Edit::Object& o = *objects[0];
    f->x.setMovement(*Effect::MovementDirectory::linearSpeed());
    const struct {
        int32_t mode;
        std::vector<int32_t> midPoints;
        int32_t frame;
        bool two;
        int32_t index;
    } cases[] = {
        {2, {50}, 70, true, 1},       // section 1 of two: values 1 and 2
        {1, {}, 10, true, 0},         // one section: start and end
        {1, {30, 60}, 65, false, 2},  // three sections: the nearest key point
        {0, {50}, 70, false, 1},
    };
    for (const auto& c : cases) {
        o.midPoints = c.midPoints;
        f->x.resizeValues(o.midPointCount() + 2);
        for (size_t i = 0; i < f->x.values.size(); ++i) f->x.values[i] = static_cast<int32_t>(i) * 100;
        panel->sectionViewMode = c.mode;
        focus(objects[0]);
        panel->setCurrentFrame(c.frame);
        panel->rebuildBlocks();
        drain();
        Component::EffectItemNumberControl& e = editor();
        EXPECT_EQ(e.twoValueView(), c.two) << c.mode;
        EXPECT_EQ(e.valueIndex, c.index) << c.mode;
        EXPECT_EQ(e.startSlider.value, c.index * 100) << c.mode;
        EXPECT_EQ(e.endSlider.visible, c.two) << c.mode;
        focus(nullptr);
    }
}

TEST_F(NumberEditor, TheCurrentMovementLeavesNoStepAndAFlagSkipsOtherMovements)
{
    auto shown = add(0), other = add(1);
    for (auto& o : objects) scene().addSelection(o);
    focus(objects[0]);
    Effect::MovementDefine& linear = registry->findMovement(L"直線移動");
    const size_t before = steps();
    Effect::MovementDefine& current = registry->findMovement(shown->x.movement->name);
    editor().updateMovement(objects[0], current);
    drain();
    EXPECT_EQ(steps(), before);
    // Only the focused object moves linearly; "加速" reaches it alone.
    {
        Edit::UpdateSection scope(*edit);
        shown->x.setMovement(linear.getMovement());
        shown->x.resizeValues(2);
    }
    drain();
    editor().updateMovementFlag(objects[0], &linear.getMovement(), 1);
    drain();
    EXPECT_EQ(shown->x.flags & 1, 1);
    EXPECT_EQ(other->x.flags & 1, 0);
    EXPECT_EQ(steps(), before + 1);
}

TEST_F(NumberEditor, TheIconOpensTheTimeControlHookOrTheParameterDialog)
{
    // A curve movement, one with a parameter, and one with neither.
    Effect::MovementBase curve(L"曲線", -1, -1, -1, 0, false, true, true);
    Effect::MovementBase repeat(L"反復", -1, -1, -1, 0, false, true, false, {3.0});
    Effect::MovementBase plain(L"平坦", -1, -1, -1, 0, false, true, false);
    auto f = add(0);
    std::vector<std::pair<Edit::Object*, Effect::EffectItemNumber*>> opened;
    Component::timeControlHooks().open = [&](const std::shared_ptr<Edit::Object>& o, Effect::EffectItemNumber& n) {
        opened.emplace_back(o.get(), &n);
    };
    std::vector<double> asked;
    edit->dialogHooks.inputNumber = [&](const std::wstring& title, const std::wstring& label, double, double,
                                        double& value) {
        EXPECT_EQ(title, L"反復");
        EXPECT_EQ(label, L"設定値");
        asked.push_back(value);
        value = 5;
        return true;
    };
    auto show = [&](Effect::MovementBase& m) -> Component::EffectItemNumberControl& {
        f->x.setMovement(m);
        f->x.movementParams = m.defaultParams;
        focus(nullptr);
        focus(objects[0]);
        panel->resize();
        drain();
        return editor();
    };
    Component::EffectItemNumberControl& c = show(curve);
    EXPECT_EQ(c.movementButton.vectorIcon, &Control::SettingIcons::timeCurve());
    EXPECT_EQ(c.movementButton.iconToolTip, L"時間制御を編集");
    EXPECT_EQ(c.movementButton.toolTip, L"曲線");
    clickIcon(c);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, objects[0].get());
    EXPECT_EQ(opened[0].second, &f->x);

    const size_t before = steps();
    Component::EffectItemNumberControl& r = show(repeat);
    EXPECT_EQ(r.movementButton.vectorIcon, &Control::SettingIcons::movementValue());
    EXPECT_EQ(r.movementButton.toolTip, L"反復 : 3");
    clickIcon(r);
    EXPECT_EQ(asked, std::vector<double>{3.0});
    EXPECT_EQ(f->x.movementParams, std::vector<double>{5.0});
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(opened.size(), 1u);

    // No icon: the whole button opens the menu, whose parameter entry is gone.
    Component::EffectItemNumberControl& p = show(plain);
    EXPECT_EQ(p.movementButton.vectorIcon, nullptr);
    EXPECT_FALSE(p.movementButton.iconControl.visible);
    // Choosing a curve movement shows the window when the window wants that.
    bool shows = false;
    Component::timeControlHooks().openOnMovementChoice = [&] { return shows; };
    p.updateMovement(objects[0], registry->findMovement(L"直線移動(時間制御)"));
    drain();
    EXPECT_EQ(opened.size(), 1u);
    shows = true;
    editor().updateMovement(objects[0], registry->findMovement(L"補間移動(時間制御)"));
    drain();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].second, &f->x);
    Component::timeControlHooks().open = nullptr;
    Component::timeControlHooks().openOnMovementChoice = nullptr;
    edit->dialogHooks.inputNumber = nullptr;
}

TEST_F(NumberEditor, TheMenuOffersTheParameterAndTheGroupEntries)
{
    Effect::MovementBase repeat(L"反復", -1, -1, -1, 0, false, true, false, {2.5});
    auto f = std::make_shared<GroupedFilter>();
    objects.push_back(mediaObject(0, f));
    Effect::EffectItemNumberGroup& group = f->group;
    f->x.setMovement(repeat);
    f->x.movementParams = {2.5};
    focus(objects[0]);
    panel->resize();
    drain();
    const size_t before = steps();
    {
        MenuAnswer menu(L"グループ化 [X,Y]");
        clickOn(editor().movementButton, 8);
        EXPECT_TRUE(menu.has(L"設定 : 2.5"));
        EXPECT_FALSE(menu.checked(L"グループ化 [X,Y]"));
    }
    EXPECT_TRUE(group.grouped);
    EXPECT_EQ(steps(), before + 1);
    // Grouped: the members take the item's movement.
    EXPECT_EQ(f->y.movement, &repeat);
    {
        MenuAnswer menu;
        clickOn(editor().movementButton, 8);
        EXPECT_TRUE(menu.checked(L"グループ化 [X,Y]"));
    }
    undo->undo();
    drain();
    EXPECT_FALSE(group.grouped);
}

TEST_F(NumberEditor, ASliderStepRepaintsItsRowAloneUnlessTheScopeAsksForMore)
{
    auto f = std::make_shared<FollowingFilter>();
    objects.push_back(mediaObject(0, f));
    focus(objects[0]);
    auto& x = editor();
    auto& y = dynamic_cast<Component::EffectItemNumberControl&>(*panel->blocks.at(1)->editors.at(1));
    const Window::MouseRect r = y.startSlider.sliderButton.controlRect;
    auto face = [&] {
        std::vector<uint32_t> pixels;
        for (int py = r.y; py < r.y + r.height; ++py)
            for (int px = r.x; px < r.x + r.width; ++px) pixels.push_back(at(px, py));
        return pixels;
    };
    const std::vector<uint32_t> before = face();
    x.startSlider.onBeginEdit(x.startSlider);
    x.startSlider.sliderButton.mouseDrag(30, 0);
    x.startSlider.onEndEdit(x.startSlider);
    drain();
    EXPECT_NE(f->x.values[0], 0);
    EXPECT_EQ(y.startSlider.value, f->x.values[0]) << "the other row shows what the effect wrote";
    EXPECT_TRUE(face() != before) << "and is drawn again";
    EXPECT_FALSE(panel->changeShownByEditor);
}

}  // namespace
