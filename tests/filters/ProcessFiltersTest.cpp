// "ノイズ除去", "モザイク", "ノイズ", "シャープ" and "インターレース解除"
// through the real shaders against their pictures computed here.
#include <gtest/gtest.h>

#include <cmath>

#include "ItemFixture.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectItemInteger.h"
#include "filters/ProcessFilters.h"
#include "media/resource/NoiseGenerator.h"

using namespace FilterTest;

namespace {

class Processing : public ItemFixture {
protected:
    Processing()
    {
        scene.videoRate = 30;
        scene.videoScale = 1;
        context.scene = &scene;
        context.object = std::make_shared<Edit::Object>(0, 10, 200);
        context.time = 10;
    }
    static void seed(Effect::BuiltinEffect& e, int32_t value)
    {
        auto* item = dynamic_cast<Effect::EffectItemInteger*>(e.findItem(L"シード"));
        ASSERT_NE(item, nullptr);
        item->value = value;
    }
    Edit::Scene scene{1, 0};
};

float clampedChannel(const Picture& p, int64_t x, int64_t y, int c)
{
    return p.at(static_cast<uint32_t>(std::clamp<int64_t>(x, 0, p.w - 1)),
                static_cast<uint32_t>(std::clamp<int64_t>(y, 0, p.h - 1)))[c];
}

}  // namespace

TEST_F(Processing, MosaicBlocksSitOnAGridCentredOnTheImage)
{
    auto mosaic = make(L"モザイク");
    set(*mosaic, L"サイズ", 1);
    auto same = upload(opaquePattern(4, 3));
    const auto* before = same.get();
    EXPECT_EQ(mosaic->filterVideo(context, std::move(same)).get(), before);

    // 100 wide with blocks of 12: 2, then eight of 12, then 2 (the edges at
    // 2, 14, ..., 98); 30 high: 3, 12, 12, 3. Blocks past the image repeat
    // its edge pixels.
    set(*mosaic, L"サイズ", 12);
    const Picture src = pattern(100, 30);
    const Picture got = run(*mosaic, src);
    Picture want(100, 30);
    const auto blockStart = [](int64_t v, int64_t o) {
        return o + static_cast<int64_t>(std::floor((v - o) / 12.0)) * 12;
    };
    for (uint32_t y = 0; y < 30; ++y)
        for (uint32_t x = 0; x < 100; ++x) {
            const int64_t bx = blockStart(x, 2), by = blockStart(y, 3);
            for (int c = 0; c < 4; ++c) {
                double sum = 0;
                for (int64_t j = by; j < by + 12; ++j)
                    for (int64_t i = bx; i < bx + 12; ++i) sum += clampedChannel(src, i, j, c);
                want.at(x, y)[c] = static_cast<float>(sum / 144);
            }
        }
    expectPictureNear(got, want, 3e-3f, "mosaic 12");
    EXPECT_NE(got.at(1, 5)[0], got.at(2, 5)[0]);
    EXPECT_EQ(got.at(2, 5)[0], got.at(13, 5)[0]);
    EXPECT_NE(got.at(97, 5)[0], got.at(98, 5)[0]);
}

// The noise shader as written, over the noise pictures (the shuffled one
// for type 3, read bilinearly with wrapping, the smoothed one otherwise).
Picture noiseReference(uint32_t w, uint32_t h, float offsetX, float offsetY, float level, int type = 0, float limit = 0)
{
    static const std::vector<float> lattice = Resource::Noise::smooth();
    static const std::vector<float> shuffled = Resource::Noise::permutation();
    const auto texel = [&](int64_t x, int64_t y) { return lattice[(y & 255) * 256 + (x & 255)]; };
    const auto valueNoise = [&](double qx, double qy, double qz) {
        const double ix = std::floor(qx), iy = std::floor(qy), iz = std::floor(qz);
        const auto weight = [](double f) { return (1 - std::cos(M_PI * f)) / 2; };
        const double wx = weight(qx - ix), wy = weight(qy - iy), wz = weight(qz - iz);
        const auto plane = [&](int64_t z) {
            const int64_t x0 = (static_cast<int64_t>(ix) + 79 * z) & 255,
                          y0 = (static_cast<int64_t>(iy) + 79 * z) & 255;
            const double top = texel(x0, y0) + (texel(x0 + 1, y0) - texel(x0, y0)) * wx;
            const double bottom = texel(x0, y0 + 1) + (texel(x0 + 1, y0 + 1) - texel(x0, y0 + 1)) * wx;
            return top + (bottom - top) * wy;
        };
        const double a = plane(static_cast<int64_t>(iz)), b = plane(static_cast<int64_t>(iz) + 1);
        return a + (b - a) * wz;
    };
    Picture p(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const double px = x + offsetX - w * 0.5, py = y + offsetY - h * 0.5;
            double qx = px, qy = py, qz = 0, acc = 0;
            const double step[3] = {0.02734375, 0.06640625, 0.12109375};
            const bool absolute = type == 1 || type == 2 || type == 4;
            for (int k = 0; k < 6; ++k) {
                const double v = valueNoise(qx, qy, qz);
                acc = acc * 0.5 + (absolute ? std::fabs(v) : v);
                qx = qx * 0.5 + step[0];
                qy = qy * 0.5 + step[1];
                qz = qz * 0.5 + step[2];
            }
            double v = 0;
            switch (type) {
                case 0:
                    v = acc + 0.5;
                    break;
                case 1:
                    v = 1 - 2 * acc;
                    break;
                case 2:
                    v = 2 * acc;
                    break;
                case 4:
                    v = std::sin((0.5 - acc + px / 256) * 4 * M_PI) * 0.5 + 0.5;
                    break;
                case 5:
                    v = std::sin(std::sin(acc * 8 * M_PI) * 2 * M_PI) * 0.5 + 0.5;
                    break;
            }
            double u = std::clamp((v - limit) / (1 - limit), 0.0, 1.0);
            if (type == 3) {
                // Texel centres sit at whole positions once the half texel is added.
                const double fx = std::floor(px), fy = std::floor(py), ax = px - fx, ay = py - fy;
                const auto at = [&](double i, double j) {
                    return shuffled[(static_cast<int64_t>(j) & 255) * 256 + (static_cast<int64_t>(i) & 255)];
                };
                const double s0 = at(fx, fy) + (at(fx + 1, fy) - at(fx, fy)) * ax;
                const double s1 = at(fx, fy + 1) + (at(fx + 1, fy + 1) - at(fx, fy + 1)) * ax;
                u = std::clamp(s0 + (s1 - s0) * ay - limit, 0.0, 1.0);
            }
            p.at(x, y)[3] = static_cast<float>(1 - level * (1 - u));
        }
    return p;
}

