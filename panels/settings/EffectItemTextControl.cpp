#include "panels/settings/EffectItemTextControl.h"

#include <algorithm>
#include <typeindex>

#include "core/GlobalTables.h"
#include "edit/EditService.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/ItemControlTable.h"
#include "panels/settings/EffectItemNumberControl.h"
#include "panels/settings/SettingComponent.h"
#include "panels/settings/SettingText.h"
#include "platform/ui/KeyState.h"
#include "window/ShortcutService.h"

namespace Component {

namespace {

// Text goes to the shown object only, one step a change.
template <class Editor, class Write>
void writeText(Editor& editor, bool textWindow, Write write)
{
    if (!editor.editService) return;
    Edit::UpdateSection scope(*editor.editService);
    scope.refreshTextSetting = textWindow;
    editor.writeOwnItem(scope, *editor.item, textWindow, write);
}

void loadBox(Control::EditControl& box, const std::wstring& text)
{
    const int cursor = box.cursor, anchor = box.anchor;
    box.setText(text);
    box.updateTextLayout();
    // The caret stays where it was, inside the new text.
    box.cursor = std::clamp(cursor, 0, box.textLength);
    box.anchor = std::clamp(anchor, 0, box.textLength);
    box.selectionStart = std::min(box.cursor, box.anchor);
    box.selectionEnd = std::max(box.cursor, box.anchor);
    box.updateScroll();
}

}  // namespace

EffectItemStringControl::EffectItemStringControl(Window::WindowControlHost& host,
                                                 std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& item_)
    : EffectItemControl(host, effect, item_, defaultRowHeight()),
      label(valueArea, 0, 0, headerWidth, 0, effectText(item_.name), 0),
      box(valueArea, headerWidth + marginWidth, 0)
{
    Control::LayoutControl::leaveMouseService(label);
    box.backgroundBrush = Control::brushGrouping;
    box.setFilter(L"[^\\r\\n]");
    box.joinGroup(editorFocusGroup());
    box.onChange = [this](Control::EditControl&) { changed(); };
    updateValue();
}

void EffectItemStringControl::updateValue()
{
    if (box.text == item->text) return;
    loadBox(box, item->text);
}

void EffectItemStringControl::changed()
{
    const std::wstring text = box.text;
    writeText(*this, false, [this, &text] { item->text = text; });
}

EffectItemTextControl::EffectItemTextControl(Window::WindowControlHost& host,
                                             std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& item_)
    : EffectItemControl(host, effect, item_, defaultRowHeight() * 4),
      box(valueArea, 0, 0),
      scrollBar(valueArea, box, 0, Global::scrollBarSize > 0 ? Global::scrollBarSize : 20)
{
    const int32_t bar = Global::scrollBarSize > 0 ? Global::scrollBarSize : 20;
    box.setPlacement(0, 0, -bar, 0);
    scrollBar.setPlacement(-bar, 0, bar, 0);
    box.backgroundBrush = Control::brushGrouping;
    box.setFilter(L"[^\\uFE00-\\uFE0F]");
    box.joinGroup(editorFocusGroup());
    box.onChange = [this](Control::EditControl&) { changed(); };
    box.keyHook = [this](uint32_t vk) { return textKey(vk); };
    const std::wstring name = item_.name;
    box.onHover = [this, name] { box.showToolTip(name); };
    loadBox(box, item->text);
}

bool EffectItemTextControl::reload()
{
    // The whole text, not its length: an undo to a text of the same length
    // must show, or the next key writes the old text back.
    if (box.text == item->text) return false;
    loadBox(box, item->text);
    scrollBar.updateRange();
    return true;
}

void EffectItemTextControl::updateValue()
{
    reload();
}

void EffectItemTextControl::paint()
{
    reload();
    EffectItemBaseControl::paint();
}

void EffectItemTextControl::changed()
{
    const std::wstring text = box.text;
    writeText(*this, true, [this, &text] { item->text = text; });
    scrollBar.updateRange();
}

bool EffectItemTextControl::textKey(uint32_t virtualKey)
{
    Window::ShortcutService* shortcuts = Window::ShortcutService::instance();
    int code = shortcuts ? shortcuts->getDefaultCode(virtualKey) : 0;
    // No command on the key (no menus yet): the key itself.
    if (code == 0)
        code = static_cast<int>(virtualKey & 0xFFF) | (Platform::Ui::isKeyDown(Platform::Ui::KeyControl) ? 0x4000 : 0) |
               (Platform::Ui::isKeyDown(Platform::Ui::KeyShift) ? 0x2000 : 0) |
               (Platform::Ui::isKeyDown(Platform::Ui::KeyAlt) ? 0x1000 : 0);
    if (code != 0x405A && code != 0x605A) return false;
    Undo::UndoService* undo = editService ? editService->getUndoService() : nullptr;
    if (undo) {
        if (code == 0x405A)
            undo->undoText(item);
        else
            undo->redoText(item);
    }
    if (reload()) {
        Control::PaintSection section(*this);
        box.paint();
        scrollBar.paint();
    }
    return true;
}

void installTextEditors()
{
    Effect::setItemControlConstructor(
        typeid(Effect::EffectItemString),
        [](Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& item) {
            return std::static_pointer_cast<EffectItemBaseControl>(
                std::make_shared<EffectItemStringControl>(host, effect, item));
        });
    Effect::setItemControlConstructor(
        typeid(Effect::EffectItemText),
        [](Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& item) {
            return std::static_pointer_cast<EffectItemBaseControl>(
                std::make_shared<EffectItemTextControl>(host, effect, item));
        });
}

}  // namespace Component
