#pragma once
// The colour panel's two rows of three numeric inputs: red, green and blue
// bytes, and hue (degrees), saturation and value (percent). Each input's
// drag or typed change is one undo step.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "window/WindowControl.h"
#include "window/controls/ControlPaint.h"
#include "window/controls/EditControl.h"
#include "window/controls/LayoutControl.h"
#include "window/controls/SliderInputControl.h"

namespace Component {

class EffectColorSettingComponent;

class EffectColorInputBase : public Window::WindowControlRenderTarget {
public:
    EffectColorInputBase(Window::WindowControlHost& host, EffectColorSettingComponent& window,
                         const std::array<const wchar_t*, 3>& labels);
    ~EffectColorInputBase() override;

    void paint() override;
    void resize() override;
    // The slider options of the object setting panel; the rows add their values.
    virtual void updateValues();

    EffectColorSettingComponent& window;
    int32_t rowHeight;
    Control::NestedHost childHost;
    Control::LayoutControl inner;
    std::vector<std::unique_ptr<Control::TextControl>> labels;
    std::vector<std::unique_ptr<Control::SliderInputControl>> inputs;
    std::shared_ptr<Control::EditFocusGroup::Members> focusGroup;
};

class EffectColorInputRGBControl : public EffectColorInputBase {
public:
    EffectColorInputRGBControl(Window::WindowControlHost& host, EffectColorSettingComponent& window);
    void updateValues() override;
};

class EffectColorInputHSVControl : public EffectColorInputBase {
public:
    EffectColorInputHSVControl(Window::WindowControlHost& host, EffectColorSettingComponent& window);
    void updateValues() override;
};

}  // namespace Component
