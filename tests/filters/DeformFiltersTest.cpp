// "ラスター", "波紋", "極座標変換" and "リサイズ" through the real shaders,
// against the pixels each one's rule gives computed here.
#include <gtest/gtest.h>

#include <cmath>

#include "ItemFixture.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectItemInteger.h"
#include "media/resource/NoiseGenerator.h"

using namespace FilterTest;

namespace {

constexpr float pi = 3.14159265f;

// The bilinear sampler at texture coordinate (u, v): transparent outside,
// or the edge texels continued.
Px bilinear(const Picture& p, float u, float v, bool clamp)
{
    const float x = u * static_cast<float>(p.w) - 0.5f, y = v * static_cast<float>(p.h) - 0.5f;
    const float fx = std::floor(x), fy = std::floor(y);
    const float ax = x - fx, ay = y - fy;
    const auto texel = [&](int64_t tx, int64_t ty) {
        if (clamp) {
            tx = std::clamp<int64_t>(tx, 0, p.w - 1);
            ty = std::clamp<int64_t>(ty, 0, p.h - 1);
        }
        return p.get(tx, ty);
    };
    const auto ix = static_cast<int64_t>(fx), iy = static_cast<int64_t>(fy);
    Px out;
    const Px a = texel(ix, iy), b = texel(ix + 1, iy), c = texel(ix, iy + 1), d = texel(ix + 1, iy + 1);
    for (int k = 0; k < 4; ++k) out[k] = (a[k] * (1 - ax) + b[k] * ax) * (1 - ay) + (c[k] * (1 - ax) + d[k] * ax) * ay;
    return out;
}

class Deform : public ItemFixture {
protected:
    Deform()
    {
        scene.videoRate = 10;
        scene.videoScale = 1;
        context.scene = &scene;
        at(0);
    }
    void at(int32_t frame)
    {
        context.setObject(std::make_shared<Edit::Object>(0, 0, 100));
        context.frame = frame;
        context.time = frame;
    }
    static void integer(Effect::BuiltinEffect& e, const wchar_t* item, int32_t value)
    {
        auto* n = dynamic_cast<Effect::EffectItemInteger*>(e.findItem(item));
        ASSERT_NE(n, nullptr);
        n->value = value;
    }

    Edit::Scene scene{1, 0};
};

// The random amplitudes' wave: nine sines, amplitudes from the noise picture.
float randomWave(float row, float cycle, float k, float divide, const std::vector<float>& noise)
{
    const auto texel = [&](int x, int y) { return noise[static_cast<size_t>(y) * 256 + x]; };
    float sum = 0;
    for (int speed = 0; speed < 3; ++speed) {
        const float p = row + cycle / static_cast<float>(1 << speed);
        for (int o = 0; o < 3; ++o) {
            const float octave = static_cast<float>(1 << o);
            const int c = 6 * speed + o + 1;
            const int i = (static_cast<int>(std::trunc(octave * p * divide)) + c) & 255;
            const float a = speed == 0 ? texel(i, c) : speed == 1 ? texel(c, i) : texel(i, i);
            sum += std::sin(octave * p * k) * a * (16.0f / 49.0f) / static_cast<float>(1 << (speed + o));
        }
    }
    return sum;
}

// The raster rule: the mean of the row's texels between the offsets of the
// two neighbouring rows.
Picture raster(const Picture& s, int length, int range, float cycle, bool vertical,
               const std::vector<float>* noise = nullptr)
{
    Picture o(vertical ? s.w : s.w + 2 * length, vertical ? s.h + 2 * length : s.h);
    const float k = 6.2831855f / static_cast<float>(range), divide = 1.0f / static_cast<float>(range);
    const auto wave = [&](int row) {
        const float r = static_cast<float>(row);
        return noise ? randomWave(r, cycle, k, divide, *noise) : std::sin((r + cycle) * k);
    };
    for (uint32_t y = 0; y < o.h; ++y)
        for (uint32_t x = 0; x < o.w; ++x) {
            const int along = static_cast<int>(vertical ? y : x), across = static_cast<int>(vertical ? x : y);
            const int moved = along - length;
            const float a = wave(across - 1), b = wave(across + 1);
            const int lo = moved + static_cast<int>(std::trunc(std::min(a, b) * static_cast<float>(length) + 0.5f));
            const int hi = moved + static_cast<int>(std::trunc(std::max(a, b) * static_cast<float>(length) + 0.5f));
            Px sum;
            for (int i = lo; i <= hi; ++i) {
                const Px t = vertical ? s.get(across, i) : s.get(i, across);
                for (int c = 0; c < 4; ++c) sum[c] += t[c];
            }
            for (int c = 0; c < 4; ++c) o.at(x, y)[c] = sum[c] / static_cast<float>(hi - lo + 1);
        }
    return o;
}

}  // namespace

