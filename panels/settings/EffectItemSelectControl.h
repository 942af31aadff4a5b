#pragma once
// The choice of one entry of an item's list: beside its label on a button
// that opens the shared drop-down list (the wheel steps through the open
// list), or on a button that opens the entries as a menu and may share its
// row with other buttons. A choice is one undo step over the same item of
// every selected object.
#include <functional>
#include <string>

#include "effect/EffectItemSelect.h"
#include "panels/settings/EffectItemBaseControl.h"
#include "window/controls/ButtonControl.h"
#include "window/controls/LayoutControl.h"

namespace Component {

using ChoiceList = Effect::EffectItemSelect::SharedList;

// The translated label of a listed value; empty for one the list lacks.
std::wstring choiceName(const ChoiceList* list, int32_t value);
// The shared drop-down list under the button with every entry of the list,
// the current one selected; a chosen entry runs choose with its key.
void openChoiceList(Window::WindowControl& button, const ChoiceList& list, int32_t current, const void* owner,
                    const std::function<void(int32_t)>& choose);
// The button's wheel steps through the owner's list, only while it is open.
void wheelThroughList(Control::TextButtonWheelControl& button, const void* owner);

class EffectItemSelectControl : public EffectItemControl<Effect::EffectItemSelect>,
                                public EffectItemSelectBase<Effect::EffectItemSelect> {
public:
    EffectItemSelectControl(Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase>* effect,
                            Effect::EffectItem& item);
    ~EffectItemSelectControl() override;
    void updateValue() override;
    // A key no longer listed becomes the smallest listed key.
    void select(int32_t key) override;
    void openList();

    Control::TextControl label;
    Control::TextButtonWheelControl button;

private:
    template <class Editor>
    friend void selectEntry(Editor& editor, int32_t key);
};

class EffectItemSelectButtonControl : public EffectItemControl<Effect::EffectItemSelectButton> {
public:
    EffectItemSelectButtonControl(Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase>* effect,
                                  Effect::EffectItem& item);
    void updateValue() override;
    void select(int32_t key);
    void showMenu();

    Control::TextButtonControl button;

private:
    template <class Editor>
    friend void selectEntry(Editor& editor, int32_t key);
};

// A font: the list of the installed fonts, and the font menu on the label.
class EffectItemFontSelectControl : public EffectItemControl<Effect::EffectItemFontSelect>,
                                    public EffectItemSelectBase<Effect::EffectItemFontSelect> {
public:
    EffectItemFontSelectControl(Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase>* effect,
                                Effect::EffectItem& item);
    ~EffectItemFontSelectControl() override;
    void updateValue() override;
    void select(int32_t key) override;
    void openList();
    void showFontMenu();

    Control::TextButtonControl nameButton;
    Control::TextButtonWheelControl button;

private:
    template <class Editor>
    friend void selectEntry(Editor& editor, int32_t key);
};

void installSelectEditors();

}  // namespace Component
