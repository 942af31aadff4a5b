// Buttons pressed through the window's pointer input: the repeat button's
// timer, a check button toggled twice, the text button's drop-down mark, and
// the clear mark of a text; pixels read from the window's image.
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/Timer.h"
#include "tests/window/ControlFixture.h"
#include "window/controls/ButtonControl.h"
#include "window/controls/LayoutControl.h"

using namespace ControlTest;

namespace {

class ButtonControlTest : public ControlFixture {
protected:
    // Runs the loop, timers included, for a while of real time.
    void pumpFor(int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        drain();
    }
};

size_t count(const std::string& s, const std::string& word)
{
    size_t n = 0;
    for (size_t at = s.find(word); at != std::string::npos; at = s.find(word, at + 1)) ++n;
    return n;
}

// defaults/style.conf
constexpr uint32_t text = 0xE6E6E6, buttonBody = 0x363636, buttonBodyHover = 0x424242, buttonBodyDisable = 0x2C2C2C,
                   border = 0x505050;

const Media::RenderTarget::Icon& square()
{
    static const Platform::Draw::Rect r{0.25f, 0.25f, 0.75f, 0.75f};
    static const Media::RenderTarget::Icon icon{nullptr, &r, nullptr, 0};
    return icon;
}

TEST_F(ButtonControlTest, ARepeatButtonClicksOnPressAfterTheDelayAndPerInterval)
{
    auto& settings = *System::getInstance<Setting::SettingService>();
    settings.keyRepeatDelay = 400;
    settings.keyRepeatInterval = 30;
    Control::RepeatClickButtonControl b(*host, 10, 10, 20, 20, square());
    std::string log;
    b.onPress = [&](auto&) { log += "press "; };
    b.onClick = [&](auto&) { log += "click "; };
    b.onRelease = [&](auto& self) { log += self.repeatPeriod() == 0 ? "release " : "release-running "; };
    press(15, 15);
    EXPECT_EQ(log, "press click ");
    EXPECT_EQ(b.repeatPeriod(), 400u);
    drain();
    EXPECT_EQ(log, "press click ");  // not before the delay
    pumpFor(460);
    EXPECT_NE(log.find("press click click "), std::string::npos);
    EXPECT_EQ(b.repeatPeriod(), 30u);
    const size_t before = count(log, "click");
    pumpFor(200);
    EXPECT_GE(count(log, "click"), before + 2);
    release(15, 15);
    const std::string done = log;
    EXPECT_EQ(done.substr(done.size() - 8), "release ");
    pumpFor(100);
    EXPECT_EQ(log, done);  // stopped
}

TEST_F(ButtonControlTest, ACheckButtonClickedTwiceIsUncheckedAgain)
{
    Control::CheckButtonControl c(*host, 10, 10, 20, 20);
    std::vector<bool> changes;
    c.onChange = [&](Control::CheckButtonControl& self) { changes.push_back(self.checked); };
    click(15, 15);
    // Framed, checked and idle: the button body, not the idle brush.
    moveTo(300, 300);
    EXPECT_EQ(in(c, 3, 3), buttonBody);
    EXPECT_EQ(in(c, 6, 12), text);  // on the tick's first stroke
    click(15, 15);
    EXPECT_FALSE(c.checked);
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    // Unframed toggles draw no frame.
    Control::CheckBitmapButtonControl t(*host, 40, 10, 20, 20, nullptr, nullptr);
    t.paint();
    EXPECT_NE(in(t, 0, 0), border);
}

TEST_F(ButtonControlTest, TheDropDownMarkKeepsTheTextColourWhenDisabled)
{
    Control::TextButtonControl b(*host, 10, 10, 120, 24, 1);
    b.label = L"Menu";
    b.enabled = false;
    b.paint();
    const int th = static_cast<int>(std::ceil(b.font.uiFormat().getLineHeight()));
    // Inside the triangle near its top edge, halfway along.
    const float a = th / 5.0f, right = 120 - th / 4.0f;
    EXPECT_EQ(in(b, static_cast<int>(right - 1.5f * a), static_cast<int>(12 - a + 1)), text);
    EXPECT_EQ(in(b, 3, 2), buttonBodyDisable);
    EXPECT_EQ(in(b, 0, 0), border);
}

TEST_F(ButtonControlTest, TheClearMarkShowsOnlyWhileAllowedAndOnlyItClears)
{
    Control::TextClearButtonControl t(*host, 10, 10, 200, 24);
    t.text = L"file.png";
    bool allowed = false;
    int clears = 0;
    t.clearAllowed = [&] { return allowed; };
    t.onClear = [&](auto&) { ++clears; };
    moveTo(200, 20);
    EXPECT_FALSE(t.clearShown);
    moveTo(300, 300);
    allowed = true;
    moveTo(200, 20);
    EXPECT_TRUE(t.clearShown);
    EXPECT_TRUE(t.overClear);
    EXPECT_EQ(in(t, 200 - 24 + 5, 4), buttonBodyHover);
    // The text part does nothing.
    moveTo(40, 20);
    EXPECT_FALSE(t.overClear);
    click(40, 20);
    EXPECT_EQ(clears, 0);
    EXPECT_TRUE(t.clearShown);
    click(205, 20);
    EXPECT_EQ(clears, 1);
    EXPECT_FALSE(t.clearShown);
    moveTo(300, 300);
    EXPECT_FALSE(t.clearShown);
}

TEST_F(ButtonControlTest, TheIconHotSpotTakesItsOwnClickAndTheWheelButtonSteps)
{
    Control::RectControl row(*host, 10, 10, 200, 24);
    Control::TextIconButtonControl b(row, 150, L"Folder");
    b.iconBitmap = nullptr;
    int clicks = 0, iconClicks = 0;
    b.onClick = [&](auto&) { ++clicks; };
    b.onIconClick = [&](auto&) { ++iconClicks; };
    host->updateLayout();
    // Without an icon the whole button clicks.
    click(b.controlRect.x + 140, 20);
    EXPECT_EQ(clicks, 1);
    Platform::Draw::BitmapProperties props;
    const uint32_t white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    ASSERT_EQ(b.target->createBitmap({2, 2}, white, 8, props, b.iconBitmap), 0);
    host->updateLayout();
    EXPECT_EQ(b.iconControl.area.x, b.controlRect.x + 150 - 24);
    click(b.controlRect.x + 140, 20);
    click(b.controlRect.x + 40, 20);
    EXPECT_EQ(iconClicks, 1);
    EXPECT_EQ(clicks, 2);

    Control::TextButtonWheelControl w(*host, 10, 60, 100, 24, 0);
    std::vector<int> steps;
    w.onWheel = [&](auto&, int delta) { steps.push_back(delta); };
    moveTo(300, 300);
    EXPECT_FALSE(w.acceptWheel());
    moveTo(20, 70);
    EXPECT_TRUE(w.wheelFlag);
    const ScreenPoint p = clientToScreen(hwnd(), {20, 70});
    sendMessage(hwnd(), WmMouseWheel, static_cast<WParam>(static_cast<uint16_t>(-120)) << 16, makeLParam(p.x, p.y));
    EXPECT_EQ(steps, (std::vector<int>{-120}));
    w.wheelAccept = [](auto&) { return false; };
    EXPECT_FALSE(w.acceptWheel());
}

struct Volume : Component::SliderButtonControl {
    using SliderButtonControl::SliderButtonControl;
    int getValue() override { return value; }
    std::wstring getText() override { return std::to_wstring(value); }
    void setValue(int start, int delta) override { value = start + delta; }
    int value = 50;
};

TEST_F(ButtonControlTest, DraggingTheSliderButtonUpTwoPixelsAddsOne)
{
    Volume v(*host, 10, 10, 24, 24, nullptr);
    std::vector<std::wstring> tips;
    Window::WindowControl::toolTipHandler() = [&](ScreenPoint, const std::wstring& t) { tips.push_back(t); };
    press(20, 20);
    EXPECT_TRUE(v.isDragging());
    struct Step {
        int y, value;
    } steps[] = {{10, 55}, {9, 55}, {30, 45}, {21, 50}, {19, 50}};
    for (const Step& s : steps) {
        moveTo(20, s.y);
        EXPECT_EQ(v.value, s.value) << s.y;
    }
    release(20, 19);
    Window::WindowControl::toolTipHandler() = nullptr;
    ASSERT_FALSE(tips.empty());
    EXPECT_EQ(tips.front(), L"50");
    EXPECT_EQ(tips.back(), L"50");
}

}  // namespace
