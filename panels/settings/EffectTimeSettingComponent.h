#pragma once
// The time-control panel: the curve editor of one time-controlled number of
// the focused object under a title strip that names the edited item and
// offers the target menu, the preset menu and the option menu. The target
// comes from the focused object, from the title's menu, or from a number
// editor whose item was given a curve movement.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Config.h"
#include "core/EventService.h"
#include "core/Singleton.h"
#include "panels/settings/EffectTimeSettingControl.h"
#include "window/WindowClient.h"
#include "window/WindowControl.h"
#include "window/controls/WindowTitleControl.h"

namespace Edit {
class EditService;
class Object;
class UpdateSection;
}  // namespace Edit

namespace Component {

class EffectTimeSettingComponent : public Window::WindowClientRenderTarget,
                                   public System::Singleton<EffectTimeSettingComponent> {
public:
    static constexpr const char* className = "Component::EffectTimeSettingComponent";

    EffectTimeSettingComponent();
    ~EffectTimeSettingComponent() override;
    static EffectTimeSettingComponent* instance() { return System::getInstance<EffectTimeSettingComponent>(); }

    void paint() override;
    void resize() override;
    void createOptionMenu(Window::BaseMenu& menu) override;
    void recreateClient() override;

    void setTargetFromObject(const std::shared_ptr<Edit::Object>& object);
    // Targets the item (nothing when no effect of the object holds it) and
    // shows the panel.
    void showForItem(const std::shared_ptr<Edit::Object>& object, Effect::EffectItemNumber& item);
    void updateTitle();
    void showTargetMenu();
    void showPresetMenu();
    void createPreset();
    // The closing scope's refresh of the target; the lock is free.
    void refreshFromScope(const Edit::UpdateSection& scope);

    // Section "Window.setting.time".
    TimeSettingView view;
    int32_t showWindowTargetMovement = 1;
    int32_t titleHeight;

private:
    System::Config::Section settings_{"Window.setting.time"};
    System::Config::Int displaySectionPositionParam_{settings_, "DisplaySectionPosition", &view.displaySectionPosition,
                                                     0};
    System::Config::Int displaySectionTimeParam_{settings_, "DisplaySectionTime", &view.displaySectionTime, 0};
    System::Config::Int showWindowTargetMovementParam_{settings_, "ShowWindowTargetMovement", &showWindowTargetMovement,
                                                       1};
    Edit::EditService* edit_;
    Event::EventInstance events_;

    void hint(const wchar_t* text);
    std::shared_ptr<Edit::Object> focusObject() const;

public:
    Window::WindowControlHost controls;
    WindowTitleControl title;
    EffectTimeSettingControl editor;
};

}  // namespace Component
