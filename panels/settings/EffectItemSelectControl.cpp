#include "panels/settings/EffectItemSelectControl.h"

#include <typeindex>

#include "dialogs/PopupMenuBuilder.h"
#include "edit/EditService.h"
#include "edit/UpdateSection.h"
#include "effect/ItemControlTable.h"
#include "media/FontManager.h"
#include "panels/settings/SettingText.h"
#include "window/ListBox.h"
#include "window/Menu.h"

namespace Component {

std::wstring choiceName(const ChoiceList* list, int32_t value)
{
    // A value the list does not hold (a stale file, an empty list) shows no name.
    return list && list->hasValue(value) ? effectText(list->getLabel(value)) : std::wstring();
}

void openChoiceList(Window::WindowControl& button, const ChoiceList& list, int32_t current, const void* owner,
                    const std::function<void(int32_t)>& choose)
{
    if (Window::ListBox::isOpenFor(owner)) return;
    Window::ListBox::initialize();
    for (const auto& [key, name] : list.entries)
        Window::ListBox::addItem(
            effectText(name), [choose, key = key] { choose(key); }, key == current);
    const Window::MouseRect& r = button.controlRect;
    Window::ListBox::show(button.window, r.x, r.y, r.width, r.height, owner);
}

void wheelThroughList(Control::TextButtonWheelControl& button, const void* owner)
{
    button.wheelAccept = [owner](Control::TextButtonWheelControl&) { return Window::ListBox::isOpenFor(owner); };
    button.onWheel = [owner](Control::TextButtonWheelControl&, int delta) {
        if (!Window::ListBox::isOpenFor(owner)) return;
        Window::ListBox::moveSelection(delta < 0 ? 1 : -1);
    };
}

template <class Editor>
void selectEntry(Editor& editor, int32_t key)
{
    if (!editor.editService) return;
    // The closing scope repaints the panel, and may rebuild it without this row.
    Edit::UpdateSection scope(*editor.editService);
    // Each item validates the key against its own list; an item whose list
    // is empty has no key to take and stays as it is.
    editor.writeValue(scope, [key](Effect::EffectItemSelect& s) {
        if (s.list && !s.list->entries.empty()) s.value = s.list->validValue(key);
    });
    editor.updateValue();
}

EffectItemSelectControl::EffectItemSelectControl(Window::WindowControlHost& host,
                                                 std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& item_)
    : EffectItemControl(host, effect, item_, defaultRowHeight()),
      label(valueArea, 0, 0, headerWidth, 0, effectText(item_.name), 0),
      button(valueArea, headerWidth + marginWidth, 0, 0, 0, 1)
{
    Control::LayoutControl::leaveMouseService(label);
    button.onClick = [this](Control::ButtonControl&) { openList(); };
    wheelThroughList(button, this);
    updateValue();
}

EffectItemSelectControl::~EffectItemSelectControl()
{
    // The open list's entries call back into this editor.
    if (Window::ListBox::isOpenFor(this)) Window::ListBox::hide();
}

void EffectItemSelectControl::updateValue()
{
    button.label = choiceName(item->list.get(), item->value);
}

void EffectItemSelectControl::select(int32_t key)
{
    selectEntry(*this, key);
}

void EffectItemSelectControl::openList()
{
    if (item->list) openChoiceList(button, *item->list, item->value, this, [this](int32_t key) { select(key); });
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
    button.label = choiceName(item->list.get(), item->value);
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

EffectItemFontSelectControl::EffectItemFontSelectControl(Window::WindowControlHost& host,
                                                         std::shared_ptr<Effect::EffectBase>* effect,
                                                         Effect::EffectItem& item_)
    : EffectItemControl(host, effect, item_, defaultRowHeight()),
      nameButton(valueArea, 0, 0, headerWidth, 0, 0),
      button(valueArea, headerWidth + marginWidth, 0, 0, 0, 1)
{
    nameButton.label = effectText(item_.name);
    nameButton.onClick = [this](Control::ButtonControl&) { showFontMenu(); };
    button.onClick = [this](Control::ButtonControl&) { openList(); };
    wheelThroughList(button, this);
    updateValue();
}

EffectItemFontSelectControl::~EffectItemFontSelectControl()
{
    if (Window::ListBox::isOpenFor(this)) Window::ListBox::hide();
}

void EffectItemFontSelectControl::updateValue()
{
    button.label = choiceName(item->list.get(), item->value);
}

void EffectItemFontSelectControl::select(int32_t key)
{
    selectEntry(*this, key);
}

void EffectItemFontSelectControl::openList()
{
    if (item->list) openChoiceList(button, *item->list, item->value, this, [this](int32_t key) { select(key); });
}

void EffectItemFontSelectControl::showFontMenu()
{
    const std::shared_ptr<const ChoiceList> list = item->list;
    if (!list) return;
    const std::wstring current = list->hasValue(item->value) ? list->getLabel(item->value) : L"";
    Window::PopupMenu menu;
    Menu::insertFontMenu(
        menu,
        [this, list](Media::FontDefine* define) {
            // A definition without a name, or one no longer installed, takes the default font.
            const std::wstring name = define ? define->getName() : std::wstring();
            select(!name.empty() && list->contains(name) ? list->getValue(name)
                                                         : Effect::EffectItemFontSelect::getDefaultFontIndex());
        },
        current);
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
        typeid(Effect::EffectItemFontSelect),
        [](Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& item) {
            return std::static_pointer_cast<EffectItemBaseControl>(
                std::make_shared<EffectItemFontSelectControl>(host, effect, item));
        });
    Effect::setItemControlConstructor(
        typeid(Effect::EffectItemSelectButton),
        [](Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& item) {
            return std::static_pointer_cast<EffectItemBaseControl>(
                std::make_shared<EffectItemSelectButtonControl>(host, effect, item));
        });
}

}  // namespace Component
