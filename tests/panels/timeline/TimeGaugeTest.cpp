// The time ruler as pixels: ticks and labels by zoom, the cut first label,
// the range shading and the cursor; its menu item clears the range.
#include <gtest/gtest.h>

#include "panels/timeline/TimeGaugeControl.h"
#include "platform/ui/Menu.h"
#include "tests/panels/timeline/TimelineFixture.h"

namespace TimelineTest {

using Component::TimeGaugeControl;

class TimeGaugeTest : public TimelineFixture {
protected:
    TimeGaugeControl& ruler() { return timeline->ruler; }
    int height() { return ruler().controlRect.height; }
    uint32_t px(int x, int y) { return in(ruler(), x, y); }
    void zoom(int32_t value)
    {
        Edit::FrameZoom z;
        z.set(value);
        timeline->applyZoom(z);
        ruler().paint();
    }
    // Any pixel of the label band in [from, to) that is not the background.
    bool labelInk(int from, int to)
    {
        const uint32_t background = colour("Background");
        for (int x = from; x < to; ++x)
            for (int y = 0; y < height() / 2; ++y)
                if (px(x, y) != background) return true;
        return false;
    }
};

TEST(TimeGaugeStepTest, TicksAreAboutTenPixelsAndNeverLessThanAFrame)
{
    struct Case {
        float scale;
        int32_t zoom;
        int32_t step;
    };
    for (const Case c : {Case{1, 10000, 10}, Case{1, 100000, 1}, Case{1, 20, 5000}, Case{2, 10000, 20},
                         Case{0.5f, 100000, 1}, Case{0.04f, 20, 1}}) {
        EXPECT_EQ(TimeGaugeControl::tickStep(c.scale, c.zoom), c.step) << c.scale << " " << c.zoom;
    }
}

TEST(TimeGaugeStepTest, LabelsTruncateTheHundredths)
{
    wchar_t out[64];
    struct Case {
        int64_t frame;
        int32_t rate, scale;
        const wchar_t* text;
    };
    for (const Case c :
         {Case{0, 30, 1, L"00:00:00.00"}, Case{100, 30, 1, L"00:00:03.33"}, Case{200, 30, 1, L"00:00:06.66"},
          Case{108000 + 1830, 30, 1, L"01:01:01.00"}, Case{2997, 2997, 100, L"00:01:40.00"}}) {
        TimeGaugeControl::formatLabel(out, c.frame, c.rate, c.scale);
        EXPECT_EQ(std::wstring(out), c.text) << c.frame;
    }
}

TEST_F(TimeGaugeTest, MinorTicksEveryTenFramesAndMajorOnesEveryHundredAtFullZoom)
{
    make(0, 0, 5000);
    changed();
    scene().cursorFrame = 4000;
    ruler().paint();
    const int h = height(), half = h / 2, quarter = h * 3 / 4;
    const uint32_t border = colour("Border"), background = colour("Background");
    EXPECT_EQ(px(10, h - 1), border);
    // Lines run between pixel centres: their first row is half covered.
    EXPECT_EQ(px(10, quarter + 1), border);
    EXPECT_EQ(px(10, quarter - 1), background) << "a minor tick is a quarter high";
    EXPECT_EQ(px(100, half + 1), border) << "a major tick is half high";
    EXPECT_EQ(px(15, h - 1), background);
    EXPECT_TRUE(labelInk(100, 130));

    zoom(100000);
    for (int x : {0, 10, 20, 30}) EXPECT_EQ(px(x, h - 1), border) << x;
    EXPECT_EQ(px(5, h - 1), background);

    zoom(20);
    EXPECT_EQ(px(0, half + 1), border);
    EXPECT_EQ(px(100, h - 1), border) << "5000 frames at 20 are 10 pixels";
    EXPECT_EQ(px(55, h - 1), background);
}

TEST_F(TimeGaugeTest, AHalfScaleFactorAtTheLargestZoomStillPaints)
{
    make(0, 0, 5000);
    changed();
    System::getInstance<Setting::SettingService>()->dpiScale = 0.5f;
    zoom(100000);
    EXPECT_EQ(px(10, height() - 1), colour("Border"));
}

TEST_F(TimeGaugeTest, ALabelLeftOfTheViewShowsItsCutRightPart)
{
    make(0, 0, 5000);
    changed();
    timeline->setView(0, 5, 4000);  // frame 0's label starts five pixels to the left
    ruler().paint();
    EXPECT_TRUE(labelInk(0, 40));
    EXPECT_TRUE(labelInk(95, 130));
    timeline->setView(0, 95, 4000);
    ruler().paint();
    EXPECT_FALSE(labelInk(0, 4));
    EXPECT_TRUE(labelInk(5, 40)) << "frame 100's label";
}

TEST_F(TimeGaugeTest, ARangeShadesTheLowerHalfAndTheCursorIsALineOrABand)
{
    make(0, 0, 5000);
    changed();
    scene().frameRangeStart = scene().frameRangeEnd = 103;
    scene().cursorFrame = 4000;
    ruler().paint();
    const int h = height(), half = h / 2;
    EXPECT_EQ(px(103, half), colour("Background")) << "the upper half stays";
    EXPECT_NE(px(103, h - 1), px(104, h - 1)) << "one frame is one pixel";
    EXPECT_EQ(px(102, h - 1), px(104, h - 1));
    EXPECT_NE(px(102, h - 1), colour("Background")) << "outside the range is shaded too";

    timeline->setView(0, 0, 50);
    ruler().paint();
    EXPECT_EQ(px(50, 2), colour("FrameCursor"));
    EXPECT_EQ(px(51, 2), colour("Background"));
    zoom(20000);
    EXPECT_NE(px(100, 2), colour("Background"));
    EXPECT_EQ(px(100, 2), px(101, 2)) << "two pixels wide: a band";
    EXPECT_NE(px(100, 2), colour("FrameCursor"));
}

TEST_F(TimeGaugeTest, ItsMenuClearsTheRangeAndIsGreyedWithoutOne)
{
    using namespace Platform::Ui;
    make(0, 0, 5000);
    changed();
    scene().frameRangeStart = 10;
    scene().frameRangeEnd = 20;
    std::wstring first;
    uint32_t state = 0;
    Headless::setPopupMenuAnswer([&](Hmenu menu) {
        first = getMenuString(menu, 0, MfByPosition);
        state = getMenuState(menu, 0, MfByPosition);
        EXPECT_TRUE(getMenuState(menu, 1, MfByPosition) & MfSeparator);
        return getMenuItemId(menu, 0);
    });
    const int x = ruler().controlRect.x + 40, y = ruler().controlRect.y + 5;
    auto rightClick = [&] {
        Headless::pointerMove(hwnd(), x, y);
        Headless::button(hwnd(), 3, true, x, y);
        Headless::button(hwnd(), 3, false, x, y);
        drain();
    };
    rightClick();
    EXPECT_EQ(first, L"フレーム範囲選択を解除");
    EXPECT_FALSE(state & MfGrayed);
    EXPECT_EQ(scene().frameRangeStart, -1);
    EXPECT_EQ(scene().frameRangeEnd, -1);
    rightClick();
    EXPECT_TRUE(state & MfGrayed) << "no range to clear";
}

TEST_F(TimeGaugeTest, ClearingTheRangeRepaintsAndTellsOnce)
{
    int fired = 0, owner = 0;
    events().selectedRangeChanged.add(&owner, [&](int32_t& a, int32_t& b) {
        EXPECT_EQ(a, -1);
        EXPECT_EQ(b, -1);
        ++fired;
    });
    EXPECT_FALSE(ruler().clearFrameRange());
    scene().frameRangeStart = 10;
    scene().frameRangeEnd = 20;
    EXPECT_TRUE(ruler().clearFrameRange());
    EXPECT_EQ(scene().frameRangeStart, -1);
    EXPECT_EQ(fired, 1);
    events().selectedRangeChanged.removeOwner(&owner);
}

}  // namespace TimelineTest
