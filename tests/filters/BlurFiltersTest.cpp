// "境界ぼかし", "放射ブラー" and "方向ブラー" through the real shaders on
// tiny pictures, against their formulas computed here.
#include <gtest/gtest.h>

#include <cmath>

#include "FilterFixture.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "filters/BlurFilters.h"

using namespace FilterTest;

namespace {

class Blurs : public FilterFixture {
protected:
    Blurs() { startEffects(); }
    std::shared_ptr<Effect::BuiltinEffect> make(const wchar_t* name)
    {
        return std::dynamic_pointer_cast<Effect::BuiltinEffect>(effects->createEffect(name));
    }
    static void set(Effect::BuiltinEffect& e, const wchar_t* item, double value)
    {
        static_cast<Effect::EffectItemNumber*>(e.findItem(item))->setValue(value, 0);
    }
    static void tick(Effect::BuiltinEffect& e, const wchar_t* item, bool on = true)
    {
        static_cast<Effect::EffectItemCheck*>(e.findItem(item))->value = on;
    }
    Picture run(Effect::BuiltinEffect& e, const Picture& p) { return download(*e.filterVideo(context, upload(p))); }
};

Picture opaque(uint32_t w, uint32_t h)
{
    Picture p(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) p.at(x, y) = {{0.25f + 0.5f * (x % 2), 0.5f, 0.75f * (y % 3) / 2, 1}};
    return FilterFixture::quantised(p);
}

}  // namespace

TEST_F(Blurs, BorderFadeFollowsTheRoundedRamp)
{
    const Picture src = opaque(20, 16);
    auto border = make(L"境界ぼかし");
    set(*border, L"範囲", 5);
    set(*border, L"縦横比", 40);  // ry = 3
    const Picture out = run(*border, src);
    const auto smooth = [](float t) { return t * t * (3 - 2 * t); };
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 20; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            const float tx = std::clamp(std::min(px, 20 - px) / 5, 0.0f, 1.0f);
            const float ty = std::clamp(std::min(py, 16 - py) / 3, 0.0f, 1.0f);
            const float f = std::max(0.0f, 1 - std::hypot(1 - smooth(tx), 1 - smooth(ty)));
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(out.at(x, y)[c], src.at(x, y)[c] * f, 3e-3f) << x << "," << y;
        }
    EXPECT_EQ(out.at(0, 0)[3], 0.0f);               // the corner goes
    EXPECT_EQ(out.at(10, 8)[0], src.at(10, 8)[0]);  // the centre stays
    // Range 0: the picture redrawn unchanged.
    set(*border, L"範囲", 0);
    expectPictureNear(run(*border, src), src, 0, "range 0");
}

TEST_F(Blurs, AlphaEdgesFadeWhereTheBlurredAlphaFalls)
{
    Picture src(12, 8);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 12; ++x) {
            const float a = (x >= 3 && x < 9 && y >= 2) ? 1.0f : (x == 0 ? 0.6f : 0.0f);
            src.at(x, y) = {{0.5f * a, 0.2f * a, 0.9f * a, a}};
        }
    src = quantised(src);
    auto border = make(L"境界ぼかし");
    tick(*border, L"透明度の境界をぼかす");
    for (const int range : {0, 2}) {
        set(*border, L"範囲", range);
        const Picture out = run(*border, src);
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 12; ++x) {
                double b = 0;
                for (int j = -range; j <= range; ++j)
                    for (int i = -range; i <= range; ++i) b += src.get(int(x) + i, int(y) + j)[3];
                b /= (2 * range + 1) * (2 * range + 1);
                const float a = src.at(x, y)[3];
                const float f = std::clamp(2 * a * static_cast<float>(b) - 1, 0.0f, 1.0f);
                for (int c = 0; c < 4; ++c)
                    EXPECT_NEAR(out.at(x, y)[c], src.at(x, y)[c] * f, 3e-3f) << range << " " << x << "," << y;
            }
    }
}

