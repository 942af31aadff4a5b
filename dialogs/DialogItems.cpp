#include "dialogs/DialogItems.h"

#include <charconv>
#include <cmath>
#include <regex>

#include "core/Format.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "core/StringUtil.h"
#include "core/TranslateService.h"
#include "window/ShortcutService.h"
#include "window/ToolTips.h"

namespace Dialog {

using namespace Platform::Ui;

namespace {

constexpr uint32_t framed = WsBorder | WsTabStop;
constexpr uint32_t vcenter = 0xC00;

const wchar_t nameCharacters[] = L"\\/:*?\"'<>|%=,.";
const wchar_t nameDetail[] = L"  \\ / :*? \"'<>|%=,.";
const wchar_t labelDetail[] = L"  / :*? \"'<>|%=,.";

std::string narrowDigits(const std::wstring& text, size_t from)
{
    std::string out;
    for (size_t i = from; i < text.size(); ++i) {
        const wchar_t c = text[i];
        // Only what a number may hold; the rest ends the number anyway.
        if (c > 0x7F) break;
        out += static_cast<char>(c);
    }
    return out;
}

size_t skipSpace(const std::wstring& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || (text[i] >= L'\t' && text[i] <= L'\r'))) ++i;
    return i;
}

}  // namespace

void showRefusal(Hwnd control, const std::wstring& message, const std::wstring& detail)
{
    const WindowRect r = getControlScreenRect(control);
    std::wstring text = Translate::translateMessage(message);
    if (!detail.empty()) text += L" " + detail;
    Window::ToolTips::show({r.x, r.y + r.height + 1}, text, 3000);
}

bool parseInteger(const std::wstring& text, int32_t& value)
{
    std::string s = narrowDigits(text, skipSpace(text));
    size_t start = 0;
    if (!s.empty() && s[0] == '+') start = 1;
    if (start < s.size() && s[start] == '-' && start == 1) return false;  // "+-1"
    int32_t v = 0;
    const auto [end, ec] = std::from_chars(s.data() + start, s.data() + s.size(), v);
    if (ec != std::errc() || end == s.data() + start) return false;
    value = v;
    return true;
}

bool parseDouble(const std::wstring& text, double& value)
{
    std::string s = narrowDigits(text, skipSpace(text));
    size_t start = 0;
    if (!s.empty() && s[0] == '+') start = 1;
    if (start < s.size() && s[start] == '-' && start == 1) return false;
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data() + start, s.data() + s.size(), v);
    if (ec != std::errc() || end == s.data() + start) return false;
    value = v;
    return true;
}

bool isMoveFrameText(const std::wstring& text)
{
    static const std::wregex pattern(L"^[0-9]+([.]?[0-9]+|f)?$");
    return std::regex_match(text, pattern);
}

bool nameHasInvalidCharacter(const std::wstring& text)
{
    return text.find_first_of(nameCharacters) != std::wstring::npos;
}

int folderLabelProblem(const std::wstring& text)
{
    if (text.empty()) return 0;
    if (text.front() == L'\\' || text.back() == L'\\' || text.find(L"\\\\") != std::wstring::npos) return 1;
    if (text.find_first_of(nameCharacters + 1) != std::wstring::npos) return 2;
    return 0;
}

std::wstring fromDouble(double value)
{
    std::string s = fmt::sprintf("%f", value);
    System::String::trimNumber(s);
    return System::String::utf8ToWide(s);
}

bool getWindowTextInteger(Hwnd control, int32_t& value, int32_t minimum, int32_t maximum)
{
    const std::wstring text = getWindowText(control);
    int32_t v = 0;
    if (!text.empty() && parseInteger(text, v) && v >= minimum && v <= maximum) {
        value = v;
        return true;
    }
    showRefusal(control, L"値が不正です", System::String::formatWide(L"(%d - %d)", minimum, maximum));
    return false;
}

bool getWindowTextDouble(Hwnd control, double& value, double minimum, double maximum)
{
    std::wstring text = getWindowText(control);
    System::String::trim(text);
    double v = 0;
    // A value that is no number fails both comparisons.
    if (!text.empty() && parseDouble(text, v) && minimum <= v && v <= maximum) {
        value = v;
        return true;
    }
    showRefusal(control, L"値が不正です", System::String::formatWide(L"(%.16lg - %.16lg)", minimum, maximum));
    return false;
}

