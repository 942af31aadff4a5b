#pragma once
// The current scene's XY grid: the spacing and the extra lines. OK also
// makes them the defaults of new projects.
#include "dialogs/DialogItems.h"

namespace Edit {
class EditService;
}
namespace Setting {
class SettingService;
}

namespace Dialog {

class GridDialog : public DialogTemplate {
public:
    explicit GridDialog(std::wstring title = L"グリッド(XY軸)の設定") : DialogTemplate(std::move(title)) {}
    // The running services; false on Cancel or without them.
    bool show();
    bool show(Edit::EditService& edit, Setting::SettingService& settings);
};

}  // namespace Dialog
