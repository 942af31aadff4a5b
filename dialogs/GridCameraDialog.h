#pragma once
// The camera grid of the current scene: its line interval and its extent.
// OK also makes them the values new scenes start with.
#include "dialogs/DialogItems.h"

namespace Edit {
class EditService;
}
namespace Setting {
class SettingService;
}

namespace Dialog {

class GridCameraDialog : public DialogTemplate {
public:
    explicit GridCameraDialog(std::wstring title = L"グリッド(カメラ制御)の設定") : DialogTemplate(std::move(title)) {}
    // False on Cancel or without a current scene. The settings in their slot,
    // or those given (none: only the scene changes).
    bool show(Edit::EditService& edit);
    bool show(Edit::EditService& edit, Setting::SettingService* settings);
};

}  // namespace Dialog
