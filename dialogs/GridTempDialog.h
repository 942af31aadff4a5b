#pragma once
// The current scene's tempo grid: tempo, beats per bar and the time the
// first beat falls on. OK also makes them the defaults of new scenes.
#include "dialogs/DialogItems.h"

namespace Edit {
class EditService;
}
namespace Setting {
class SettingService;
}

namespace Dialog {

class GridTempDialog : public DialogTemplate {
public:
    explicit GridTempDialog(std::wstring title = L"グリッド(BPM)の設定") : DialogTemplate(std::move(title)) {}
    // The running services; false on Cancel or without them.
    bool show();
    bool show(Edit::EditService& edit, Setting::SettingService& settings);
};

}  // namespace Dialog
