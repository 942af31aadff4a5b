// The menus of the object setting panel that are built from the effect
// definitions, and the slider settings dialog.
#include "panels/settings/EffectSetting.h"
#include "panels/settings/SettingComponent.h"
#include "panels/settings/SettingHeader.h"

namespace Component {

void EffectSetting::showSwitchMenu() {}

void SettingHeader::showAddMenu() {}

void SettingComponent::showSliderSettingDialog() {}

}  // namespace Component
