#pragma once
// The numeric entry of every number the user edits: a flat button that
// shows the value and changes it by dragging, a step button at each end,
// and a text box that takes the button's place for typing after a click
// without a drag. The value is a scaled integer (value x 1 / step), so that
// decimal steps never drift; an optional mapping lets the owner edit in
// another unit than the one stored.
#include <cstdint>
#include <functional>
#include <string>

#include "window/controls/ButtonControl.h"
#include "window/controls/ControlTheme.h"
#include "window/controls/EditControl.h"

namespace Control {

// The drag settings of section "Setting"; the object setting panel owns
// them and writes this record; until it does, the defaults stand.
struct SliderSettings {
    int32_t moveMode = 1;     // 0 one unit a pixel, 1 the range over the screen, else over the slider
    int32_t moveRatio = 100;  // percent
    int32_t directMove = 0;   // a press sets the value at the pointer unless Shift is held
    static SliderSettings& current();
};

class SliderInputControl : public Window::WindowControlRenderTarget, public ControlFont {
public:
    class SliderButton : public ButtonControl {
    public:
        explicit SliderButton(SliderInputControl& owner);
        void mouseMove(int x, int y) override;
        void mouseDrag(int dx, int dy) override;
        // A shortcut ends a drag through here: the gesture ends as at a release.
        void cancelDrag() override;
        bool dragKeyDown(uint32_t virtualKey) override;
        void leftDown(int x, int y) override;
        void leftUp(int x, int y) override;
        void pressCancel() override;
        void paint() override;

        SliderInputControl& owner;
        int32_t dragStartValue = 0;
        int32_t dragStartX = 0;  // the press point, moved when the modifiers change
        int32_t pressX = 0;
        bool fine = false;
        bool direct = false;

    private:
        // Fine and direct from the keys; true when either changed.
        bool readModifiers();
        LabelLayout label_;
    };

    class SliderEdit : public EditControl {
    public:
        explicit SliderEdit(SliderInputControl& owner);
        void wheel(int x, int y, int delta) override;
        bool keyDown(uint32_t virtualKey) override;
        void killFocus(Window::WindowMouse* next) override;
        void setFocus(bool focus) override;
        bool isFocusable() override;

        SliderInputControl& owner;
    };

    SliderInputControl(Window::WindowControlHost& host, int32_t x, int32_t y, int32_t height);
    SliderInputControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t height);
    ~SliderInputControl() override;

    void paint() override;
    void resize() override;
    void updateLayout() override;

    // The step must be 1 or a negative power of ten.
    void setRange(double value, double minimum, double maximum, double step);
    // No on-change and no repaint: the owner repaints.
    void setValue(double value);
    double getValue() const;
    void updateValueText();
    void updateDragParameters();
    void openEditor();
    void closeEditor();
    bool editorOpen() const { return textBox.visible; }

    int32_t valueTextWidth = 0;
    int32_t value = 2147483647;
    int32_t defaultValue = 0;
    int32_t minimum = 0, maximum = 0;
    int32_t scale = 1;
    int32_t decimals = 0;
    float unitsPerPixel = 1;
    int32_t coarseStep = 1;
    int32_t fineStep = 1;
    bool hidePointerWhileDragging = false;
    bool hideStepButtons = false;
    bool alwaysShowStepButtons = false;
    std::wstring valueText;
    std::wstring zeroLabel;
    bool zeroLabelOption = false;
    bool leftEdgeMark = false, rightEdgeMark = false;
    bool positionBar = false;
    bool editing = false;
    bool mappingOn = false;
    double mappedStep = 1;
    std::function<double(double value, bool upper)> toStored;
    std::function<double(double value, bool upper)> fromStored;
    std::function<void(SliderInputControl&)> onChange;
    std::function<void(SliderInputControl&)> onBeginEdit;
    std::function<void(SliderInputControl&)> onEndEdit;

    RepeatClickButtonControl minusButton;
    RepeatClickButtonControl plusButton;
    SliderButton sliderButton;
    SliderEdit textBox;

    // Halves away from zero; outside the int range 0.
    static int32_t roundScaled(double v);
    void beginEdit();
    void endEdit();
    // The tail of every user change: clamp, store, show, announce.
    void changeByUser(int64_t wanted);
    // The text box's text read as a number, plus a wheel offset.
    void parseTyped(int32_t offset);

private:
    void construct();
    bool upperFlag() const { return rightEdgeMark && !leftEdgeMark; }
    void copyTextToBox();
};

}  // namespace Control
