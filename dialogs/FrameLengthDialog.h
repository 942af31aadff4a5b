#pragma once
// A length or a position asked in frames and offered in seconds at the
// scene's frame rate: typing either field rewrites the other.
#include <cstdint>
#include <string>

#include "dialogs/DialogItems.h"

namespace Dialog {

// The seconds of a frames text ("" when it reads as no int), and the frames
// of a seconds text ("" when it reads as no number; "0" beyond the int range).
std::wstring framesTextToSeconds(const std::wstring& frames, int32_t rate, int32_t scale);
std::wstring secondsTextToFrames(const std::wstring& seconds, int32_t rate, int32_t scale);

class FrameLengthDialog : public DialogTemplate {
public:
    FrameLengthDialog(std::wstring title, int32_t rate, int32_t scale, int32_t frames);

    bool hookMessage(Hwnd dialog, uint32_t message, WParam wParam, LParam lParam) override;
    void updateCounterpart();

    // The frame count on OK, unchanged on Cancel.
    static bool show(const std::wstring& title, int32_t rate, int32_t scale, int32_t& frames);

    int32_t rate = 1;
    int32_t scale = 1;
    DialogItemNumber* secondsItem = nullptr;
    DialogItemInteger* framesItem = nullptr;
    std::wstring lastFramesText;
    std::wstring lastSecondsText;
};

}  // namespace Dialog
