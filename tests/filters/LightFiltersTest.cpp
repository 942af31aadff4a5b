// "発光", "閃光", "拡散光", "ライト", "グロー" and "色ずれ" through the real
// shaders against their pictures computed here.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "ItemFixture.h"
#include "filters/BlurFilters.h"

using namespace FilterTest;

namespace {

using Blend = std::function<Px(const Px& src, const Px& dst)>;

const Blend addOver = [](const Px& s, const Px& d) {
    return Px{{s[0] + d[0], s[1] + d[1], s[2] + d[2], s[3] + d[3] * (1 - s[3])}};
};
const Blend addUnder = [](const Px& s, const Px& d) {
    return Px{{s[0] + d[0], s[1] + d[1], s[2] + d[2], s[3] * (1 - d[3]) + d[3]}};
};
const Blend over = [](const Px& s, const Px& d) {
    Px o;
    for (int c = 0; c < 4; ++c) o[c] = s[c] + d[c] * (1 - s[3]);
    return o;
};

// Every canvas pixel p blends in the layer's pixel p + offset (zero outside).
void drawAt(Picture& canvas, const Picture& layer, int64_t offsetX, int64_t offsetY, const Blend& blend)
{
    for (uint32_t y = 0; y < canvas.h; ++y)
        for (uint32_t x = 0; x < canvas.w; ++x)
            canvas.at(x, y) = blend(layer.get(x + offsetX, y + offsetY), canvas.at(x, y));
}

void drawCentred(Picture& canvas, const Picture& layer, const Blend& blend)
{
    drawAt(canvas, layer, (int64_t{layer.w} - canvas.w) / 2, (int64_t{layer.h} - canvas.h) / 2, blend);
}

Picture placed(const Picture& src, uint32_t w, uint32_t h, int64_t x, int64_t y)
{
    Picture canvas(w, h);
    drawAt(canvas, src, -x, -y, over);
    return canvas;
}

Picture brightPass(const Picture& src, float threshold, float ratio)
{
    Picture light(src.w, src.h);
    for (size_t i = 0; i < src.px.size(); ++i) {
        const Px& c = src.px[i];
        const float m = std::max(0.0f, 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2] - threshold) * ratio;
        light.px[i] = {
            {std::min(c[0] * m, ratio), std::min(c[1] * m, ratio), std::min(c[2] * m, ratio), std::min(m, 1.0f)}};
    }
    return light;
}

// A dark picture with a few bright, partly transparent spots.
Picture spots(uint32_t w, uint32_t h)
{
    Picture p = opaquePattern(w, h);
    for (Px& q : p.px)
        for (int c = 0; c < 3; ++c) q[c] *= 0.3f;
    p.at(2, 2) = {{1, 1, 1, 1}};
    p.at(w - 3, h / 2) = {{0.9f, 0.6f, 0.3f, 0.9f}};
    p.at(w / 2, h - 2) = {{0.5f, 0.5f, 0.45f, 0.5f}};
    return FilterFixture::quantised(p);
}

class Light : public ItemFixture {};

}  // namespace

