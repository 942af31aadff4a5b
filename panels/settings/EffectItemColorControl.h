#pragma once
// The editor row of a colour item: its name (a click offers the preset
// colours, its icon opens the colour panel on this item), six hexadecimal
// digits to type, a button that takes a pixel from the screen, a swatch and
// the decimal channels. Items of type 14 may hold no colour: an empty text.
#include <array>
#include <cstdint>
#include <string>

#include "effect/EffectItemColor.h"
#include "panels/settings/EffectItemBaseControl.h"
#include "platform/draw/Brush.h"
#include "window/controls/ButtonControl.h"
#include "window/controls/ButtonInputControl.h"
#include "window/controls/LayoutControl.h"

namespace Undo {
class UndoService;
}

namespace Component {

class EffectItemColorControl : public EffectItemControl<Effect::EffectItemColor> {
public:
    EffectItemColorControl(Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase>* effect,
                           Effect::EffectItem& item);
    // A typing gesture still open is committed.
    ~EffectItemColorControl() override;

    void updateValue() override;
    void endColorPick(const uint8_t* rgb) override;

    // A typed text the entry accepted: six hexadecimal digits set the colour,
    // an empty text unsets a type-14 item; anything else changes nothing.
    void applyText(const std::wstring& text);
    void beginPick();
    void applyPreset(const std::array<float, 4>& color);
    void openColorPanel();
    void showPresetMenu();
    // The swatch's frame grey for a set colour.
    static float frameGrey(uint8_t red, uint8_t green, uint8_t blue);

    Undo::UndoService* undoService;
    bool picking = false;
    Control::TextIconButtonControl nameButton;
    Control::ButtonInputControl hex;
    Control::BitmapButtonControl pickButton;
    Control::RectControl swatch;
    Control::TextControl channels;

private:
    void beginTyping();
    void endTyping();
    void paintSwatch();
    // The colour (or none) into the shown item and the same item of the
    // other selected objects, in a scope that opens no step.
    void writeTyped(bool unset, uint8_t r, uint8_t g, uint8_t b);
    // A discrete change to the bytes (none: only the row is refreshed).
    void setItemColor(const uint8_t* rgb);

    bool typing_ = false;
    Platform::Draw::SolidColorBrush colour_{{0, 0, 0, 1}};
};

void installColorEditor();

}  // namespace Component