bool checkNameText(Hwnd control, const std::wstring& text)
{
    if (!nameHasInvalidCharacter(text)) return true;
    showRefusal(control, L"使用できない文字が含まれています", nameDetail);
    return false;
}

// ---- text fields ----

DialogItemText::DialogItemText(std::wstring label_, std::wstring text_, bool required_)
    : text(std::move(text_)), required(required_)
{
    label = std::move(label_);
}

void DialogItemText::create(Hwnd dialog, int x, int y, int w, int h)
{
    control = createControl(dialog, L"Edit", framed | EsAutoHScroll, L"", -1, x, y, w, h);
    installMessageHook();
    setWindowText(control, text);
}

namespace {

// The whole text into the item's; a required item refuses it empty.
bool readText(Hwnd control, std::wstring& text, bool required)
{
    text = getWindowText(control);
    if (text.empty() && required) {
        showRefusal(control, L"必須項目です");
        return false;
    }
    return true;
}

}  // namespace

bool DialogItemText::checkText()
{
    return readText(control, text, required);
}

bool DialogItemText::submit()
{
    return checkText();
}

void DialogItemText::update()
{
    setWindowText(control, text);
}

bool DialogItemNameText::submit()
{
    return checkText() && checkNameText(control, text);
}

bool DialogItemMoveFrameText::submit()
{
    if (!checkText()) return false;
    if (isMoveFrameText(text)) return true;
    showRefusal(control, L"値が不正です");
    return false;
}

DialogItemFile::DialogItemFile(std::wstring label_, std::wstring text_, std::wstring buttonText_, int commandId)
    : DialogItemText(std::move(label_), std::move(text_), false),
      buttonText(std::move(buttonText_)),
      buttonCommandId(commandId)
{
}

void DialogItemFile::measure(const DialogFont& font)
{
    buttonWidth = measureDialogText(font, translateDialog(buttonText)).width + 32;
}

void DialogItemFile::create(Hwnd dialog, int x, int y, int w, int h)
{
    control = createControl(dialog, L"Edit", framed | EsAutoHScroll, L"", -1, x, y, std::max(0, w - buttonWidth), h);
    installMessageHook();
    setWindowText(control, text);
    button =
        createControl(dialog, L"Button", vcenter, buttonText, buttonCommandId, x + w - buttonWidth, y, buttonWidth, h);
}

// ---- combo boxes ----

DialogItemComboBox::DialogItemComboBox(std::wstring label_, std::wstring text_) : text(std::move(text_))
{
    label = std::move(label_);
}

void DialogItemComboBox::create(Hwnd dialog, int x, int y, int w, int h)
{
    control = createControl(dialog, L"ComboBox", framed | CbsDropDown | 0x40, L"", -1, x, y, w, h);
    installMessageHook();
    setWindowText(control, text);
    for (const auto& entry : list) comboAddString(control, entry);
}

bool DialogItemComboBox::checkText()
{
    return readText(control, text, required);
}

bool DialogItemComboBox::submit()
{
    return checkText();
}

void DialogItemComboBox::update()
{
    if (listProvider) {
        listProvider(list);
        comboResetContent(control);
        for (const auto& entry : list) comboAddString(control, entry);
    }
    setWindowText(control, text);
}

bool DialogItemNameComboBox::submit()
{
    return checkText() && checkNameText(control, text);
}

bool DialogItemNameFolderComboBox::submit()
{
    if (!checkText()) return false;
    switch (folderLabelProblem(text)) {
        case 1:
            showRefusal(control, L"フォーマットが正しくありません");
            return false;
        case 2:
            showRefusal(control, L"使用できない文字が含まれています", labelDetail);
            return false;
    }
    return true;
}

// ---- the key catcher ----

DialogItemKeyCode::DialogItemKeyCode(std::wstring label_, int code_) : code(code_)
{
    label = std::move(label_);
}