TEST_F(Light, BloomAddsFourBlurredLayersOfTheBrightParts)
{
    const Picture src = spots(9, 7);
    auto bloom = make(L"発光");
    const auto reference = [&](float strength, float threshold, int spread, int speed, bool fixed) {
        const float e = strength * 0.01f, f = e <= 1 ? 1.25f * e : 1.25f * (3 * e - 2);
        const Picture light = brightPass(src, threshold * 0.01f, f);
        Picture canvas = fixed ? src : placed(src, src.w + 2 * spread, src.h + 2 * spread, spread, spread);
        int r = spread;
        for (int layer = 0; layer < 4; ++layer) {
            drawCentred(canvas, boxBlur(light, r, 0, fixed ? 1 : 0), addOver);
            r = (speed + 50) * r / 100;
        }
        return canvas;
    };
    struct Case {
        float strength, threshold;
        int spread, speed;
        bool fixed;
    };
    for (const Case& c : {Case{200, 60, 10, 0, false}, Case{80, 40, 12, 60, false}, Case{150, 50, 10, 20, true}}) {
        set(*bloom, L"強さ", c.strength);
        set(*bloom, L"しきい値", c.threshold);
        set(*bloom, L"拡散", c.spread);
        set(*bloom, L"拡散速度", c.speed);
        tick(*bloom, L"サイズ固定", c.fixed);
        expectPictureNear(run(*bloom, src), reference(c.strength, c.threshold, c.spread, c.speed, c.fixed), 6e-3f,
                          "strength " + std::to_string(static_cast<int>(c.strength)) + (c.fixed ? " fixed" : ""));
    }
    // At the threshold 100 a white pixel gives no light: only the grown canvas.
    Picture white(5, 4);
    for (Px& q : white.px) q = {{1, 1, 1, 1}};
    set(*bloom, L"しきい値", 100);
    set(*bloom, L"拡散", 10);
    tick(*bloom, L"サイズ固定", false);
    expectPictureNear(run(*bloom, white), placed(white, 25, 24, 10, 10), 1e-3f, "threshold 100");
    // A set light colour tints the light, keeping its alpha.
    set(*bloom, L"しきい値", 50);
    set(*bloom, L"強さ", 100);
    paint(*bloom, L"光色", 255, 0, 0);
    const Picture red = run(*bloom, white);
    EXPECT_GT(red.at(8, 12)[3], 0.1f);
    EXPECT_EQ(red.at(8, 12)[1], 0.0f);
    EXPECT_EQ(red.at(8, 12)[2], 0.0f);
    EXPECT_GT(red.at(8, 12)[0], 0.1f);
}

TEST_F(Light, FlashBurstsFromItsCentreAndKeepsTheObjectInPlace)
{
    const Picture src = FilterFixture::quantised(pattern(200, 4));
    auto& radial = Filters::defaultEffect<Effect::BlurFilter>();
    float cx = 0, cy = 0;
    auto burstImage = radial.radialBlur(*upload(src), cx, cy, 75, 100, 0, false);
    const Picture burst = download(*burstImage);
    // The centre on the right edge: the burst grows 600 to the left only.
    ASSERT_EQ(burst.w, 800u);
    ASSERT_EQ(burst.h, 16u);

    auto flash = make(L"閃光");
    set(*flash, L"X", 100);
    choose(*flash, L"合成モード", 2);
    context.view.cx = 1;
    expectPictureNear(run(*flash, src), burst, 1e-3f, "light only");
    EXPECT_FLOAT_EQ(context.view.cx, 301);
    EXPECT_FLOAT_EQ(context.view.cy, 0);
    set(*flash, L"強さ", 50);
    Picture half = burst;
    for (Px& q : half.px)
        for (int c = 0; c < 4; ++c) q[c] *= 0.5f;
    expectPictureNear(run(*flash, src), half, 2e-3f, "strength 50");

    set(*flash, L"強さ", 100);
    choose(*flash, L"合成モード", 0);
    Picture front = burst;
    drawAt(front, src, -600, -6, addUnder);
    expectPictureNear(run(*flash, src), front, 2e-3f, "in front");
    choose(*flash, L"合成モード", 1);
    Picture behind = burst;
    drawAt(behind, src, -600, -6, over);
    expectPictureNear(run(*flash, src), behind, 2e-3f, "behind");
}

