#pragma once
// A whole number that does not move between key points, and the number of
// layers below a control object that it acts on: a label and one slider,
// one undo step per gesture, the focused object only.
#include "effect/EffectItemInteger.h"
#include "panels/settings/EffectItemBaseControl.h"
#include "window/controls/LayoutControl.h"
#include "window/controls/SliderInputControl.h"

namespace Undo {
class UndoService;
}

namespace Component {

class EffectItemIntegerControl : public EffectItemControl<Effect::EffectItemInteger> {
public:
    // layerRange: the slider edits a layer range ("---" for none).
    EffectItemIntegerControl(Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase>* effect,
                             Effect::EffectItem& item, bool layerRange = false);
    // A gesture still open (the panel rebuilt under it) is committed.
    ~EffectItemIntegerControl() override;
    void updateValue() override;

    Undo::UndoService* undoService;
    const bool layerRange;
    Control::TextControl label;
    Control::SliderInputControl slider;

private:
    void beginGesture();
    void changeValue();
    void endGesture();

    bool gestureOpen_ = false;
};

class EffectItemLayerRangeControl : public EffectItemIntegerControl {
public:
    EffectItemLayerRangeControl(Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase>* effect,
                                Effect::EffectItem& item)
        : EffectItemIntegerControl(host, effect, item, true)
    {
    }
};

void installIntegerEditors();

}  // namespace Component
