// The numeric slider in a panel of the headless main window: the scaled
// value and its text, drags in each mode, the text box that a click opens,
// the edit gestures around them, and its layout.
#include <gdk/gdkkeysyms.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/KeyState.h"
#include "tests/window/DockFixture.h"
#include "window/controls/SliderInputControl.h"

using namespace DockTest;
using Control::SliderInputControl;

namespace {

class Slider : public DockFixture {
protected:
    void SetUp() override { Control::SliderSettings::current() = {}; }
    void TearDown() override
    {
        setHeadlessKeyState(0);
        slider.reset();
        host.reset();
        Control::SliderSettings::current() = {};
        DockFixture::TearDown();
    }
    // A slider 300 wide and 20 high in a panel over the dock.
    SliderInputControl& make(int width = 300)
    {
        open(1000, 600);
        panel = &add(L"p", at(0, 0, 1, 1, 4));
        layout();
        host = std::make_unique<Window::WindowControlHost>(panel, 200);
        host->updateLayout();
        slider = std::make_unique<SliderInputControl>(*host, 10, 10, 20);
        slider->setPlacement(10, 10, width, 20);
        host->updateLayout();
        slider->onChange = [this](SliderInputControl& s) { changes.push_back(s.value); };
        slider->onBeginEdit = [this](SliderInputControl&) { log += "begin "; };
        slider->onEndEdit = [this](SliderInputControl&) { log += "end "; };
        return *slider;
    }
    // A point of the slider button, in window pixels.
    int bx(int x) const { return slider->sliderButton.controlRect.x + x; }
    int by() const { return slider->sliderButton.controlRect.y + 10; }
    void click(int x, int y)
    {
        Headless::pointerMove(hwnd(), x, y);
        Headless::button(hwnd(), 1, true, x, y);
        Headless::button(hwnd(), 1, false, x, y);
        drain();
    }
    void type(uint32_t keyval)
    {
        Headless::key(hwnd(), keyval, true, 0);
        Headless::key(hwnd(), keyval, false, 0);
        drain();
    }

    Panel* panel = nullptr;
    std::unique_ptr<Window::WindowControlHost> host;
    std::unique_ptr<SliderInputControl> slider;
    std::vector<int32_t> changes;
    std::string log;
};

}  // namespace

TEST_F(Slider, TheValueIsAScaledIntegerWithItsText)
{
    SliderInputControl& s = make();
    s.setRange(0.5, 0, 1, 0.01);
    EXPECT_EQ(s.scale, 100);
    EXPECT_EQ(s.decimals, 2);
    EXPECT_EQ(s.minimum, 0);
    EXPECT_EQ(s.maximum, 100);
    EXPECT_EQ(s.value, 50);
    EXPECT_EQ(s.defaultValue, 50);
    EXPECT_EQ(s.valueText, L"0.50");
    EXPECT_DOUBLE_EQ(s.getValue(), 0.5);
    EXPECT_TRUE(changes.empty());  // setters announce nothing
    struct Case {
        int32_t value, decimals;
        const wchar_t* text;
    };
    for (const Case& k : {Case{-1234, 2, L"-12.34"}, Case{5, 2, L"0.05"}, Case{-5, 3, L"-0.005"}, Case{0, 2, L"0.00"},
                          Case{7, 0, L"7"}, Case{-2147483647 - 1, 0, L"-2147483648"}}) {
        s.value = k.value;
        s.decimals = k.decimals;
        s.updateValueText();
        EXPECT_EQ(s.valueText, k.text) << k.value;
    }
    s.zeroLabelOption = true;
    s.value = 0;
    s.updateValueText();
    EXPECT_EQ(s.valueText, L"");
    // Rounding halves away from zero; beyond the int range gives 0.
    EXPECT_EQ(SliderInputControl::roundScaled(2.5), 3);
    EXPECT_EQ(SliderInputControl::roundScaled(-2.5), -3);
    EXPECT_EQ(SliderInputControl::roundScaled(3e9), 0);
    // A mapping edits in the owner's unit: stored = 2 x shown, the mapped step stored.
    std::vector<bool> uppers;
    s.mappingOn = true;
    s.mappedStep = 0.1;
    s.toStored = [&](double v, bool upper) {
        uppers.push_back(upper);
        return v * 2;
    };
    s.fromStored = [&](double v, bool upper) {
        uppers.push_back(upper);
        return v / 2;
    };
    s.zeroLabelOption = false;
    s.setRange(1, 0, 5, 1);
    EXPECT_EQ(s.scale, 10);
    EXPECT_EQ(s.maximum, 100);
    EXPECT_EQ(s.value, 20);
    EXPECT_EQ(s.valueText, L"2.0");
    EXPECT_DOUBLE_EQ(s.getValue(), 1);
    // Value and minimum lower, maximum upper; setValue and getValue lower without edge marks.
    EXPECT_EQ(uppers, (std::vector<bool>{false, false, true, false, false}));
    uppers.clear();
    s.rightEdgeMark = true;
    s.setValue(2);
    EXPECT_EQ(s.value, 40);
    EXPECT_EQ(uppers, (std::vector<bool>{true}));
    s.mappingOn = false;
    s.rightEdgeMark = false;
    // Clamped into the range.
    s.setRange(0, -10, 10, 1);
    s.setValue(25);
    EXPECT_EQ(s.value, 10);
    s.setValue(-25);
    EXPECT_EQ(s.value, -10);
}