TEST_F(Light, DiffusionLightensTheBlurWithTheObjectsColour)
{
    const Picture src = spots(8, 6);
    auto diffusion = make(L"拡散光");
    for (bool fixed : {false, true}) {
        set(*diffusion, L"拡散", 4);
        set(*diffusion, L"強さ", 70);
        tick(*diffusion, L"サイズ固定", fixed);
        const Picture blurred = boxBlur(src, 4, 0, fixed ? 1 : 0);
        const int64_t ox = (int64_t{src.w} - blurred.w) / 2, oy = (int64_t{src.h} - blurred.h) / 2;
        Picture light(blurred.w, blurred.h);
        for (uint32_t y = 0; y < light.h; ++y)
            for (uint32_t x = 0; x < light.w; ++x) {
                const Px b = blurred.at(x, y), i = src.get(x + ox, y + oy);
                for (int c = 0; c < 3; ++c) light.at(x, y)[c] = std::max(b[c], i[c] * b[3]) * 0.7f;
                light.at(x, y)[3] = b[3] * 0.7f;
            }
        Picture want = placed(src, blurred.w, blurred.h, -ox, -oy);
        drawAt(want, light, 0, 0, over);
        expectPictureNear(run(*diffusion, src), want, 4e-3f, fixed ? "fixed" : "grown");
    }
}

TEST_F(Light, LightShinesInsideAndHaloesOutside)
{
    Picture src = spots(9, 8);
    for (uint32_t x = 0; x < 9; ++x) src.at(x, 0) = {};
    src.at(4, 4) = {{0.1f, 0.1f, 0.1f, 0.25f}};
    src = FilterFixture::quantised(src);
    const float colour[3] = {1.0f, 0.8f, 0.2f};
    const auto reference = [&](float strength, int r, float ratio, bool back) {
        const float k = strength * 0.01f, q = ratio * 0.01f;
        const float inner = q > 0 ? (1 - q) * k : k, outer = q < 0 ? (1 + q) * k : k;
        const float side = static_cast<float>(2 * r + 1);
        Picture image = src;
        if (inner > 0) {
            Picture vertical(src.w, src.h);
            for (uint32_t y = 0; y < src.h; ++y)
                for (uint32_t x = 0; x < src.w; ++x) {
                    float sum = 0;
                    for (int j = -r; j <= r; ++j) {
                        const float a = src.get(x, int64_t{y} + j)[3];
                        sum += back ? 1 - a : a;
                    }
                    for (int c = 0; c < 3; ++c) vertical.at(x, y)[c] = colour[c] * sum / side;
                    vertical.at(x, y)[3] = sum / side;
                }
            const float divive = (back ? inner : inner * 0.5f) / side;
            for (uint32_t y = 0; y < src.h; ++y)
                for (uint32_t x = 0; x < src.w; ++x) {
                    Px& d = image.at(x, y);
                    for (int c = 0; c < 3; ++c) {
                        float sum = 0;
                        for (int i = -r; i <= r; ++i) sum += vertical.get(int64_t{x} + i, y)[c];
                        d[c] += sum * divive * d[3];
                    }
                }
        }
        if (outer > 0) {
            Picture halo(src.w + 2 * r, src.h + 2 * r);
            for (uint32_t y = 0; y < halo.h; ++y)
                for (uint32_t x = 0; x < halo.w; ++x) {
                    float sum = 0;
                    for (int i = -2 * r; i <= 0; ++i)
                        for (int j = -2 * r; j <= 0; ++j) sum += image.get(int64_t{x} + i, int64_t{y} + j)[3];
                    const float a = sum / side / side * outer;
                    halo.at(x, y) = {{colour[0] * a, colour[1] * a, colour[2] * a, a}};
                }
            drawAt(halo, image, -r, -r, over);
            image = halo;
        }
        return image;
    };
    auto light = make(L"ライト");
    paint(*light, L"色", 255, 204, 51);
    struct Case {
        float strength;
        int spread;
        float ratio;
        bool back;
    };
    for (const Case& c : {Case{100, 2, 0, false}, Case{150, 3, 100, false}, Case{80, 2, -100, true},
                          Case{120, 0, 50, false}, Case{100, 2, -40, true}}) {
        set(*light, L"強さ", c.strength);
        set(*light, L"拡散", c.spread);
        set(*light, L"比率", c.ratio);
        tick(*light, L"逆光", c.back);
        expectPictureNear(run(*light, src), reference(c.strength, c.spread, c.ratio, c.back), 5e-3f,
                          "ratio " + std::to_string(static_cast<int>(c.ratio)) + " spread " + std::to_string(c.spread));
    }
}