void DialogItemKeyCode::create(Hwnd dialog, int x, int y, int w, int h)
{
    control = createControl(dialog, L"Edit", framed | EsAutoHScroll, L"", -1, x, y, w, h);
    setControlInputMethod(control, false);
    setCueBanner(control, translateDialog(L"キーを入力してください"));
    subclass.registerProc(
        control, [this](Window::Subclass*, Hwnd hwnd, uint32_t message, WParam wParam, LParam lParam) -> LResult {
            switch (message) {
                case WmSetFocus:
                    setWindowText(hwnd, L"");
                    break;
                case WmKillFocus:
                    update();
                    break;
                case WmGetDlgCode:
                    return DlgcWantAllKeys;
                case WmKeyDown:
                case WmSysKeyDown: {
                    const uint32_t k = static_cast<uint32_t>(wParam) & 0xFFF;
                    if (k == VkShift || k == VkControl || k == VkMenu) return 0;
                    int c = static_cast<int>(k);
                    if (getKeyState(VkControl) < 0) c += Window::Shortcut::ctrl;
                    if (getKeyState(VkShift) < 0) c += Window::Shortcut::shift;
                    if (getKeyState(VkMenu) < 0) c += Window::Shortcut::alt;
                    code = Window::Shortcut::getCodeName(static_cast<int>(k)).empty() ? 0 : c;
                    update();
                    return 0;
                }
                case WmKeyUp:
                case WmSysKeyUp:
                case WmChar:
                case WmSysChar:
                case 0x0107:  // WM_SYSDEADCHAR
                case WmContextMenu:
                    return 0;
            }
            return defSubclassProc(hwnd, message, wParam, lParam);
        });
    update();
}

void DialogItemKeyCode::update()
{
    // Code 0 is no key: nothing to name and nothing to warn about.
    setWindowText(control, code ? Window::Shortcut::getCodeName(code) : std::wstring());
}

// ---- numbers ----

DialogItemInteger::DialogItemInteger(std::wstring label_, int32_t value_, int32_t minimum_, int32_t maximum_)
    : value(value_), minimum(minimum_), maximum(maximum_)
{
    label = std::move(label_);
}

void DialogItemInteger::create(Hwnd dialog, int x, int y, int w, int h)
{
    const uint32_t digits = minimum < 0 || maximum < 0 ? 0u : static_cast<uint32_t>(EsNumber);
    control = createControl(dialog, L"Edit", framed | digits, L"", -1, x, y, w, h);
    installMessageHook();
    setControlInputMethod(control, false);
    update();
}

bool DialogItemInteger::submit()
{
    return getWindowTextInteger(control, value, minimum, maximum);
}

void DialogItemInteger::update()
{
    setWindowText(control, std::to_wstring(value));
}

DialogItemNumber::DialogItemNumber(std::wstring label_, double value_, double minimum_, double maximum_)
    : value(value_), minimum(minimum_), maximum(maximum_)
{
    label = std::move(label_);
}

void DialogItemNumber::create(Hwnd dialog, int x, int y, int w, int h)
{
    control = createControl(dialog, L"Edit", framed, L"", -1, x, y, w, h);
    installMessageHook();
    setWindowText(control, fromDouble(value));
}

bool DialogItemNumber::submit()
{
    return getWindowTextDouble(control, value, minimum, maximum);
}

// ---- the drop-down list ----

DialogItemListBox::DialogItemListBox(std::wstring label_, int selectedIndex_) : selectedIndex(selectedIndex_)
{
    label = std::move(label_);
}

void DialogItemListBox::create(Hwnd dialog, int x, int y, int w, int h)
{
    control = createControl(dialog, L"ComboBox", framed | CbsDropDownList, L"", -1, x, y, w, h);
    installMessageHook();
    for (const auto& entry : entries) comboAddString(control, translateDialog(entry));
    comboSetCurSel(control, selectedIndex);
}

bool DialogItemListBox::submit()
{
    const int current = comboGetCurSel(control);
    if (current >= 0) selectedIndex = current;
    return true;
}

void DialogItemListBox::selectItem(const std::wstring& text)
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i] == text) {
            selectedIndex = static_cast<int>(i);
            return;
        }
}

// ---- static lines, the confirmation pair ----