TEST_F(Slider, DragSpeedFollowsTheMoveModeAndShiftGivesFineSteps)
{
    Control::SliderSettings::current().moveMode = 0;
    SliderInputControl& s = make();
    s.setRange(0, -100, 100, 0.01);
    EXPECT_FLOAT_EQ(s.unitsPerPixel, 100);
    EXPECT_EQ(s.coarseStep, 100);
    EXPECT_EQ(s.fineStep, 10);
    // Three pixels: three whole units.
    Headless::pointerMove(hwnd(), bx(100), by());
    Headless::button(hwnd(), 1, true, bx(100), by());
    Headless::pointerMove(hwnd(), bx(110), by());
    drain();
    Headless::pointerMove(hwnd(), bx(103), by());
    drain();
    EXPECT_EQ(s.value, 300);
    EXPECT_EQ(log, "begin ");
    // Shift re-bases the drag where it is and moves ten scaled units a pixel.
    setHeadlessKeyState(KeyShift);
    Headless::pointerMove(hwnd(), bx(104), by());
    drain();
    EXPECT_EQ(s.value, 300);
    Headless::pointerMove(hwnd(), bx(108), by());
    drain();
    EXPECT_EQ(s.value, 340);
    // The arrow keys step by one while the drag runs.
    Headless::key(hwnd(), GDK_KEY_Right, true, 0);
    drain();
    EXPECT_EQ(s.value, 341);
    setHeadlessKeyState(0);
    Headless::button(hwnd(), 1, false, bx(108), by());
    drain();
    EXPECT_EQ(log, "begin end ");
    EXPECT_FALSE(s.editorOpen());  // it was a drag
    // Mode 1: the range over the screen width; mode 2 over the slider.
    Control::SliderSettings::current().moveMode = 1;
    s.setRange(0, 0, 1920, 1);
    EXPECT_FLOAT_EQ(s.unitsPerPixel, 1);
    Control::SliderSettings::current().moveMode = 2;
    Control::SliderSettings::current().moveRatio = 50;
    s.setRange(0, 0, 30000, 1);
    EXPECT_FLOAT_EQ(s.unitsPerPixel, 5);  // min(10, 30000 / 300 wide) * 0.5
    EXPECT_EQ(s.coarseStep, 1);
    EXPECT_EQ(s.fineStep, 1);
}

