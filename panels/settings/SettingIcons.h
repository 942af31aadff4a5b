#pragma once
// The vector icons of the object setting panel (collapse arrows, add, lock,
// camera, clipping, switch) in their unit boxes, and the toggle that shows
// one icon for each state.
#include "window/controls/ButtonControl.h"

namespace Control {

struct SettingIcons {
    static const Media::RenderTarget::Icon& expanded();
    static const Media::RenderTarget::Icon& collapsed();
    static const Media::RenderTarget::Icon& add();
    static const Media::RenderTarget::Icon& lockOn();
    static const Media::RenderTarget::Icon& lockOff();
    static const Media::RenderTarget::Icon& camera();
    static const Media::RenderTarget::Icon& clipping();
    static const Media::RenderTarget::Icon& switchEffect();
    // The number editor's icons: a curve (time control) and two sliders
    // (the movement's parameter).
    static const Media::RenderTarget::Icon& timeCurve();
    static const Media::RenderTarget::Icon& movementValue();
};

// On: the on icon in "Text"; off: the off icon in "TextDisable".
class IconCheckButtonControl : public CheckButtonControl {
public:
    template <class Parent>
    IconCheckButtonControl(Parent& parent, const Media::RenderTarget::Icon& on, const Media::RenderTarget::Icon& off)
        : CheckButtonControl(parent, 0, 0, 0, 0), onIcon(on), offIcon(off)
    {
        framed = false;
    }
    void drawMark() override;

    Media::RenderTarget::Icon onIcon, offIcon;
};

}  // namespace Control
