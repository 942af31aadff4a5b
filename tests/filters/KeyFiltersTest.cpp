// "クロマキー", "カラーキー", "ルミナンスキー" and "エッジ抽出" through the real
// shaders against their formulas computed here.
#include <gtest/gtest.h>

#include <cmath>

#include "ItemFixture.h"
#include "edit/UpdateSection.h"
#include "filters/KeyFilters.h"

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

float half(float x)
{
    return Half::toFloat(Half::fromFloat(x));
}

// Saturated colours all round the hue circle, some greys, some half and
// fully transparent pixels; the key colour (0, 255, 0) and magenta, which
// has its saturation, are among them.
Picture keyPicture()
{
    Picture p(9, 6);
    for (uint32_t y = 0; y < 6; ++y)
        for (uint32_t x = 0; x < 9; ++x) {
            const float t = (x + 9 * y) / 54.0f * 6.2831853f;
            float r = 0.5f + 0.5f * std::cos(t), g = 0.5f + 0.5f * std::cos(t - 2.1f),
                  b = 0.5f + 0.5f * std::cos(t + 2.1f);
            if (x == 4) r = g = b = y / 5.0f;
            if ((x + y) % 4 == 0) r = 0, g = 1, b = 0;
            if (x == 8 && y == 1) r = 1, g = 0, b = 1;
            const float a = (x == 7 && y == 3) ? 0.0f : (y == 5 ? 0.5f : 1.0f);
            p.at(x, y) = {{r * a, g * a, b * a, a}};
        }
    return FilterFixture::quantised(p);
}

struct Chroma {
    float hueRange, saturationRange;
    int32_t boundary;
    bool correct, transparent;
};

// The difference map and the key pass, with the map held in half floats.
Picture chromaKey(const Picture& src, const Chroma& k, float kr, float kg, float kb)
{
    const Yuv key = yuvOf(kr, kg, kb);
    const float keyH = std::atan2(key.v, key.u) / 3.1415927f;
    const float keyS = std::max(0.001f, std::hypot(key.v, key.u));
    const float lenH = k.hueRange / 256, lenS = k.saturationRange * keyS / 256;
    Picture map(src.w, src.h);
    for (size_t i = 0; i < src.px.size(); ++i) {
        const Px c = src.px[i];
        if (c[3] < 0.001f) continue;
        const Yuv q = yuvOf(c[0] / c[3], c[1] / c[3], c[2] / c[3]);
        const float h = std::atan2(q.v, q.u) / 3.1415927f, s = std::hypot(q.u, q.v);
        float dH = std::fabs(h - keyH);
        if (dH >= 1) dH = 2 - dH;
        const float eh = std::max(0.0f, dH - lenH), es = std::max(0.0f, std::fabs(s - keyS) - lenS);
        map.px[i] = {{half(std::max(std::fabs(keyS - s) / keyS, 8 * eh)), half(q.u), half(q.v),
                      half(std::min(1.0f, 8 * (eh + es)))}};
    }
    Picture out(src.w, src.h);
    const int r = k.boundary;
    for (uint32_t y = 0; y < src.h; ++y)
        for (uint32_t x = 0; x < src.w; ++x) {
            const Px m = map.at(x, y), c = src.at(x, y);
            if (m[3] < 0.001f) continue;
            float f = m[3];
            if (r > 0) {
                float sum = 0;
                for (int j = -r; j <= r; ++j)
                    for (int i = -r; i <= r; ++i) sum += map.get(int64_t{x} + i, int64_t{y} + j)[3];
                f = std::max(0.0f, 1 - r * (1 - m[3] * sum / ((2 * r + 1) * (2 * r + 1))));
            }
            f *= std::min(1.0f, std::max(m[0], k.transparent ? 0.0f : 1.0f));
            const float cc = (k.correct ? 1.0f : 0.0f) * m[0];
            Px o = c;
            if (cc >= 0.001f && cc < 1) {
                const float a = c[3], yy = yuvOf(c[0] / a, c[1] / a, c[2] / a).y;
                const float u = std::clamp((m[1] - key.u) / cc + key.u, -0.5f, 0.5f);
                const float v = std::clamp((m[2] - key.v) / cc + key.v, -0.5f, 0.5f);
                o = {{(yy + 1.402f * v) * a, (yy - 0.344f * u - 0.714f * v) * a, (yy + 1.772f * u) * a, a}};
            }
            for (int ch = 0; ch < 4; ++ch) out.at(x, y)[ch] = o[ch] * f;
        }
    return out;
}

