// "フェード", "ワイプ", "振動" and "オフスクリーン描画" on the object's time and
// placement, the wipe's masks and the placed picture through the real shaders.
#include <gtest/gtest.h>

#include <cmath>

#include "ItemFixture.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "filters/NoiseMixer.h"
#include "filters/TransitionFilters.h"
#include "media/resource/RenderBuffer.h"

using namespace FilterTest;

namespace {

class Transitions : public ItemFixture {
protected:
    Transitions()
    {
        scene.videoRate = 10;
        scene.videoScale = 1;
        context.scene = &scene;
        object = std::make_shared<Edit::Object>(2, 0, 10);
        context.setObject(object);
    }
    void at(double frame)
    {
        context.frame = static_cast<int32_t>(frame);
        context.time = frame;
        context.view = Render::OutputView{};
    }
    float alphaAt(Effect::BuiltinEffect& fade, double frame)
    {
        at(frame);
        fade.filterVideo(context, upload(pattern(1, 1)));
        return context.view.alpha;
    }

    Edit::Scene scene{1, 0};
    std::shared_ptr<Edit::Object> object;
};

}  // namespace

TEST_F(Transitions, FadeScalesTheOpacityOnTheObjectsTime)
{
    auto fade = make(L"フェード");
    set(*fade, L"イン", 0.5);
    set(*fade, L"アウト", 0);
    EXPECT_FLOAT_EQ(alphaAt(*fade, 0), 0.0f);
    EXPECT_FLOAT_EQ(alphaAt(*fade, 2), 0.4f);
    EXPECT_FLOAT_EQ(alphaAt(*fade, 5), 1.0f);
    // A text character's delay starts its own fade later.
    context.individualFrameOffset = 1;
    EXPECT_FLOAT_EQ(alphaAt(*fade, 2), 0.2f);
    context.individualFrameOffset = 0;
    // Out: 0 at the end frame; both 0: unchanged.
    set(*fade, L"アウト", 0.5);
    EXPECT_FLOAT_EQ(alphaAt(*fade, 10), 0.0f);
    EXPECT_FLOAT_EQ(alphaAt(*fade, 8), 0.4f);
    set(*fade, L"イン", 0);
    set(*fade, L"アウト", 0);
    EXPECT_FLOAT_EQ(alphaAt(*fade, 0), 1.0f);
    // Shorter than in plus out: the smaller factor.
    set(*fade, L"イン", 0.8);
    set(*fade, L"アウト", 0.8);
    EXPECT_FLOAT_EQ(alphaAt(*fade, 3), 0.375f);
    EXPECT_FLOAT_EQ(alphaAt(*fade, 7), 0.375f);
}

TEST_F(Transitions, WipeMasksWhileItRunsAndPassesTheImageOtherwise)
{
    auto wipe = make(L"ワイプ");
    choose(*wipe, L"ワイプの種類", 3);  // "ワイプ(横)": a straight edge across
    set(*wipe, L"ぼかし", 0);
    const Picture src = opaquePattern(16, 4);
    // Outside the in and out times: the very input.
    at(5);
    auto image = upload(src);
    Media::ResourceBuffer* raw = image.get();
    EXPECT_EQ(wipe->filterVideo(context, std::move(image)).get(), raw);
    // Halfway in the left half shows; inverted the right half.
    for (const bool inverse : {false, true}) {
        tick(*wipe, L"反転(イン)", inverse);
        at(2.5);
        const Picture out = run(*wipe, src);
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x : {0u, 6u, 9u, 15u}) {
                const bool shown = (x < 8) != inverse;
                EXPECT_NEAR(out.at(x, y)[3], shown ? 1.0f : 0.0f, 1e-3) << inverse << " " << x;
                EXPECT_NEAR(out.at(x, y)[0], shown ? src.at(x, y)[0] : 0.0f, 1e-3) << inverse << " " << x;
            }
    }
    // An index past the list: unchanged.
    choose(*wipe, L"ワイプの種類", 100000);
    at(2.5);
    image = upload(src);
    raw = image.get();
    EXPECT_EQ(wipe->filterVideo(context, std::move(image)).get(), raw);
}

