// "クリッピング", "斜めクリッピング", "扇クリッピング" and the wipes built on
// them, through the real shaders against their formulas computed here.
#include <gtest/gtest.h>

#include <cmath>

#include "ItemFixture.h"
#include "filters/ClipFilters.h"
#include "media/resource/TransitionList.h"

using namespace FilterTest;

namespace {

constexpr float degree = 0.017453292f;

struct Line {
    float angle;
    int32_t width;
    float cx, cy;
    int32_t blur;
};

float lineAlpha(const Line& l, uint32_t w, uint32_t h, uint32_t x, uint32_t y)
{
    const float ox = -(w * 0.5f + l.cx), oy = -(h * 0.5f + l.cy);
    const float a = l.angle * degree;
    const float d = (x + 0.5f + ox) * std::sin(a) - (y + 0.5f + oy) * std::cos(a);
    const float length = static_cast<float>(l.blur + 1), range = l.width * 0.5f;
    if (l.width == 0) return smoothRamp((d + length * 0.5f) / length);
    const float s = range > 0 ? 1.0f : -1.0f;
    return smoothRamp((range - s * std::fabs(d)) / length);
}

struct Fan {
    float start, sweep, cx, cy;
    int32_t blur;
    bool centred;
};

float fanAlpha(Fan f, uint32_t w, uint32_t h, uint32_t x, uint32_t y)
{
    float a = f.start, s = f.sweep;
    if (f.centred) {
        if (s < 0) a += 180;
        a -= s * 0.5f;
    }
    if (s < 0) {
        a += s;
        s = -s;
    }
    if (s <= 0) return 1;
    if (s >= 360) return 0;
    const auto dot = [&](float angle) {
        const float px = x + 0.5f - (w * 0.5f + f.cx), py = y + 0.5f - (h * 0.5f + f.cy);
        return -std::sin(angle * degree) * px + std::cos(angle * degree) * py;
    };
    const float dS = dot(a), dE = dot(s + a + 180), dL = dot((s + 2 * a) * 0.5f - 90);
    const float range = (f.blur + 1) * 0.5f;
    const float limit = (std::max(0.0f, 90 - std::fabs(s - 180)) / 45 + std::sin(s * 0.5f * degree) * 0.5f + 1) * range;
    if (s < 180) return 1 - smoothRamp((range - std::max(dE, dS)) / (2 * range)) * smoothRamp((limit - dL) / limit);
    return smoothRamp((std::min(dE, dS) + range) / (2 * range)) * smoothRamp((dL + limit) / limit);
}

template <class Alpha>
Picture scaled(const Picture& src, Alpha alpha)
{
    Picture want = src;
    for (uint32_t y = 0; y < src.h; ++y)
        for (uint32_t x = 0; x < src.w; ++x)
            for (int c = 0; c < 4; ++c) want.at(x, y)[c] *= alpha(x, y);
    return want;
}

class Clips : public ItemFixture {};

}  // namespace

TEST_F(Clips, CropCutsTheSidesAndKeepsThePicturePlaced)
{
    const Picture src = opaquePattern(20, 12);
    auto crop = make(L"クリッピング");
    auto image = upload(src);
    Media::ResourceBuffer* raw = image.get();
    set(*crop, L"左", 0.4);  // rounds to 0
    image = crop->filterVideo(context, std::move(image));
    EXPECT_EQ(image.get(), raw);
    EXPECT_EQ(context.view.cx, 0.0f);

    struct Case {
        double top, bottom, left, right;
        bool keepCentre;
        uint32_t w = 0, h = 0;
        float cx = 0, cy = 0;
    };
    for (const Case& c : {Case{0, 0, 10, 0, false, 10, 12, -5, 0}, Case{0, 0, 10, 0, true, 10, 12, 0, 0},
                          Case{3, 1, 2, 5, false, 13, 8, 1.5f, -1}, Case{0, 11, 0, 0, false, 20, 1, 0, 5.5f}}) {
        set(*crop, L"上", c.top);
        set(*crop, L"下", c.bottom);
        set(*crop, L"左", c.left);
        set(*crop, L"右", c.right);
        tick(*crop, L"中心の位置を変更", c.keepCentre);
        context.view.cx = context.view.cy = 0;
        auto out = crop->filterVideo(context, upload(src));
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(out->width, c.w);
        ASSERT_EQ(out->height, c.h);
        EXPECT_FLOAT_EQ(context.view.cx, c.cx);
        EXPECT_FLOAT_EQ(context.view.cy, c.cy);
        const Picture got = download(*out);
        for (uint32_t y = 0; y < c.h; ++y)
            for (uint32_t x = 0; x < c.w; ++x)
                for (int k = 0; k < 4; ++k)
                    EXPECT_EQ(got.at(x, y)[k],
                              src.at(x + static_cast<uint32_t>(c.left), y + static_cast<uint32_t>(c.top))[k]);
    }

    // Nothing left: no image, and the context is left alone.
    for (const Case& c : {Case{0, 0, 10, 10, false}, Case{6, 6, 0, 0, false}, Case{0, 0, 4000, 0, false}}) {
        set(*crop, L"上", c.top);
        set(*crop, L"下", c.bottom);
        set(*crop, L"左", c.left);
        set(*crop, L"右", c.right);
        context.view.cx = 0;
        EXPECT_EQ(crop->filterVideo(context, upload(src)), nullptr);
        EXPECT_EQ(context.view.cx, 0.0f);
    }
}

