#pragma once
// The level meter's two zone thresholds in dB. Written on OK only.
#include "dialogs/DialogItems.h"

namespace Dialog {

class LevelMeterDialog : public DialogTemplate {
public:
    explicit LevelMeterDialog(std::wstring title = L"音量レベルメーターの設定") : DialogTemplate(std::move(title)) {}
    // The player's thresholds, in and out; false on Cancel.
    bool show(int32_t& thresholdRed, int32_t& thresholdYellow);
};

}  // namespace Dialog
