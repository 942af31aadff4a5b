#pragma once
// The row of a number item: the movement button with the item's name and
// one or two sliders, the value at the current key point or the values at
// both ends of the current section. A slider gesture is one undo step that
// reaches the same number of every other selected object.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "effect/EffectItemNumber.h"
#include "panels/settings/EffectItemBaseControl.h"
#include "window/controls/ButtonControl.h"
#include "window/controls/LayoutControl.h"
#include "window/controls/SliderInputControl.h"

namespace Undo {
class UndoService;
}
namespace Effect {
class MovementDefine;
}

namespace Component {

class EffectItemNumberControl : public EffectItemControl<Effect::EffectItemNumber> {
public:
    EffectItemNumberControl(Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase>* effect,
                            Effect::EffectItem& item, int32_t rowHeight = defaultRowHeight());
    // A gesture still open (the panel rebuilt under it) is committed.
    ~EffectItemNumberControl() override;

    void updateValue() override;
    void updateSection() override;
    void resize() override;

    // Shows the value in other units: forward maps the stored value to the
    // shown one, inverse back; both learn whether the slider shows the last
    // key point and not the first.
    void setValueConverter(std::function<double(double, bool)> forward, std::function<double(double, bool)> inverse,
                           double displayStep);
    void updateMovement(const std::shared_ptr<Edit::Object>& focused, Effect::MovementDefine& movement);
    void updateMovementFlag(const std::shared_ptr<Edit::Object>& focused, Effect::MovementBase* movement, int32_t bit);
    void showMovementMenu();
    // The curve movement's time-control window, else the parameter dialog.
    void iconClicked();

    bool twoValueView() const { return twoValues; }
    int32_t computeValueIndex() const;

    Undo::UndoService* undoService;
    int32_t valueCount;
    int32_t valueIndex = 0;
    Control::TextIconButtonControl movementButton;
    Control::LayoutControl sliderArea;
    Control::SliderInputControl startSlider;
    Control::SliderInputControl endSlider;

private:
    void applyRange(Control::SliderInputControl& slider);
    void beginGesture();
    void changeValue(Control::SliderInputControl& slider, int32_t offset);
    void endGesture();
    void paintSliders();

    bool twoValues = false;
    bool gestureOpen_ = false;
    // The same effects of the other selected objects, found at the gesture's start.
    std::vector<std::shared_ptr<Effect::EffectBase>> gestureTargets_;
    int32_t viewMode_ = 2;
};

void installNumberEditor();
// The Tab order of the editors' edit boxes.
const std::shared_ptr<Control::EditFocusGroup::Members>& editorFocusGroup();

}  // namespace Component
