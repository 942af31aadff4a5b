#include "panels/settings/EffectColorInputControl.h"

#include <algorithm>
#include <cmath>

#include "media/Color.h"
#include "panels/settings/EffectColorSettingComponent.h"
#include "panels/settings/SettingComponent.h"

namespace Component {

EffectColorInputBase::EffectColorInputBase(Window::WindowControlHost& host, EffectColorSettingComponent& window_,
                                           const std::array<const wchar_t*, 3>& texts)
    : WindowControlRenderTarget(host, 0, 0, 1, 1),
      window(window_),
      rowHeight(window_.itemHeight),
      childHost(*this),
      inner(childHost, 0, 2, 0, 0),
      focusGroup(std::make_shared<Control::EditFocusGroup::Members>())
{
    Control::LayoutControl::leaveMouseService(*this);
    for (int i = 0; i < 3; ++i) {
        const int32_t y = i * (rowHeight + 2);
        labels.push_back(std::make_unique<Control::TextControl>(inner, 0, y, rowHeight, rowHeight, texts[i], 1));
        auto input = std::make_unique<Control::SliderInputControl>(inner, rowHeight, y, rowHeight);
        input->alwaysShowStepButtons = true;
        input->textBox.joinGroup(focusGroup);
        // A drag or a typed change is one step over every target.
        input->onBeginEdit = [this](Control::SliderInputControl&) { window.beginGesture(); };
        input->onEndEdit = [this](Control::SliderInputControl&) { window.endGesture(); };
        inputs.push_back(std::move(input));
    }
}

EffectColorInputBase::~EffectColorInputBase()
{
    for (auto& input : inputs) input->onBeginEdit = input->onEndEdit = input->onChange = nullptr;
}

void EffectColorInputBase::updateValues()
{
    const SettingComponent* setting = SettingComponent::instance();
    for (auto& input : inputs) {
        input->hidePointerWhileDragging = setting && setting->slideMouseHidden != 0;
        input->positionBar = !setting || setting->sliderCursorHidden == 0;
    }
}

void EffectColorInputBase::paint()
{
    if (Control::nothingVisible(*this)) return;
    Control::PaintSection section(*this);
    fillBackground(*brushes->brush(Control::brushGrouping));
    for (auto& l : labels) l->paint();
    for (auto& i : inputs) i->paint();
}

void EffectColorInputBase::resize()
{
    childHost.updateLayout();
}

EffectColorInputRGBControl::EffectColorInputRGBControl(Window::WindowControlHost& host,
                                                       EffectColorSettingComponent& window_)
    : EffectColorInputBase(host, window_, {L"R", L"G", L"B"})
{
    for (int i = 0; i < 3; ++i) {
        inputs[i]->setRange(0, 0, 255, 1);
        inputs[i]->onChange = [this, i](Control::SliderInputControl& input) {
            ColorRgba c = window.current;
            float* channel[] = {&c.red, &c.green, &c.blue};
            *channel[i] = std::floor(static_cast<float>(input.getValue())) / 255.0f;
            window.setCurrentColor(c);
            window.applyColor();
        };
    }
    updateValues();
}

void EffectColorInputRGBControl::updateValues()
{
    EffectColorInputBase::updateValues();
    const ColorRgba& c = window.current;
    const Media::RGB8 b = Media::RGB8::fromFloat(c.red, c.green, c.blue);
    inputs[0]->setValue(b.r);
    inputs[1]->setValue(b.g);
    inputs[2]->setValue(b.b);
}

EffectColorInputHSVControl::EffectColorInputHSVControl(Window::WindowControlHost& host,
                                                       EffectColorSettingComponent& window_)
    : EffectColorInputBase(host, window_, {L"H", L"S", L"V"})
{
    static constexpr double scales[] = {360.0, 100.0, 100.0};
    for (int i = 0; i < 3; ++i) {
        inputs[i]->setRange(0, 0, scales[i], 0.1);
        inputs[i]->onChange = [this, i](Control::SliderInputControl& input) {
            float* part[] = {&window.hue, &window.saturation, &window.value};
            *part[i] = std::clamp(static_cast<float>(input.getValue() / scales[i]), 0.0f, 1.0f);
            const Media::ColorF c = Media::convertHsvToRgb(window.hue, window.saturation, window.value);
            window.current = {c.r, c.g, c.b, window.current.alpha};
            window.applyColor();
        };
    }
    updateValues();
}

void EffectColorInputHSVControl::updateValues()
{
    EffectColorInputBase::updateValues();
    inputs[0]->setValue(window.hue * 360.0);
    inputs[1]->setValue(window.saturation * 100.0);
    inputs[2]->setValue(window.value * 100.0);
}

}  // namespace Component
