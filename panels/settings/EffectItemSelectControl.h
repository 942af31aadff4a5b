#pragma once
// The choice of one entry of an item's list: beside its label on a button
// that opens the shared drop-down list (the wheel steps through the open
// list), or on a button that opens the entries as a menu and may share its
// row with other buttons. A choice is one undo step over the same item of
// every selected object.
#include "effect/EffectItemSelect.h"
#include "panels/settings/EffectItemBaseControl.h"
#include "window/controls/ButtonControl.h"
#include "window/controls/LayoutControl.h"

namespace Component {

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

void installSelectEditors();

}  // namespace Component
