#pragma once
// Edit resume, the automatic backups and the lengths of both file
// histories. On OK the histories are trimmed to their new limits at once and
// the backup timer follows the new settings.
#include "dialogs/DialogItems.h"

namespace Edit {
class EditService;
}

namespace Dialog {

class BackupDialog : public DialogTemplate {
public:
    explicit BackupDialog(std::wstring title = L"バックアップ履歴の設定") : DialogTemplate(std::move(title)) {}
    // The running edit service's settings; false on Cancel or without one.
    bool show();
    bool show(Edit::EditService& edit);
};

}  // namespace Dialog
