#include "panels/settings/EffectItemSelectControl.h"

#include <typeindex>

#include "edit/EditService.h"
#include "edit/UpdateSection.h"
#include "effect/ItemControlTable.h"
#include "panels/settings/SettingText.h"
#include "window/ListBox.h"
#include "window/Menu.h"

namespace Component {

namespace {

std::wstring entryName(const Effect::EffectItemSelect& item)
{
    // A value the list does not hold (a stale file, an empty list) shows no name.
    const wchar_t* name = item.list && item.list->hasValue(item.value) ? item.list->getLabel(item.value) : nullptr;
    return name ? effectText(name) : std::wstring();
}

}  // namespace

template <class Editor>
void selectEntry(Editor& editor, int32_t key)
{
    if (!editor.editService) return;
    {
        Edit::UpdateSection scope(*editor.editService);
        // Each item validates the key against its own list; an item whose list
        // is empty has no key to take and stays as it is.
        editor.writeValue(scope, [key](Effect::EffectItemSelect& s) {
            if (s.list && !s.list->entries.empty()) s.value = s.list->validValue(key);
        });
        editor.updateValue();
    }
    if (!Control::nothingVisible(editor.button)) editor.button.paint();
}

EffectItemSelectControl::EffectItemSelectControl(Window::WindowControlHost& host,
                                                 std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& item_)
    : EffectItemControl(host, effect, item_, defaultRowHeight()),
      label(valueArea, 0, 0, headerWidth, 0, effectText(item_.name), 0),
      button(valueArea, headerWidth + marginWidth, 0, 0, 0, 1)
{
    Control::LayoutControl::leaveMouseService(label);
    button.onClick = [this](Control::ButtonControl&) { openList(); };
    // The wheel steps through the list only while this editor's list is open.
    button.wheelAccept = [this](Control::TextButtonWheelControl&) { return Window::ListBox::isOpenFor(this); };
    button.onWheel = [this](Control::TextButtonWheelControl&, int delta) {
        if (!Window::ListBox::isOpenFor(this)) return;
        Window::ListBox::moveSelection(delta < 0 ? 1 : -1);
    };
    updateValue();
}

EffectItemSelectControl::~EffectItemSelectControl()
{
    // The open list's entries call back into this editor.
    if (Window::ListBox::isOpenFor(this)) Window::ListBox::hide();
}

void EffectItemSelectControl::updateValue()
{
    button.label = entryName(*item);
}

void EffectItemSelectControl::select(int32_t key)
{
    selectEntry(*this, key);
}

void EffectItemSelectControl::openList()
{
    if (!item->list || Window::ListBox::isOpenFor(this)) return;
    Window::ListBox::initialize();
    for (const auto& [key, name] : item->list->entries)
        Window::ListBox::addItem(
            effectText(name), [this, key = key] { select(key); }, key == item->value);
    const Window::MouseRect& r = button.controlRect;
    Window::ListBox::show(window, r.x, r.y, r.width, r.height, this);
}

EffectItemSelectButtonControl::EffectItemSelectButtonControl(Window::WindowControlHost& host,
                                                             std::shared_ptr<Effect::EffectBase>* effect,
                                                             Effect::EffectItem& item_)
    : EffectItemControl(host, effect, item_, defaultRowHeight()), button(valueArea, 0, 0, 0, 0, 0)
{
    leftFraction = item->rowStart;
    rightFraction = item->rowEnd;
    valueArea.setPlacement(leftFraction > 0 ? 0 : marginWidth, 0, -marginWidth, -2);
    updateLayout();
    button.onClick = [this](Control::ButtonControl&) { showMenu(); };
    updateValue();
}

void EffectItemSelectButtonControl::updateValue()
{
    button.label = entryName(*item);
}

void EffectItemSelectButtonControl::select(int32_t key)
{
    selectEntry(*this, key);
}

void EffectItemSelectButtonControl::showMenu()
{
    if (!item->list) return;
    Window::PopupMenu menu;
    for (const auto& [key, name] : item->list->entries)
        menu.insertItem(effectText(name), [this, key = key] { select(key); }).check(key == item->value);
    menu.show();
}

void installSelectEditors()
{
    Effect::setItemControlConstructor(
        typeid(Effect::EffectItemSelect),
        [](Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& item) {
            return std::static_pointer_cast<EffectItemBaseControl>(
                std::make_shared<EffectItemSelectControl>(host, effect, item));
        });
    Effect::setItemControlConstructor(
        typeid(Effect::EffectItemSelectButton),
        [](Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& item) {
            return std::static_pointer_cast<EffectItemBaseControl>(
                std::make_shared<EffectItemSelectButtonControl>(host, effect, item));
        });
}

}  // namespace Component
