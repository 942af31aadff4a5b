#pragma once
// The colour panel's preview: the current colour, with the previous colour
// in the lower right quarter; a click there swaps the two in one undo step.
#include <cstdint>

#include "platform/draw/Brush.h"
#include "window/WindowControl.h"

namespace Component {

class EffectColorSettingComponent;

class EffectColorPreviewControl : public Window::WindowControlRenderTarget {
public:
    EffectColorPreviewControl(Window::WindowControlHost& host, EffectColorSettingComponent& window);

    void mouseMove(int x, int y) override;
    void leftDown(int x, int y) override;
    void mouseLeave() override;
    void paint() override;
    void resize() override;

    EffectColorSettingComponent& window;
    int32_t cornerX = 0, cornerY = 0;
    bool cornerHover = false;

private:
    Platform::Draw::SolidColorBrush colour_{{0, 0, 0, 1}};
};

}  // namespace Component