TEST_F(Processing, NoiseMultipliesByItsFieldAndMovesWithTime)
{
    const Picture white = [] {
        Picture p(24, 16);
        for (Px& q : p.px) q = {{1, 1, 1, 1}};
        return p;
    }();
    auto noise = make(L"ノイズ");
    seed(*noise, 7);
    set(*noise, L"強さ", 80);
    float sx = 0, sy = 0;
    Effect::NoiseFilter::seedOffset(7, sx, sy);
    // Mode 0 multiplies all four channels by the field.
    Picture want = noiseReference(24, 16, sx, sy, 0.8f);
    for (Px& q : want.px) q = {{q[3], q[3], q[3], q[3]}};
    const Picture first = run(*noise, white);
    expectPictureNear(first, want, 4e-3f, "type 0 at the start");
    expectPictureNear(run(*noise, white), first, 0, "the same seed and frame");
    seed(*noise, 8);
    const Picture other = run(*noise, white);
    EXPECT_GT(std::fabs(other.at(5, 5)[3] - first.at(5, 5)[3]) + std::fabs(other.at(17, 9)[3] - first.at(17, 9)[3]),
              1e-3f);

    // The other kinds, with a threshold.
    seed(*noise, 7);
    set(*noise, L"しきい値", 30);
    for (int type : {1, 2, 3, 4, 5}) {
        choose(*noise, L"ノイズの種類", type);
        Picture kind = noiseReference(24, 16, sx, sy, 0.8f, type, 0.3f);
        for (Px& q : kind.px) q = {{q[3], q[3], q[3], q[3]}};
        expectPictureNear(run(*noise, white), kind, 6e-3f, "type " + std::to_string(type));
    }
    choose(*noise, L"ノイズの種類", 0);
    set(*noise, L"しきい値", 0);

    // 速度X 0.1 moves the field 3 units (pixels at 周期 1) in a second.
    set(*noise, L"速度X", 0.1);
    context.time = 40;
    const Picture moved = run(*noise, white);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x + 3 < 24; ++x)
            EXPECT_NEAR(moved.at(x, y)[3], first.at(x + 3, y)[3], 2e-3f) << x << "," << y;

    // Mode 1 darkens only the colour.
    choose(*noise, L"合成モード", 1);
    context.time = 10;
    const Picture colour = run(*noise, white);
    for (uint32_t i = 0; i < colour.px.size(); ++i) {
        EXPECT_EQ(colour.px[i][3], 1.0f);
        EXPECT_NEAR(colour.px[i][0], first.px[i][3], 2e-3f);
    }
}

TEST_F(Processing, NoiseAtItsLimitsClearsBlackensOrLeavesAlone)
{
    const Picture src = FilterFixture::quantised(pattern(6, 4));
    auto noise = make(L"ノイズ");
    set(*noise, L"強さ", 0);
    auto same = upload(src);
    const auto* before = same.get();
    auto out = noise->filterVideo(context, std::move(same));
    EXPECT_EQ(out.get(), before);
    expectPictureNear(download(*out), src, 0, "strength 0");

    Picture clear(6, 4), black(6, 4);
    for (size_t i = 0; i < src.px.size(); ++i) black.px[i][3] = src.px[i][3];
    struct Case {
        double strength, threshold;
        int mode;
    };
    for (const Case& c : {Case{200, 0, 0}, Case{50, 100, 0}, Case{200, 0, 1}, Case{50, 100, 1}}) {
        set(*noise, L"強さ", c.strength);
        set(*noise, L"しきい値", c.threshold);
        choose(*noise, L"合成モード", c.mode);
        expectPictureNear(
            run(*noise, src), c.mode == 0 ? clear : black, 1e-3f,
            "strength " + std::to_string(static_cast<int>(c.strength)) + " mode " + std::to_string(c.mode));
    }
}