class Keys : public ItemFixture {};

}  // namespace

TEST_F(Keys, AnUnsetKeyColourPassesTheImageThrough)
{
    for (const wchar_t* name : {L"クロマキー", L"カラーキー", L"特定色域変換"}) {
        auto e = make(name);
        auto image = upload(keyPicture());
        Media::ResourceBuffer* raw = image.get();
        image = e->filterVideo(context, std::move(image));
        EXPECT_EQ(image.get(), raw) << System::String::wideToUtf8(name);
    }
}

TEST_F(Keys, ChromaKeyRemovesHueAndSaturationNearTheKey)
{
    const Picture src = keyPicture();
    auto chroma = make(L"クロマキー");
    paint(*chroma, L"基準色", 0, 255, 0);
    for (const Chroma& k :
         {Chroma{16, 96, 0, false, false}, Chroma{16, 96, 1, false, false}, Chroma{40, 60, 2, true, false},
          Chroma{16, 96, 0, false, true}, Chroma{256, 30, 0, true, true}}) {
        set(*chroma, L"色相範囲", k.hueRange);
        set(*chroma, L"彩度範囲", k.saturationRange);
        set(*chroma, L"境界補正", k.boundary);
        tick(*chroma, L"色彩補正", k.correct);
        tick(*chroma, L"透過補正", k.transparent);
        expectPictureNear(run(*chroma, src), chromaKey(src, k, 0, 1, 0), 5e-3f,
                          "hue " + std::to_string(k.hueRange) + " boundary " + std::to_string(k.boundary));
    }
    // Magenta has green's saturation on the opposite hue: kept at 16, keyed
    // when every hue is in range.
    set(*chroma, L"境界補正", 0);
    tick(*chroma, L"色彩補正", false);
    tick(*chroma, L"透過補正", false);
    set(*chroma, L"色相範囲", 16);
    EXPECT_NEAR(run(*chroma, src).at(8, 1)[3], 1.0f, 1e-3f);
    EXPECT_EQ(run(*chroma, src).at(0, 0)[3], 0.0f);
    set(*chroma, L"色相範囲", 256);
    EXPECT_EQ(run(*chroma, src).at(8, 1)[3], 0.0f);
}

TEST_F(Keys, TheRegisteredPrototypeGivesTheDifferenceMap)
{
    auto& chroma = *effects->getDefaultEffect<Effect::ChromaKeyFilter>();
    const Picture src = keyPicture();
    auto image = upload(src);
    std::unique_ptr<Media::ResourceBuffer> map;
    chroma.makeDifferenceMap(map, *image, {0, 1, 0, 0.25f}, 16, 96, 0, false, false);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->width, src.w);
    const Picture got = download(*map);
    EXPECT_EQ(got.at(0, 0)[3], 0.0f);           // the key itself
    EXPECT_EQ(got.at(7, 3)[3], 0.0f);           // transparent
    EXPECT_NEAR(got.at(8, 1)[3], 1.0f, 1e-3f);  // far from it
}

