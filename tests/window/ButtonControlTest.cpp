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

}  // namespace
