// "色調補正", "特定色域変換", "拡張色設定", "グラデーション" and "単色化"
// through the real shaders against their formulas computed here.
#include <gtest/gtest.h>

#include <cmath>

#include "ItemFixture.h"
#include "edit/Object.h"
#include "filters/ColorFilters.h"

using namespace FilterTest;

namespace {

struct Yuv {
    float y, u, v;
};

Yuv yuvOf(float r, float g, float b)
{
    return {0.299f * r + 0.587f * g + 0.114f * b, -0.169f * r - 0.331f * g + 0.5f * b,
            0.5f * r - 0.419f * g - 0.081f * b};
}

Px rgbOf(float y, float u, float v, float a)
{
    return {{(y + 1.402f * v) * a, (y - 0.344f * u - 0.714f * v) * a, (y + 1.772f * u) * a, a}};
}

// Some colours, one transparent and one half transparent pixel.
Picture colours()
{
    Picture p = opaquePattern(7, 5);
    p.at(2, 1) = {{0, 0, 0, 0}};
    p.at(5, 3) = {{0.1f, 0.2f, 0.3f, 0.5f}};
    p.at(0, 4) = {{0, 1, 0, 1}};
    return FilterFixture::quantised(p);
}

class Colours : public ItemFixture {};

}  // namespace

TEST_F(Colours, ColourCorrection)
{
    const Picture src = colours();
    auto correct = make(L"色調補正");
    expectPictureNear(run(*correct, src), src, 2e-3f, "defaults");

    struct Case {
        float brightness, contrast, hue, luminance, chroma;
        bool saturate;
    };
    for (const Case& c : {Case{120, 150, 30, 90, 130, true}, Case{100, 100, 0, 0, 0, true},
                          Case{200, 100, 0, 100, 100, false}, Case{60, 40, -200, 160, 50, false}}) {
        set(*correct, L"明るさ", c.brightness);
        set(*correct, L"コントラスト", c.contrast);
        set(*correct, L"色相", c.hue);
        set(*correct, L"輝度", c.luminance);
        set(*correct, L"彩度", c.chroma);
        tick(*correct, L"飽和する", c.saturate);
        const float k = c.contrast * 0.01f, b = (c.brightness * 0.01f - 1.5f) * k + 0.5f, h = c.hue * 0.017453292f;
        const bool yuv = !(h == 0 && c.luminance == 100 && c.chroma == 100);
        Picture want = src;
        for (Px& p : want.px) {
            if (p[3] < 0.001f) continue;
            float rgb[3] = {p[0] / p[3], p[1] / p[3], p[2] / p[3]};
            if (yuv) {
                const Yuv q = yuvOf(rgb[0], rgb[1], rgb[2]);
                const float u = (q.u * std::cos(h) - q.v * std::sin(h)) * c.chroma * 0.01f;
                const float v = (q.v * std::cos(h) + q.u * std::sin(h)) * c.chroma * 0.01f;
                const Px back = rgbOf(q.y * c.luminance * 0.01f, u, v, 1);
                for (int i = 0; i < 3; ++i) rgb[i] = back[i];
            }
            for (float& x : rgb) {
                x = x * k + b;
                if (c.saturate) x = std::clamp(x, 0.0f, 1.0f);
            }
            p = {{rgb[0] * p[3], rgb[1] * p[3], rgb[2] * p[3], p[3]}};
        }
        const Picture got = run(*correct, src);
        expectPictureNear(got, want, 4e-3f, "brightness " + std::to_string(c.brightness));
        if (c.luminance == 0 && c.chroma == 0) {
            // Black, alpha kept.
            EXPECT_EQ(got.at(1, 1)[0], 0.0f);
            EXPECT_EQ(got.at(5, 3)[3], 0.5f);
        }
        if (!c.saturate && c.brightness == 200) {
            EXPECT_GT(got.at(1, 1)[0], 1.0f);
        }
    }
}

