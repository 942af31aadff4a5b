#include "dialogs/BackupDialog.h"

#include "edit/EditService.h"
#include "edit/EditSettings.h"

namespace Dialog {

namespace {

DialogItemListBox* addSwitch(DialogTemplate& dialog, const std::wstring& label, int32_t value)
{
    DialogItemListBox* list = dialog.addItemListBox(label, value);
    list->addItem(L"無効");
    list->addItem(L"有効");
    return list;
}

}  // namespace

bool BackupDialog::show()
{
    Edit::EditService* edit = Edit::EditService::instance();
    return edit && show(*edit);
}

bool BackupDialog::show(Edit::EditService& edit)
{
    Edit::EditSettings& s = edit.getSettings();
    items.clear();
    DialogItemListBox* resume = addSwitch(*this, L"編集レジューム", s.editResume);
    DialogItemListBox* backup = addSwitch(*this, L"自動バックアップ", s.autoBackup);
    DialogItemInteger* interval = addItemInteger(L"バックアップの間隔(分)", s.autoBackupInterval, 1, 1000);
    DialogItemInteger* backupMax = addItemInteger(L"バックアップファイルの最大数", s.autoBackupFileMax, 1, 100);
    DialogItemInteger* historyMax = addItemInteger(L"ファイル履歴の最大数", s.historyFileMax, 1, 100);
    if (!create(0, 0)) return false;
    s.editResume = resume->selectedIndex;
    s.autoBackup = backup->selectedIndex;
    s.autoBackupInterval = interval->value;
    s.autoBackupFileMax = backupMax->value;
    s.historyFileMax = historyMax->value;
    edit.applyFileSettings();
    return true;
}

}  // namespace Dialog
