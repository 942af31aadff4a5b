// The object area's rows as pixels: bars, names, narrow objects, hidden
// layers, the tempo grid and waveforms.
#include <gtest/gtest.h>

#include <cstring>

#include "core/AlignedBuffer.h"
#include "edit/LayerEntry.h"
#include "effect/EffectBase.h"
#include "render/ObjectContext.h"
#include "tests/panels/timeline/TimelineFixture.h"

namespace TimelineTest {

namespace {

// A sound source whose table has one entry per frame of its object.
class WaveSource : public Effect::EffectBase {
public:
    WaveSource() : EffectBase(L"テスト音声", kindInput, mediaAudio) {}
    std::shared_ptr<EffectBase> create() override { return std::make_shared<WaveSource>(); }
    std::wstring getDisplayName() override { return L"テスト音声"; }
    Waveform getWaveform() override { return table; }
    double getWaveformPosition(Render::ObjectContextBase& ctx) override { return ctx.time - ctx.object->start; }

    // Every entry the same minimum and maximum.
    void fill(int entries, uint8_t minimum, uint8_t maximum)
    {
        auto buffer = std::make_shared<System::AlignedBuffer>();
        buffer->allocMemory(static_cast<uint32_t>(entries * 2));
        for (int i = 0; i < entries; ++i) {
            buffer->as<uint8_t>()[i * 2] = minimum;
            buffer->as<uint8_t>()[i * 2 + 1] = maximum;
        }
        table = buffer;
    }

