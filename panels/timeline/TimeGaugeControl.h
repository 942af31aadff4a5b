#pragma once
// The time ruler above the object area: labels and ticks of the frames in
// view, the frame range selection and the cursor. Presses and wheel turns
// go on to the object area; its menu clears the frame range.
#include <string>

#include "panels/timeline/TextLayoutCache.h"
#include "window/WindowControl.h"
#include "window/controls/ControlTheme.h"

namespace Edit {
class EditService;
}

namespace Component {

class EditComponent;
class EditLayerObjectControl;

class TimeGaugeControl : public Window::WindowControlRenderTarget {
public:
    // In the ruler row, the layer header's width from the left.
    TimeGaugeControl(EditComponent& owner, Window::WindowControl& parent, int32_t left);

    void leftDown(int x, int y) override;
    void rightDown(int x, int y) override;
    void wheel(int x, int y, int delta) override;
    void contextMenu(int x, int y) override;
    void paint() override;

    // Frames between two ticks at a zoom: about ten pixels, at least one frame.
    static int32_t tickStep(float scaleFactor, int32_t zoom);
    // "hh:mm:ss.cc" of a frame, hundredths truncated.
    static void formatLabel(wchar_t (&out)[64], int64_t frame, int32_t rate, int32_t scale);
    // The frame range back to none; false when there was none.
    bool clearFrameRange();

    Edit::EditService* editService;
    Control::ControlFont fonts{5};
    EditComponent* owner;
    EditLayerObjectControl* objectArea = nullptr;

private:
    // The press or wheel point in the object area's coordinates.
    int toAreaX(int x) const;
    int toAreaY(int y) const;

    // The label's text, kept so that painting allocates nothing once warm.
    std::wstring labelText_;
    TextLayoutCache labels_;
};

}  // namespace Component