TEST_F(Slider, AClickOpensTheBoxAndTypingChangesTheValueLive)
{
    SliderInputControl& s = make();
    s.setRange(0.5, 0, 1, 0.01);
    s.setValue(0.25);
    click(bx(50), by());
    ASSERT_TRUE(s.editorOpen());
    EXPECT_FALSE(s.sliderButton.visible);
    EXPECT_EQ(s.textBox.text, L"0.25");
    EXPECT_EQ(s.textBox.selectionStart, 0);
    EXPECT_EQ(s.textBox.selectionEnd, 4);
    EXPECT_EQ(mouse->getFocused(), &s.textBox);
    EXPECT_FALSE(immContextAttached(hwnd()));  // numbers without composition
    EXPECT_EQ(log, "begin end ");
    log.clear();
    // A lone minus sign is no number: the value stays.
    type(GDK_KEY_minus);
    EXPECT_EQ(s.textBox.text, L"-");
    EXPECT_EQ(s.value, 25);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(log, "begin ");
    // Emptied: the default.
    type(GDK_KEY_BackSpace);
    EXPECT_EQ(s.value, 50);
    // Letters are not typed at all.
    type(GDK_KEY_a);
    EXPECT_EQ(s.textBox.text, L"");
    type(GDK_KEY_period);
    type(GDK_KEY_7);
    EXPECT_EQ(s.value, 70);
    EXPECT_EQ(s.textBox.text, L".7");  // the box keeps what was typed
    EXPECT_EQ(changes, (std::vector<int32_t>{50, 70}));
    // The wheel over the box steps the value and shows its text.
    Headless::scroll(hwnd(), bx(50), by(), 1);
    drain();
    EXPECT_EQ(s.value, 71);
    EXPECT_EQ(s.textBox.text, L"0.71");
    // Escape closes, keeping the last valid value.
    type(GDK_KEY_Escape);
    EXPECT_FALSE(s.editorOpen());
    EXPECT_TRUE(s.sliderButton.visible);
    EXPECT_EQ(s.value, 71);
    EXPECT_EQ(mouse->getFocused(), nullptr);
    EXPECT_EQ(log, "begin end ");
}

TEST_F(Slider, TypedNumbersBeyondTheRangeClampAndAHugeRunOfDigitsDoesNotThrow)
{
    SliderInputControl& s = make();
    s.setRange(10, 0, 500, 1);
    click(bx(50), by());
    ASSERT_TRUE(s.editorOpen());
    type(GDK_KEY_9);
    type(GDK_KEY_9);
    type(GDK_KEY_9);
    EXPECT_EQ(s.value, 500);
    // Four hundred digits are beyond a double: as large as any large value.
    s.textBox.selectAll();
    EXPECT_NO_THROW(s.textBox.textInput(std::wstring(400, L'9')));
    EXPECT_EQ(s.value, 500);
    s.textBox.selectAll();
    EXPECT_NO_THROW(s.textBox.textInput(L"-" + std::wstring(400, L'9')));
    EXPECT_EQ(s.value, 0);
}

TEST_F(Slider, DirectModeSetsTheValueAtThePointerAndOpensTheBoxOnlyOnADoubleClick)
{
    Control::SliderSettings::current().directMove = 1;
    SliderInputControl& s = make();
    s.setRange(0, 0, 100, 1);
    const int w = s.sliderButton.controlRect.width;
    click(bx(w / 2), by());
    EXPECT_EQ(s.value, 50);
    EXPECT_FALSE(s.editorOpen());
    // The second press at the same place within the double-click time.
    click(bx(w / 2), by());
    EXPECT_TRUE(s.editorOpen());
    // With Shift held the press is a plain one again: no jump.
    type(GDK_KEY_Escape);
    setHeadlessKeyState(KeyShift);
    Headless::pointerMove(hwnd(), bx(w / 4), by());
    Headless::button(hwnd(), 1, true, bx(w / 4), by());
    drain();
    EXPECT_EQ(s.value, 50);
    Headless::button(hwnd(), 1, false, bx(w / 4), by());
    drain();
}

