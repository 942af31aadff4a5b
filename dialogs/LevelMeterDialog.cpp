#include "dialogs/LevelMeterDialog.h"

namespace Dialog {

bool LevelMeterDialog::show(int32_t& thresholdRed, int32_t& thresholdYellow)
{
    items.clear();
    DialogItemInteger* red = addItemInteger(L"音量レベル(赤)のしきい値 [dB]", thresholdRed, -60, 0);
    DialogItemInteger* yellow = addItemInteger(L"音量レベル(黄)のしきい値 [dB]", thresholdYellow, -60, 0);
    if (!create(0, 0)) return false;
    thresholdRed = red->value;
    thresholdYellow = yellow->value;
    return true;
}

}  // namespace Dialog
