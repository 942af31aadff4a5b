#include "dialogs/GridTempDialog.h"

#include "core/SettingService.h"
#include "core/Singleton.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"

namespace Dialog {

bool GridTempDialog::show()
{
    Edit::EditService* edit = Edit::EditService::instance();
    auto* settings = System::getInstance<Setting::SettingService>();
    return edit && settings && show(*edit, *settings);
}

bool GridTempDialog::show(Edit::EditService& edit, Setting::SettingService& settings)
{
    items.clear();
    DialogItemNumber* tempo = nullptr;
    DialogItemInteger* beat = nullptr;
    DialogItemNumber* offset = nullptr;
    {
        const Edit::Scene& scene = *edit.getCurrentScene();
        tempo = addItemNumber(L"テンポ", scene.tempoBeatPerMinute, 1.0, 1000.0);
        beat = addItemInteger(L"拍子", scene.tempoBeatTime, 0, 100);
        offset = addItemNumber(L"基準時間", scene.tempoOffset, -3600.0, 3600.0);
    }
    if (!create(0, 0)) return false;

    // Display state, not content: no undo step.
    Edit::UpdateSection section;
    edit.beginUpdateSection(section);
    section.refreshTimeSetting = true;
    section.notifyObjectChanged = true;
    Edit::Scene& scene = *section.scene;
    scene.tempoBeatPerMinute = static_cast<float>(tempo->value);
    scene.tempoBeatTime = beat->value;
    scene.tempoOffset = static_cast<float>(offset->value);
    settings.tempoBeatPerMinute = scene.tempoBeatPerMinute;
    settings.tempoBeatTime = scene.tempoBeatTime;
    settings.tempoOffsetTime = scene.tempoOffset;
    return true;
}

}  // namespace Dialog
