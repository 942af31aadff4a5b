#pragma once
// The column of layer names left of the object area, one row per layer,
// aligned with the object area's rows: hover, the wheel and painting.
#include <cstdint>

#include <string>

#include "core/EventService.h"
#include "panels/timeline/TextLayoutCache.h"
#include "window/MouseDragTracking.h"
#include "window/WindowControl.h"
#include "window/controls/ControlTheme.h"

namespace Edit {
class Layer;
}

namespace Component {

class EditComponent;

class EditLayerHeaderControl : public Window::WindowControlRenderTarget, public Event::EventInstance {
public:
    EditLayerHeaderControl(EditComponent& owner, Window::WindowControl& parent, int32_t width);

    void mouseMove(int x, int y) override;
    void mouseLeave() override;
    void wheel(int x, int y, int delta) override;
    // Presses, the layer move and the layer menu (EditLayerHeaderInput.cpp).
    void leftDown(int x, int y) override;
    void mouseDrag(int x, int y) override;
    void leftUp(int x, int y) override;
    void keyUp() override;
    void rightDown(int x, int y) override;
    void pressCancel() override;
    void cancelDrag() override;
    void contextMenu(int x, int y) override;

    // Layer commands on layer L of the current scene, each one undo step.
    void toggleLayerHide(int32_t layer);
    void toggleLayerLock(int32_t layer);
    void toggleOtherLayers(int32_t layer);
    void renameLayer(int32_t layer);
    void insertLayer(int32_t layer);
    void deleteLayer(int32_t layer);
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
    // A layer move of this press has begun: its undo step is open.
    bool dragging = false;
    Window::MouseDragTracking tracking{*this};

private:
    void endMove();
    void toggleLayerFlag(int32_t layer, bool Edit::Layer::*flag);
    // The row in both the header and the object area.
    void hoverChanged(int32_t layer);

    // "Layer" through the name table, read once.
    std::wstring defaultName_;
    std::wstring nameText_;
    TextLayoutCache names_;
};

}  // namespace Component