TEST_F(Colours, ColourChangeReplacesTheKeyKeepingShading)
{
    Picture src = colours();
    for (uint32_t x = 2; x < 5; ++x) src.at(x, 3) = {{0, 0.8f, 0, 1}};
    src.at(6, 0) = {{0, 0.4f, 0, 1}};
    src.at(3, 2) = {{0.8f, 0.2f, 0.7f, 1}};
    src = quantised(src);
    auto change = make(L"特定色域変換");
    paint(*change, L"変換前の色", 0, 204, 0);
    paint(*change, L"変換後の色", 255, 0, 0);
    set(*change, L"境界補正", 0);
    set(*change, L"彩度範囲", 256);
    const Picture got = run(*change, src);
    // The key becomes the after colour, and so does a brighter green; a
    // darker green becomes a darker red; far colours and transparency stay.
    const Yuv after = yuvOf(1, 0, 0);
    const Px red = rgbOf(after.y, after.u, after.v, 1);
    const Px darker = rgbOf(0.5f * after.y, after.u, after.v, 1);
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(got.at(3, 3)[c], red[c], 4e-3f) << c;
        EXPECT_NEAR(got.at(0, 4)[c], red[c], 4e-3f) << c;
        EXPECT_NEAR(got.at(6, 0)[c], darker[c], 4e-3f) << c;
    }
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(got.at(1, 0)[c], src.at(1, 0)[c], 3e-3f);
        EXPECT_EQ(got.at(2, 1)[c], 0.0f);
    }
    // Eroded: the block's neighbours take some of the change, the block
    // itself stays changed.
    set(*change, L"境界補正", 1);
    const Picture eroded = run(*change, src);
    float moved = 0;
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(eroded.at(3, 3)[c], red[c], 4e-3f) << c;
        EXPECT_NEAR(got.at(3, 2)[c], src.at(3, 2)[c], 3e-3f) << c;
        moved = std::max(moved, std::fabs(eroded.at(3, 2)[c] - src.at(3, 2)[c]));
    }
    EXPECT_GT(moved, 0.02f);
}

TEST_F(Colours, ExtendedColoursServeTheColourItemsBeforeThem)
{
    const auto expanded = [&](double r, double g, double b, bool disabled = false) {
        auto e = make(L"拡張色設定");
        set(*e, L"R", r);
        set(*e, L"G", g);
        set(*e, L"B", b);
        e->disable = disabled;
        return e;
    };
    auto text = make(L"テキスト");
    auto& first = *dynamic_cast<Effect::EffectItemColor*>(text->findItem(L"文字色"));
    auto& second = *dynamic_cast<Effect::EffectItemColor*>(text->findItem(L"影・縁色"));
    auto object = std::make_shared<Edit::Object>(0, 0, 10);
    object->effects = {text,
                       make(L"標準描画"),
                       expanded(10.4, 20.5, 300),
                       expanded(1, 2, 3, true),
                       make(L"色調補正"),
                       expanded(7, 7, 7)};
    context.object = object;
    const auto colourOf = [&](const Effect::EffectItemColor& item) {
        const auto c = Filters::getColorF(item, context);
        return std::array<int, 4>{static_cast<int>(std::lround(c[0] * 255)), static_cast<int>(std::lround(c[1] * 255)),
                                  static_cast<int>(std::lround(c[2] * 255)), static_cast<int>(c[3])};
    };
    // Without the task's flag the items' own colours.
    EXPECT_EQ(colourOf(first), (std::array<int, 4>{255, 255, 255, 1}));
    context.extendedColour = true;
    // Past the output, the first of the run; the second (disabled) serves
    // the second item; rounded halves away from zero, clamped.
    EXPECT_EQ(colourOf(first), (std::array<int, 4>{10, 21, 255, 1}));
    EXPECT_EQ(colourOf(second), (std::array<int, 4>{1, 2, 3, 1}));
    // The colour correction ends the run: the monochrome colour after it
    // takes the third one only when it stands right behind.
    auto mono = make(L"単色化");
    auto& monoColour = *dynamic_cast<Effect::EffectItemColor*>(mono->findItem(L"色"));
    object->effects.insert(object->effects.begin() + 4, mono);
    EXPECT_EQ(colourOf(monoColour), (std::array<int, 4>{255, 255, 255, 1}));
    object->effects.erase(object->effects.begin() + 5);  // the colour correction
    EXPECT_EQ(colourOf(monoColour), (std::array<int, 4>{7, 7, 7, 1}));
    // An item of another object's effect keeps its own colour.
    auto stray = make(L"単色化");
    EXPECT_EQ(colourOf(*dynamic_cast<Effect::EffectItemColor*>(stray->findItem(L"色"))),
              (std::array<int, 4>{255, 255, 255, 1}));

    // A filter reads its colour the same way while rendering.
    Picture grey(2, 1);
    grey.at(0, 0) = {{0.5f, 0.5f, 0.5f, 1}};
    grey.at(1, 0) = {{0.2f, 0.2f, 0.2f, 1}};
    const Picture got = run(*mono, grey);
    const Yuv target = yuvOf(7 / 255.0f, 7 / 255.0f, 7 / 255.0f);
    EXPECT_NEAR(got.at(0, 0)[0], rgbOf(0.5f, target.u, target.v, 1)[0], 2e-3f);
}

