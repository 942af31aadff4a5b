// The select editor: its list under the button, the wheel only over the
// open list, one undo step per applied entry over every selected object.
#include <gtest/gtest.h>

#include "effect/EffectItemSelect.h"
#include "panels/settings/EffectItemSelectControl.h"
#include "tests/panels/settings/PanelFixture.h"
#include "window/ListBox.h"

using namespace PanelTest;
namespace Headless = Platform::Ui::Headless;

namespace {

std::shared_ptr<const Effect::EffectItemSelect::SharedList> modes()
{
    auto list = std::make_shared<Effect::EffectItemSelect::SharedList>();
    list->addEntry(0, L"通常");
    list->addEntry(1, L"加算");
    list->addEntry(2, L"減算");
    return list;
}

class ModeFilter : public TestEffect {
public:
    ModeFilter() : TestEffect(L"合成", kindFilter), mode(*this, L"合成モード", 0, modes()) {}
    Effect::EffectItemSelect mode;
};

class SelectEditors : public EditorFixture {
protected:
    void TearDown() override
    {
        Window::ListBox::hide();
        EditorFixture::TearDown();
    }
    Component::EffectItemSelectControl& editor()
    {
        return dynamic_cast<Component::EffectItemSelectControl&>(*panel->blocks.at(1)->editors.at(0));
    }
    void wheelOver(const Window::WindowControl& c, double delta)
    {
        const auto& r = c.controlRect;
        Headless::pointerMove(hwnd(), r.x + r.width / 2, r.y + r.height / 2);
        drain();
        Headless::scroll(hwnd(), r.x + r.width / 2, r.y + r.height / 2, delta);
        drain();
    }
};

TEST_F(SelectEditors, TheWheelStepsOnlyThroughTheOpenListOneUndoStepEach)
{
    auto shown = add<ModeFilter>(0), other = add<ModeFilter>(1);
    for (auto& o : objects) scene().addSelection(o);
    focus(objects[0]);
    const size_t before = steps();
    Component::EffectItemSelectControl& e = editor();
    EXPECT_EQ(e.button.label, L"通常");
    wheelOver(e.button, 1);  // towards the user, list closed
    EXPECT_EQ(shown->mode.value, 0);
    EXPECT_EQ(steps(), before);

    {
        // The list opens on the press.
        const auto& r = e.button.controlRect;
        Headless::pointerMove(hwnd(), r.x + r.width / 2, r.y + r.height / 2);
        Headless::button(hwnd(), 1, true, r.x + r.width / 2, r.y + r.height / 2);
        drain();
    }
    ASSERT_TRUE(Window::ListBox::isOpenFor(&e));
    EXPECT_EQ(Window::ListBox::count(), 3);
    EXPECT_EQ(Window::ListBox::selected(), 0);
    // The open list holds the pointer grab; the button's wheel is what an
    // ungrabbed wheel over it delivers.
    e.button.wheel(0, 0, -120);
    EXPECT_EQ(shown->mode.value, 1);
    EXPECT_EQ(other->mode.value, 1);
    editor().button.wheel(0, 0, -120);
    EXPECT_EQ(shown->mode.value, 2);
    EXPECT_EQ(editor().button.label, L"減算");
    EXPECT_EQ(steps(), before + 2);
    undo->undo();
    drain();
    EXPECT_EQ(shown->mode.value, 1);
    EXPECT_EQ(other->mode.value, 1);
}

TEST_F(SelectEditors, AKeyNoLongerListedIsStoredAsTheSmallestKey)
{
    auto shown = add<ModeFilter>(0);
    shown->mode.value = 2;
    focus(objects[0]);
    editor().select(7);
    EXPECT_EQ(shown->mode.value, 0);
    EXPECT_EQ(editor().button.label, L"通常");
}

class EmptyListFilter : public TestEffect {
public:
    EmptyListFilter()
        : TestEffect(L"空", kindFilter),
          mode(*this, L"モード", 5, std::make_shared<Effect::EffectItemSelect::SharedList>())
    {
    }
    Effect::EffectItemSelect mode;
};

TEST_F(SelectEditors, AnItemWithAnEmptyListKeepsItsValue)
{
    auto shown = add<EmptyListFilter>(0);
    focus(objects[0]);
    EXPECT_EQ(editor().button.label, L"");  // a value the list does not hold shows no name
    editor().select(3);
    EXPECT_EQ(shown->mode.value, 5);
}

}  // namespace
