#pragma once
// How the windows scale on a high-density screen; the mode applies from the
// next start.
#include "dialogs/DialogItems.h"

namespace Edit {
class EditService;
}

namespace Dialog {

class DislpaySettingDialog : public DialogTemplate {
public:
    explicit DislpaySettingDialog(std::wstring title = L"画面の設定") : DialogTemplate(std::move(title)) {}
    // The running services' setting; false on Cancel or without them.
    bool show();
    // On OK the mode is stored and the cursor frame set again to where it
    // is, so that everything following it is told once.
    bool show(int32_t& highDpiMode, Edit::EditService* edit);
};

}  // namespace Dialog
