#pragma once
// The text panel: the focused text object's text in a multi-line box with
// its scroll bar under a title strip. It follows the focus object and can
// show itself when a text object takes the focus.
#include <cstdint>
#include <memory>

#include "core/Config.h"
#include "core/EventService.h"
#include "core/Singleton.h"
#include "panels/settings/EffectTextSettingControl.h"
#include "window/WindowClient.h"
#include "window/WindowControl.h"
#include "window/controls/LayoutControl.h"
#include "window/controls/ScrollBarControl.h"
#include "window/controls/WindowTitleControl.h"

namespace Edit {
class EditService;
class Object;
class UpdateSection;
}  // namespace Edit

namespace Component {

class EffectTextSettingComponent : public Window::WindowClientRenderTarget,
                                   public System::Singleton<EffectTextSettingComponent> {
public:
    static constexpr const char* className = "Component::EffectTextSettingComponent";

    EffectTextSettingComponent();
    ~EffectTextSettingComponent() override;
    static EffectTextSettingComponent* instance() { return System::getInstance<EffectTextSettingComponent>(); }

    void wheel(int x, int y, int delta) override;
    void paint() override;
    void resize() override;
    void createOptionMenu(Window::BaseMenu& menu) override;
    void setVisible(bool visible) override;
    void recreateClient() override;

    void setTarget(const std::shared_ptr<Edit::Object>& object);
    // Shows the hidden panel when the option is on and the object has text.
    void showForTextObject(const std::shared_ptr<Edit::Object>& object);
    // The closing scope's refresh of the target; the lock is free.
    void refreshFromScope(const Edit::UpdateSection& scope);

    // Section "Window.setting.text".
    int32_t showWindowFocusTextObject = 0;
    int32_t titleHeight;

private:
    void colourTitle(int brush);

    System::Config::Section settings_{"Window.setting.text"};
    System::Config::Int showWindowFocusTextObjectParam_{settings_, "ShowWindowFocusTextObject",
                                                        &showWindowFocusTextObject, 0};
    Edit::EditService* edit_;
    Event::EventInstance events_;

public:
    Window::WindowControlHost controls;
    WindowTitleControl title;
    Control::LayoutControl area;
    EffectTextSettingControl editor;
    Control::EditScrollBarControl scrollBar;
};

}  // namespace Component
