#include "dialogs/OutputFileSettingDialog.h"

#include "core/Singleton.h"
#include "dialogs/FileDialog.h"
#include "edit/EditService.h"
#include "edit/EditSettings.h"
#include "media/Direct3DService.h"
#include "media/resource/YUVformat.h"

namespace Dialog {

bool OutputFileSettingDialog::show()
{
    Edit::EditService* edit = Edit::EditService::instance();
    auto* direct3D = System::getInstance<Media::Direct3DService>();
    return edit && direct3D &&
           show(edit->getSettings().outputCompleteSoundFile, direct3D->outputYUVColorSpace,
                direct3D->outputYUVColorRange);
}

bool OutputFileSettingDialog::show(std::wstring& completeSoundFile, std::wstring& colorSpace, int32_t& colorRange)
{
    items.clear();
    commands.clear();
    DialogItemFile* sound = nullptr;
    const int browse = addCommand([&sound] {
        // What the field shows now, typed or chosen before.
        std::wstring path = Platform::Ui::getWindowText(sound->control);
        static const std::wstring filter(L"WavFile (*.wav)\0*.wav\0\0", 25);
        if (!showOpenFileDialog(path, filter)) return;
        sound->text = path;
        sound->update();
    });
    sound = addItem<DialogItemFile>(L"ファイル出力完了時のサウンド", completeSoundFile, L"ファイル", browse);
    addItemMargin(2);
    DialogItemListBox* space = addItemListBox(L"YUV色空間", System::lookupNameIndex(colorSpace));
    space->addItem(L"自動");
    for (const auto& entry : Media::YUVformat::rgbToYuv().entries) space->addItem(entry.name);
    DialogItemListBox* range = addItemListBox(L"YUVレンジ", colorRange);
    range->addItem(L"Limited");
    range->addItem(L"Full");
    addItemStatic(L"ファイル出力時にYUVが利用される場合の設定です");
    if (!create(0, 0)) return false;
    completeSoundFile = sound->text;
    colorSpace = space->selectedIndex <= 0 ? L"" : space->entries[space->selectedIndex];
    colorRange = range->selectedIndex;
    return true;
}

}  // namespace Dialog
