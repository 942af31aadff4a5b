// "ぼかし" and its blur engine through the real shaders on tiny pictures,
// against the box passes computed here.
#include <gtest/gtest.h>

#include "FilterFixture.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemNumber.h"
#include "filters/BokashiFilter.h"
#include "media/resource/TransitionList.h"

using namespace FilterTest;
using Effect::BokashiFilter;

namespace {

class Blur : public FilterFixture {
protected:
    Blur() { startEffects(); }
    BokashiFilter& engine() { return *effects->getDefaultEffect<BokashiFilter>(); }
    Picture blurred(const Picture& p, int radius, float aspect, int mode)
    {
        return download(*engine().blur(upload(p), radius, aspect, mode));
    }
    // A new "ぼかし" on an object, with its items set.
    std::shared_ptr<BokashiFilter> filter(double range, double aspect, double strength, bool fixed)
    {
        auto made = std::dynamic_pointer_cast<BokashiFilter>(effects->createEffect(L"ぼかし"));
        static_cast<Effect::EffectItemNumber*>(made->findItem(L"範囲"))->setValue(range, 0);
        static_cast<Effect::EffectItemNumber*>(made->findItem(L"縦横比"))->setValue(aspect, 0);
        static_cast<Effect::EffectItemNumber*>(made->findItem(L"光の強さ"))->setValue(strength, 0);
        static_cast<Effect::EffectItemCheck*>(made->findItem(L"サイズ固定"))->value = fixed;
        return made;
    }
};

}  // namespace

TEST_F(Blur, EveryModeAndPathSumsTheBoxes)
{
    // Radius 10 sums over stretches of lines, 100 over whole lines (V + H = 200); the
    // radii reach past the picture, so the sums' ends are all exercised. Both
    // through the shaders and, where the device rasterises on the CPU, the CPU loops
    // (which box wide ranges over whole rows first, and keep long windows of rows
    // in narrower strips: radius 300, at the picture's size).
    const Picture src = quantised(pattern(13, 7));
    // Small radii sum over stretches of 32 pixels: a picture of three each way.
    const Picture wide = quantised(pattern(70, 66));
    // The CPU loops take columns in strips of 128: a part-strip ending in one pixel.
    const Picture strips = quantised(pattern(131, 9));
    struct Case {
        int radius;
        float aspect;
    };
    auto& common = *engine().getCommonResource();
    const bool onCpu = common.sumsOnCpu;
    for (const bool cpu : {false, true}) {
        if (cpu && !onCpu) continue;
        common.sumsOnCpu = cpu;
        const std::string path = cpu ? " on the CPU" : " in shaders";
        for (const Case c : {Case{10, 0.0f}, Case{100, 0.0f}, Case{3, 0.5f}, Case{150, -0.4f}, Case{1, 0.0f}})
            for (int mode = 0; mode < 3; ++mode) {
                const std::string what = "radius " + std::to_string(c.radius) + " aspect " + std::to_string(c.aspect) +
                                         " mode " + std::to_string(mode) + path;
                expectPictureNear(blurred(src, c.radius, c.aspect, mode), boxBlur(src, c.radius, c.aspect, mode), 2e-3f,
                                  what);
            }
        for (const Case c : {Case{10, 0.0f}, Case{5, -0.5f}})
            for (int mode = 0; mode < 3; ++mode)
                expectPictureNear(
                    blurred(wide, c.radius, c.aspect, mode), boxBlur(wide, c.radius, c.aspect, mode), 2e-3f,
                    "70 x 66, radius " + std::to_string(c.radius) + " mode " + std::to_string(mode) + path);
        for (int mode = 0; mode < 3; ++mode)
            expectPictureNear(blurred(strips, 10, 0.0f, mode), boxBlur(strips, 10, 0.0f, mode), 2e-3f,
                              "131 x 9, mode " + std::to_string(mode) + path);
        for (int mode = 1; mode < 3; ++mode)
            expectPictureNear(blurred(src, 300, 0.0f, mode), boxBlur(src, 300, 0.0f, mode), 2e-3f,
                              "radius 300 mode " + std::to_string(mode) + path);
    }
    common.sumsOnCpu = onCpu;
}

TEST_F(Blur, RunningSumsAndFullFramePassesGiveOnePicture)
{
    // Passes of one radius drawn all three ways agree: full-frame draws,
    // sums over whole lines and sums over stretches of 32 pixels. The
    // picture spans three stretches each way; one range is shorter than a
    // stretch, one longer.
    const Picture src = quantised(pattern(70, 66));
    auto& e = engine();
    auto& common = *e.getCommonResource();
    for (const int range : {3, 50})
        for (int mode = 0; mode < 3; ++mode)
            for (int vertical = 0; vertical < 2; ++vertical) {
                const int index = mode * 2 + vertical;
                const uint32_t grow = mode == 0 ? 2 * range : 0;
                const uint32_t w = 70 + (vertical ? 0 : grow), h = 66 + (vertical ? grow : 0);
                const std::string what = "pass " + std::to_string(index) + " range " + std::to_string(range);
                Platform::Gpu::GpuLock lock;
                direct3D->context->psSetConstantBuffer(0, common.constantBuffer);
                const Picture pixel = download(*e.blurPassPixel(upload(src), common.pixelShaders[index], w, h, range));
                direct3D->context->csSetConstantBuffer(0, common.constantBuffer);
                const Picture running =
                    download(*e.blurPassCompute(upload(src), common.computeShaders[index], w, h, range, 2, 2));
                const Picture stretches = download(*e.blurPassSegments(upload(src), index, w, h, range));
                expectPictureNear(running, pixel, 2e-3f, what + " lines");
                expectPictureNear(stretches, pixel, 2e-3f, what + " stretches");
                expectPictureNear(pixel, boxPass(src, mode, vertical, range), 2e-3f, what + " reference");
            }
}