TEST_F(Clips, LineClipKeepsTheSideTheAngleTurnsTo)
{
    const Picture src = opaquePattern(24, 10);
    auto clip = make(L"斜めクリッピング");
    for (const Line& l : {Line{0, 0, 0, 0, 0}, Line{0, 0, 0, 0.5f, 0}, Line{90, 0, 0, 0, 1}, Line{-37.5f, 0, 3, -2, 4},
                          Line{120, 6, -1.5f, 0.5f, 2}, Line{90, -8, 0, 0, 0}, Line{15, -4, 2, 1, 3}}) {
        set(*clip, L"角度", l.angle);
        set(*clip, L"幅", l.width);
        set(*clip, L"中心X", l.cx);
        set(*clip, L"中心Y", l.cy);
        set(*clip, L"ぼかし", l.blur);
        const Picture got = run(*clip, src);
        const Picture want = scaled(src, [&](uint32_t x, uint32_t y) { return lineAlpha(l, 24, 10, x, y); });
        expectPictureNear(got, want, 4e-3f, "angle " + std::to_string(l.angle) + " width " + std::to_string(l.width));
    }
    // What the formulas mean on screen: at 0 the upper side stays, at 90 the
    // right; ぼかし 0 still fades over one pixel; 幅 -8 clears a band of 8.
    const auto alphaAt = [&](const Line& l, uint32_t x, uint32_t y) {
        set(*clip, L"角度", l.angle);
        set(*clip, L"幅", l.width);
        set(*clip, L"中心X", l.cx);
        set(*clip, L"中心Y", l.cy);
        set(*clip, L"ぼかし", l.blur);
        return run(*clip, src).at(x, y)[3];
    };
    EXPECT_EQ(alphaAt({0, 0, 0, 0, 0}, 3, 0), 1.0f);
    EXPECT_EQ(alphaAt({0, 0, 0, 0, 0}, 3, 9), 0.0f);
    EXPECT_EQ(alphaAt({90, 0, 0, 0, 0}, 23, 2), 1.0f);
    EXPECT_EQ(alphaAt({90, 0, 0, 0, 0}, 0, 2), 0.0f);
    EXPECT_EQ(alphaAt({0, 0, 0, 0.5f, 0}, 3, 5), 0.5f);
    for (auto [x, alpha] : {std::pair{6u, 1.0f}, {7u, 0.5f}, {8u, 0.0f}, {15u, 0.0f}, {16u, 0.5f}, {17u, 1.0f}})
        EXPECT_EQ(alphaAt({90, -8, 0, 0, 0}, x, 4), alpha) << x;
    // 幅 -40 through a point 4 pixels right of the centre of a wider picture.
    const Picture wide = opaquePattern(64, 2);
    set(*clip, L"幅", -40);
    set(*clip, L"中心X", 4);
    set(*clip, L"中心Y", 0);
    set(*clip, L"ぼかし", 0);
    const Picture band = run(*clip, wide);
    for (uint32_t x = 0; x < 64; ++x) {
        const float want = x < 15 || x > 56 ? 1.0f : x == 15 || x == 56 ? 0.5f : 0.0f;
        EXPECT_EQ(band.at(x, 1)[3], want) << x;
    }
}