DialogItemStatic::DialogItemStatic(std::wstring text_) : text(std::move(text_))
{
    if (auto* settings = System::getInstance<Setting::SettingService>())
        iconSize = static_cast<int>(std::lround(32 * settings->dpiScale));
}

void DialogItemStatic::measure(const DialogFont& font)
{
    const TextExtent e = measureDialogText(bold ? dialogFont(true) : font, translateDialog(text));
    width = e.width;
    height = e.height;
    // The framed box's border and padding.
    if (style & WsBorder) {
        height += 8;
        width += 16;
    }
    if (!icon.empty()) {
        width += iconSize + 8;
        height = std::max(height, iconSize);
    }
}

void DialogItemStatic::create(Hwnd dialog, int x, int y, int w, int h)
{
    int textX = x;
    if (!icon.empty()) {
        const Hwnd image = createControl(dialog, L"Static", SsIcon | 0x40, L"", -1, x, y, iconSize, iconSize);
        setStaticIcon(image, icon, iconSize);
        // The text beside the icon stays inside the row.
        textX += iconSize + 8;
        w = std::max(0, w - iconSize - 8);
        h = std::max(h, iconSize);
    }
    control = createControl(dialog, L"Static", style | SsCenterImage, text, -1, textX, y, w, h);
    if (bold) setControlFont(control, dialogFont(true));
}

DialogItemConfirmButton::DialogItemConfirmButton(std::wstring cancelText_) : cancelText(std::move(cancelText_)) {}

void DialogItemConfirmButton::measure(const DialogFont&)
{
    const DialogFont bold = dialogFont(true);
    cancelWidth = measureDialogText(bold, translateDialog(cancelText)).width + 32;
    const TextExtent confirm = measureDialogText(bold, translateDialog(confirmText));
    width = confirm.width + 2 * cancelWidth + 32;
    height = confirm.height + 16;
}

void DialogItemConfirmButton::create(Hwnd dialog, int x, int y, int w, int h)
{
    control = createControl(dialog, L"Button", vcenter, confirmText, 6, x, y, std::max(0, w - 2 * cancelWidth), h);
    setControlFont(control, dialogFont(true));
    cancel = createControl(dialog, L"Button", vcenter, cancelText, 2, x + w - cancelWidth, y, cancelWidth, h);
    setControlFont(cancel, dialogFont(true));
}

// ---- the template's add operations ----

DialogItemText* DialogTemplate::addItemText(const std::wstring& label, const std::wstring& text)
{
    return addItem<DialogItemText>(label, text, false);
}

DialogItemText* DialogTemplate::addNameText(const std::wstring& text, bool required)
{
    return addItem<DialogItemText>(L"名前", text, required);
}

DialogItemNameText* DialogTemplate::addItemNameText(const std::wstring& label, const std::wstring& text)
{
    return addItem<DialogItemNameText>(label, text, true);
}

DialogItemMoveFrameText* DialogTemplate::addItemMoveFrameText(const std::wstring& label, const std::wstring& text)
{
    return addItem<DialogItemMoveFrameText>(label, text, true);
}

DialogItemInteger* DialogTemplate::addItemInteger(const std::wstring& label, int32_t value, int32_t minimum,
                                                  int32_t maximum)
{
    return addItem<DialogItemInteger>(label, value, minimum, maximum);
}

DialogItemNumber* DialogTemplate::addItemNumber(const std::wstring& label, double value, double minimum, double maximum)
{
    return addItem<DialogItemNumber>(label, value, minimum, maximum);
}

DialogItemListBox* DialogTemplate::addItemListBox(const std::wstring& label, int selectedIndex)
{
    return addItem<DialogItemListBox>(label, selectedIndex);
}

DialogItemStatic* DialogTemplate::addItemStatic(const std::wstring& text)
{
    return addItem<DialogItemStatic>(text);
}

DialogItemMargin* DialogTemplate::addItemMargin(int height)
{
    return addItem<DialogItemMargin>(height);
}

DialogItemConfirmButton* DialogTemplate::addItemConfirmButton(const std::wstring& cancelText)
{
    return addItem<DialogItemConfirmButton>(cancelText);
}

}  // namespace Dialog
