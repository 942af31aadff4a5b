#pragma once
// The common operations: range selection while moving frames, Enter as OK,
// Alt with the left button as the right one, and the four custom frame moves.
#include <cstdint>

#include "dialogs/DialogItems.h"

namespace Edit {
struct EditSettings;
}

namespace Dialog {

class GeneralSettingDialog : public DialogTemplate {
public:
    explicit GeneralSettingDialog(std::wstring title = L"共通操作の設定") : DialogTemplate(std::move(title)) {}
    // The running services; false on Cancel or without them.
    bool show();
    // "EnableEnterSubmit" belongs to the settings service, the rest to the edit service.
    bool show(Edit::EditSettings& edit, int32_t& enableEnterSubmit);
};

}  // namespace Dialog
