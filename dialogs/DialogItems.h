#pragma once
// The rows of template dialogs: text, name and frame-move fields, a file
// path with its browse button, combo boxes, a shortcut key catcher, integer
// and decimal fields with a range, a drop-down list, static lines, spacers
// and the confirm/cancel pair. Every refusal shows the shared tooltip under
// the control for three seconds and keeps the dialog open.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/DialogTemplate.h"

namespace Dialog {

// "値が不正です" with the range when the control's text is no integer in it.
bool getWindowTextInteger(Hwnd control, int32_t& value, int32_t minimum, int32_t maximum);
bool getWindowTextDouble(Hwnd control, double& value, double minimum, double maximum);
// Refuses a name holding \ / : * ? " ' < > | % = , .
bool checkNameText(Hwnd control, const std::wstring& text);
// The refusal tooltip one pixel below the control: the message (through the
// Message table), a blank and the detail.
void showRefusal(Hwnd control, const std::wstring& message, const std::wstring& detail = L"");

// The parsers behind the checks, without a control.
bool parseInteger(const std::wstring& text, int32_t& value);
bool parseDouble(const std::wstring& text, double& value);
bool isMoveFrameText(const std::wstring& text);
// 0 accepted, else the message's index: 1 format, 2 characters.
int folderLabelProblem(const std::wstring& text);
bool nameHasInvalidCharacter(const std::wstring& text);
// "%f" without trailing zeros and a bare trailing point.
std::wstring fromDouble(double value);

class DialogItemText : public DialogItem {
public:
    DialogItemText(std::wstring label, std::wstring text, bool required);
    void create(Hwnd dialog, int x, int y, int width, int height) override;
    bool submit() override;
    void update() override;

    std::wstring text;
    bool required = false;

protected:
    bool checkText();
};

class DialogItemNameText : public DialogItemText {
public:
    using DialogItemText::DialogItemText;
    bool submit() override;
};

class DialogItemMoveFrameText : public DialogItemText {
public:
    using DialogItemText::DialogItemText;
    bool submit() override;
};

class DialogItemFile : public DialogItemText {
public:
    DialogItemFile(std::wstring label, std::wstring text, std::wstring buttonText, int buttonCommandId);
    void create(Hwnd dialog, int x, int y, int width, int height) override;
    void measure(const Platform::Ui::DialogFont& font) override;

    std::wstring buttonText;
    int buttonWidth = 0;
    int buttonCommandId = 0;
    Hwnd button = 0;
};

class DialogItemComboBox : public DialogItem {
public:
    DialogItemComboBox(std::wstring label, std::wstring text);
    void create(Hwnd dialog, int x, int y, int width, int height) override;
    bool submit() override;
    void update() override;

    std::wstring text;
    bool required = false;
    std::vector<std::wstring> list;
    std::function<void(std::vector<std::wstring>&)> listProvider;

protected:
    bool checkText();
};

class DialogItemNameComboBox : public DialogItemComboBox {
public:
    using DialogItemComboBox::DialogItemComboBox;
    bool submit() override;
};

class DialogItemNameFolderComboBox : public DialogItemComboBox {
public:
    using DialogItemComboBox::DialogItemComboBox;
    bool submit() override;
};

// Catches the next key with its modifiers; Tab, Enter and Escape are keys
// too, so it is left with the mouse.
class DialogItemKeyCode : public DialogItem {
public:
    explicit DialogItemKeyCode(std::wstring label = L"", int code = 0);
    void create(Hwnd dialog, int x, int y, int width, int height) override;
    bool submit() override { return true; }
    void update() override;

    int code = 0;
};

class DialogItemInteger : public DialogItem {
public:
    DialogItemInteger(std::wstring label, int32_t value, int32_t minimum, int32_t maximum);
    void create(Hwnd dialog, int x, int y, int width, int height) override;
    bool submit() override;
    void update() override;

    int32_t value, minimum, maximum;
};

class DialogItemNumber : public DialogItem {
public:
    DialogItemNumber(std::wstring label, double value, double minimum, double maximum);
    void create(Hwnd dialog, int x, int y, int width, int height) override;
    bool submit() override;

    double value, minimum, maximum;
};

class DialogItemListBox : public DialogItem {
public:
    DialogItemListBox(std::wstring label, int selectedIndex);
    void create(Hwnd dialog, int x, int y, int width, int height) override;
    bool submit() override;
    void addItem(const std::wstring& text) { entries.push_back(text); }
    // The first entry equal to the text; unchanged when none is.
    void selectItem(const std::wstring& text);

    int selectedIndex = 0;
    std::vector<std::wstring> entries;
};

class DialogItemStatic : public DialogItem {
public:
    explicit DialogItemStatic(std::wstring text);
    void create(Hwnd dialog, int x, int y, int width, int height) override;
    bool submit() override { return true; }
    void update() override {}
    void measure(const Platform::Ui::DialogFont& font) override;

    int iconSize = 32;
    std::wstring text;
    uint32_t style = 0;
    // A theme icon name ("dialog-warning"); empty for none.
    std::string icon;
    bool bold = false;
};

class DialogItemMargin : public DialogItem {
public:
    explicit DialogItemMargin(int margin) { height = margin; }
    void create(Hwnd, int, int, int, int) override {}
    bool submit() override { return true; }
    void update() override {}
};

class DialogItemConfirmButton : public DialogItem {
public:
    explicit DialogItemConfirmButton(std::wstring cancelText);
    void create(Hwnd dialog, int x, int y, int width, int height) override;
    bool submit() override { return true; }
    void measure(const Platform::Ui::DialogFont& font) override;

    int cancelWidth = 64;
    std::wstring confirmText = L"このプラグイン・スクリプトを信頼して使用する";
    std::wstring cancelText;
    Hwnd cancel = 0;
};

}  // namespace Dialog