TEST_F(Colours, GradationShapesAndBlendsOverTheImageOnly)
{
    // Opaque on the left, transparent on the right.
    Picture src(6, 121);
    for (uint32_t y = 0; y < src.h; ++y)
        for (uint32_t x = 0; x < 6; ++x)
            src.at(x, y) = x < 4 ? Px{{0.2f, 0.4f, 0.6f + 0.05f * x, 1}} : Px{{0, 0, 0, 0}};
    src = quantised(src);
    auto gradation = make(L"グラデーション");
    struct Case {
        int32_t shape;
        double width, angle, cx, cy, strength;
        int32_t blend;
    };
    const auto smooth = smoothRamp;
    for (const Case& c : {Case{0, 100, 0, 0, 0, 100, 0}, Case{1, 30, 0, 1, -10, 70, 0}, Case{2, 40, 20, 0, 5, 100, 0},
                          Case{3, 25, 90, 0, 0, 100, 0}, Case{0, 60, 180, 0, 0, 80, 3}, Case{1, 0, 0, 0.5, 0, 100, 0},
                          Case{2, 0, 0, 0, 0, 100, 1}}) {
        choose(*gradation, L"形状", c.shape);
        choose(*gradation, L"合成モード", c.blend);
        set(*gradation, L"幅", c.width);
        set(*gradation, L"角度", c.angle);
        set(*gradation, L"中心X", c.cx);
        set(*gradation, L"中心Y", c.cy);
        set(*gradation, L"強さ", c.strength);
        const float a = static_cast<float>(c.angle * 3.14159265358979 / 180);
        const float dx = std::sin(a), dy = -std::cos(a), s = static_cast<float>(c.strength) * 0.01f;
        const float range = static_cast<float>(c.width) + (c.shape == 0 ? 1 : 0);
        Picture want = src;
        for (uint32_t y = 0; y < src.h; ++y)
            for (uint32_t x = 0; x < src.w; ++x) {
                const float px = x + 0.5f - (3 + static_cast<float>(c.cx)),
                            py = y + 0.5f - (60.5f + static_cast<float>(c.cy));
                const float r = std::max(range, 1e-6f), d1 = px * dx + py * dy, d2 = -px * dy + py * dx;
                float t = 0;
                if (c.shape == 0) t = 1 - smooth((d1 + r * 0.5f) / r);
                if (c.shape == 1) t = smooth(std::hypot(px, py) / r);
                if (c.shape == 2) t = 1 - smooth((r - (std::fabs(d1) + std::fabs(d2))) / r);
                if (c.shape == 3) t = 1 - smooth((r - std::fabs(d1)) / r);
                // White to transparent.
                const float g = 1 - t;
                const Px d = src.at(x, y);
                Px top = {{g * s, g * s, g * s, g * s}};
                if (c.blend != 0) {
                    if (g < 0.001f) continue;
                    for (int k = 0; k < 3; ++k) top[k] = (c.blend == 1 ? d[k] * g + g : d[k] * g) * s;
                }
                for (int k = 0; k < 3; ++k) want.at(x, y)[k] = top[k] * d[3] + d[k] * (1 - top[3]);
            }
        const Picture got = run(*gradation, src);
        for (const Px& p : got.px)
            for (int k = 0; k < 4; ++k) ASSERT_TRUE(std::isfinite(p[k])) << c.shape;
        expectPictureNear(got, want, 4e-3f, "shape " + std::to_string(c.shape) + " blend " + std::to_string(c.blend));
    }
    // The defaults: white at the top, the picture's own colours at the
    // bottom, 101 pixels of transition around the centre line.
    choose(*gradation, L"形状", 0);
    choose(*gradation, L"合成モード", 0);
    set(*gradation, L"幅", 100);
    set(*gradation, L"角度", 0);
    set(*gradation, L"中心X", 0);
    set(*gradation, L"中心Y", 0);
    set(*gradation, L"強さ", 100);
    const Picture defaults = run(*gradation, src);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(defaults.at(1, 9)[k], 1.0f, 1e-3f);
        EXPECT_NEAR(defaults.at(1, 111)[k], src.at(1, 111)[k], 1e-3f);
        EXPECT_EQ(defaults.at(5, 9)[k], 0.0f);
    }
    EXPECT_GT(defaults.at(1, 12)[0], src.at(1, 12)[0] + 1e-3f);
}

