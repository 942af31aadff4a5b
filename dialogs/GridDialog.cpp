#include "dialogs/GridDialog.h"

#include "core/SettingService.h"
#include "core/Singleton.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"

namespace Dialog {

bool GridDialog::show()
{
    Edit::EditService* edit = Edit::EditService::instance();
    auto* settings = System::getInstance<Setting::SettingService>();
    return edit && settings && show(*edit, *settings);
}

bool GridDialog::show(Edit::EditService& edit, Setting::SettingService& settings)
{
    items.clear();
    DialogItemInteger* width = nullptr;
    DialogItemInteger* height = nullptr;
    DialogItemText* linesX = nullptr;
    DialogItemText* linesY = nullptr;
    {
        const Edit::Scene& scene = *edit.getCurrentScene();
        width = addItemInteger(L"横幅", scene.gridWidth, 8, 10000);
        height = addItemInteger(L"縦幅", scene.gridHeight, 8, 10000);
        linesX = addItemText(L"任意X軸", Edit::formatIntList(scene.gridX));
        linesY = addItemText(L"任意Y軸", Edit::formatIntList(scene.gridY));
    }
    if (!create(0, 0)) return false;

    Edit::UpdateSection section;
    edit.beginUpdateSection(section);
    section.refreshTimeSetting = true;
    section.notifyObjectChanged = true;
    Edit::Scene& scene = *section.scene;
    scene.gridX = Edit::parseIntList(linesX->text);
    scene.gridY = Edit::parseIntList(linesY->text);
    scene.gridWidth = width->value;
    scene.gridHeight = height->value;
    // The stored text is the parsed one, so a refused piece is not kept.
    settings.gridX = Edit::formatIntList(scene.gridX);
    settings.gridY = Edit::formatIntList(scene.gridY);
    settings.gridWidth = width->value;
    settings.gridHeight = height->value;
    return true;
}

}  // namespace Dialog
