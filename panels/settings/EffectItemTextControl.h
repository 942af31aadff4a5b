#pragma once
// The editors of written text: a one-line string beside its label, and the
// multi-line text of a text object in a four-row box with its scroll bar.
// Every change of the box is one undo step of the focused object alone; in
// the text box Ctrl+Z and Ctrl+Shift+Z undo and redo only this item's text.
#include "effect/EffectItemText.h"
#include "panels/settings/EffectItemBaseControl.h"
#include "window/controls/EditControl.h"
#include "window/controls/LayoutControl.h"
#include "window/controls/ScrollBarControl.h"

namespace Component {

class EffectItemStringControl : public EffectItemControl<Effect::EffectItemString> {
public:
    EffectItemStringControl(Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase>* effect,
                            Effect::EffectItem& item);
    void updateValue() override;

    Control::TextControl label;
    Control::EditControl box;

private:
    void changed();
};

class EffectItemTextControl : public EffectItemControl<Effect::EffectItemText> {
public:
    EffectItemTextControl(Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase>* effect,
                          Effect::EffectItem& item);
    void updateValue() override;
    void paint() override;
    // The item's text into the box when they differ, the caret kept inside it.
    bool reload();

    Control::EditControl box;
    Control::EditScrollBarControl scrollBar;

private:
    void changed();
    bool textKey(uint32_t virtualKey);
};

void installTextEditors();

}  // namespace Component
