#pragma once
// Modal dialogs composed in memory from rows: a dialog class appends items
// top to bottom (and commands for its buttons), runs create, and reads the
// items back when it returned true. The template lays the rows out, adds an
// OK button when one is needed, routes Enter, Escape, OK and command ids,
// and lets every item refuse its value before the dialog may close.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/DialogLayout.h"
#include "platform/ui/DialogHost.h"
#include "window/Subclass.h"

namespace Dialog {

using Platform::Ui::Hwnd;
using Platform::Ui::LParam;
using Platform::Ui::LResult;
using Platform::Ui::WParam;

// The header of a WM_NOTIFY: who sent it and what it says.
using NotifyHeader = Platform::Ui::NmHeader;

// The regular or bold font of dialogs and native controls.
Platform::Ui::DialogFont dialogFont(bool bold = false);
// A text of the dialog through the Dialog table while a language is loaded.
std::wstring translateDialog(const std::wstring& text);

class DialogItem {
public:
    DialogItem() = default;
    virtual ~DialogItem();
    DialogItem(const DialogItem&) = delete;
    DialogItem& operator=(const DialogItem&) = delete;

    // Makes the item's controls in that rectangle of the dialog's client area.
    virtual void create(Hwnd dialog, int x, int y, int width, int height);
    // Checks the control's content and keeps it; false (after telling the
    // user) keeps the dialog open.
    virtual bool submit();
    // Shows the item's value in its control.
    virtual void update();
    virtual bool notify(const NotifyHeader& header);
    // Sets width and height from the item's texts before the layout.
    virtual void measure(const Platform::Ui::DialogFont& font);
    // The class of the item's row control, for the height it needs.
    virtual const wchar_t* rowClass() const { return L"Edit"; }

    // A control made with the dialog font and its text through the Dialog
    // table; throws "CreateWindowExW" when it cannot be made.
    static Hwnd createControl(Hwnd parent, const wchar_t* className, uint32_t style, const std::wstring& text, int id,
                              int x, int y, int width, int height);
    // Passes the control's messages to the message hook when one is set.
    void installMessageHook();

    std::wstring label;
    int width = 0;
    int height = 0;
    Hwnd control = 0;
    Window::Subclass subclass;
    std::function<bool(Hwnd, uint32_t, WParam, LParam)> messageHook;
};

class DialogItemText;
class DialogItemNameText;
class DialogItemMoveFrameText;
class DialogItemInteger;
class DialogItemNumber;
class DialogItemListBox;
class DialogItemStatic;
class DialogItemMargin;
class DialogItemConfirmButton;

class DialogTemplate {
public:
    explicit DialogTemplate(std::wstring title);
    virtual ~DialogTemplate();
    DialogTemplate(const DialogTemplate&) = delete;
    DialogTemplate& operator=(const DialogTemplate&) = delete;

    // Every dialog message the framework does not take; its result is the
    // dialog procedure's.
    virtual bool hookMessage(Hwnd dialog, uint32_t message, WParam wParam, LParam lParam);
    // Once every control exists.
    virtual void initialize();

    // Owner 0: the main window. True when the dialog ended with a
    // successful submit, false when cancelled.
    bool create(int minimumWidth, Hwnd owner);

    struct Command {
        std::function<void()> callback;
        int controlId = 0;
    };
    // The command's control id: 10000 plus its index.
    int addCommand(std::function<void()> callback);

    template <class T, class... Args>
    T* addItem(Args&&... args)
    {
        auto item = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = item.get();
        items.push_back(std::move(item));
        return raw;
    }

    // The rows of the dialog items, each owned by the template.
    DialogItemText* addItemText(const std::wstring& label, const std::wstring& text);
    // Labelled "名前".
    DialogItemText* addNameText(const std::wstring& text, bool required);
    DialogItemNameText* addItemNameText(const std::wstring& label, const std::wstring& text);
    DialogItemMoveFrameText* addItemMoveFrameText(const std::wstring& label, const std::wstring& text);
    DialogItemInteger* addItemInteger(const std::wstring& label, int32_t value, int32_t minimum, int32_t maximum);
    DialogItemNumber* addItemNumber(const std::wstring& label, double value, double minimum, double maximum);
    DialogItemListBox* addItemListBox(const std::wstring& label, int selectedIndex);
    DialogItemStatic* addItemStatic(const std::wstring& text);
    DialogItemMargin* addItemMargin(int height);
    DialogItemConfirmButton* addItemConfirmButton(const std::wstring& cancelText);

    std::wstring title;
    std::wstring note;
    int width = 0;
    int height = 0;
    bool showOkButton = false;
    bool noEnterSubmit = false;
    bool centred = false;
    int buttonMode = 0;
    std::vector<std::unique_ptr<DialogItem>> items;
    std::vector<Command> commands;

    // The window while the dialog runs, 0 otherwise.
    Hwnd window = 0;
    // What the last layout computed (tests read it).
    LayoutResult layoutResult;
    int lineHeight = 0;

    // The title as the caption shows it: at most 63 UTF-16 units, never
    // half a surrogate pair.
    static std::wstring captionOf(const std::wstring& title);

protected:
    LResult dialogProc(Hwnd dialog, uint32_t message, WParam wParam, LParam lParam);
    void layout(Hwnd dialog);
    bool submitAll();
};

}  // namespace Dialog