TEST(WipeProgress, TheNearerEndDecidesProgressAndMask)
{
    struct Case {
        double ts, te;
        float value;
        bool inverse;
    };
    // "イン" 0.5 inverted, "アウト" 0.5 not, on a 0.6 s object.
    for (const Case& c : {Case{0.1, 0.5, 0.2f, true}, Case{0.5, 0.1, 0.2f, false}, Case{0.3, 0.3, 0.6f, false}}) {
        const auto p = Effect::WipeFilter::progress(0.5, 0.5, c.ts, c.te, true, false);
        EXPECT_FLOAT_EQ(p.value, c.value) << c.ts;
        EXPECT_EQ(p.inverse, c.inverse) << c.ts;
    }
}

TEST_F(Transitions, QuakeSwingsOverTwicePeriodFramesTheSameOnEveryRender)
{
    auto quake = make(L"振動");
    set(*quake, L"X", 10);
    set(*quake, L"Y", -4);
    set(*quake, L"周期", 3);
    tick(*quake, L"ランダムに強さを変える", false);
    const float wave[6] = {0, 0.8660254f, 0.8660254f, 0, -0.8660254f, -0.8660254f};
    for (int f = 0; f < 6; ++f) {
        at(f);
        quake->filterVideo(context, upload(pattern(1, 1)));
        EXPECT_NEAR(context.view.x, 10 * wave[f], 1e-5) << f;
        EXPECT_NEAR(context.view.y, -4 * wave[f], 1e-5) << f;
    }
    // Random strengths: the generator's numbers for the object and the
    // period, alike on every render.
    tick(*quake, L"ランダムに強さを変える");
    context.individualIndex = 2;
    // End 10, index 2, start 0, layer 2.
    const int64_t seed = static_cast<int32_t>(((((10u << 4) ^ 2u) << 4 ^ 0u) << 8) ^ 2u);
    for (int f : {1, 4, 1}) {
        at(f);
        quake->filterVideo(context, upload(pattern(1, 1)));
        Filters::NoiseMixer mix(seed, f / 3);
        const float ra = mix(), rb = mix();
        EXPECT_NEAR(context.view.x, ra * 10 * wave[f], 1e-4) << f;
        EXPECT_NEAR(context.view.y, rb * -4 * wave[f], 1e-4) << f;
    }
    // Period 1: full amplitude, alternating every frame.
    tick(*quake, L"ランダムに強さを変える", false);
    set(*quake, L"周期", 1);
    for (int f = 0; f < 4; ++f) {
        at(f);
        quake->filterVideo(context, upload(pattern(1, 1)));
        EXPECT_NEAR(context.view.x, f % 2 ? -10.0f : 10.0f, 1e-5) << f;
    }
    // Complex: periods 3 and 1, the second at half weight.
    tick(*quake, L"複雑に振動");
    set(*quake, L"周期", 3);
    at(1);
    quake->filterVideo(context, upload(pattern(1, 1)));
    EXPECT_NEAR(context.view.x, 10 * wave[1] + 0.5f * 10 * -1, 1e-5);
}

TEST_F(Transitions, OffscreenDrawingPlacesTheObjectOnceAndResetsThePlacement)
{
    auto draw = make(L"オフスクリーン描画");
    Media::RenderBuffer frame(10);
    frame.width = 32;
    frame.height = 24;
    context.view.target = &frame;
    context.view.x = 5;
    context.view.y = -3;
    context.view.alpha = 0.5f;
    context.setObject(nullptr);
    const Picture src = opaquePattern(4, 4);
    const Picture out = run(*draw, src);
    ASSERT_EQ(out.w, 32u);
    ASSERT_EQ(out.h, 24u);
    // The 4 x 4 image centred at (16 + 5, 12 - 3), at full opacity.
    Picture want(32, 24);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) want.at(19 + x, 7 + y) = src.at(x, y);
    expectPictureNear(out, want, 2e-3f, "placed");
    EXPECT_TRUE(context.directOutput);
    EXPECT_TRUE(context.fixedSize);
    EXPECT_EQ(context.view.x, 0.0f);
    EXPECT_EQ(context.view.y, 0.0f);
    EXPECT_EQ(context.view.sx, 1.0f);
    EXPECT_EQ(context.view.alpha, 0.5f);
    // A second one in the stack passes its input through.
    auto image = upload(src);
    Media::ResourceBuffer* raw = image.get();
    EXPECT_EQ(make(L"オフスクリーン描画")->filterVideo(context, std::move(image)).get(), raw);
}
