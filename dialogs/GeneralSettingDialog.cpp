#include "dialogs/GeneralSettingDialog.h"

#include "core/SettingService.h"
#include "core/Singleton.h"
#include "edit/EditService.h"
#include "edit/EditSettings.h"

namespace Dialog {

namespace {

DialogItemListBox* addChoice(DialogTemplate& dialog, const std::wstring& label, int32_t value,
                             std::initializer_list<const wchar_t*> entries)
{
    DialogItemListBox* list = dialog.addItemListBox(label, value);
    for (const wchar_t* entry : entries) list->addItem(entry);
    return list;
}

}  // namespace

bool GeneralSettingDialog::show()
{
    Edit::EditService* edit = Edit::EditService::instance();
    auto* settings = System::getInstance<Setting::SettingService>();
    return edit && settings && show(edit->getSettings(), settings->enableEnterSubmit);
}

bool GeneralSettingDialog::show(Edit::EditSettings& edit, int32_t& enableEnterSubmit)
{
    items.clear();
    auto* selectRange = addChoice(*this, L"フレーム移動時の範囲選択", edit.moveFrameSelectRangeMode,
                                  {L"しない", L"Shiftキーを押しながらフレーム移動した時"});
    auto* enterSubmit =
        addChoice(*this, L"ダイアログをEnterキーで決定", enableEnterSubmit, {L"決定ボタンが無い時のみ", L"する"});
    auto* altLeft = addChoice(*this, L"Alt+左クリックドラックで右クリックドラック操作", edit.altLeftClickToRightClick,
                              {L"しない", L"する"});
    auto* moveA = addItemMoveFrameText(L"カスタムフレーム移動A", edit.customMoveFrameA);
    auto* moveB = addItemMoveFrameText(L"カスタムフレーム移動B", edit.customMoveFrameB);
    auto* moveC = addItemMoveFrameText(L"カスタムフレーム移動C", edit.customMoveFrameC);
    auto* moveD = addItemMoveFrameText(L"カスタムフレーム移動D", edit.customMoveFrameD);
    addItemStatic(L"移動量は秒数もしくはフレーム数(\"5f\")で指定出来ます");
    if (!create(0, 0)) return false;
    edit.moveFrameSelectRangeMode = selectRange->selectedIndex;
    enableEnterSubmit = enterSubmit->selectedIndex;
    edit.altLeftClickToRightClick = altLeft->selectedIndex;
    edit.customMoveFrameA = moveA->text;
    edit.customMoveFrameB = moveB->text;
    edit.customMoveFrameC = moveC->text;
    edit.customMoveFrameD = moveD->text;
    return true;
}

}  // namespace Dialog
