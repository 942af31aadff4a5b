#pragma once
// The editors that turn a click into a change: a check box with the item's
// name beside it, a toggle button labelled with the name, and a push button
// that hands the click to the item's owner. Toggle and push buttons take the
// slice of the row their item names, so several share one row.
#include "effect/EffectItemButton.h"
#include "effect/EffectItemCheck.h"
#include "panels/settings/EffectItemBaseControl.h"
#include "window/controls/ButtonControl.h"
#include "window/controls/LayoutControl.h"

namespace Component {

class EffectItemCheckControl : public EffectItemControl<Effect::EffectItemCheck> {
public:
    EffectItemCheckControl(Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase>* effect,
                           Effect::EffectItem& item);
    void updateValue() override;
    void setItemValue(bool value, Edit::UpdateSection& scope);

    Control::CheckButtonControl check;
    Control::TextControl label;
};

class EffectItemCheckButtonControl : public EffectItemControl<Effect::EffectItemCheckButton> {
public:
    EffectItemCheckButtonControl(Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase>* effect,
                                 Effect::EffectItem& item);
    void updateValue() override;
    void setItemValue(bool value, Edit::UpdateSection& scope);

    Control::CheckTextButtonControl button;
};

class EffectItemButtonControl : public EffectItemControl<Effect::EffectItemButton> {
public:
    EffectItemButtonControl(Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase>* effect,
                            Effect::EffectItem& item);

    Control::TextButtonControl button;
};

// The editor constructors of these three into the item table.
void installCheckEditors();

}  // namespace Component