TEST_F(Blur, SizesFollowTheRadiiPerAxis)
{
    struct Case {
        double range, aspect;
        bool fixed;
        uint32_t w, h;
    };
    const Case cases[] = {
        {10, 0, false, 120, 70},     // grows by the radius on every side
        {10, 0, true, 100, 50},      // "サイズ固定" keeps the size
        {10, 50, false, 120, 60},    // V = 5, H = 10
        {10, 100, false, 120, 50},   // only horizontally
        {10, -100, false, 100, 70},  // only vertically
    };
    auto input = [&] {
        Picture p(100, 50);
        for (Px& q : p.px) q = {{0.5f, 0.25f, 1.0f, 1.0f}};
        return p;
    }();
    for (const Case& c : cases) {
        auto image = filter(c.range, c.aspect, 0, c.fixed)->filterVideo(context, upload(input));
        EXPECT_EQ(image->width, c.w) << c.range << " " << c.aspect;
        EXPECT_EQ(image->height, c.h) << c.range << " " << c.aspect;
        if (c.fixed) {
            // The border keeps the edge colour instead of fading out.
            const Picture out = download(*image);
            expectPictureNear(out, input, 2e-3f, "fixed size");
        }
    }
}

TEST_F(Blur, NothingToBlurGivesTheImageItself)
{
    auto image = upload(pattern(5, 4));
    Media::ResourceBuffer* raw = image.get();
    auto same = filter(0, 0, 0, false)->filterVideo(context, std::move(image));
    EXPECT_EQ(same.get(), raw);
    EXPECT_EQ(engine().blurSinglePass(std::move(same), 0).get(), raw);
}

TEST_F(Blur, LightStrengthBlursInExponentialSpace)
{
    Picture src(6, 5);
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 6; ++x) {
            const float a = x == 0 ? 0.0f : 0.5f + 0.1f * y;
            src.at(x, y) = {{a * (x % 3) * 0.6f, a * 1.4f, a * 0.3f * y, a}};  // some colours above 1
        }
    src = quantised(src);
    const auto expected = [&](int radius, float k) {
        Picture e = src;
        for (Px& q : e.px)
            for (int c = 0; c < 3; ++c) q[c] = std::exp(std::clamp(q[c], 0.0f, 1.0f) * k + 1.0f);
        e = quantised(e);
        e = boxBlur(e, radius, 0, 0);
        for (Px& q : e.px)
            for (int c = 0; c < 3; ++c) q[c] = (std::log(q[c]) - 1.0f) / k;
        return e;
    };
    // 0.4 rounds to 0: the plain blur; 0.5 rounds to 1: k = 1.15.
    expectPictureNear(download(*filter(2, 0, 0.4, false)->filterVideo(context, upload(src))), boxBlur(src, 2, 0, 0),
                      2e-3f, "strength 0.4");
    expectPictureNear(download(*filter(2, 0, 0.5, false)->filterVideo(context, upload(src))), expected(2, 1.15f), 1e-2f,
                      "strength 0.5");
    // Range 0 with light: colours clamped to 0 ... 1.
    auto clamped = filter(0, 0, 1, false)->filterVideo(context, upload(src));
    Picture want = src;
    for (Px& q : want.px)
        for (int c = 0; c < 3; ++c) q[c] = std::clamp(q[c], 0.0f, 1.0f);
    expectPictureNear(download(*clamped), want, 1e-2f, "range 0");
}

TEST_F(Blur, ResultsWiderThanTheLimitAreCutOnTheRight)
{
    // Sums over stretches (H 10) and over whole lines (H 200, V 0 through aspect 1).
    for (const int radius : {10, 200}) {
        const Picture src = quantised(pattern(16380 - (radius == 200 ? 300 : 0), 1));
        const Picture got = blurred(src, radius, 1.0f, 0);
        const Picture want = boxBlur(src, radius, 1.0f, 0);
        ASSERT_EQ(got.w, 16384u);
        expectPictureNear(got, want, 2e-3f, "radius " + std::to_string(radius));
    }
}

TEST_F(Blur, SinglePassGrowsByTheRadiusOnBothAxes)
{
    const Picture src = quantised(pattern(7, 5));
    for (const int radius : {3, 200}) {
        auto out = download(*engine().blurSinglePass(upload(src), radius));
        expectPictureNear(out, boxPass(boxPass(src, 0, true, radius), 0, false, radius), 2e-3f,
                          "radius " + std::to_string(radius));
    }
}

TEST_F(Blur, TheTransitionMasksBlurWithIt)
{
    const Picture src = quantised(pattern(8, 6));
    const auto& hook = Resource::TransitionList::hooks().blur;
    ASSERT_TRUE(hook);
    expectPictureNear(download(*hook(upload(src), 4, 0.0f, 2)), boxBlur(src, 4, 0, 2), 2e-3f, "hook");
}

TEST_F(Blur, ASecondFrameMakesNoTextureOrView)
{
    auto blur = filter(10, 0, 1, false);
    auto compute = filter(120, 0, 0, true);
    const Picture src = pattern(16, 9);
    for (auto* f : {blur.get(), compute.get()}) {
        auto input = upload(src);
        input = f->filterVideo(context, std::move(input));
        input.reset();
        input = upload(src);
        const uint64_t before = direct3D->device->createdTextures(), views = direct3D->device->createdViews();
        input = f->filterVideo(context, std::move(input));
        EXPECT_EQ(direct3D->device->createdTextures(), before);
        EXPECT_EQ(direct3D->device->createdViews(), views);
    }
}
