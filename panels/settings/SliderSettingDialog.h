#pragma once
// The slider settings dialog of the object setting panel: what one pixel of
// a slider drag is worth and how sensitive the drag is.
#include <cstdint>

#include "dialogs/DialogItems.h"
#include "dialogs/DialogTemplate.h"

namespace Dialog {

class SliderSettingDialog : public DialogTemplate {
public:
    // mode 0 a fixed amount, 1 the range over the screen, 2 over the slider;
    // ratio in percent, 1 to 1000.
    SliderSettingDialog(int32_t mode, int32_t ratio);

    DialogItemListBox* base;
    DialogItemInteger* sensitivity;
};

}  // namespace Dialog
