#include "window/controls/ButtonInputControl.h"

#include "platform/ui/Window.h"

namespace Control {

using namespace Platform::Ui;

void ButtonInputControl::construct()
{
    edit.centerHorizontal = edit.centerVertical = true;
    edit.onChange = [this](EditControl&) { typed(); };
    showParts();
}

ButtonInputControl::~ButtonInputControl()
{
    edit.onChange = nullptr;
}

void ButtonInputControl::setPattern(const std::wstring& p)
{
    pattern = std::wregex(p, std::regex::ECMAScript);
}

bool ButtonInputControl::setText(const std::wstring& text, bool copyToBox, bool notify)
{
    std::wsmatch match;
    if (std::regex_match(text, match, pattern))
        value = match.size() > 1 && match[1].matched ? match[1].str() : std::wstring();
    else
        value = fallback;
    if (copyToBox) {
        edit.text = value;
        edit.updateTextLayout();
        edit.updateScroll();
    }
    if (notify && onChange) onChange(*this);
    return true;
}

void ButtonInputControl::typed()
{
    if (!editing) {
        editing = true;
        if (onBeginEdit) onBeginEdit(*this);
    }
    if (edit.text.empty() && !fallback.empty()) setText(fallback, false, true);
    // A text that does not match yet never blocks typing; the value waits.
    if (!std::regex_match(edit.text, pattern)) return;
    setText(edit.text, false, true);
}

void ButtonInputControl::endGesture()
{
    if (!editing) return;
    editing = false;
    if (onEndEdit) onEndEdit(*this);
}

void ButtonInputControl::showParts()
{
    button.visible = edit.hidden;
    edit.visible = !edit.hidden;
}

void ButtonInputControl::openEdit()
{
    endGesture();
    edit.hidden = false;
    showParts();
    edit.textFormat = textFormat;
    edit.text = value;
    edit.updateTextLayout();
    edit.cursor = edit.textLength;
    edit.anchor = 0;
    edit.selectAll();
    edit.updateScroll();
    edit.EditControl::setFocus(true);
    if (service && !service->ime.attached) {
        immAssociateContext(window, true);
        service->ime.attached = true;
        service->ime.window = window;
    }
    edit.paint();
    button.paint();
}

void ButtonInputControl::closeEdit()
{
    if (edit.hidden) return;
    endGesture();
    edit.hidden = true;
    showParts();
    if (service && service->getFocused() == &edit && edit.focused) service->releaseFocus(nullptr);
    if (service) {
        service->cursor.wanted = service->cursor.defaultCursor;
        service->cursor.updateWindowCursor();
    }
    paint();
}

void ButtonInputControl::paint()
{
    if (nothingVisible(*this)) return;
    if (button.visible) button.paint();
    if (edit.visible) edit.paint();
}

void ButtonInputControl::resize()
{
    childHost.updateLayout();
}

ButtonInputControl::Button::Button(ButtonInputControl& owner_)
    : ButtonControl(owner_.childHost, 0, 0, 0, 0), owner(owner_)
{
}

void ButtonInputControl::Button::leftDown(int, int)
{
    owner.openEdit();
}

void ButtonInputControl::Button::paint()
{
    if (nothingVisible(*this)) return;
    PaintSection section(*this);
    if (!enabled) {
        fillBackground(themeBrush(brushGrouping));
        return;
    }
    fillBackground(themeBrush(pressed ? brushBorderFocus : hovered ? brushButtonBodyHover : brushButtonBody));
    Resource::TextFormat& format = owner.textFormat ? *owner.textFormat : owner.uiFormat();
    const std::wstring& shown = owner.value.empty() ? owner.placeholder : owner.value;
    if (const auto& layout = layout_.get(format, shown))
        drawTextLayout(*layout, static_cast<float>((controlRect.width - layout_.width) / 2),
                       static_cast<float>((controlRect.height - layout_.height) / 2), themeBrush(brushText));
}

ButtonInputControl::Edit::Edit(ButtonInputControl& owner_) : EditControl(owner_.childHost), owner(owner_)
{
    textFormat = owner_.textFormat;
}

bool ButtonInputControl::Edit::keyDown(uint32_t vk)
{
    if (vk == VkReturn || vk == VkEscape) {
        owner.closeEdit();
        return true;
    }
    return EditControl::keyDown(vk);
}

void ButtonInputControl::Edit::killFocus(Window::WindowMouse* next)
{
    EditControl::killFocus(next);
    owner.closeEdit();
}

void ButtonInputControl::Edit::setFocus(bool focus)
{
    if (focus)
        owner.openEdit();
    else
        killFocus(nullptr);
}

bool ButtonInputControl::Edit::isFocusable()
{
    return owner.visible && owner.enabled;
}

}  // namespace Control
