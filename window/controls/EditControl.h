#pragma once
// The program's own text box: windowless, its text a wide string laid out
// in one layout without wrapping (a line feed starts a new line), drawn on
// the window's target, fed by the mouse service: selection by keys and
// mouse, word and line selection by double clicks, the clipboard, a context
// menu, an optional filter of the characters typed, the caret blinking at
// the system rate, scrolling that keeps the caret in view, the input method,
// and Tab order among the members of a focus group.
//
// Positions count wchar_t units. With wchar_t of 32 bits a character beyond
// U+FFFF is one unit, so the caret can never rest inside a surrogate pair;
// the pair rules are kept for text that carries stray surrogate units.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "core/Timer.h"
#include "platform/text/TextLayout.h"
#include "window/Menu.h"
#include "window/WindowControl.h"
#include "window/controls/ControlTheme.h"

namespace Control {

// A member of a Tab-order group. The group is shared by its members; a
// member's place in it is its Tab order.
class EditFocusGroup {
public:
    using Members = std::vector<EditFocusGroup*>;

    EditFocusGroup() = default;
    // Empties the whole group (every remaining member loses Tab navigation
    // at once), then lets go of it.
    virtual ~EditFocusGroup();
    EditFocusGroup(const EditFocusGroup&) = delete;
    EditFocusGroup& operator=(const EditFocusGroup&) = delete;

    virtual void setFocus(bool focus) = 0;
    virtual bool isFocusable() = 0;

    // Leaves the previous group and appends this member to the given one.
    void joinGroup(const std::shared_ptr<Members>& group);

    std::shared_ptr<Members> focusGroup;
};

class EditControl : public Window::WindowControlRenderTarget, public EditFocusGroup, public ControlFont {
public:
    // Fills the host.
    explicit EditControl(Window::WindowControlHost& host);
    // At x with the given width, full height.
    EditControl(Window::WindowControl& parent, int32_t x, int32_t width);
    EditControl(Window::WindowControlHost& host, int32_t x, int32_t width);
    ~EditControl() override;

    void mouseMove(int x, int y) override;
    void mouseDrag(int x, int y) override;
    void leftDown(int x, int y) override;
    void rightDown(int x, int y) override;
    void wheel(int x, int y, int delta) override;
    bool keyDown(uint32_t virtualKey) override;
    bool charInput(wchar_t ch) override;
    void textInput(const std::wstring& text) override;
    void killFocus(Window::WindowMouse* next) override;
    bool imeStart(Window::ImeState& ime) override;
    void hoverTip() override;
    void paint() override;
    // Cut and copy with a selection, paste, then delete or select all.
    virtual void createContextMenu(Window::BaseMenu& menu);

    void setFocus(bool focus) override;
    bool isFocusable() override;

    // Owners set text, then call updateTextLayout and updateScroll (and
    // paint when shown).
    void setText(const std::wstring& value);
    // Line breaks to LF, positions clamped, layout and metrics made again.
    void updateTextLayout();
    // The offsets that keep the caret in view; calls on-scroll.
    void updateScroll();
    // The composition window to the caret while this box has the focus.
    void updateImePosition();
    // The position under a point in layout coordinates.
    int getTextPosition(float x, float y);
    void editCursorUp(int lines);
    void editCursorDown(int lines);
    void drawCursor(bool shown);
    void drawSelectRange();

    void insertText(const std::wstring& s);
    void deleteRange(int start, int end);
    void deleteForward();
    void deleteBackward();
    void setCursor(int position);
    void selectWord(int position);
    int getLineStart(int position) const;
    int getLineEnd(int position) const;
    void autoScroll(int x, int y);
    void finishEdit();

    // An ECMAScript pattern each typed character must match; inserted text
    // keeps only its matches. Empty: no filter.
    void setFilter(const std::wstring& pattern);
    bool hasSelection() const { return selectionStart < selectionEnd; }
    void selectAll();
    // Shift extends the selection from the anchor; otherwise it goes.
    void followCursor(bool extend);
    int innerWidth() const;
    int innerHeight() const;
    int marginX();
    int marginY();
    Resource::TextFormat& format() { return textFormat ? *textFormat : uiFormat(); }

    int selectionStart = 0, selectionEnd = 0;
    int scrollX = 0, scrollY = 0;
    Resource::TextFormat* textFormat = nullptr;  // null: the interface font
    std::wstring text;
    int cursor = 0;
    int anchor = 0;
    int textLength = 0;
    int textWidth = 0, textHeight = 0;
    // The most boxes a range can give: lines times the bidi depth.
    int hitTestCapacity = 0;
    bool centerHorizontal = false, centerVertical = false;
    System::Timer caretTimer;
    bool caretShown = false;
    bool rightButtonWhileFocused = false;
    // The scroll bar that attached itself; takes the wheel.
    Window::WindowMouse* attachedScrollBar = nullptr;
    std::shared_ptr<Platform::Text::TextLayout> textLayout;
    int backgroundBrush = brushBackground;
    std::function<void(EditControl&)> onChange;
    std::function<void(EditControl&)> onScroll;
    std::function<bool(uint32_t virtualKey)> keyHook;
    std::function<void()> onHover;
    std::optional<std::wregex> inputFilter;

protected:
    // Caret shown, blink restarted.
    void restartCaret();
    void takeFocus();
    void hidePointer();
    // The caret's box: leading edge, its line's top and height.
    Platform::Text::HitTestMetrics caretBox(const char* place);
    // What the filter lets through of a text.
    std::wstring filtered(const std::wstring& s) const;

private:
    void construct();
    std::vector<Platform::Text::HitTestMetrics> boxes_;
};

}  // namespace Control
