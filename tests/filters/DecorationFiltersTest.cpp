// "ドロップシャドウ", "縁取り", "凸エッジ" and "枠線" through the real shaders
// against their pictures computed here; pattern images through the media
// caches.
#include <gtest/gtest.h>

#include <cmath>

#include "ItemFixture.h"
#include "core/Singleton.h"
#include "edit/Object.h"
#include "effect/EffectItemFile.h"
#include "media/ImageService.h"
#include "plugin/InputService.h"
#include "plugin/ScratchBuffers.h"
#include "render/CacheService.h"
#include "tests/render/TestEffects.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestSupport.h"

using namespace FilterTest;

namespace {

Px overPx(const Px& s, const Px& d)
{
    Px o;
    for (int c = 0; c < 4; ++c) o[c] = s[c] + d[c] * (1 - s[3]);
    return o;
}

// The source over the canvas with its top-left corner at (x, y).
void drawOver(Picture& canvas, const Picture& src, int64_t x, int64_t y)
{
    for (uint32_t j = 0; j < canvas.h; ++j)
        for (uint32_t i = 0; i < canvas.w; ++i) canvas.at(i, j) = overPx(src.get(i - x, j - y), canvas.at(i, j));
}

float smooth(float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Records what the output is asked to draw and where.
class Recorder : public RenderTest::TestEffect {
public:
    Recorder() : TestEffect(L"基本出力", kindOutput, mediaVideo, "out", nullptr) {}
    void outputVideo(Render::ObjectContext& ctx, Media::ResourceBuffer& image) override
    {
        drawn.push_back(image.clone());
        at.push_back({ctx.view.x, ctx.view.y});
    }
    std::vector<std::unique_ptr<Media::ResourceBuffer>> drawn;
    std::vector<std::array<float, 2>> at;
};

class Decoration : public ItemFixture {
protected:
    Decoration()
    {
        System::acquireInstance<Media::ImageService>();
        System::acquireInstance<Plugin::ScratchBuffers>();
        mainSettings.loadMemory("[Input.WIC image file reader]\next=png\n");
        input = &System::acquireInstance<Plugin::InputService>(mainSettings);
        caches = std::make_unique<Cache::CacheService>(mainSettings, input);
    }
    ~Decoration() override
    {
        caches.reset();
        System::releaseInstance<Plugin::InputService>();
        System::releaseInstance<Plugin::ScratchBuffers>();
        System::releaseInstance<Media::ImageService>();
    }
    // A 3 x 2 opaque pattern file: its texels as the GPU holds them.
    Picture writePattern()
    {
        Fixtures::Picture tile{3, 2, {}};
        Picture texels(3, 2);
        for (uint32_t y = 0; y < 2; ++y)
            for (uint32_t x = 0; x < 3; ++x) {
                const uint8_t rgb[3] = {static_cast<uint8_t>(40 + 80 * x), static_cast<uint8_t>(200 - 90 * y),
                                        static_cast<uint8_t>(30 * (x + y))};
                for (int c = 0; c < 3; ++c) {
                    tile.rgba.push_back(rgb[c]);
                    texels.at(x, y)[c] = rgb[c] / 255.0f;
                }
                tile.rgba.push_back(255);
                texels.at(x, y)[3] = 1;
            }
        TestSupport::writeFile(dir.file("tile.png"), Fixtures::png(tile, Fixtures::PngForm::Rgba8));
        return FilterFixture::quantised(texels);
    }
    static void usePattern(Effect::BuiltinEffect& e, const std::wstring& path)
    {
        dynamic_cast<Effect::EffectItemFile*>(e.findItem(L"パターン画像"))->setFilePath(path);
    }

    TestSupport::TempDir dir;
    Plugin::InputService* input = nullptr;
    std::unique_ptr<Cache::CacheService> caches;
};

// Opaque in the middle, a soft edge, transparent corners.
Picture blob(uint32_t w, uint32_t h)
{
    Picture p = opaquePattern(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const float a = (x == 0 || y == 0 || x + 1 == w || y + 1 == h) ? 0.5f : 1.0f;
            for (int c = 0; c < 4; ++c) p.at(x, y)[c] *= a;
        }
    p.at(0, 0) = p.at(w - 1, 0) = p.at(0, h - 1) = p.at(w - 1, h - 1) = {};
    return FilterFixture::quantised(p);
}

}  // namespace

TEST_F(Decoration, DropShadowSitsBelowTheObjectOnItsCanvas)
{
    const Picture src = blob(7, 5);
    auto shadow = make(L"ドロップシャドウ");
    paint(*shadow, L"影色", 0, 128, 255);
    set(*shadow, L"濃さ", 60);
    const float tint[4] = {0, 128 / 255.0f * 0.6f, 0.6f, 0.6f};
    struct Case {
        int x, y, spread;
    };
    for (const Case& c : {Case{-4, 3, 0}, Case{5, -2, 0}, Case{0, 0, 0}, Case{3, 2, 2}}) {
        set(*shadow, L"X", c.x);
        set(*shadow, L"Y", c.y);
        set(*shadow, L"拡散", c.spread);
        Picture cast(src.w, src.h);
        for (size_t i = 0; i < src.px.size(); ++i)
            for (int k = 0; k < 4; ++k) cast.px[i][k] = tint[k] * src.px[i][3];
        cast = boxBlur(cast, c.spread, 0, 0);
        Picture want(std::abs(c.x) + cast.w, std::abs(c.y) + cast.h);
        drawOver(want, cast, std::max(c.x, 0), std::max(c.y, 0));
        drawOver(want, src, std::max(-c.x, 0) + c.spread, std::max(-c.y, 0) + c.spread);
        context.view.cx = context.view.cy = 0;
        expectPictureNear(run(*shadow, src), want, 3e-3f, "at " + std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_FLOAT_EQ(context.view.cx, -c.x * 0.5f);
        EXPECT_FLOAT_EQ(context.view.cy, -c.y * 0.5f);
    }
}

TEST_F(Decoration, ASeparateShadowIsDrawnAtOnceAndTheInputPassesOn)
{
    auto recorder = std::make_shared<Recorder>();
    auto object = std::make_shared<Edit::Object>(0, 0, 10);
    object->effects = {make(L"図形"), recorder};
    context.object = object;
    context.targets = std::make_shared<std::vector<Render::ObjectRef>>(1, object);
    context.view.x = 100;
    context.view.y = -50;
    const Picture src = blob(6, 4);
    auto shadow = make(L"ドロップシャドウ");
    set(*shadow, L"X", 7);
    set(*shadow, L"Y", -3);
    set(*shadow, L"拡散", 0);
    tick(*shadow, L"影を別オブジェクトで描画");
    auto in = upload(src);
    const auto* before = in.get();
    auto out = shadow->filterVideo(context, std::move(in));
    EXPECT_EQ(out.get(), before);
    expectPictureNear(download(*out), src, 0, "input");
    ASSERT_EQ(recorder->drawn.size(), 1u);
    EXPECT_EQ(recorder->at[0][0], 107);
    EXPECT_EQ(recorder->at[0][1], -53);
    EXPECT_EQ(context.view.x, 100);
    EXPECT_EQ(context.view.y, -50);
    Picture cast(6, 4);
    for (size_t i = 0; i < src.px.size(); ++i) cast.px[i][3] = 0.4f * src.px[i][3];
    expectPictureNear(download(*recorder->drawn[0]), cast, 2e-3f, "shadow");
}

namespace {

// The direct border as written: every pixel of the (2R + 1)^2 window.
Picture borderDirect(const Picture& src, int a, int b)
{
    Picture out(src.w + 2 * a, src.h + 2 * a);
    const float limit = std::pow(static_cast<float>(a * b) / 100 + 1, 2.0f);
    for (uint32_t y = 0; y < out.h; ++y)
        for (uint32_t x = 0; x < out.w; ++x) {
            double acc = 0;
            for (int dy = -a; dy <= a; ++dy)
                for (int dx = -a; dx <= a; ++dx) {
                    const float w = 1 - std::min((std::sqrt(static_cast<float>(dx * dx + dy * dy)) - 1) / a, 1.0f);
                    acc += src.get(int64_t{x} - a + dx, int64_t{y} - a + dy)[3] * w;
                }
            out.at(x, y)[3] = smooth(static_cast<float>(acc) / limit);
        }
    return out;
}

// The reduced border: m x m averages with clamped edges, read bilinearly
// with a transparent border.
Picture borderReduced(const Picture& src, int a, int b, int m, int range)
{
    const uint32_t qw = (src.w + m - 1) / m, qh = (src.h + m - 1) / m;
    Picture q(qw, qh);
    for (uint32_t y = 0; y < qh; ++y)
        for (uint32_t x = 0; x < qw; ++x) {
            double sum = 0;
            for (int j = 0; j < m; ++j)
                for (int i = 0; i < m; ++i)
                    sum +=
                        src.at(std::min<uint32_t>(x * m + i, src.w - 1), std::min<uint32_t>(y * m + j, src.h - 1))[3];
            q.at(x, y)[3] = static_cast<float>(sum / (m * m));
        }
    const auto sample = [&](float u, float v) {
        const float tx = u * qw - 0.5f, ty = v * qh - 0.5f;
        const float fx = std::floor(tx), fy = std::floor(ty), ax = tx - fx, ay = ty - fy;
        const auto at = [&](float i, float j) { return q.get(static_cast<int64_t>(i), static_cast<int64_t>(j))[3]; };
        const float top = at(fx, fy) * (1 - ax) + at(fx + 1, fy) * ax;
        const float bottom = at(fx, fy + 1) * (1 - ax) + at(fx + 1, fy + 1) * ax;
        return top * (1 - ay) + bottom * ay;
    };
    const float fw = static_cast<float>(src.w), fh = static_cast<float>(src.h), fr = static_cast<float>(range);
    const float span = static_cast<float>(2 * (m - 1) + a);
    const float sx = span / fw / fr, sy = span / fh / fr;
    const float ox = -a / fw - sx * fr, oy = -a / fh - sy * fr;
    const float limit = std::pow(static_cast<float>(range * b) / 100 + 1, 2.0f);
    Picture out(src.w + 2 * a, src.h + 2 * a);
    for (uint32_t y = 0; y < out.h; ++y)
        for (uint32_t x = 0; x < out.w; ++x) {
            const float u0 = (x + 0.5f) / fw + ox, v0 = (y + 0.5f) / fh + oy;
            double acc = 0;
            for (int dy = -range; dy <= range; ++dy)
                for (int dx = -range; dx <= range; ++dx) {
                    const float w = 1 - std::min((std::sqrt(static_cast<float>(dx * dx + dy * dy)) - 0.5f) / fr, 1.0f);
                    acc += sample(u0 + (dx + range) * sx, v0 + (dy + range) * sy) * w;
                }
            out.at(x, y)[3] = smooth(static_cast<float>(acc) / limit);
        }
    return out;
}

// The coverage in a colour (or the tiled pattern), then the input over it.
Picture bordered(const Picture& coverage, const Picture& src, int a, const float (&colour)[3],
                 const Picture* tile = nullptr)
{
    Picture out(coverage.w, coverage.h);
    for (uint32_t y = 0; y < out.h; ++y)
        for (uint32_t x = 0; x < out.w; ++x) {
            const float s = coverage.at(x, y)[3];
            const Px f = tile ? tile->at(x % tile->w, y % tile->h) : Px{{colour[0], colour[1], colour[2], 1}};
            for (int c = 0; c < 4; ++c) out.at(x, y)[c] = f[c] * s;
        }
    drawOver(out, src, a, a);
    return out;
}

}  // namespace

TEST_F(Decoration, BorderReadsItsWindowDirectlyUpTo40AndReducedAbove)
{
    const Picture src = blob(6, 5);
    auto border = make(L"縁取り");
    set(*border, L"サイズ", 0);
    auto same = upload(src);
    const auto* before = same.get();
    EXPECT_EQ(border->filterVideo(context, std::move(same)).get(), before);

    paint(*border, L"縁色", 255, 0, 128);
    const float magenta[3] = {1, 0, 128 / 255.0f};
    struct Case {
        int size, blur;
    };
    for (const Case& c : {Case{3, 0}, Case{5, 40}, Case{40, 5}}) {
        set(*border, L"サイズ", c.size);
        set(*border, L"ぼかし", c.blur);
        expectPictureNear(run(*border, src), bordered(borderDirect(src, c.size, c.blur), src, c.size, magenta), 4e-3f,
                          "size " + std::to_string(c.size) + " blur " + std::to_string(c.blur));
    }
    // 41: every 2 x 2 pixels become one and the window has a radius of 21.
    set(*border, L"サイズ", 41);
    set(*border, L"ぼかし", 5);
    const Picture bigger = blob(9, 8);
    expectPictureNear(run(*border, bigger), bordered(borderReduced(bigger, 41, 5, 2, 21), bigger, 41, magenta), 1e-2f,
                      "size 41");
}

TEST_F(Decoration, BorderAndFrameLineTileTheirPattern)
{
    const Picture tile = writePattern();
    const Picture src = blob(5, 4);
    const float white[3] = {1, 1, 1};
    auto border = make(L"縁取り");
    set(*border, L"サイズ", 3);
    set(*border, L"ぼかし", 0);
    usePattern(*border, dir.wfile(L"tile.png"));
    border->preLoadVideo(context);
    expectPictureNear(run(*border, src), bordered(borderDirect(src, 3, 0), src, 3, white, &tile), 4e-3f, "pattern");
    // A file that does not load falls back to the colour.
    usePattern(*border, dir.wfile(L"absent.png"));
    expectPictureNear(run(*border, src), bordered(borderDirect(src, 3, 0), src, 3, white), 4e-3f, "missing pattern");

    auto frame = make(L"枠線");
    set(*frame, L"サイズ", 2);
    usePattern(*frame, dir.wfile(L"tile.png"));
    const Picture framed = run(*frame, src);
    ASSERT_EQ(framed.w, 9u);
    // The outer ring of the line, one pixel in, shows the tile at full strength.
    for (uint32_t x = 1; x + 1 < framed.w; ++x)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(framed.at(x, 1)[c], tile.at(x % 3, 1)[c], 2e-3f) << x;
}

TEST_F(Decoration, BevelBrightensTheEdgesFacingTheLight)
{
    Picture src = blob(9, 7);
    src.at(4, 3) = {};
    src = FilterFixture::quantised(src);
    auto bevel = make(L"凸エッジ");
    set(*bevel, L"幅", 0);
    auto same = upload(src);
    const auto* before = same.get();
    EXPECT_EQ(bevel->filterVideo(context, std::move(same)).get(), before) << "width 0";
    set(*bevel, L"幅", 4);
    auto narrow = upload(blob(1, 7));
    const auto* narrowBefore = narrow.get();
    EXPECT_EQ(bevel->filterVideo(context, std::move(narrow)).get(), narrowBefore) << "one pixel wide";

    struct Case {
        int width;
        float height, angle;
    };
    for (const Case& c : {Case{2, 1, 0}, Case{4, 2.5f, 90}, Case{5, 0.7f, -37}}) {
        set(*bevel, L"幅", c.width);
        set(*bevel, L"高さ", c.height);
        set(*bevel, L"角度", c.angle);
        const int n = std::min({c.width, 9 / 2, 7 / 2});
        const float theta = c.angle * (-3.14159265f / 180.0f), sx = std::sin(theta), sy = std::cos(theta);
        const float depth = c.height * 0.5f / n;
        Picture want = src;
        for (uint32_t y = 0; y < src.h; ++y)
            for (uint32_t x = 0; x < src.w; ++x) {
                const Px p = src.at(x, y);
                if (p[3] < 0.001f) continue;
                float d = 0;
                for (int i = 1; i <= n; ++i) {
                    const auto alpha = [&](float s) {
                        return src.get(static_cast<int64_t>(std::floor(x + 0.5f + s * i * sx)),
                                       static_cast<int64_t>(std::floor(y + 0.5f + s * i * sy)))[3];
                    };
                    d += alpha(1) - alpha(-1);
                }
                for (int k = 0; k < 3; ++k) want.at(x, y)[k] = std::clamp(p[k] / p[3] + d * depth, 0.0f, 1.0f) * p[3];
            }
        expectPictureNear(run(*bevel, src), want, 3e-3f, "angle " + std::to_string(static_cast<int>(c.angle)));
    }
}

TEST_F(Decoration, FrameLineDrawsAroundTheObjectOrCollapses)
{
    const Picture src = blob(8, 6);
    auto frame = make(L"枠線");
    paint(*frame, L"枠色", 255, 128, 0);
    const auto reference = [&](int x, int y, int s, int r) {
        const int dx = x + s, dy = y + s, W = 8 + 2 * dx, H = 6 + 2 * dy;
        const float radius = static_cast<float>(std::min({r, W / 2, H / 2}));
        const Px fill{{1, 128 / 255.0f, 0, 1}};
        Picture out(W, H);
        for (int j = 0; j < H; ++j)
            for (int i = 0; i < W; ++i) {
                const float px = i + 0.5f, py = j + 0.5f;
                const float vx = (8 + 1) * 0.5f + dx - std::fabs(px - W * 0.5f);
                const float vy = (6 + 1) * 0.5f + dy - std::fabs(py - H * 0.5f);
                float e = std::min(vx, vy);
                if (vx < radius && vy < radius) e = std::min(radius - std::hypot(vx - radius, vy - radius), e);
                Px& o = out.at(i, j);
                if (e < 0) continue;
                if (e < s) {
                    for (int c = 0; c < 4; ++c) o[c] = std::min(e, 1.0f) * fill[c];
                    continue;
                }
                const float t = std::min(e - s, 1.0f);
                const Px in = src.get(static_cast<int64_t>(std::floor(px + (8 - W) * 0.5f)),
                                      static_cast<int64_t>(std::floor(py + (6 - H) * 0.5f)));
                for (int c = 0; c < 4; ++c) o[c] = in[c] * t + fill[c] * (std::min<float>(s, 1) * (1 - t));
            }
        return out;
    };
    struct Case {
        int x, y, size, round;
    };
    for (const Case& c : {Case{0, 0, 3, 0}, Case{2, -1, 2, 4}, Case{-2, 1, 4, 100}, Case{1, 1, 0, 0}}) {
        set(*frame, L"X", c.x);
        set(*frame, L"Y", c.y);
        set(*frame, L"サイズ", c.size);
        set(*frame, L"丸み", c.round);
        expectPictureNear(run(*frame, src), reference(c.x, c.y, c.size, c.round), 3e-3f,
                          "size " + std::to_string(c.size) + " round " + std::to_string(c.round));
    }
    // X = -(w / 2 + size) leaves no canvas: no image, the chain ends.
    set(*frame, L"X", -6);
    set(*frame, L"Y", 0);
    set(*frame, L"サイズ", 2);
    EXPECT_EQ(frame->filterVideo(context, upload(src)), nullptr);
}

TEST_F(Decoration, FrameLineTakesItsColourBytesStraight)
{
    auto frame = make(L"枠線");
    paint(*frame, L"枠色", 0, 0, 255);
    set(*frame, L"サイズ", 2);
    auto expanded = make(L"拡張色設定");
    set(*expanded, L"R", 255);
    auto object = std::make_shared<Edit::Object>(0, 0, 10);
    object->effects = {make(L"図形"), make(L"標準描画"), frame, expanded};
    context.object = object;
    context.extendedColour = true;
    const Picture framed = run(*frame, blob(4, 4));
    EXPECT_NEAR(framed.at(3, 1)[0], 0, 1e-3f);
    EXPECT_NEAR(framed.at(3, 1)[2], 1, 1e-3f);
}

TEST_F(Decoration, ASecondFrameMakesNoTextureOrView)
{
    const Picture src = blob(10, 8);
    struct Setting {
        const wchar_t* effect;
        const wchar_t* item;
        double value;
    };
    const Setting settings[] = {{L"ドロップシャドウ", L"拡散", 3},
                                {L"縁取り", L"サイズ", 4},
                                {L"縁取り", L"サイズ", 45},
                                {L"凸エッジ", L"幅", 3},
                                {L"枠線", L"丸み", 3}};
    for (const Setting& s : settings) {
        auto e = make(s.effect);
        set(*e, s.item, s.value);
        expectWarmFrameMakesNothing(*e, src, System::String::wideToUtf8(s.effect));
    }
}