namespace {

// The streak shader as written, added onto the canvas.
void streakReference(Picture& canvas, const Picture& light, float length, float ratio, float angle)
{
    if (!(length > 0)) return;
    const float w = static_cast<float>(light.w), h = static_cast<float>(light.h);
    const int n = std::max(5, static_cast<int>(std::ceil(std::min(std::hypot(w, h), length))));
    const float a = angle * 0.017453292f;
    const float sx = -std::sin(a) * length / n, sy = std::cos(a) * length / n;
    const float ox = (w - canvas.w) * 0.5f, oy = (h - canvas.h) * 0.5f;
    Picture lines(canvas.w, canvas.h);
    for (uint32_t y = 0; y < canvas.h; ++y)
        for (uint32_t x = 0; x < canvas.w; ++x) {
            const float px = x + 0.5f + ox, py = y + 0.5f + oy;
            double sum[4] = {0, 0, 0, 0}, weights = 0;
            for (int k = 0; k < n; ++k) {
                const float t = std::clamp(static_cast<float>(n - k) / n, 0.0f, 1.0f), wk = t * t * (3 - 2 * t);
                for (int arm = 0; arm < (k > 0 ? 2 : 1); ++arm) {
                    const float f = arm == 0 ? static_cast<float>(k) : -static_cast<float>(k) * ratio;
                    const Px s = light.get(static_cast<int64_t>(std::floor(px + f * sx)),
                                           static_cast<int64_t>(std::floor(py + f * sy)));
                    for (int c = 0; c < 4; ++c) sum[c] += wk * s[c];
                    weights += wk;
                }
            }
            for (int c = 0; c < 4; ++c) lines.at(x, y)[c] = static_cast<float>(sum[c] / weights);
        }
    drawAt(canvas, lines, 0, 0, addOver);
}

}  // namespace

TEST_F(Light, GlowDrawsStreaksOrBlursFromTheBrightParts)
{
    const Picture src = spots(10, 8);
    auto glow = make(L"グロー");
    set(*glow, L"拡散", 6);
    set(*glow, L"ぼかし", 0);
    set(*glow, L"しきい値", 50);
    set(*glow, L"強さ", 10);
    const Picture light = brightPass(src, 0.5f, 3.2f);
    const auto withInput = [&](Picture canvas) {
        drawAt(canvas, src, -static_cast<int64_t>(canvas.w - src.w) / 2, -static_cast<int64_t>(canvas.h - src.h) / 2,
               addUnder);
        return canvas;
    };

    // "クロス(4本)" at 比率 0: the second streak has no length.
    set(*glow, L"比率", 0);
    Picture one(22, 20);
    streakReference(one, light, 6, 1, 25);
    expectPictureNear(run(*glow, src), withInput(one), 5e-3f, "cross 4, ratio 0");

    // Twelve at 比率 50 and another angle: lengths 6 and 3 alternating.
    choose(*glow, L"形状", 5);
    set(*glow, L"比率", 50);
    set(*glow, L"角度", -70);
    Picture twelve(22, 20);
    for (int i = 0; i < 6; ++i) streakReference(twelve, light, i % 2 ? 3.0f : 6.0f, 1, -70.0f + 30.0f * i);
    expectPictureNear(run(*glow, src), withInput(twelve), 5e-3f, "cross 12");

    // "ライン" at 比率 0 draws nothing; 光成分のみ leaves the input out.
    choose(*glow, L"形状", 6);
    set(*glow, L"比率", 0);
    expectPictureNear(run(*glow, src), withInput(Picture(22, 20)), 1e-3f, "line, ratio 0");
    tick(*glow, L"光成分のみ");
    expectPictureNear(run(*glow, src), Picture(22, 20), 0, "line, light only");
    tick(*glow, L"光成分のみ", false);

    // "通常": a blur of half the radius, then one more pass of the rest, both added.
    choose(*glow, L"形状", 0);
    const Picture strong = brightPass(src, 0.5f, 12.8f);
    Picture normal(22, 20);
    const Picture first = boxBlur(strong, 3, 0, 0);
    drawCentred(normal, first, addOver);
    drawCentred(normal, boxPass(boxPass(first, 0, true, 3), 0, false, 3), addOver);
    expectPictureNear(run(*glow, src), withInput(normal), 6e-3f, "normal");

    // "ぼかし" grows the canvas once more; "サイズ固定" keeps the input's size.
    choose(*glow, L"形状", 1);
    set(*glow, L"比率", 100);
    set(*glow, L"ぼかし", 2);
    tick(*glow, L"サイズ固定");
    Picture kept(10, 8);
    streakReference(kept, light, 6, 1, -70);
    streakReference(kept, light, 6, 1, 20);
    kept = boxPass(boxPass(kept, 0, true, 2), 0, false, 2);
    expectPictureNear(run(*glow, src), withInput(kept), 5e-3f, "fixed, blurred");
}