TEST_F(Deform, RasterShiftsRowsOrColumnsAndGrowsAcrossOnly)
{
    auto filter = make(L"ラスター");
    const Picture src = quantised(pattern(7, 6));
    // Width 0 or wave length 0: the very input.
    for (const wchar_t* item : {L"横幅", L"高さ"}) {
        set(*filter, L"横幅", 3);
        set(*filter, L"高さ", 8);
        set(*filter, item, 0);
        auto image = upload(src);
        Media::ResourceBuffer* raw = image.get();
        EXPECT_EQ(filter->filterVideo(context, std::move(image)).get(), raw);
    }
    set(*filter, L"横幅", 3);
    set(*filter, L"高さ", 8);
    struct Case {
        bool vertical;
        double period;
        int32_t frame;
    };
    // "周期" 0 stands still with its zero on the centre line; 0.5 at 0.5 s
    // moves it by two rows.
    for (const Case c : {Case{false, 0, 0}, Case{true, 0, 0}, Case{false, 0.5, 5}, Case{true, -0.5, 5}}) {
        tick(*filter, L"縦ラスター", c.vertical);
        set(*filter, L"周期", c.period);
        at(c.frame);
        const uint32_t n = c.vertical ? src.w : src.h;
        const float cycle = static_cast<float>(c.frame * 0.1 * c.period * 8) + static_cast<float>((n / 8 + 1) * 8) -
                            static_cast<float>(n) * 0.5f;
        const Picture out = run(*filter, src);
        EXPECT_EQ(out.w, c.vertical ? 7u : 13u);
        EXPECT_EQ(out.h, c.vertical ? 12u : 6u);
        expectPictureNear(out, raster(src, 3, 8, cycle, c.vertical), 2e-3f, c.vertical ? "vertical" : "horizontal");
    }
}

TEST_F(Deform, RasterWithRandomAmplitudesReadsTheUniformNoise)
{
    auto filter = make(L"ラスター");
    set(*filter, L"横幅", 4);
    set(*filter, L"高さ", 6);
    tick(*filter, L"ランダム振幅");
    const std::vector<float> noise = Resource::Noise::permutation();
    const Picture src = quantised(pattern(9, 6));
    // A negative phase too, where a remainder with the dividend's sign would
    // read outside the noise picture. The phases keep clear of the wave
    // periods' boundaries, where float rounding could pick either amplitude.
    for (const double period : {1.0, -30.1}) {
        set(*filter, L"周期", period);
        at(7);
        const float cycle = static_cast<float>(0.7 * period * 6) + 12.0f - 3.0f;
        expectPictureNear(run(*filter, src), raster(src, 4, 6, cycle, false, &noise), 2e-3f,
                          "random " + std::to_string(period));
    }
}

TEST_F(Deform, RippleDrawsTheChosenRipplesAndPassesTheRest)
{
    auto filter = make(L"波紋");
    const Picture src = quantised(pattern(40, 40));
    set(*filter, L"幅", 2);
    set(*filter, L"高さ", 3);
    set(*filter, L"速度", 30);
    at(10);  // the front at radius 30
    struct Case {
        int32_t count, interval;
        float cx, cy;
    };
    for (const Case c : {Case{3, 1, 0, 0}, Case{0, 0, 0.5f, 0.5f}}) {
        integer(*filter, L"波紋数", c.count);
        integer(*filter, L"波紋間隔", c.interval);
        set(*filter, L"中心X", c.cx);
        set(*filter, L"中心Y", c.cy);
        const Picture out = run(*filter, src);
        Picture want(40, 40);
        int drawn = 0, passed = 0;
        for (uint32_t y = 0; y < 40; ++y)
            for (uint32_t x = 0; x < 40; ++x) {
                const float dx = x + 0.5f - (20 + c.cx), dy = y + 0.5f - (20 + c.cy);
                const float r = std::sqrt(dx * dx + dy * dy);
                const float u = (30 - r) * 0.25f;
                const int k = static_cast<int>(std::floor(u));
                const int interval = c.interval + 1, num = interval * c.count;
                if (r <= 0 || (num > 0 && (k < 0 || k >= num)) || k % interval != 0) {
                    want.at(x, y) = src.at(x, y);
                    if (c.count == 3) {
                        EXPECT_EQ(out.at(x, y)[1], src.at(x, y)[1]) << x << "," << y;
                    }
                    ++passed;
                    continue;
                }
                ++drawn;
                const float s = (std::cos(2 * pi * (u - k)) - 1) * 1.5f / r;
                want.at(x, y) = bilinear(src, (x + 0.5f + dx * s) / 40, (y + 0.5f + dy * s) / 40, false);
            }
        EXPECT_GT(drawn, 100);
        EXPECT_GT(passed, c.count == 3 ? 100 : 0);
        expectPictureNear(out, want, 0.01f, "ripple " + std::to_string(c.count));
        if (c.count == 0) {
            EXPECT_EQ(out.at(20, 20)[0], src.at(20, 20)[0]) << "the centre passes";
        }
    }
}

