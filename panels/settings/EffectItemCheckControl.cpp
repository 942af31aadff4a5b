#include "panels/settings/EffectItemCheckControl.h"

#include <typeindex>

#include "edit/EditService.h"
#include "edit/UpdateSection.h"
#include "effect/ItemControlTable.h"
#include "panels/settings/SettingText.h"

namespace Component {

namespace {

// A toggle's change: the new state written in a scope of its own.
template <class Editor>
void toggled(Editor& editor, bool on)
{
    if (!editor.editService) return;
    Edit::UpdateSection scope(*editor.editService);
    editor.setItemValue(on, scope);
}

// The whole row toggles as the button does.
void clickThrough(Control::CheckButtonControl& button)
{
    button.checked = !button.checked;
    button.paint();
    if (button.onChange) button.onChange(button);
}

}  // namespace

EffectItemCheckControl::EffectItemCheckControl(Window::WindowControlHost& host,
                                               std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& item_)
    : EffectItemControl(host, effect, item_, defaultRowHeight()),
      check(valueArea, 0, 0, rowHeight, 0),
      label(valueArea, rowHeight + marginWidth, 0, 0, 0, effectText(item_.name), 0)
{
    check.onChange = [this](Control::CheckButtonControl& c) { toggled(*this, c.checked); };
    clickCallback = [this] { clickThrough(check); };
    updateValue();
}

void EffectItemCheckControl::updateValue()
{
    check.setChecked(item->value);
}

void EffectItemCheckControl::setItemValue(bool value, Edit::UpdateSection& scope)
{
    writeValue(scope, [value](Effect::EffectItemCheck& i) { i.value = value; });
}

namespace {

// The value area of a button that does not start its row has no left margin.
void placeButtonArea(EffectItemBaseControl& editor, const Effect::ButtonRowPlacement& slice)
{
    editor.leftFraction = slice.rowStart;
    editor.rightFraction = slice.rowEnd;
    editor.valueArea.setPlacement(editor.leftFraction > 0 ? 0 : editor.marginWidth, 0, -editor.marginWidth, -2);
    editor.updateLayout();
}

}  // namespace

EffectItemCheckButtonControl::EffectItemCheckButtonControl(Window::WindowControlHost& host,
                                                           std::shared_ptr<Effect::EffectBase>* effect,
                                                           Effect::EffectItem& item_)
    : EffectItemControl(host, effect, item_, defaultRowHeight()), button(valueArea, 0, 0, 0, 0, effectText(item_.name))
{
    placeButtonArea(*this, *item);
    button.onChange = [this](Control::CheckButtonControl& c) { toggled(*this, c.checked); };
    clickCallback = [this] { clickThrough(button); };
    updateValue();
}

void EffectItemCheckButtonControl::updateValue()
{
    button.setChecked(item->value);
}

void EffectItemCheckButtonControl::setItemValue(bool value, Edit::UpdateSection& scope)
{
    writeValue(scope, [value](Effect::EffectItemCheckButton& i) { i.value = value; });
}

EffectItemButtonControl::EffectItemButtonControl(Window::WindowControlHost& host,
                                                 std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& item_)
    : EffectItemControl(host, effect, item_, defaultRowHeight()), button(valueArea, 0, 0, 0, 0, 0)
{
    button.label = effectText(item_.name);
    placeButtonArea(*this, *item);
    button.onClick = [this](Control::ButtonControl&) {
        // What the click does is the owning effect's business.
        if (item->callback) {
            const Effect::EffectItemButton::Callback callback = item->callback;
            callback();
        }
    };
}

void installCheckEditors()
{
    auto check = [](Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase>* effect,
                    Effect::EffectItem& item) -> std::shared_ptr<EffectItemBaseControl> {
        // A check is shown only while its shown flag is set.
        if (!static_cast<Effect::EffectItemCheck&>(item).shown) return nullptr;
        return std::make_shared<EffectItemCheckControl>(host, effect, item);
    };
    Effect::setItemControlConstructor(typeid(Effect::EffectItemCheck), check);
    Effect::setItemControlConstructor(typeid(Effect::EffectItemCheckInteger), check);
    Effect::setItemControlConstructor(
        typeid(Effect::EffectItemCheckButton),
        [](Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& item) {
            return std::static_pointer_cast<EffectItemBaseControl>(
                std::make_shared<EffectItemCheckButtonControl>(host, effect, item));
        });
    Effect::setItemControlConstructor(
        typeid(Effect::EffectItemButton),
        [](Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& item) {
            return std::static_pointer_cast<EffectItemBaseControl>(
                std::make_shared<EffectItemButtonControl>(host, effect, item));
        });
}

}  // namespace Component
