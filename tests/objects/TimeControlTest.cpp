// The time control through the render walks: the frame and time its
// governed layers see, and the samples the sound walk reads there.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "effect/MovementDirectory.h"
#include "objects/TimeControl.h"
#include "tests/objects/LayerControlFixture.h"

namespace {

using namespace LayerControlTest;

const float red[4] = {1, 0, 0, 1};

struct Seen {
    int32_t frame = -1;
    double time = -1;
    int64_t startSample = -1;
};

// A sound source noting the frame and samples its walk gives it.
class AudioProbe : public RenderTest::TestEffect {
public:
    explicit AudioProbe(Seen* seen) : TestEffect(L"音声", kindInput, mediaAudio, "probe", nullptr), seen(seen) {}
    std::unique_ptr<Media::AudioBlockBuffer> inputAudio(Render::AudioObjectContext& ctx) override
    {
        *seen = {ctx.frame, ctx.time, ctx.range.startSample};
        return nullptr;
    }
    Seen* seen;
};

class TimeControls : public Fixture {
protected:
    TimeControls()
    {
        scene().videoRate = 30;
        scene().videoScale = 1;
        scene().audioRate = 48000;
    }
    // A new time control (as the catalogue makes it) on layer 0 over frames start to start + 9.
    std::shared_ptr<Effect::TimeControlEffect> timeControl(int32_t start, int32_t range = 0, int32_t repeat = 1,
                                                           int32_t hold = 1, bool actsBelow = true)
    {
        auto t = std::make_shared<Effect::TimeControlEffect>();
        t->initializeValue();
        item<Effect::EffectItemInteger>(*t, L"対象レイヤー数").value = range;
        item<Effect::EffectItemInteger>(*t, L"繰り返し").value = repeat;
        item<Effect::EffectItemInteger>(*t, L"コマ落ち").value = hold;
        place(0, start, start + 9, {t})->actsOnLayersBelow = actsBelow;
        return t;
    }
    // A video object on the layer that notes what its source sees.
    Seen* probe(int32_t layer, int32_t start)
    {
        seen_.push_back(std::make_unique<Seen>());
        Seen* s = seen_.back().get();
        auto o = member(layer, red, 2, 2, 0, 0, 0, start, start + 9);
        static_cast<RenderTest::ImageSource&>(*o->effects[0]).during = [s](Render::ObjectContext& ctx) {
            s->frame = ctx.frame;
            s->time = ctx.time;
        };
        return s;
    }
    std::vector<std::unique_ptr<Seen>> seen_;
};

}  // namespace

TEST_F(TimeControls, TheGovernedLayersSeeTheRemappedFrame)
{
    struct Case {
        const char* what;
        std::function<void(int32_t start)> make;
        int32_t frame;             // from the object's start
        int32_t expected;          // the frame layer 1 sees, from the start
        double expectedTime = -1;  // when not the whole frame
    };
    const std::vector<Case> cases = {
        {"defaults at 0", [&](int32_t s) { timeControl(s); }, 0, 0},
        {"defaults at 7", [&](int32_t s) { timeControl(s); }, 7, 7},
        {"defaults at the end", [&](int32_t s) { timeControl(s); }, 9, 9},
        {"repeat 2 at 3", [&](int32_t s) { timeControl(s, 0, 2); }, 3, 6},
        {"repeat 2 wraps at 7", [&](int32_t s) { timeControl(s, 0, 2); }, 7, 4},
        {"hold 3 at 2", [&](int32_t s) { timeControl(s, 0, 1, 3); }, 2, 0},
        {"hold 3 at 7", [&](int32_t s) { timeControl(s, 0, 1, 3); }, 7, 6},
        {"hold 3 and repeat 2 at 5", [&](int32_t s) { timeControl(s, 0, 2, 3); }, 5, 6},
        {"constant 50",
         [&](int32_t s) {
             auto t = timeControl(s);
             auto& position = item<Effect::EffectItemNumber>(*t, L"位置");
             position.setMovement(*Effect::MovementDirectory::noMovePointer());
             position.resizeValues(1);
             position.setValue(50, 0);
         },
         8, 4, 4.5},
        {"not acting below", [&](int32_t s) { timeControl(s, 0, 1, 3, false); }, 7, 7},
    };
    int32_t start = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make(start);
        Seen* seen = probe(1, start);
        renderFrame(start + c.frame);
        EXPECT_EQ(seen->frame, start + c.expected);
        EXPECT_DOUBLE_EQ(seen->time, start + (c.expectedTime >= 0 ? c.expectedTime : c.expected));
        start += 20;
    }
}

TEST_F(TimeControls, TheRangeEndsTheRemapAndTheNextLayerIsLookedUpUnmapped)
{
    timeControl(10, 1, 1, 3);
    Seen* governed = probe(1, 10);
    Seen* below = probe(2, 10);
    // Only frames 10 to 16 have an object on layer 3: the remapped frame 16 would miss it.
    Seen* late = probe(3, 17);
    renderFrame(17);
    EXPECT_EQ(governed->frame, 16);
    EXPECT_EQ(below->frame, 17);
    EXPECT_EQ(late->frame, 17);
}

TEST_F(TimeControls, SoundIgnoresTheHoldAndFollowsTheFractionalFrame)
{
    struct Case {
        int32_t hold;
        bool constant;
        int32_t frame;
        int32_t expectedFrame;
        int64_t expectedSample;
    };
    const Case cases[] = {
        {3, false, 7, 7, 7 * 1600}, {1, true, 2, 4, 7200},  // 4.5 frames of 1600 samples
    };
    int32_t start = 0;
    for (const Case& c : cases) {
        auto t = timeControl(start, 0, 1, c.hold);
        if (c.constant) {
            auto& position = item<Effect::EffectItemNumber>(*t, L"位置");
            position.setMovement(*Effect::MovementDirectory::noMovePointer());
            position.resizeValues(1);
            position.setValue(50, 0);
        }
        Seen seen;
        place(1, start, start + 9,
              {std::make_shared<AudioProbe>(&seen), std::make_shared<Effect::AudioOutputEffect>()});
        Sync::Event done;
        render->audio.requestRenderingAudio(Render::RenderTaskType::Other, start + c.frame,
                                            [&](int32_t, Media::AudioBuffer&) { done.set(); });
        done.wait();
        EXPECT_EQ(seen.frame, start + c.expectedFrame);
        EXPECT_EQ(seen.startSample, start * 1600 + c.expectedSample);
        start += 20;
    }
}