TEST_F(Clips, FanClipClearsTheSweepFromTheLeftClockwise)
{
    const Picture src = opaquePattern(16, 14);
    auto fan = make(L"扇クリッピング");
    const auto apply = [&](const Fan& f) {
        set(*fan, L"基準角", f.start);
        set(*fan, L"範囲角", f.sweep);
        set(*fan, L"中心X", f.cx);
        set(*fan, L"中心Y", f.cy);
        set(*fan, L"ぼかし", f.blur);
        tick(*fan, L"基準角を中央にする", f.centred);
        return run(*fan, src);
    };
    for (const Fan& f : {Fan{0, 90, 0, 0, 1, false}, Fan{30, 200, 2, -1, 3, false}, Fan{-45, 60, 0, 0, 0, true},
                         Fan{10, -120, 1, 1, 2, true}, Fan{0, 179.5f, 0, 0, 1, false}, Fan{0, 359, 0, 0, 1, false}}) {
        const Picture want = scaled(src, [&](uint32_t x, uint32_t y) { return fanAlpha(f, 16, 14, x, y); });
        expectPictureNear(apply(f), want, 4e-3f, "sweep " + std::to_string(f.sweep));
    }
    // The default clears the upper left quarter.
    const Picture quarter = apply({0, 90, 0, 0, 1, false});
    EXPECT_EQ(quarter.at(1, 1)[3], 0.0f);
    for (auto [x, y] : {std::pair{14u, 1u}, {1u, 12u}, {14u, 12u}}) EXPECT_EQ(quarter.at(x, y)[3], 1.0f);
    // -90 is 90 described from its other edge.
    expectPictureNear(apply({0, -90, 0, 0, 1, false}), apply({-90, 90, 0, 0, 1, false}), 0, "-90");
    // Nothing to clear, and everything.
    auto image = upload(src);
    Media::ResourceBuffer* raw = image.get();
    set(*fan, L"範囲角", 0);
    image = fan->filterVideo(context, std::move(image));
    EXPECT_EQ(image.get(), raw);
    expectPictureNear(download(*image), src, 0, "0");
    for (double sweep : {360.0, -360.0}) {
        set(*fan, L"範囲角", sweep);
        expectPictureNear(run(*fan, src), Picture(16, 14), 0, std::to_string(sweep));
    }
}

TEST_F(Clips, TheClockAndStraightWipesCutWithTheClips)
{
    const auto& list = resources->transitionList;
    const auto maskOf = [&](const wchar_t* name, float progress) {
        for (int32_t i = 0; i < list.count(); ++i)
            if (list[i].name == name) return download(*list[i].createMaskImage(12, 10, progress, 0, false));
        ADD_FAILURE() << "no wipe";
        return Picture{};
    };
    Picture black(12, 10);
    for (Px& p : black.px) p[3] = 1;

    // At a quarter the clock has revealed the upper right quarter.
    const Picture clock = maskOf(L"ワイプ(時計)", 0.25f);
    const Fan hand{90, -270, 0, 0, 0, false};
    expectPictureNear(clock, scaled(black, [&](uint32_t x, uint32_t y) { return fanAlpha(hand, 12, 10, x, y); }), 4e-3f,
                      "clock");
    EXPECT_EQ(clock.at(10, 1)[3], 1.0f);
    for (auto [x, y] : {std::pair{1u, 1u}, {1u, 8u}, {10u, 8u}}) EXPECT_EQ(clock.at(x, y)[3], 0.0f);

    // The horizontal wipe reveals from the left, the vertical from the top.
    const Picture across = maskOf(L"ワイプ(横)", 0.25f);
    const Line edge{-90, 0, -3, 0, 0};
    expectPictureNear(across, scaled(black, [&](uint32_t x, uint32_t y) { return lineAlpha(edge, 12, 10, x, y); }),
                      4e-3f, "horizontal");
    EXPECT_EQ(across.at(2, 5)[3], 1.0f);
    EXPECT_EQ(across.at(3, 5)[3], 0.0f);
    const Picture down = maskOf(L"ワイプ(縦)", 0.5f);
    EXPECT_EQ(down.at(6, 4)[3], 1.0f);
    EXPECT_EQ(down.at(6, 5)[3], 0.0f);
}