TEST_F(Keys, ColourKeyIsHardAtZeroAndErodesOverTheBoundary)
{
    // A block of the key colour in an opaque picture, one near miss.
    Picture src = opaquePattern(14, 10);
    for (uint32_t y = 3; y < 7; ++y)
        for (uint32_t x = 4; x < 9; ++x) src.at(x, y) = {{0.2f, 0.4f, 0.8f, 1}};
    src.at(12, 1) = {{0.2f, 0.4f, 1.0f, 1}};
    src = quantised(src);
    auto key = make(L"カラーキー");
    paint(*key, L"基準色", 51, 102, 204);
    const Yuv k = yuvOf(0.2f, 0.4f, 0.8f);
    const auto matched = [&](const Picture& p, int64_t x, int64_t y) {
        const Px c = p.get(x, y);
        if (c[3] < 0.001f) return 0.0f;
        const Yuv q = yuvOf(c[0] / c[3], c[1] / c[3], c[2] / c[3]);
        const float len = 400 / 4096.0f;
        return std::fabs(q.y - k.y) < len && std::fabs(q.u - k.u) < len && std::fabs(q.v - k.v) < len ? 0.0f : 1.0f;
    };
    for (int boundary : {0, 1, 3}) {
        set(*key, L"境界補正", boundary);
        const Picture got = run(*key, src);
        Picture want = src;
        for (uint32_t y = 0; y < src.h; ++y)
            for (uint32_t x = 0; x < src.w; ++x) {
                const float a = matched(src, x, y);
                float f = a;
                if (boundary > 0 && a >= 0.001f) {
                    float sum = 0;
                    for (int j = -boundary; j <= boundary; ++j)
                        for (int i = -boundary; i <= boundary; ++i) sum += matched(src, int64_t{x} + i, int64_t{y} + j);
                    const int side = 2 * boundary + 1;
                    f = std::max(0.0f, 1 - boundary * (1 - a * sum / (side * side)));
                }
                for (int c = 0; c < 4; ++c) want.at(x, y)[c] *= f;
            }
        expectPictureNear(got, want, 3e-3f, "boundary " + std::to_string(boundary));
        if (boundary == 0) {
            EXPECT_EQ(got.at(6, 5)[3], 0.0f);
            EXPECT_EQ(got.at(12, 1)[3], 1.0f);
            EXPECT_EQ(got.at(3, 5)[3], 1.0f);
        } else {
            // Next to the keyed block (and the image's border) the kept
            // pixels fade.
            EXPECT_LT(got.at(3, 5)[3], 1.0f);
            EXPECT_LT(got.at(0, 0)[3], 1.0f);
        }
    }
}

TEST_F(Keys, LuminanceKeyModes)
{
    // Greys from black to white, one transparent and one half transparent.
    Picture src(18, 1);
    for (uint32_t x = 0; x < 17; ++x) src.at(x, 0) = {{x / 16.0f, x / 16.0f, x / 16.0f, 1}};
    src.at(17, 0) = {{0.3f, 0.3f, 0.3f, 0.5f}};
    src = quantised(src);
    auto key = make(L"ルミナンスキー");
    struct Case {
        int32_t mode;
        float (*f)(float d);
    };
    const float range = 512 / 4096.0f;
    static float r;
    r = range;
    const Case cases[] = {
        {0, [](float d) { return d / r + 1; }},
        {1, [](float d) { return -d / r + 1; }},
        {2, [](float d) { return 1 - std::fabs(d) / r; }},
        {3, [](float d) { return 1 - std::fabs(d) / r >= 0 ? 1.0f : 0.0f; }},
        {4, [](float d) { return std::fabs(d) / r; }},
        {5, [](float d) { return std::fabs(d) / r >= 1 ? 1.0f : 0.0f; }},
    };
    for (const Case& c : cases) {
        choose(*key, L"モード", c.mode);
        const Picture got = run(*key, src);
        Picture want = src;
        for (Px& p : want.px) {
            const float y = (0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]) / p[3];
            const float f = std::clamp(c.f(y - 0.5f), 0.0f, 1.0f);
            for (int k = 0; k < 4; ++k) p[k] *= f;
        }
        expectPictureNear(got, want, 3e-3f, "mode " + std::to_string(c.mode));
        if (c.mode == 0) {
            // Y >= 0.5 stays, Y <= 0.375 vanishes, linear between.
            EXPECT_EQ(got.at(8, 0)[3], 1.0f);
            EXPECT_EQ(got.at(6, 0)[3], 0.0f);
            EXPECT_NEAR(got.at(7, 0)[3], 0.5f, 1e-3f);
        }
    }
    // No range: a hard step, never 0 / 0.
    set(*key, L"輝度範囲", 0);
    choose(*key, L"モード", 2);
    const Picture step = run(*key, src);
    for (uint32_t x = 0; x < 17; ++x) EXPECT_EQ(step.at(x, 0)[3], x == 8 ? 1.0f : 0.0f) << x;
}