TEST_F(Light, ColourShiftMovesTheChannelsApart)
{
    const Picture src = spots(8, 5);
    auto shift = make(L"色ずれ");
    // 90 degrees: 5 to the side, nothing up or down despite the cosine's residue.
    set(*shift, L"強さ", 0);
    expectPictureNear(run(*shift, src), placed(src, 18, 5, 5, 0), 1e-3f, "strength 0");

    struct Case {
        int kind;
        float strength;
    };
    for (const Case& c : {Case{0, 100}, Case{4, 60}, Case{2, 100}}) {
        set(*shift, L"強さ", c.strength);
        choose(*shift, L"色ずれの種類", c.kind);
        Picture want(18, 5);
        for (uint32_t y = 0; y < 5; ++y)
            for (uint32_t x = 0; x < 18; ++x) {
                const int64_t p = int64_t{x} - 5;
                // The shift of 90 degrees is -5 along x: first channel at p - 5, second at p + 5.
                const Px at = src.get(p, y), minus = src.get(p - 5, y), plus = src.get(p + 5, y);
                const Px r = c.kind % 3 == 2 ? at : minus;
                const Px g = c.kind % 3 == 0 ? plus : c.kind % 3 == 1 ? at : minus;
                const Px b = c.kind % 3 == 0 ? at : plus;
                const float a = (r[3] + g[3] + b[3]) / 3;
                const float m = c.kind < 3 ? a : 1;
                const Px shifted{{r[0] * m, g[1] * m, b[2] * m, a}};
                for (int k = 0; k < 4; ++k) want.at(x, y)[k] = at[k] + (shifted[k] - at[k]) * c.strength * 0.01f;
            }
        expectPictureNear(run(*shift, src), want, 3e-3f, "kind " + std::to_string(c.kind));
    }
}

TEST_F(Light, ASecondFrameMakesNoTextureOrView)
{
    const Picture src = spots(12, 9);
    struct Setting {
        const wchar_t* effect;
        const wchar_t* item;
        double value;
    };
    const Setting settings[] = {{L"発光", L"拡散", 10},  {L"閃光", L"X", 3},      {L"拡散光", L"拡散", 3},
                                {L"ライト", L"拡散", 3}, {L"グロー", L"拡散", 5}, {L"色ずれ", L"ずれ幅", 3}};
    for (const Setting& s : settings) {
        auto e = make(s.effect);
        set(*e, s.item, s.value);
        expectWarmFrameMakesNothing(*e, src, System::String::wideToUtf8(s.effect));
    }
}
