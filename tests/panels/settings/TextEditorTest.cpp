// The string and text editors over the real edit and undo services: one
// step a change, the box's own undo keys, what the boxes refuse.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include "effect/EffectItemText.h"
#include "panels/settings/EffectItemTextControl.h"
#include "platform/ui/KeyState.h"
#include "tests/panels/settings/PanelFixture.h"

using namespace PanelTest;
namespace Headless = Platform::Ui::Headless;

namespace {

class TextFilter : public TestEffect {
public:
    TextFilter() : TestEffect(L"テキスト", kindFilter), name(*this, L"名前", L""), text(*this, L"テキスト", L"") {}
    Effect::EffectItemString name;
    Effect::EffectItemText text;
};

class TextEditors : public EditorFixture {
protected:
    Component::EffectItemStringControl& stringEditor()
    {
        return dynamic_cast<Component::EffectItemStringControl&>(*panel->blocks.at(1)->editors.at(0));
    }
    Component::EffectItemTextControl& textEditor()
    {
        return dynamic_cast<Component::EffectItemTextControl&>(*panel->blocks.at(1)->editors.at(1));
    }
    void key(uint32_t keyval, uint32_t modifiers = 0)
    {
        Headless::key(hwnd(), keyval, true, modifiers);
        Headless::key(hwnd(), keyval, false, modifiers);
        drain();
    }
    void undoKey() { key(GDK_KEY_z, Platform::Ui::KeyControl); }
    void redoKey() { key(GDK_KEY_Z, Platform::Ui::KeyControl | Platform::Ui::KeyShift); }
};

TEST_F(TextEditors, EachTypedCharacterIsAStepAndTheBoxUndoesAndRedoesThemOneByOne)
{
    auto shown = add<TextFilter>(0), other = add<TextFilter>(1);
    for (auto& o : objects) scene().addSelection(o);
    focus(objects[0]);
    const size_t before = steps();
    clickOn(textEditor().box);
    for (uint32_t k : {GDK_KEY_a, GDK_KEY_b, GDK_KEY_c, GDK_KEY_d, GDK_KEY_e}) key(k);
    EXPECT_EQ(shown->text.text, L"abcde");
    EXPECT_EQ(other->text.text, L"");  // the focused object only
    EXPECT_EQ(steps(), before + 5);
    undoKey();
    EXPECT_EQ(shown->text.text, L"abcd");
    EXPECT_EQ(textEditor().box.text, L"abcd");
    undoKey();
    EXPECT_EQ(shown->text.text, L"abc");
    redoKey();
    EXPECT_EQ(shown->text.text, L"abcd");
    EXPECT_EQ(mouse->getFocused(), &textEditor().box);  // still typing in the box
}

TEST_F(TextEditors, AnUndoToTextOfTheSameLengthShowsAndTheNextKeyDoesNotRevertIt)
{
    auto shown = add<TextFilter>(0);
    focus(objects[0]);
    clickOn(textEditor().box);
    key(GDK_KEY_a);
    key(GDK_KEY_BackSpace);
    key(GDK_KEY_b);
    ASSERT_EQ(shown->text.text, L"b");
    undoKey();  // back to the empty text
    undoKey();  // "a": the same length as "b"
    EXPECT_EQ(shown->text.text, L"a");
    EXPECT_EQ(textEditor().box.text, L"a");
    // The caret was clamped into the empty text on the way, so it is at 0.
    key(GDK_KEY_x);
    EXPECT_EQ(shown->text.text, L"xa");
}

TEST_F(TextEditors, TheBoxUndoDoesNothingAfterAnotherItemChanged)
{
    auto shown = add<TextFilter>(0);
    focus(objects[0]);
    clickOn(textEditor().box);
    key(GDK_KEY_a);
    // Another item's change is the step on top.
    clickOn(stringEditor().box);
    key(GDK_KEY_n);
    ASSERT_EQ(shown->name.text, L"n");
    clickOn(textEditor().box);
    undoKey();
    EXPECT_EQ(shown->text.text, L"a");
    EXPECT_EQ(shown->name.text, L"n");
}

TEST_F(TextEditors, VariationSelectorsAndLineBreaksAreRefused)
{
    auto shown = add<TextFilter>(0);
    focus(objects[0]);
    clickOn(textEditor().box);
    key(GDK_KEY_a);
    Headless::imeCommit(hwnd(), L"\u2764\uFE0F");
    drain();
    EXPECT_EQ(shown->text.text, L"a\u2764");
    key(GDK_KEY_Return);
    EXPECT_EQ(shown->text.text, L"a\u2764\n");  // the text item takes line breaks
    clickOn(stringEditor().box);
    key(GDK_KEY_s);
    key(GDK_KEY_Return);
    Headless::imeCommit(hwnd(), L"t\nu");
    drain();
    EXPECT_EQ(shown->name.text, L"stu");
}

}  // namespace