TEST_F(Deform, PolarWrapsTheImageRoundADisc)
{
    auto filter = make(L"極座標変換");
    // Four bands of columns, which go round the disc anticlockwise from straight up.
    const float colours[4][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    Picture src(100, 100);
    for (uint32_t y = 0; y < 100; ++y)
        for (uint32_t x = 0; x < 100; ++x)
            for (int c = 0; c < 4; ++c) src.at(x, y)[c] = colours[x / 25][c];
    context.view.cx = 5;
    context.view.cy = -3;
    const Picture out = run(*filter, src);
    EXPECT_EQ(out.w, 128u);
    EXPECT_EQ(out.h, 128u);
    EXPECT_EQ(context.view.cx, 0.0f);
    EXPECT_EQ(context.view.cy, 0.0f);
    // Up-left, left-down, down-right, right-up at radius 40: the middles of the bands.
    const uint32_t at[4][2] = {{35, 35}, {35, 92}, {92, 92}, {92, 35}};
    for (int band = 0; band < 4; ++band)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(out.at(at[band][0], at[band][1])[c], colours[band][c], 1e-3) << band << " " << c;
    // Beyond the rim nothing.
    EXPECT_EQ(out.at(2, 2)[3], 0.0f);
    EXPECT_EQ(out.at(125, 125)[3], 0.0f);
}

TEST_F(Deform, ResizeScalesWithFootprintOrNearestSamples)
{
    auto filter = make(L"リサイズ");
    // 100, 100, 100: the very input; "拡大率" 0: no image.
    auto image = upload(pattern(4, 3));
    Media::ResourceBuffer* raw = image.get();
    image = filter->filterVideo(context, std::move(image));
    EXPECT_EQ(image.get(), raw);
    set(*filter, L"拡大率", 0);
    EXPECT_EQ(filter->filterVideo(context, std::move(image)), nullptr);

    // Half size: 2 x 2 samples at texel centres, the mean of each block.
    const Picture src = quantised(pattern(8, 6));
    set(*filter, L"拡大率", 50);
    Picture half = run(*filter, src), want(4, 3);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            for (int c = 0; c < 4; ++c)
                want.at(x, y)[c] = (src.at(2 * x, 2 * y)[c] + src.at(2 * x + 1, 2 * y)[c] +
                                    src.at(2 * x, 2 * y + 1)[c] + src.at(2 * x + 1, 2 * y + 1)[c]) /
                                   4;
    expectPictureNear(half, want, 0.01f, "half");

    // Twice the size without interpolation: every source texel twice.
    set(*filter, L"拡大率", 200);
    tick(*filter, L"補間なし");
    const Picture twice = run(*filter, src);
    ASSERT_EQ(twice.w, 16u);
    ASSERT_EQ(twice.h, 12u);
    for (uint32_t y = 0; y < 12; ++y)
        for (uint32_t x = 0; x < 16; ++x) EXPECT_EQ(twice.at(x, y)[2], src.at(x / 2, y / 2)[2]) << x << "," << y;

    // A 1 x 1 target in pixels: the mean of 16 x 16 clamped bilinear samples.
    tick(*filter, L"補間なし", false);
    tick(*filter, L"ピクセル数でサイズ指定");
    set(*filter, L"拡大率", 100);
    set(*filter, L"X", 1);
    set(*filter, L"Y", 1);
    const Picture big = quantised(pattern(40, 40));
    const Picture one = run(*filter, big);
    ASSERT_EQ(one.w, 1u);
    ASSERT_EQ(one.h, 1u);
    Px mean;
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i) {
            const Px s = bilinear(big, (i + 0.5f) / 16, (j + 0.5f) / 16, true);
            for (int c = 0; c < 4; ++c) mean[c] += s[c] / 256;
        }
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(one.at(0, 0)[c], mean[c], 5e-3) << c;
}