TEST_F(Processing, NoiseReductionPullsTowardsSimilarNeighbours)
{
    Picture src = pattern(9, 7);
    src.at(4, 3) = {{0.3f, 0.3f, 0.3f, 1}};
    src.at(5, 3) = {{0.32f, 0.3f, 0.28f, 1}};
    src = FilterFixture::quantised(src);
    auto reduce = make(L"ノイズ除去");
    set(*reduce, L"範囲", 2);
    set(*reduce, L"しきい値", 60);
    set(*reduce, L"強さ", 70);
    const Picture got = run(*reduce, src);
    Picture want = src;
    const float limit = 60.0f / 512, level = 0.7f / 25;
    for (uint32_t y = 0; y < src.h; ++y)
        for (uint32_t x = 0; x < src.w; ++x) {
            const Px c = src.at(x, y);
            if (c[3] < 0.001f) continue;
            for (int k = 0; k < 3; ++k) {
                double sum = 0;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx) {
                        const Px n = src.get(int64_t{x} + dx, int64_t{y} + dy);
                        const float d = n[k] - c[k], m = std::fabs(d);
                        float w = std::max(0.0f, m - std::max(0.0f, 2 * (m - limit)));
                        w = std::min(w, std::min(c[3], n[3]));
                        sum += d < 0 ? -w : w;
                    }
                want.at(x, y)[k] = static_cast<float>(c[k] + level * sum);
            }
        }
    expectPictureNear(got, want, 3e-3f, "noise reduction");
    for (size_t i = 0; i < src.px.size(); ++i) {
        EXPECT_EQ(got.px[i][3], src.px[i][3]);
        if (src.px[i][3] == 0) {
            EXPECT_EQ(got.px[i][0] + got.px[i][1] + got.px[i][2], 0.0f);
        }
    }
}

TEST_F(Processing, SharpenAddsTheDifferenceFromTheEdgeBlur)
{
    const Picture src = FilterFixture::quantised(pattern(12, 9));
    auto sharpen = make(L"シャープ");
    set(*sharpen, L"範囲", 0);
    expectPictureNear(run(*sharpen, src), src, 0, "radius 0");

    set(*sharpen, L"範囲", 3);
    set(*sharpen, L"強さ", 150);
    const Picture blurred = boxBlur(src, 3, 0, 2);
    Picture want = src;
    for (size_t i = 0; i < src.px.size(); ++i)
        for (int k = 0; k < 3; ++k)
            want.px[i][k] = std::clamp(src.px[i][k] + 1.5f * (src.px[i][k] - blurred.px[i][k]), 0.0f, src.px[i][3]);
    expectPictureNear(run(*sharpen, src), want, 4e-3f, "radius 3");
}

TEST_F(Processing, DeinterlaceRebuildsTheOtherField)
{
    auto deinterlace = make(L"インターレース解除");
    for (uint32_t h : {1u, 6u}) {
        const Picture src = pattern(5, h);
        for (int type = 0; type < 3; ++type) {
            choose(*deinterlace, L"解除方法", type);
            Picture want(5, h);
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < 5; ++x)
                    for (int c = 0; c < 4; ++c) {
                        const float self = src.at(x, y)[c], above = clampedChannel(src, x, int64_t{y} - 1, c),
                                    below = clampedChannel(src, x, int64_t{y} + 1, c);
                        want.at(x, y)[c] = type == 2                         ? (2 * self + above + below) / 4
                                           : static_cast<int>(y & 1) != type ? (above + below) / 2
                                                                             : self;
                    }
            if (h == 1) expectPictureNear(want, src, 1e-6f, "one row stays itself");
            expectPictureNear(run(*deinterlace, src), want, 2e-3f,
                              "height " + std::to_string(h) + " type " + std::to_string(type));
        }
    }
}

TEST_F(Processing, ASecondFrameMakesNoTextureOrView)
{
    const Picture src = pattern(20, 14);
    struct Setting {
        const wchar_t* effect;
        const wchar_t* item;
        double value;
    };
    const Setting settings[] = {{L"ノイズ除去", L"範囲", 3}, {L"モザイク", L"サイズ", 5},
                                {L"ノイズ", L"強さ", 50},    {L"ノイズ", L"強さ", 200},
                                {L"シャープ", L"範囲", 4},   {L"インターレース解除", nullptr, 0}};
    for (const Setting& s : settings) {
        auto e = make(s.effect);
        if (s.item) set(*e, s.item, s.value);
        expectWarmFrameMakesNothing(*e, src, System::String::wideToUtf8(s.effect));
    }
}