    Waveform table;
};

}  // namespace

class ObjectPaintTest : public TimelineFixture {
protected:
    Component::EditLayerObjectControl& area() { return timeline->objectArea; }
    int32_t h() const { return timeline->layerHeight; }
    uint32_t row(int32_t layer, int x, int y) { return in(area(), x, layer * h() + y); }
    // A column of the name band holds anything but the body colour.
    bool inked(int32_t layer, int x, uint32_t body)
    {
        for (int y = area().nameTop; y < h(); ++y)
            if (row(layer, x, y) != body) return true;
        return false;
    }
    int firstInk(int32_t layer, int from, int to, uint32_t body)
    {
        for (int x = from; x < to; ++x)
            if (inked(layer, x, body)) return x;
        return -1;
    }
    // The reddest pixel of a row's name band over a span (the body is bluish).
    int reddest(int32_t layer, int from, int to)
    {
        int best = 0;
        for (int x = from; x < to; ++x)
            for (int y = area().nameTop; y < h(); ++y) best = std::max(best, int(row(layer, x, y) >> 16));
        return best;
    }
    // The cursor out of the way, then the whole area again.
    void repaint()
    {
        scene().cursorFrame = 100000;
        timeline->paint();
    }
    std::shared_ptr<WaveSource> audio(int32_t layer, int32_t start, int32_t end)
    {
        const auto o = scene().createObject(layer, start, end);
        auto source = std::make_shared<WaveSource>();
        o->effects.push_back(source);
        scene().updateLayers();
        return source;
    }
};

TEST_F(ObjectPaintTest, ANameBeginsInsideTheViewOnlyWithDisplayFromHead)
{
    make(0, 0, 2000);
    changed();
    timeline->setView(0, 100, 0);  // the object began 100 pixels to the left
    const uint32_t body = colour("ObjectVideo");
    ASSERT_EQ(row(0, 50, h() - 2), body);
    EXPECT_EQ(firstInk(0, 0, 60, body), -1);

    timeline->settings.displayObjectNameFromHead = 1;
    timeline->paint();
    const int ink = firstInk(0, 0, 60, body);
    EXPECT_GE(ink, 1);
    EXPECT_LE(ink, 3) << "the name starts at x = 1";
}

TEST_F(ObjectPaintTest, OneFrameObjectsBelowAPixelPerFrameStandSideBySideUntilCovered)
{
    make(2, 0, 5000);  // a long scene
    for (int32_t f = 0; f < 10; ++f) make(0, f, f).get()->selected = f % 2 == 1;
    changed();
    Edit::FrameZoom half;
    half.set(5000);
    timeline->applyZoom(half);
    repaint();
    const uint32_t u = colour("ObjectVideo"), s = colour("ObjectVideoSelect");
    const uint32_t expected[] = {u, s, s, s, s, s};  // 0, 1, 3, 5, 7, 9; the others covered
    for (int x = 0; x < 6; ++x) EXPECT_EQ(row(0, x, h() - 2), expected[x]) << "column " << x;
    EXPECT_NE(row(0, 6, h() - 2), u);
    EXPECT_NE(row(0, 6, h() - 2), s);
}

TEST_F(ObjectPaintTest, UnderSixPixelsNoNameAndNoSectionMarks)
{
    const auto narrow = make(0, 10, 14);  // five pixels
    narrow->addMidPoint(12);
    const auto wide = make(1, 10, 15);  // six
    wide->addMidPoint(12);
    changed();
    repaint();
    const uint32_t body = colour("ObjectVideo");
    for (int x = 10; x < 15; ++x) {
        for (int y = 6; y < h(); ++y) ASSERT_EQ(row(0, x, y), body) << x << "," << y;
        EXPECT_EQ(row(0, x, 3), row(0, 5, 3)) << "no mark above column " << x;
    }
    EXPECT_NE(row(1, 12, 3), row(1, 5, 3)) << "the mark above the wide one";
}

TEST_F(ObjectPaintTest, AHiddenLayerHasTheDisabledBackgroundAndGreyNames)
{
    make(0, 0, 300);
    make(1, 0, 300);
    scene().findLayer(1)->layer->hide = true;
    make(2, 600, 1000);
    changed();
    EXPECT_EQ(row(1, 500, h() / 2), colour("LayerDisable"));
    EXPECT_EQ(row(2, 500, h() / 2), colour("Layer"));
    repaint();
    EXPECT_GT(reddest(0, 0, 60), 0xC0);
    const int grey = reddest(1, 0, 60);
    EXPECT_GT(grey, 0x60) << "a name is drawn";
    EXPECT_LE(grey, 0x7A);
}

TEST_F(ObjectPaintTest, TheTempoGridDrawsEveryBeatAndItsBarsInBorder)
{
    make(5, 0, 5000);
    changed();
    timeline->settings.tempoGrid = 1;  // 120 BPM, 30 fps, 4 beats: a beat every 15 frames
    repaint();
    const int y = h() / 2;
    const uint32_t background = colour("Layer"), border = colour("Border");
    EXPECT_EQ(row(1, 0, y), border);
    EXPECT_EQ(row(1, 60, y), border);
    for (int x : {15, 30, 45, 75}) {
        EXPECT_NE(row(1, x, y), background) << x;
        EXPECT_NE(row(1, x, y), border) << x;
    }
    for (int x : {14, 16, 59}) EXPECT_EQ(row(1, x, y), background) << x;
}

TEST_F(ObjectPaintTest, AWaveformComesWithItsEventAndKeepsTheName)
{
    make(3, 0, 3000);
    auto source = audio(0, 0, 500);
    changed();
    const uint32_t body = colour("ObjectAudio");
    EXPECT_EQ(row(0, 200, h() - 2), body);
    EXPECT_NE(firstInk(0, 0, 40, body), -1) << "the name while no table exists";

    source->fill(600, 0, 255);
    events().waveformLoaded.notify();
    const uint32_t wave = 0x70B080;  // the second ObjectWaveform colour
    EXPECT_EQ(row(0, 200, h() - 2), wave);
    EXPECT_EQ(row(0, 200, 8), wave);
}

TEST_F(ObjectPaintTest, TheAbsoluteWaveformDoublesTheLargerExcursionFromTheBottom)
{
    make(3, 0, 3000);
    auto source = audio(0, 0, 500);
    source->fill(600, 100, 140);  // excursions 28 down, 12 up
    changed();
    const uint32_t wave = 0x70B080;
    const double t = (h() - 6) / 256.0;
    auto covered = [&](double level) { return row(0, 200, static_cast<int>(h() - t * level)) == wave; };
    EXPECT_TRUE(covered(120));
    EXPECT_FALSE(covered(40));

    timeline->settings.displayAbsoluteWaveform = 1;
    timeline->paint();
    EXPECT_TRUE(covered(10));
    EXPECT_TRUE(covered(50));  // 2 x 28 = 56
    EXPECT_FALSE(covered(70));
}

}  // namespace TimelineTest
