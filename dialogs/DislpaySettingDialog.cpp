#include "dialogs/DislpaySettingDialog.h"

#include "edit/EditService.h"
#include "edit/Scene.h"
#include "media/Direct3DService.h"

namespace Dialog {

bool DislpaySettingDialog::show()
{
    Media::Direct3DService* direct3d = Media::Direct3DService::find();
    return direct3d && show(direct3d->highDpiMode, Edit::EditService::instance());
}

bool DislpaySettingDialog::show(int32_t& highDpiMode, Edit::EditService* edit)
{
    items.clear();
    DialogItemListBox* mode = addItemListBox(L"高DPI表示", highDpiMode);
    mode->addItem(L"固定サイズ表示");
    mode->addItem(L"拡大サイズ表示");
    addItemStatic(L"アプリケーションの再起動後に反映されます");
    if (!create(0, 0)) return false;
    highDpiMode = mode->selectedIndex;
    if (edit && edit->getCurrentScene()) edit->setCursorFrame(edit->getCurrentScene()->cursorFrame);
    return true;
}

}  // namespace Dialog
