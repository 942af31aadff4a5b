#include "panels/settings/SliderSettingDialog.h"

#include <algorithm>

#include "panels/settings/SettingComponent.h"

namespace Dialog {

SliderSettingDialog::SliderSettingDialog(int32_t mode, int32_t ratio) : DialogTemplate(L"スライダーの移動量の設定")
{
    base = addItem<DialogItemListBox>(L"スライダーの移動量の基準", std::clamp(mode, 0, 2));
    base->addItem(L"固定の移動量");
    base->addItem(L"数値の範囲とスクリーンの幅");
    base->addItem(L"数値の範囲とスライダーの幅");
    sensitivity = addItem<DialogItemInteger>(L"スライダーの移動量の感度", ratio, 1, 1000);
}

}  // namespace Dialog

namespace Component {

void SettingComponent::showSliderSettingDialog()
{
    Dialog::SliderSettingDialog dialog(sliderMoveMode, sliderMoveRatio);
    runSliderSettingDialog(dialog);
}

bool SettingComponent::runSliderSettingDialog(Dialog::SliderSettingDialog& dialog)
{
    if (!dialog.create(0, 0)) return false;
    sliderMoveMode = dialog.base->selectedIndex;
    sliderMoveRatio = dialog.sensitivity->value;
    refreshOptions();
    return true;
}

}  // namespace Component
