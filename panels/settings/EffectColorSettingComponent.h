#pragma once
// The colour panel: one colour item of one object (its target), shown as a
// preview of the current and the previous colour, RGB and HSV rows, a hue
// ring around a saturation-value square and a palette grid. Every change is
// written into the target at once with undo; opened from a colour editor it
// writes the same item of the other selected objects too. Hidden until
// something gives it a target; while shown it follows the focused object.
#include <cstdint>
#include <memory>
#include <string>

#include "core/Config.h"
#include "core/EventService.h"
#include "core/Singleton.h"
#include "edit/ColorSetting.h"
#include "panels/settings/SettingTarget.h"
#include "window/WindowClient.h"
#include "window/WindowControl.h"
#include "window/controls/LayoutControl.h"
#include "window/controls/WindowTitleControl.h"

namespace Edit {
class EditService;
class Object;
}  // namespace Edit
namespace Effect {
class EffectItem;
}
namespace Undo {
class UndoService;
}

namespace Component {

class EffectColorPreviewControl;
class EffectColorInputRGBControl;
class EffectColorInputHSVControl;
class EffectColorCircleControl;
class EffectColorPaletteControl;

class EffectColorSettingComponent : public Window::WindowClientRenderTarget,
                                    public System::Singleton<EffectColorSettingComponent> {
public:
    static constexpr const char* className = "Component::EffectColorSettingComponent";

    EffectColorSettingComponent();
    ~EffectColorSettingComponent() override;
    static EffectColorSettingComponent* instance() { return System::getInstance<EffectColorSettingComponent>(); }

    void paint() override;
    void resize() override;
    void createOptionMenu(Window::BaseMenu& menu) override;
    void recreateClient() override;

    // Makes the item the target (the other selected objects' same effects
    // with it when asked) and shows the panel; false, and nothing changed,
    // when no effect of the object holds the item.
    bool setTarget(const std::shared_ptr<Edit::Object>& object, Effect::EffectItem* item, bool withSelection);
    // The current colour from the target item; the previous colour stays.
    void updateFromTarget();
    // The current colour into every target item, one undo step unless a
    // gesture holds one open; without a target the controls only.
    void applyColor();
    // A colour of the same bytes changes nothing; black keeps hue and
    // saturation, a grey keeps the hue.
    void setCurrentColor(const ColorRgba& color);
    // The first colour item of the object's first effect, else no target.
    void followFocusObject(const std::shared_ptr<Edit::Object>& object);
    void updateTitle();
    void showTargetMenu();
    void repaintColorControls();
    // The title bar takes the next click: a screen pixel outside it.
    void beginScreenPick();
    void endScreenPick(const uint8_t* rgb);
    // "ColorCircleAngle" and the circle's picture with it.
    void setCircleAngle(int32_t angle);
    void showCircleAngleDialog();
    // A gesture's step: opened with the records of every target effect (and
    // the panel's two colours when asked), committed at its end.
    void beginGesture(bool withColors = false);
    void endGesture();
    // The rows show the current colour and the slider options.
    void updateRows();
    // The window is too narrow for the HSV row.
    bool showsHsvRow() const;

    Edit::EditService* editService() const { return edit_; }
    Undo::UndoService* undoService() const;

    ColorSettingTarget target;
    ColorRgba current{0, 0, 0, 1};
    ColorRgba previous{0, 0, 0, 1};
    ColorRgba clipboard{0, 0, 0, 1};
    float hue = 0, saturation = 0, value = 0;

    int32_t colorCircleAngle = 60;
    std::wstring selectPalette;

    int32_t margin;
    int32_t itemHeight;

private:
    System::Config::Section settings_{"Window.setting.color"};
    System::Config::Int angleParam_{settings_, "ColorCircleAngle", &colorCircleAngle, 60};
    System::Config::String paletteParam_{settings_, "SelectPalette", &selectPalette, L""};

    Edit::EditService* edit_;
    Event::EventInstance events_;
    bool gestureOpen_ = false;

    // The colour and what it says of hue, saturation and value.
    void takeColor(const ColorRgba& color);

public:
    Window::WindowControlHost controls;
    WindowTitleControl title;
    Control::RectControl strip;
    std::unique_ptr<EffectColorPreviewControl> preview;
    std::unique_ptr<EffectColorInputRGBControl> rgbRow;
    std::unique_ptr<EffectColorCircleControl> circle;
    std::unique_ptr<EffectColorInputHSVControl> hsvRow;
    std::unique_ptr<EffectColorPaletteControl> palette;
};

}  // namespace Component
