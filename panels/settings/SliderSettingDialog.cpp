#include "panels/settings/SettingComponent.h"

namespace Component {

void SettingComponent::showSliderSettingDialog() {}

}  // namespace Component