TEST_F(Colours, MonochromePullsTowardsTheColour)
{
    const Picture src = colours();
    auto mono = make(L"単色化");
    // Defaults: white at full strength, luminance kept: grey.
    const Picture grey = run(*mono, src);
    for (size_t i = 0; i < src.px.size(); ++i) {
        const Px p = src.px[i];
        const float y = yuvOf(p[0], p[1], p[2]).y;
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(grey.px[i][c], y, 2e-3f) << i;
        EXPECT_EQ(grey.px[i][3], p[3]);
    }
    paint(*mono, L"色", 200, 40, 90);
    set(*mono, L"強さ", 60);
    tick(*mono, L"輝度を保持する", false);
    const Yuv target = yuvOf(200 / 255.0f, 40 / 255.0f, 90 / 255.0f);
    Picture want = src;
    for (Px& p : want.px) {
        const Yuv q = yuvOf(p[0], p[1], p[2]);
        p = rgbOf(q.y + 0.6f * (target.y * p[3] - q.y), q.u + 0.6f * (target.u * p[3] - q.u),
                  q.v + 0.6f * (target.v * p[3] - q.v), 1);
        p[3] = want.px.empty() ? 0 : p[3];
    }
    for (size_t i = 0; i < want.px.size(); ++i) want.px[i][3] = src.px[i][3];
    expectPictureNear(run(*mono, src), want, 3e-3f, "strength 60");
}

TEST_F(Colours, ASecondFrameThroughTheKeysClipsAndColoursMakesNoTextureOrView)
{
    struct Setting {
        const wchar_t* effect;
        const wchar_t* item;
        double value;
        const wchar_t* colour;
    };
    const Setting settings[] = {
        {L"クリッピング", L"左", 2, nullptr},
        {L"斜めクリッピング", L"幅", 4, nullptr},
        {L"扇クリッピング", L"範囲角", 200, nullptr},
        {L"クロマキー", L"境界補正", 2, L"基準色"},
        {L"カラーキー", L"境界補正", 2, L"基準色"},
        {L"カラーキー", L"境界補正", 0, L"基準色"},
        {L"ルミナンスキー", L"輝度範囲", 100, nullptr},
        {L"エッジ抽出", L"強さ", 50, nullptr},
        {L"色調補正", L"色相", 20, nullptr},
        {L"特定色域変換", L"境界補正", 1, L"変換前の色"},
        {L"グラデーション", L"幅", 3, nullptr},
        {L"単色化", L"強さ", 50, nullptr},
    };
    const Picture src = colours();
    for (const Setting& s : settings) {
        auto e = make(s.effect);
        set(*e, s.item, s.value);
        if (s.colour) paint(*e, s.colour, 0, 200, 0);
        auto image = e->filterVideo(context, upload(src));
        image.reset();
        image = upload(src);
        const uint64_t before = direct3D->device->createdTextures(), views = direct3D->device->createdViews();
        image = e->filterVideo(context, std::move(image));
        EXPECT_EQ(direct3D->device->createdTextures(), before) << System::String::wideToUtf8(s.effect);
        EXPECT_EQ(direct3D->device->createdViews(), views) << System::String::wideToUtf8(s.effect);
    }
    auto gradation = make(L"グラデーション");
    choose(*gradation, L"合成モード", 4);
    expectWarmFrameMakesNothing(*gradation, src, "blend mode");
}
