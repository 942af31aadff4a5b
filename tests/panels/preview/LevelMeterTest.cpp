// The level meter: its geometry, the zones and markers as pixels, and the
// preview's own measurement of a frame's audio through the render thread,
// the playback levels and the reset when playback stops.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "tests/panels/preview/PreviewFixture.h"

namespace PreviewTest {
namespace {

using Component::LevelMeterControl;

// A colour of the style file, the first or second of a pair, as 0xRRGGBB.
uint32_t zoneColour(const char* key, int which)
{
    const std::string text = System::getInstance<Setting::SettingService>()->styleConfig.getValue("Color", key).text;
    const size_t comma = text.find(',');
    const std::string part = which == 0 ? text.substr(0, comma) : text.substr(comma + 1);
    return static_cast<uint32_t>(std::strtoul(part.c_str(), nullptr, 16));
}

TEST(LevelMeterGeometry, BarsMarkersAndZonesFollowTheSizeAndThresholds)
{
    struct Case {
        int32_t w, h, red, yellow;
        int32_t barWidth, left2, marker, yellowHeight, redHeight;
    } cases[] = {
        {206, 600, -3, -20, 100, 104, 3, 400, 570},
        {7, 1000, -3, -20, 1, 5, 5, 667, 950},
        {24, 0, 10, -70, 9, 13, 3, 0, 1},  // thresholds clamped into -60 .. 0; no height
    };
    for (const Case& c : cases) {
        const auto g = LevelMeterControl::layout(c.w, c.h, c.red, c.yellow);
        EXPECT_EQ(g.barWidth, c.barWidth) << c.w;
        EXPECT_EQ(g.left1, 2);
        EXPECT_EQ(g.left2, c.left2) << c.w;
        EXPECT_EQ(g.marker, c.marker) << c.h;
        EXPECT_EQ(g.yellow, c.yellowHeight) << c.h;
        EXPECT_EQ(g.red, c.redHeight) << c.h;
    }
    EXPECT_EQ(LevelMeterControl::heightOf(6.02f, 600), 600) << "above 0 dB clamps to the full height";
    EXPECT_EQ(LevelMeterControl::heightOf(-80.0f, 600), 0);
    EXPECT_EQ(LevelMeterControl::heightOf(std::nanf(""), 600), 0);
}

// A meter 206 x 600 on a test panel.
class LevelMeterPixels : public PreviewFixture {
protected:
    void SetUp() override
    {
        PreviewFixture::SetUp();
        panel = &add(L"panel", DockTest::at(0, 0, 1, 1, 4));
        layout();
        host = std::make_unique<Window::WindowControlHost>(panel, 200);
        meter = std::make_unique<LevelMeterControl>(*host, 10, 0, 206, 580);
        host->updateLayout();
    }
    void TearDown() override
    {
        meter.reset();
        host.reset();
        PreviewFixture::TearDown();
    }
    // The pixel at (x, height above the bottom) of the meter.
    uint32_t at(int x, int above)
    {
        return pixel(Window::renderWindowOf(*panel), meter->controlRect.x + x,
                     meter->controlRect.y + meter->controlRect.height - 1 - above);
    }
    void show(float bar, float background, float hold, int channel = 0)
    {
        meter->values.levels.fill(-60);
        float* l = meter->values.levels.data() + channel * 4;
        l[0] = bar;
        l[1] = background;
        l[2] = hold;
        meter->paint();
    }