TEST_F(Blurs, RadialBlurGrowsTowardTheFarSide)
{
    const Picture src = opaque(16, 12);
    auto radial = std::dynamic_pointer_cast<Effect::BlurFilter>(make(L"放射ブラー"));
    struct Case {
        float amount, x, y;
        bool fixed;
        uint32_t w, h;
        float cx, cy;
    };
    const Case cases[] = {
        {50, 0, 0, false, 32, 24, 0, 0},  // centred: twice the size, still centred
        {50, 4, 0, false, 32, 24, 4, 0},  // centre right of the middle: 12 more on the left, 4 on the right
        {50, 0, 0, true, 16, 12, 0, 0},   // fixed size
        {0, 0, 0, false, 16, 12, 0, 0},   // a copy
    };
    for (const Case& c : cases) {
        float cx = 0, cy = 0;
        auto image = upload(src);
        auto out = radial->radialBlur(*image, cx, cy, c.amount, c.x, c.y, c.fixed);
        ASSERT_NE(out.get(), image.get());
        ASSERT_EQ(out->width, c.w) << c.amount << " " << c.x;
        ASSERT_EQ(out->height, c.h);
        EXPECT_FLOAT_EQ(cx, c.cx) << c.x;
        EXPECT_FLOAT_EQ(cy, c.cy);
        // Each pixel: the mean of the samples on the way to the centre.
        const float cx0 = 8 + c.x, cy0 = 6 + c.y;
        const float z = 100 / (100 - c.amount);
        const int left = c.fixed || c.amount <= 0 ? 0 : std::min(0, int(cx0 - z * cx0 - 0.5f));
        const int top = c.fixed || c.amount <= 0 ? 0 : std::min(0, int(cy0 - z * cy0 - 0.5f));
        Picture want(c.w, c.h);
        if (c.amount <= 0) {
            want = src;
        } else {
            const int n = std::max(10, int(std::hypot(std::min(std::max(std::abs(left), int(c.w) + left - 16), 16),
                                                      std::min(std::max(std::abs(top), int(c.h) + top - 12), 12))));
            const float step = c.amount * 0.01f / n;
            for (uint32_t y = 0; y < c.h; ++y)
                for (uint32_t x = 0; x < c.w; ++x) {
                    const float px = x + 0.5f + left, py = y + 0.5f + top;
                    Px sum;
                    for (int k = 0; k < n; ++k) {
                        const Px t = src.get(int(px + k * step * (cx0 - px)), int(py + k * step * (cy0 - py)));
                        for (int ch = 0; ch < 4; ++ch) sum[ch] += t[ch];
                    }
                    for (int ch = 0; ch < 4; ++ch) want.at(x, y)[ch] = sum[ch] / n;
                }
        }
        expectPictureNear(download(*out), want, 3e-3f, "amount " + std::to_string(c.amount));
    }
}

TEST_F(Blurs, DirectionalBlurSizesAndWeights)
{
    auto direction = make(L"方向ブラー");
    struct Case {
        double angle;
        uint32_t w, h;
    };
    // 90 degrees: the 32-bit cosine is a tiny non-zero value whose ceiling is 1.
    for (const Case& c : {Case{0, 100, 140}, Case{45, 130, 130}, Case{90, 140, 102}}) {
        set(*direction, L"角度", c.angle);
        set(*direction, L"範囲", 20);
        Picture flat(100, 100);
        auto out = direction->filterVideo(context, upload(flat));
        EXPECT_EQ(out->width, c.w) << c.angle;
        EXPECT_EQ(out->height, c.h) << c.angle;
    }
    const Picture src = opaque(9, 7);
    set(*direction, L"角度", 30);
    set(*direction, L"範囲", 3);
    const Picture out = run(*direction, src);
    const float theta = 30 * 0.017453292f;
    const float dx = -std::sin(theta) * 3, dy = std::cos(theta) * 3;
    const uint32_t w = 9 + 2 * uint32_t(std::ceil(std::fabs(dx))), h = 7 + 2 * uint32_t(std::ceil(std::fabs(dy)));
    ASSERT_EQ(out.w, w);
    ASSERT_EQ(out.h, h);
    const int n = 5;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const float px = x + 0.5f + (9.0f - w) * 0.5f, py = y + 0.5f + (7.0f - h) * 0.5f;
            Px sum;
            float weights = 0;
            for (int k = 0; k < n; ++k)
                for (const int sign : {1, -1}) {
                    if (k == 0 && sign < 0) continue;
                    const float g = 1 - float(k * k) / (n * n);
                    const Px t = src.get(int(px + sign * k * dx / n), int(py + sign * k * dy / n));
                    for (int ch = 0; ch < 4; ++ch) sum[ch] += g * t[ch];
                    weights += g;
                }
            for (int ch = 0; ch < 4; ++ch)
                EXPECT_NEAR(out.at(x, y)[ch], sum[ch] / weights, 3e-3f) << x << "," << y << " " << ch;
        }
    // No length: a copy.
    set(*direction, L"範囲", 0);
    expectPictureNear(run(*direction, src), src, 0, "range 0");
}

