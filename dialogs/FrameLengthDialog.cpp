#include "dialogs/FrameLengthDialog.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cwctype>

#include "dialogs/DialogLayout.h"
#include "edit/EditCommandHooks.h"

namespace Dialog {

namespace {

using namespace Platform::Ui;

std::wstring trimBlanks(const std::wstring& text)
{
    const size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos) return L"";
    return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

size_t skipSpace(const std::wstring& text)
{
    size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i]))) ++i;
    return i;
}

// As std::stoi: leading white space and a sign, digits up to the first
// other character; no digits or beyond int fails.
bool readInt(const std::wstring& text, int32_t& value)
{
    size_t i = skipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    int64_t v = 0;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i, ++digits) {
        v = v * 10 + (text[i] - L'0');
        if (v > static_cast<int64_t>(INT32_MAX) + 1) return false;
    }
    if (digits == 0) return false;
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<int32_t>(v);
    return true;
}

// As std::stod, but with the point as decimal separator in every locale.
bool readDouble(const std::wstring& text, double& value)
{
    size_t i = skipSpace(text);
    std::string narrow;
    for (; i < text.size() && text[i] < 0x80; ++i) narrow.push_back(static_cast<char>(text[i]));
    const char* begin = narrow.data();
    const char* end = begin + narrow.size();
    bool negative = false;
    if (begin != end && (*begin == '+' || *begin == '-')) negative = *begin++ == '-';
    if (begin != end && (*begin == '+' || *begin == '-')) return false;
    double v = 0;
    const auto result = std::from_chars(begin, end, v, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr == begin) return false;
    value = negative ? -v : v;
    return true;
}

}  // namespace

std::wstring framesTextToSeconds(const std::wstring& frames, int32_t rate, int32_t scale)
{
    int32_t value = 0;
    if (!readInt(frames, value)) return L"";
    return fromDouble(static_cast<double>(scale) * value / rate);
}

std::wstring secondsTextToFrames(const std::wstring& seconds, int32_t rate, int32_t scale)
{
    double value = 0;
    if (!readDouble(seconds, value)) return L"";
    // Checked before converting: beyond int the conversion is undefined.
    const double frames = std::round(static_cast<double>(rate) * value / scale);
    if (!(frames >= static_cast<double>(INT32_MIN) && frames <= static_cast<double>(INT32_MAX))) return L"0";
    return std::to_wstring(static_cast<int32_t>(frames));
}

FrameLengthDialog::FrameLengthDialog(std::wstring title_, int32_t rate_, int32_t scale_, int32_t frames)
    : DialogTemplate(std::move(title_)), rate(rate_ > 0 ? rate_ : 1), scale(scale_ > 0 ? scale_ : 1)
{
    const int32_t maximum = Edit::frameLengthMaximum;
    secondsItem = addItemNumber(L"秒数指定", 0.0, 0.0, static_cast<double>(scale) * maximum / rate);
    framesItem = addItemInteger(L"フレーム数指定", frames, 0, maximum);
    buttonMode = 2;
}

bool FrameLengthDialog::hookMessage(Hwnd, uint32_t message, WParam wParam, LParam)
{
    if (message == WmCommand && static_cast<uint32_t>(wParam >> 16) == EnUpdate) updateCounterpart();
    return false;
}

void FrameLengthDialog::updateCounterpart()
{
    const std::wstring framesText = trimBlanks(getWindowText(framesItem->control));
    const std::wstring secondsText = trimBlanks(getWindowText(secondsItem->control));
    const bool framesChanged = framesText != lastFramesText;
    const bool secondsChanged = secondsText != lastSecondsText;
    lastFramesText = framesText;
    lastSecondsText = secondsText;
    // The last texts are kept before writing, so the write's own update
    // finds nothing changed and never answers back.
    if (framesChanged) {
        lastSecondsText = framesTextToSeconds(framesText, rate, scale);
        setWindowText(secondsItem->control, lastSecondsText);
    } else if (secondsChanged) {
        lastFramesText = secondsTextToFrames(secondsText, rate, scale);
        setWindowText(framesItem->control, lastFramesText);
    }
}

bool FrameLengthDialog::show(const std::wstring& title, int32_t rate, int32_t scale, int32_t& frames)
{
    FrameLengthDialog dialog(title, rate, scale, frames);
    if (!dialog.create(0, 0)) return false;
    frames = dialog.framesItem->value;
    return true;
}

}  // namespace Dialog