    DockTest::Panel* panel = nullptr;
    std::unique_ptr<Window::WindowControlHost> host;
    std::unique_ptr<LevelMeterControl> meter;
};

TEST_F(LevelMeterPixels, ZonesLightUpToTheLevelWithTheirMarkers)
{
    const uint32_t greenLit = zoneColour("LevelMeterGreen", 0), greenUnlit = zoneColour("LevelMeterGreen", 1);
    const uint32_t yellowLit = zoneColour("LevelMeterYellow", 0), yellowUnlit = zoneColour("LevelMeterYellow", 1);
    const uint32_t redLit = zoneColour("LevelMeterRed", 0), redUnlit = zoneColour("LevelMeterRed", 1);
    const uint32_t background = zoneColour("Background", 0);
    // 580 high: yellow from 387, red from 551 pixels above the bottom.
    ASSERT_EQ(meter->geometry.yellow, 387);
    ASSERT_EQ(meter->geometry.red, 551);

    // Silence: nothing lit, the channel's zones unlit in both bars.
    show(-60, -60, -60);
    for (int x : {2, 101, 104, 203}) {
        EXPECT_EQ(at(x, 10), greenUnlit) << x;
        EXPECT_EQ(at(x, 450), yellowUnlit) << x;
        EXPECT_EQ(at(x, 575), redUnlit) << x;
    }
    EXPECT_EQ(at(0, 10), background) << "left margin";
    EXPECT_EQ(at(102, 10), background) << "between the bars";
    EXPECT_EQ(at(204, 10), background) << "right margin";

    // Full scale: every zone lit, the hold marker red at the top; the RMS
    // marker at -3 dB cuts the bar in the background colour.
    show(0, -3.01f, 0);
    EXPECT_EQ(at(50, 10), greenLit);
    EXPECT_EQ(at(50, 385), greenLit);
    EXPECT_EQ(at(50, 387), yellowLit) << "the zone's first row";
    EXPECT_EQ(at(50, 545), yellowLit);
    EXPECT_EQ(at(50, 579), redLit) << "hold marker";
    EXPECT_EQ(at(50, 549), background) << "RMS marker, three rows below 551";
    EXPECT_EQ(at(50, 560), redLit);
    EXPECT_EQ(at(150, 10), greenUnlit) << "the other channel is silent";

    // -10 dB in the second channel: green lit, yellow lit up to 483 pixels.
    show(-10, -60, -10, 1);
    EXPECT_EQ(at(150, 300), greenLit);
    EXPECT_EQ(at(150, 470), yellowLit);
    EXPECT_EQ(at(150, 490), yellowUnlit);
    EXPECT_EQ(at(150, 575), redUnlit);
    // The scale line of -30 dB: the top row of a bar 290 pixels high.
    EXPECT_EQ(at(150, 289), background);
    EXPECT_EQ(at(150, 290), greenLit);

    // A hold marker above the bar: three rows below its height, lit in its zone.
    show(-40, -60, -10, 1);
    EXPECT_EQ(at(150, 481), yellowLit);
    EXPECT_EQ(at(150, 478), yellowUnlit);
    EXPECT_EQ(at(150, 484), yellowUnlit);
}

TEST_F(LevelMeterPixels, LabelsShowOnlyWhileHoveredDuringPlayback)
{
    // Light (text) pixels where "-30" stands: right-aligned, its top at 290
    // above the bottom; the zones there are dark.
    const auto textPixels = [&] {
        int n = 0;
        for (int x = 150; x < 206; ++x)
            for (int above = 270; above < 292; ++above) n += ((at(x, above) >> 8) & 0xFF) > 0xA0;
        return n;
    };
    bool playing = false;
    meter->playing = [&] { return playing; };
    meter->hovered = true;
    show(-60, -60, -60);
    EXPECT_EQ(textPixels(), 0) << "not while stopped";
    playing = true;
    show(-60, -60, -60);
    EXPECT_GT(textPixels(), 5);
    meter->hovered = false;
    show(-60, -60, -60);
    EXPECT_EQ(textPixels(), 0) << "not without the pointer";
}

// The preview's own measurement of the cursor frame's audio.
class LevelMeterMeasure : public PreviewFixture {
protected:
    void SetUp() override
    {
        PreviewFixture::SetUp();
        make().setVisible(true);
        layout();
        settle();
    }
    const std::array<float, 8>& measureFrame(int32_t frame)
    {
        edit->setCursorFrame(frame);
        settle();
        return preview->levelMeter.values.levels;
    }
};

TEST_F(LevelMeterMeasure, EachBlockGivesItsPeakAndRmsInDecibels)
{
    struct Case {
        const char* name;
        int channels;
        std::function<float(int channel, int i)> sample;
        float peak, rms;
        float peak2, rms2;
    } cases[] = {
        {"silence", 2, [](int, int) { return 0.0f; }, -60, -60, -60, -60},
        {"only negative samples", 2, [](int, int) { return -0.5f; }, -60, -6.0206f, -60, -6.0206f},
        {"full-scale sine", 2, [](int, int i) { return static_cast<float>(std::sin(i * 3.14159265358979 / 80)); }, 0,
         -3.0103f, 0, -3.0103f},
        {"a peak of 2", 2, [](int c, int i) { return c == 0 ? (i == 7 ? 2.0f : 0.0f) : 0.25f; }, 6.0206f, -26.0206f,
         -12.0412f, -12.0412f},
        {"one channel counts twice", 1, [](int, int) { return 0.1f; }, -20, -20, -20, -20},
    };
    int32_t frame = 1;
    for (const Case& c : cases) {
        {
            std::lock_guard lock(renderer->mutex);
            renderer->audio = [&c](int32_t, Media::AudioBuffer& block) {
                block.allocate(1600, c.channels);
                for (int ch = 0; ch < c.channels; ++ch)
                    for (int i = 0; i < 1600; ++i) block.getChannel(ch)[i] = c.sample(ch, i);
            };
        }
        const auto levels = measureFrame(frame++);
        EXPECT_NEAR(levels[0], c.peak, 1e-3) << c.name;
        EXPECT_NEAR(levels[1], c.rms, 1e-3) << c.name;
        EXPECT_EQ(levels[2], levels[0]) << c.name;
        EXPECT_EQ(levels[3], levels[1]) << c.name;
        EXPECT_NEAR(levels[4], c.peak2, 1e-3) << c.name;
        EXPECT_NEAR(levels[5], c.rms2, 1e-3) << c.name;
    }
    std::lock_guard lock(renderer->mutex);
    renderer->audio = {};
}

TEST_F(LevelMeterMeasure, PlaybackHandsOverItsLevelsAndStoppingDropsThemAtOnce)
{
    renderer->playbackLevels.frame = 7;
    renderer->playbackLevels.levels = {-1, -2, -1, -60, -5, -6, -5, -60};
    scene().playing = true;
    events()->videoRendered.notify(Render::RenderTaskType::Playback, 7);
    EXPECT_EQ(renderer->playbackLevelFrames, std::vector<int32_t>{7});
    EXPECT_EQ(preview->levelMeter.values.levels[4], -5);
    // A preview measurement is not shown over playback levels of another type.
    events()->audioRendered.notify(Render::RenderTaskType::Playback, 7);
    EXPECT_EQ(preview->levelMeter.values.levels[0], -1);
    scene().playing = false;
    events()->playingChanged.notify(false);
    for (float v : preview->levelMeter.values.levels) EXPECT_EQ(v, -60);
}

}  // namespace
}  // namespace PreviewTest