TEST_F(Keys, EdgesOfLuminanceColourAndTransparency)
{
    auto edge = make(L"エッジ抽出");
    // A flat opaque picture has no edge.
    Picture flat(6, 5);
    for (Px& p : flat.px) p = {{0.3f, 0.6f, 0.2f, 1}};
    expectPictureNear(run(*edge, flat), Picture(6, 5), 0, "flat");

    Picture src = opaquePattern(8, 6);
    src.at(2, 2) = {{0, 0, 0, 0}};
    src.at(5, 3) = {{0.1f, 0.1f, 0.1f, 0.25f}};
    src = quantised(src);
    set(*edge, L"強さ", 150);
    set(*edge, L"しきい値", 10);
    paint(*edge, L"色", 255, 128, 0);
    const auto reference = [&](int kind) {
        Picture want(src.w, src.h);
        for (uint32_t y = 0; y < src.h; ++y)
            for (uint32_t x = 0; x < src.w; ++x) {
                float gx[3] = {0, 0, 0}, gy[3] = {0, 0, 0};
                for (int j = -1; j <= 1; ++j)
                    for (int i = -1; i <= 1; ++i) {
                        const Px c = src.at(std::clamp<int64_t>(int64_t{x} + i, 0, src.w - 1),
                                            std::clamp<int64_t>(int64_t{y} + j, 0, src.h - 1));
                        const Yuv q = yuvOf(c[0], c[1], c[2]);
                        const float v[3] = {kind == 2 ? c[3] : q.y, q.u, q.v};
                        for (int k = 0; k < 3; ++k) {
                            gx[k] += v[k] * i;
                            gy[k] += v[k] * j;
                        }
                    }
                float m = std::hypot(gx[0], gy[0]);
                if (kind == 0) m += std::hypot(gx[1], gy[1]) + std::hypot(gx[2], gy[2]);
                const float e = std::clamp((m - 0.1f) * 1.5f, 0.0f, 1.0f) * src.at(x, y)[3];
                want.at(x, y) = {{e, 128 / 255.0f * e, 0, e}};
            }
        return want;
    };
    struct Case {
        bool luminance, transparency;
        int kind;  // 0 colour, 1 luminance, 2 transparency
    };
    // Both on (as a file may hold them): luminance.
    for (const Case& c : {Case{true, false, 1}, Case{false, true, 2}, Case{false, false, 0}, Case{true, true, 1}}) {
        tick(*edge, L"輝度エッジを抽出", c.luminance);
        tick(*edge, L"透明度エッジを抽出", c.transparency);
        expectPictureNear(run(*edge, src), reference(c.kind), 4e-3f, "kind " + std::to_string(c.kind));
    }
}

TEST_F(Keys, TheEdgeChecksStayExclusive)
{
    auto edge = make(L"エッジ抽出");
    auto& luminance = *dynamic_cast<Effect::EffectItemCheck*>(edge->findItem(L"輝度エッジを抽出"));
    auto& transparency = *dynamic_cast<Effect::EffectItemCheck*>(edge->findItem(L"透明度エッジを抽出"));
    auto& strength = *edge->findItem(L"強さ");
    Edit::UpdateSection scope;
    struct Case {
        int32_t code;
        Effect::EffectItem* changed;
        bool luminanceBefore, transparencyBefore;
        bool handled, luminanceAfter, transparencyAfter, refreshed;
    };
    for (const Case& c : {Case{1, &transparency, true, true, true, false, true, true},
                          Case{1, &luminance, true, true, true, true, false, true},
                          Case{1, &luminance, false, true, true, false, true, false},
                          Case{1, &strength, true, true, true, true, true, false},
                          Case{2, &transparency, true, true, false, true, true, false}}) {
        luminance.value = c.luminanceBefore;
        transparency.value = c.transparencyBefore;
        scope.refreshSettingPanel = scope.refreshColorSetting = false;
        Effect::EffectBase::NotifyParam param;
        param.code = c.code;
        param.scope = &scope;
        param.item = c.changed;
        EXPECT_EQ(edge->command(param), c.handled);
        EXPECT_EQ(luminance.value, c.luminanceAfter);
        EXPECT_EQ(transparency.value, c.transparencyAfter);
        EXPECT_EQ(scope.refreshSettingPanel, c.refreshed);
        EXPECT_EQ(scope.refreshColorSetting, c.refreshed);
    }
}
