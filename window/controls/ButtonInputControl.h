#pragma once
// A value shown as a flat button that turns into a text box in its place
// when pressed. Every keystroke is checked against the owner's pattern; a
// text that matches it whole gives the value, its first capture group.
#include <cstdint>
#include <functional>
#include <regex>
#include <string>

#include "window/controls/ButtonControl.h"
#include "window/controls/ControlPaint.h"
#include "window/controls/EditControl.h"

namespace Control {

class ButtonInputControl : public Window::WindowControlRenderTarget, public ControlFont {
public:
    // At x with the given width, the parent's full height.
    template <class Parent>
    ButtonInputControl(Parent& parent, int32_t x, int32_t width)
        : WindowControlRenderTarget(parent, x, 0, width, 0), childHost(*this), button(*this), edit(*this)
    {
        construct();
    }
    ~ButtonInputControl() override;

    void paint() override;
    void resize() override;

    // The value from a text: the first group of a whole match of the
    // pattern (empty without one), else the fallback. Always true.
    bool setText(const std::wstring& text, bool copyToBox, bool notify);
    // An ECMAScript pattern; set before any text.
    void setPattern(const std::wstring& pattern);
    void openEdit();
    void closeEdit();
    bool isEditing() const { return !edit.hidden; }

    class Button : public ButtonControl {
    public:
        explicit Button(ButtonInputControl& owner);
        void leftDown(int x, int y) override;
        void paint() override;
        ButtonInputControl& owner;

    private:
        LabelLayout layout_;
    };

    class Edit : public EditControl {
    public:
        explicit Edit(ButtonInputControl& owner);
        bool keyDown(uint32_t virtualKey) override;
        void killFocus(Window::WindowMouse* next) override;
        void setFocus(bool focus) override;
        bool isFocusable() override;
        ButtonInputControl& owner;
        bool hidden = true;
    };

    std::wstring value;
    std::wstring fallback;
    std::wstring placeholder;
    Resource::TextFormat* textFormat = nullptr;  // shared with the text box; null: the interface font
    bool editing = false;
    std::wregex pattern;
    std::function<void(ButtonInputControl&)> onChange, onBeginEdit, onEndEdit;
    NestedHost childHost;
    Button button;
    Edit edit;

private:
    void construct();
    void endGesture();
    void typed();
    void showParts();
};

}  // namespace Control
