// "音量調整", "音量フェード" and "モノラル化": the gains they leave in the
// audio context and the samples they change, on the registered classes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "ItemFixture.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "filters/AudioFilters.h"
#include "media/AudioBuffer.h"

using namespace FilterTest;

namespace {

class AudioFilters : public ItemFixture {
protected:
    AudioFilters()
    {
        scene.videoRate = 10;
        scene.videoScale = 1;
        ctx.scene = &scene;
    }
    // An object from frame start to end, the context at a frame of it.
    void place(int32_t start, int32_t end, int32_t frame)
    {
        ctx.setObject(std::make_shared<Edit::Object>(0, start, end));
        ctx.frame = frame;
        ctx.time = frame;
    }
    static std::unique_ptr<Media::AudioBlockBuffer> block(int samples, int channels, float left, float right)
    {
        auto b = std::make_unique<Media::AudioBlockBuffer>();
        b->allocate(samples, channels);
        for (int i = 0; i < samples; ++i) {
            b->getChannel(0)[i] = left;
            if (channels == 2) b->getChannel(1)[i] = right;
        }
        return b;
    }
    std::unique_ptr<Media::AudioBlockBuffer> run(Effect::BuiltinEffect& e, std::unique_ptr<Media::AudioBlockBuffer> b)
    {
        Media::AudioBlockBuffer* raw = b.get();
        auto out = e.filterAudio(ctx, std::move(b));
        EXPECT_EQ(out.get(), raw) << "the block is returned itself";
        return out;
    }

    Edit::Scene scene{1, 0};
    Render::AudioObjectContext ctx;
};

}  // namespace

TEST_F(AudioFilters, VolumeAndBalanceMultiplyTheGainsAndLeaveTheSamples)
{
    struct Case {
        double volume, pan;
        float left, right;
    };
    const Case cases[] = {
        {0, 0, 0, 0}, {200, 0, 2, 2}, {100, 100, 0, 1}, {100, -50, 1, 0.5f}, {50, 50, 0.25f, 0.5f},
    };
    place(0, 10, 0);
    auto volume = make(L"音量調整");
    for (const Case& c : cases) {
        set(*volume, L"音量", c.volume);
        set(*volume, L"左右", c.pan);
        ctx.gainLeft = ctx.gainRight = 1;
        auto out = run(*volume, block(16, 2, 0.5f, -0.25f));
        EXPECT_FLOAT_EQ(ctx.gainLeft, c.left) << c.volume << " " << c.pan;
        EXPECT_FLOAT_EQ(ctx.gainRight, c.right) << c.volume << " " << c.pan;
        EXPECT_EQ(out->getChannel(0)[15], 0.5f);
        EXPECT_EQ(out->getChannel(1)[3], -0.25f);
    }
    // Two in a stack multiply.
    set(*volume, L"音量", 200);
    set(*volume, L"左右", 0);
    ctx.gainLeft = ctx.gainRight = 1;
    run(*volume, run(*volume, block(8, 2, 0, 0)));
    EXPECT_FLOAT_EQ(ctx.gainLeft, 4.0f);
}

TEST_F(AudioFilters, FadeRampsEachBlockFromItsStartGainToTheNextFrames)
{
    auto fade = make(L"音量フェード");
    set(*fade, L"イン", 0.5);
    set(*fade, L"アウト", 0);
    const double d = 0.1;
    const int n = 37;  // not a whole number of groups of eight

    // First frame: 0 up to d / "イン", on both channels.
    place(0, 10, 0);
    auto out = run(*fade, block(n, 2, 1, -1));
    for (int i = 0; i < n; ++i) {
        const float want = static_cast<float>(d / 0.5) / n * i;
        EXPECT_NEAR(out->getChannel(0)[i], want, 1e-6) << i;
        EXPECT_NEAR(out->getChannel(1)[i], -want, 1e-6) << i;
    }
    // Past the fade the block is left alone.
    place(0, 10, 5);
    out = run(*fade, block(n, 2, 1, 1));
    EXPECT_EQ(out->getChannel(0)[n - 1], 1.0f);

    // "アウト" longer than the object: every block on the out ramp, reaching
    // 0 one frame before the end; "イン" 0 does nothing of its own.
    set(*fade, L"イン", 0);
    set(*fade, L"アウト", 2);
    for (int frame : {0, 4, 9}) {
        place(0, 10, frame);
        out = run(*fade, block(n, 1, 1, 0));
        const double r0 = (10 - frame) * d;
        EXPECT_NEAR(out->getChannel(0)[0], r0 / 2, 1e-6) << frame;
        const double end = (r0 - d) / 2;
        EXPECT_NEAR(out->getChannel(0)[n - 1], r0 / 2 + (end - r0 / 2) * (n - 1) / n, 1e-6) << frame;
    }
    // Both 0: unchanged.
    set(*fade, L"アウト", 0);
    place(0, 10, 0);
    out = run(*fade, block(n, 2, 0.75f, 0.75f));
    EXPECT_EQ(out->getChannel(1)[0], 0.75f);
}

TEST(AudioFade, OnAShortObjectTheSmallerGainWins)
{
    const auto g = Effect::AudioFadeFilter::gains(0.5, 0.5, 0.2, 0.3, 0.1);
    EXPECT_FLOAT_EQ(g.start, 0.4f);  // in: 0.4, out: 0.6
    EXPECT_FLOAT_EQ(g.end, 0.4f);    // in: 0.6, out: 0.4
}

TEST_F(AudioFilters, MonoMixesWithTheWeightsOfTheRatio)
{
    struct Case {
        double ratio;
        int channels;
        float want;
    };
    const Case cases[] = {
        {0, 2, 0.75f}, {100, 2, 0.5f}, {-100, 2, 0.25f}, {50, 2, 0.625f}, {0, 1, 0.5f}, {-50, 1, 0.375f},
    };
    place(0, 10, 0);
    auto mono = make(L"モノラル化");
    for (const Case& c : cases) {
        set(*mono, L"比率", c.ratio);
        auto out = run(*mono, block(13, c.channels, 0.25f, 0.5f));
        for (int i : {0, 8, 12}) {
            EXPECT_FLOAT_EQ(out->getChannel(0)[i], c.want) << c.ratio << " " << c.channels;
            EXPECT_FLOAT_EQ(out->getChannel(1)[i], c.want) << c.ratio << " " << c.channels;
        }
    }
}

TEST(AudioLoop, VectorAndScalarPathsAgreeBitForBit)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    for (int n : {1, 7, 8, 9, 1601}) {
        Media::AudioBlockBuffer a, b;
        a.allocate(n, 2);
        b.allocate(n, 2);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i) a.getChannel(c)[i] = b.getChannel(c)[i] = sample(random);
        const float start = 0.3f, step = 0.37f / static_cast<float>(n);
        Filters::AudioLoop::ramp(a.getChannel(0), n, start, step);
        Filters::AudioLoop::Scalar::ramp(b.getChannel(0), n, start, step);
        Filters::AudioLoop::mono(a.getChannel(0), a.getChannel(1), n, 0.7f, 1.0f);
        Filters::AudioLoop::Scalar::mono(b.getChannel(0), b.getChannel(1), n, 0.7f, 1.0f);
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(std::memcmp(a.getChannel(c), b.getChannel(c), static_cast<size_t>(n) * 4), 0) << n << " " << c;
    }
}