TEST_F(Blurs, LensBlurAveragesOverTheAperture)
{
    auto bokeh = make(L"レンズブラー");
    set(*bokeh, L"光の強さ", 0);
    static_cast<Effect::EffectItemSelect*>(bokeh->findItem(L"形状"))->value = 2;  // "四角形": every weight 1
    set(*bokeh, L"範囲", 2);
    const Picture src = opaque(7, 5);
    const Picture out = run(*bokeh, src);
    ASSERT_EQ(out.w, 11u);
    ASSERT_EQ(out.h, 9u);
    // k = 1: e^(rgb + 1) averaged over the 5 x 5 window, zero outside, back through the logarithm.
    Picture expo = src;
    for (Px& q : expo.px)
        for (int c = 0; c < 3; ++c) q[c] = std::exp(q[c] + 1);
    expo = quantised(expo);
    for (uint32_t y = 0; y < 9; ++y)
        for (uint32_t x = 0; x < 11; ++x) {
            Px sum;
            for (int j = 0; j < 5; ++j)
                for (int i = 0; i < 5; ++i) {
                    const Px t = expo.get(int(x) - 4 + i, int(y) - j);
                    for (int c = 0; c < 4; ++c) sum[c] += t[c] / 25;
                }
            for (int c = 0; c < 3; ++c) sum[c] = std::log(sum[c]) - 1;
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(out.at(x, y)[c], sum[c], 1e-2f) << x << "," << y << " " << c;
        }
}

TEST_F(Blurs, ABrightPixelBloomsIntoADisc)
{
    // Range 39 convolves directly (n 79), 40 over the picture halved (t 2,
    // n 41). The size is kept, so no window reaches outside; the light
    // strength lifts the one pixel far above the half-float steps of the
    // dark field in the exponential space.
    auto bokeh = make(L"レンズブラー");
    set(*bokeh, L"光の強さ", 60);
    tick(*bokeh, L"サイズ固定");
    for (const int range : {39, 40}) {
        set(*bokeh, L"範囲", range);
        Picture src(86, 86);
        for (Px& q : src.px) q = {{0, 0, 0, 1}};
        src.at(43, 43) = {{1, 1, 1, 1}};
        const Picture out = run(*bokeh, src);
        ASSERT_EQ(out.w, 86u);
        float inside = 1e9f, outside = 0;
        for (uint32_t y = 0; y < out.h; ++y)
            for (uint32_t x = 0; x < out.w; ++x) {
                const float d = std::hypot(float(x) - 43, float(y) - 43);
                if (d < range - 4) inside = std::min(inside, out.at(x, y)[0]);
                if (d > range + 4) outside = std::max(outside, out.at(x, y)[0]);
            }
        EXPECT_GT(inside, 0.05f) << range;
        EXPECT_LT(outside, 0.01f) << range;
    }
}

TEST_F(Blurs, ASecondFrameThroughAnyFilterMakesNoTextureOrView)
{
    struct Setting {
        const wchar_t* effect;
        const wchar_t* item;
        double value;
    };
    const Setting settings[] = {
        {L"境界ぼかし", L"範囲", 3},   {L"放射ブラー", L"範囲", 30}, {L"方向ブラー", L"範囲", 4},
        {L"レンズブラー", L"範囲", 3}, {L"領域拡張", L"上", 2},      {L"拡大率", L"拡大率", 50},
    };
    const Picture src = opaque(12, 8);
    for (const Setting& s : settings) {
        auto e = make(s.effect);
        set(*e, s.item, s.value);
        auto image = e->filterVideo(context, upload(src));
        image.reset();
        image = upload(src);
        const uint64_t before = direct3D->device->createdTextures(), views = direct3D->device->createdViews();
        image = e->filterVideo(context, std::move(image));
        EXPECT_EQ(direct3D->device->createdTextures(), before) << System::String::wideToUtf8(s.effect);
        EXPECT_EQ(direct3D->device->createdViews(), views) << System::String::wideToUtf8(s.effect);
    }
    auto invert = make(L"反転");
    tick(*invert, L"上下反転");
    tick(*invert, L"輝度反転");
    tick(*invert, L"透明度反転");
    expectWarmFrameMakesNothing(*invert, src, "反転");
}

TEST_F(Blurs, AGrownLensBlurHasNoInfiniteCorners)
{
    // The circle's corner weights are 0: the grown corners see no pixel of
    // the picture, and come out transparent, not minus infinity.
    auto bokeh = make(L"レンズブラー");
    set(*bokeh, L"範囲", 3);
    const Picture out = run(*bokeh, opaque(5, 4));
    for (const Px& p : out.px)
        for (int c = 0; c < 4; ++c) ASSERT_TRUE(std::isfinite(p[c]));
    for (int c = 0; c < 4; ++c) EXPECT_EQ(out.at(0, 0)[c], 0.0f);
}