TEST_F(Slider, AShortcutDuringADragEndsTheGesture)
{
    SliderInputControl& s = make();
    s.setRange(0, 0, 1000, 1);
    Headless::pointerMove(hwnd(), bx(100), by());
    Headless::button(hwnd(), 1, true, bx(100), by());
    Headless::pointerMove(hwnd(), bx(120), by());
    drain();
    ASSERT_TRUE(s.sliderButton.isDragging());
    EXPECT_EQ(log, "begin ");
    // What the shortcut service does before it runs a command.
    mouse->cancelPress();
    EXPECT_EQ(log, "begin end ");
    EXPECT_FALSE(s.editing);
    Headless::button(hwnd(), 1, false, bx(120), by());
    drain();
    EXPECT_EQ(log, "begin end ");
}

TEST_F(Slider, StepButtonsOnlyWhereThereIsRoomAndTheyStepByOneUnit)
{
    SliderInputControl& s = make();
    s.setRange(5, 0, 10, 1);
    const int roomy = s.valueTextWidth + 20;
    EXPECT_TRUE(s.minusButton.visible);
    EXPECT_EQ(s.minusButton.controlRect.width, 10);
    EXPECT_EQ(s.sliderButton.controlRect.x, s.controlRect.x + 10);
    EXPECT_EQ(s.sliderButton.controlRect.width, 280);
    click(s.plusButton.controlRect.x + 5, by());
    EXPECT_EQ(s.value, 6);
    EXPECT_EQ(log, "begin end ");
    s.setPlacement(10, 10, roomy - 1, 20);
    host->updateLayout();
    EXPECT_FALSE(s.minusButton.visible);
    EXPECT_FALSE(s.plusButton.visible);
    EXPECT_EQ(s.sliderButton.controlRect.width, roomy - 1);
    s.alwaysShowStepButtons = true;
    host->updateLayout();
    EXPECT_TRUE(s.plusButton.visible);
    s.hideStepButtons = true;
    host->updateLayout();
    EXPECT_FALSE(s.plusButton.visible);
}

TEST_F(Slider, TheFaceShowsEdgeMarksIdleThePositionBarPressedAndOnlyGroupingDisabled)
{
    SliderInputControl& s = make();
    s.setRange(25, 0, 100, 1);
    s.leftEdgeMark = s.rightEdgeMark = s.positionBar = true;
    s.paint();
    const Control::SliderInputControl::SliderButton& b = s.sliderButton;
    const auto at = [&](int x, int y) {
        return pixel(Window::renderWindowOf(*panel), b.controlRect.x + x, b.controlRect.y + y);
    };
    constexpr uint32_t border = 0x505050, body = 0x363636, select = 0x3C5A80, bar = 0x8AB0E0, grouping = 0x2A2A2A;
    const int w = b.controlRect.width;
    const uint32_t left[] = {border, border, body, border, body};
    for (int x = 0; x < 5; ++x) EXPECT_EQ(at(x, 2), left[x]) << x;
    const uint32_t right[] = {body, border, body, border, border};
    for (int x = 0; x < 5; ++x) EXPECT_EQ(at(w - 5 + x, 2), right[x]) << x;
    // Pressed: a 4-pixel bar at the value's place, no edge marks.
    Headless::pointerMove(hwnd(), bx(w / 2), by());
    Headless::button(hwnd(), 1, true, bx(w / 2), by());
    drain();
    const int x = static_cast<int>(std::lround(25.0 * (w - 4) / 100));
    EXPECT_EQ(at(x, 2), bar);
    EXPECT_EQ(at(x + 3, 2), bar);
    EXPECT_EQ(at(x - 1, 2), select);
    EXPECT_EQ(at(x + 4, 2), select);
    EXPECT_EQ(at(0, 2), select);
    Headless::button(hwnd(), 1, false, bx(w / 2), by());
    drain();
    type(GDK_KEY_Escape);
    // Disabled: Grouping and nothing else, not even the text.
    s.sliderButton.enabled = false;
    s.paint();
    for (int px : {0, 3, w / 2, w - 1}) EXPECT_EQ(at(px, 10), grouping) << px;
}
