#pragma once
// The column of layer names left of the object area, one row per layer,
// aligned with the object area's rows: hover, the wheel and painting.
#include <cstdint>

#include <string>

#include "core/EventService.h"
#include "panels/timeline/TextLayoutCache.h"
#include "window/WindowControl.h"
#include "window/controls/ControlTheme.h"

namespace Component {

class EditComponent;

class EditLayerHeaderControl : public Window::WindowControlRenderTarget, public Event::EventInstance {
public:
    EditLayerHeaderControl(EditComponent& owner, Window::WindowControl& parent, int32_t width);

    void mouseMove(int x, int y) override;
    void mouseLeave() override;
    void wheel(int x, int y, int delta) override;
    void paint() override;

    // One row; nothing outside the visible layers.
    void paintRow(int32_t layer);
    // Its name, or "Layer" and the number counting from 1.
    static std::wstring displayName(const std::wstring& name, int32_t layer);

    EditComponent* owner;
    Control::ControlFont fonts{3};
    int32_t rowHeight;
    int32_t textTop = 0;
    int32_t hoverLayer = -1;

private:
    // The row in both the header and the object area.
    void hoverChanged(int32_t layer);

    // "Layer" through the name table, read once.
    std::wstring defaultName_;
    std::wstring nameText_;
    TextLayoutCache names_;
};

}  // namespace Component
