#include "dialogs/GridCameraDialog.h"

#include "core/SettingService.h"
#include "core/Singleton.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"

namespace Dialog {

bool GridCameraDialog::show(Edit::EditService& edit)
{
    return show(edit, System::getInstance<Setting::SettingService>());
}

bool GridCameraDialog::show(Edit::EditService& edit, Setting::SettingService* settings)
{
    const std::shared_ptr<Edit::Scene> current = edit.getCurrentScene();
    if (!current) return false;
    items.clear();
    DialogItemNumber* step = addItemNumber(L"表示間隔", current->gridStep, 1, 10000);
    DialogItemNumber* range = addItemNumber(L"表示範囲", current->gridRange, 10, 100000);
    if (!create(0, 0)) return false;
    const auto s = static_cast<float>(step->value), r = static_cast<float>(range->value);
    Edit::UpdateSection section(edit);
    section.scene->gridStep = s;
    section.scene->gridRange = r;
    if (settings) {
        settings->gridStep = s;
        settings->gridRange = r;
    }
    section.notifyObjectChanged = true;
    section.refreshTimeSetting = true;
    return true;
}

}  // namespace Dialog
