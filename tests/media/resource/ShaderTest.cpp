// Every built-in full-frame and compute shader against its formula, on tiny
// pictures, through the device layer.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "GpuHarness.h"

using namespace Harness;
using Reference::Address;

namespace {

const Picture& sourcePicture()
{
    static const Picture p = picture(4, 2,
                                     {{0.2f, 0.4f, 0.6f, 0.8f},
                                      {1.5f, -0.25f, 0.5f, 1.0f},
                                      {0.0f, 0.0f, 0.0f, 0.0f},
                                      {0.3f, 0.3f, 0.9f, 0.5f},
                                      {0.9f, 0.1f, 0.05f, 0.25f},
                                      {-0.5f, 2.0f, 0.7f, 0.6f},
                                      {0.25f, 0.5f, 0.75f, 1.0f},
                                      {0.6f, 0.2f, 0.1f, 0.0f}});
    return p;
}

struct Float4 {
    float v[4];
};
struct Matrix {
    float transform[16];
    float offset[4];
};

float saturate(float x)
{
    return std::clamp(x, 0.0f, 1.0f);
}

}  // namespace

TEST(BuiltinShaders, PerPixelEntriesFollowTheirFormulas)
{
    Drawer drawer;
    const Picture& src = sourcePicture();
    const Matrix m = {
        {0.5f, 0.25f, 0.0f, 0.1f, -0.2f, 1.0f, 0.3f, 0.0f, 0.0f, 0.0f, 2.0f, -0.5f, 0.1f, 0.2f, 0.3f, 0.4f},
        {0.05f, -0.1f, 0.2f, 0.3f}};
    const auto dot4 = [&](int row, const float x[4]) {
        float sum = 0;
        for (int c = 0; c < 4; ++c) sum += m.transform[row * 4 + c] * x[c];
        return sum;
    };
    const Float4 color = {{0.1f, 0.2f, 0.3f, 0.4f}};
    const Float4 half = {{0.5f, 0, 0, 0}};
    const Float4 bright = {{0.2f, 2.0f, 0.7f, 0}};
    const Float4 base = {{0.5f, 0, 0, 0}};
    struct Case {
        int entry;
        std::shared_ptr<Buffer> constants;
        std::function<Px(const Px&)> expected;
        float tolerance;
    };
    const Case cases[] = {
        {0, constants(m),
         [&](const Px& t) {
             const float x[4] = {t.r + m.offset[0], t.g + m.offset[1], t.b + m.offset[2], 1 + m.offset[3]};
             return Px{dot4(0, x), dot4(1, x), dot4(2, x), dot4(3, x)};
         },
         1e-5f},
        {1, constants(m),
         [&](const Px& t) {
             const float x[4] = {saturate(t.r), saturate(t.g), saturate(t.b), saturate(t.a)};
             return Px{dot4(0, x) + m.offset[0], dot4(1, x) + m.offset[1], dot4(2, x) + m.offset[2],
                       dot4(3, x) + m.offset[3]};
         },
         1e-5f},
        {2, nullptr, [](const Px& t) { return t; }, 0},
        {3, constants(color),
         [&](const Px&) {
             return Px{0.1f, 0.2f, 0.3f, 0.4f};
         },
         0},
        {4, nullptr,
         [](const Px&) {
             return Px{1, 1, 1, 1};
         },
         0},
        {8, constants(color),
         [&](const Px& t) {
             return Px{0.1f, 0.2f, 0.3f, 0.4f} * t.a;
         },
         1e-6f},
        {9, constants(half), [](const Px& t) { return t * 0.5f; }, 1e-6f},
        {12, nullptr,
         [](const Px& t) {
             return Px{t.r * t.a, t.g * t.a, t.b * t.a, t.a};
         },
         1e-6f},
        {13, nullptr,
         [](const Px& t) {
             return t.a != 0 ? Px{t.r / t.a, t.g / t.a, t.b / t.a, t.a} : Px{0, 0, 0, t.a};
         },
         1e-5f},
        {14, nullptr,
         [](const Px& t) {
             return Px{t.r, t.g, t.b, 1};
         },
         0},
        {15, nullptr,
         [](const Px& t) {
             const float a = std::max(t.a, 0.0f);
             const auto legal = [&](float c) { return std::min(std::max(c, 0.0f), a); };
             return Px{legal(t.r), legal(t.g), legal(t.b), a};
         },
         0},
        {16, nullptr,
         [](const Px& t) {
             return Px{saturate(t.r), saturate(t.g), saturate(t.b), saturate(t.a)};
         },
         0},
        {20, constants(bright),
         [](const Px& t) {
             const float w = std::max(Reference::luma(t.r, t.g, t.b) - 0.2f, 0.0f) * 2.0f;
             return Px{std::min(t.r * w, 0.7f), std::min(t.g * w, 0.7f), std::min(t.b * w, 0.7f), std::min(w, 1.0f)};
         },
         1e-5f},
        {21, constants(base),
         [](const Px& t) {
             const auto e = [](float c) { return std::exp(saturate(c) * 0.5f + 1.0f); };
             return Px{e(t.r), e(t.g), e(t.b), t.a};
         },
         1e-4f},
    };
    for (const auto& c : cases) {
        const Picture out = drawer.run(c.entry, filled(4, 2, {9, 9, 9, 9}), {{upload(src)}, c.constants});
        for (size_t i = 0; i < src.px.size(); ++i)
            expectNear(out.px[i], c.expected(src.px[i]), c.tolerance,
                       "entry " + std::to_string(c.entry) + " pixel " + std::to_string(i));
    }
}

TEST(BuiltinShaders, UndoingPremultiplicationOfTransparentPixelsGivesZeroNotNaN)
{
    Drawer drawer;
    const Picture src = picture(2, 1, {{0.0f, 0.0f, 0.0f, 0.0f}, {0.25f, 0.5f, 0.1f, 0.0f}});
    const Picture out = drawer.run(13, filled(2, 1, {9, 9, 9, 9}), {{upload(src)}});
    for (const auto& p : out.px) expectNear(p, {0, 0, 0, 0}, 0, "entry 13");
}

TEST(BuiltinShaders, LogarithmInvertsTheExponential)
{
    Drawer drawer;
    const Picture src = picture(2, 1, {{0.1f, 0.5f, 0.9f, 0.3f}, {1.0f, 0.0f, 0.25f, 1.0f}});
    const Float4 base = {{0.8f, 0, 0, 0}}, inverse = {{1.0f / 0.8f, 0, 0, 0}};
    const Picture up = drawer.run(21, filled(2, 1, {}), {{upload(src)}, constants(base)});
    const Picture back = drawer.run(22, filled(2, 1, {}), {{upload(up)}, constants(inverse)});
    for (size_t i = 0; i < src.px.size(); ++i) {
        const Px& t = up.px[i];
        const auto l = [](float c) { return (std::log(c) - 1.0f) * 1.25f; };
        expectNear(back.px[i], {l(t.r), l(t.g), l(t.b), t.a}, 1e-4f, "entry 22");
        expectNear(back.px[i], src.px[i], 1e-4f, "round trip");
    }
}

TEST(BuiltinShaders, OffsetCopiesReadZeroOrTheEdgeOutside)
{
    Drawer drawer;
    const Picture& src = sourcePicture();
    struct Offset {
        int32_t x, y, pad[2];
    } offset = {1, -1, {0, 0}};
    struct AlphaOffset {
        float alpha;
        int32_t x, y, pad;
    } alphaOffset = {0.5f, 1, -1, 0};
    const Picture zero = drawer.run(5, filled(4, 2, {9, 9, 9, 9}), {{upload(src)}, constants(offset)});
    const Picture edge = drawer.run(6, filled(4, 2, {9, 9, 9, 9}), {{upload(src)}, constants(offset)});
    const Picture faded = drawer.run(10, filled(4, 2, {9, 9, 9, 9}), {{upload(src)}, constants(alphaOffset)});
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            const int sx = x + 1, sy = y - 1;
            const bool inside = sx < 4 && sy >= 0;
            const std::string where = std::to_string(x) + "," + std::to_string(y);
            expectNear(zero.at(x, y), inside ? src.at(sx, sy) : Px{}, 0, "entry 5 at " + where);
            expectNear(edge.at(x, y), src.at(std::min(sx, 3), std::max(sy, 0)), 0, "entry 6 at " + where);
            expectNear(faded.at(x, y), inside ? src.at(sx, sy) * 0.5f : Px{}, 1e-6f, "entry 10 at " + where);
        }
}

TEST(BuiltinShaders, TwoOutputsWriteBothTargets)
{
    Drawer drawer;
    const Picture a = sourcePicture();
    Picture b = a;
    for (auto& p : b.px) p = p * 0.5f;
    auto t0 = upload(filled(4, 2, {})), t1 = upload(filled(4, 2, {}));
    DrawArgs args;
    args.sources = {upload(a), upload(b)};
    drawer.draw(drawer.builtin(7), {t0, t1}, args);
    const Picture o0 = download(t0), o1 = download(t1);
    for (size_t i = 0; i < a.px.size(); ++i) {
        expectNear(o0.px[i], a.px[i], 0, "target 0");
        expectNear(o1.px[i], b.px[i], 0, "target 1");
    }
}

TEST(BuiltinShaders, ShrinkAveragesStepPixelsWithClampedReads)
{
    Drawer drawer;
    std::vector<Px> row;
    for (int x = 0; x < 10; ++x) row.push_back({float(x), float(x) * 0.5f, 1, float(x) / 10});
    const Picture wide = picture(10, 1, row), tall = picture(1, 10, row);
    const auto average = [&](std::initializer_list<int> xs) {
        Px sum;
        for (int x : xs) sum = sum + row[x];
        return sum * (1.0f / float(xs.size()));
    };
    struct StepOffset {
        int32_t step, offset, pad[2];
    };
    const struct {
        StepOffset c;
        Px expected[3];
    } cases[] = {
        {{4, 0, {0, 0}}, {average({0, 1, 2, 3}), average({4, 5, 6, 7}), average({8, 9, 9, 9})}},
        {{4, -2, {0, 0}}, {average({0, 0, 0, 1}), average({2, 3, 4, 5}), average({6, 7, 8, 9})}},
        {{1, 5, {0, 0}}, {row[5], row[6], row[7]}},
    };
    for (const auto& c : cases) {
        const Picture h = drawer.run(17, filled(3, 1, {}), {{upload(wide)}, constants(c.c)});
        const Picture v = drawer.run(18, filled(1, 3, {}), {{upload(tall)}, constants(c.c)});
        for (int i = 0; i < 3; ++i) {
            expectNear(h.px[i], c.expected[i], 1e-5f, "entry 17 column " + std::to_string(i));
            expectNear(v.px[i], c.expected[i], 1e-5f, "entry 18 row " + std::to_string(i));
        }
    }
}

namespace {

std::shared_ptr<SamplerState> sampler(int index)
{
    std::shared_ptr<SamplerState> s;
    EXPECT_EQ(device().createSamplerState(Shader::SamplerStateList::description(index), s), S_OK);
    return s;
}

// A picture with detail at every pixel, so that sampling footprints matter.
Picture stripes(int w, int h)
{
    Picture p;
    p.w = w;
    p.h = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.px.push_back({float(x % 2), float((x / 3) % 2), float(y % 5) / 4.0f, float((x + y) % 3) / 2.0f});
    return p;
}

}  // namespace

TEST(BuiltinShaders, SampledCopyUsesTheCallersSampler)
{
    Drawer drawer;
    const Picture src = stripes(4, 2);
    const Picture out = drawer.run(11, filled(8, 4, {}), {{upload(src)}, nullptr, nullptr, nullptr, sampler(1)});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            expectNear(out.at(x, y),
                       Reference::sample(src, (x + 0.5f) / 8, (y + 0.5f) / 4, Address::clamp, Address::clamp, {}),
                       1.0f / 128, "entry 11 at " + std::to_string(x) + "," + std::to_string(y));
}

TEST(BuiltinShaders, ResamplingAveragesTheSourceFootprint)
{
    Drawer drawer;
    const Picture src = stripes(80, 80);
    struct Ratio {
        float x, y, pad[2];
    };
    const struct {
        Ratio ratio;
        int w, h;
    } cases[] = {
        {{1, 1, {0, 0}}, 6, 5}, {{40, 40, {0, 0}}, 2, 2}, {{2.5f, 0.5f, {0, 0}}, 4, 6}, {{-3, 3, {0, 0}}, 3, 3}};
    for (const auto& c : cases) {
        const Picture out =
            drawer.run(19, filled(c.w, c.h, {}), {{upload(src)}, constants(c.ratio), nullptr, nullptr, sampler(1)});
        const float rx = std::fabs(c.ratio.x), ry = std::fabs(c.ratio.y);
        const bool single = rx < 1.05f && ry < 1.05f;
        const int nx = single ? 1 : int(std::min(rx * 0.5f + 1.5f, 16.0f));
        const int ny = single ? 1 : int(std::min(ry * 0.5f + 1.5f, 16.0f));
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const float u = (x + 0.5f) * c.ratio.x / 80, v = (y + 0.5f) * c.ratio.y / 80;
                const float fu = c.ratio.x / 80, fv = c.ratio.y / 80;
                Px sum;
                for (int j = 0; j < ny; ++j)
                    for (int i = 0; i < nx; ++i)
                        sum = sum + Reference::sample(src, u - fu / 2 + fu / nx * (i + 0.5f),
                                                      v - fv / 2 + fv / ny * (j + 0.5f), Address::clamp, Address::clamp,
                                                      {});
                expectNear(out.at(x, y), sum * (1.0f / float(nx * ny)), 1.0f / 128,
                           "ratio " + std::to_string(c.ratio.x) + " at " + std::to_string(x) + "," + std::to_string(y));
            }
    }
    EXPECT_EQ(int(std::min(40 * 0.5f + 1.5f, 16.0f)), 16);
}

TEST(BuiltinShaders, TransitionMaskEasesTheDarknessBetweenItsLimits)
{
    Drawer drawer;
    const Picture src = picture(4, 1, {{0, 0, 0, 1}, {1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1}, {0.9f, 0.2f, 0.4f, 1}});
    struct Mask {
        float limitMin, limitMax, scaleX, scaleY;
    };
    for (const Mask mask : {Mask{0.2f, 0.8f, 1, 1}, Mask{0.0f, 1.0f, 2, 2}}) {
        const Picture out =
            drawer.run(23, filled(4, 1, {}), {{upload(src)}, constants(mask), nullptr, nullptr, sampler(6)});
        for (int x = 0; x < 4; ++x) {
            const float u = ((x + 0.5f) / 4 - 0.5f) * mask.scaleX + 0.5f, v = (0.5f - 0.5f) * mask.scaleY + 0.5f;
            const Px s = Reference::samplePoint(src, u, v, Address::clamp, Address::clamp, {});
            const float t =
                saturate((1 - Reference::luma(s.r, s.g, s.b) - mask.limitMin) / (mask.limitMax - mask.limitMin));
            expectNear(out.px[x], {0, 0, 0, t * t * (3 - 2 * t)}, 1e-5f, "entry 23 pixel " + std::to_string(x));
        }
    }
}

TEST(BuiltinShaders, CompositionOfEveryBlendMode)
{
    Drawer drawer;
    const std::vector<Px> objects = {{0.5f, 0, 0, 0.5f},       {0.2f, 0.4f, 0.6f, 0.8f}, {0.1f, 0.05f, 0.2f, 0.25f},
                                     {0, 0, 0, 0.0005f},       {0.3f, 0.2f, 0.1f, 0.5f}, {0.4f, 0.1f, 0.3f, 0.6f},
                                     {0.05f, 0.3f, 0.2f, 0.3f}};
    const std::vector<Px> frame = {{0.5f, 0.5f, 0.5f, 1},     {0.3f, 0.6f, 0.9f, 1}, {0.8f, 0.2f, 0.4f, 0.9f},
                                   {0.5f, 0.5f, 0.5f, 1},     {0, 0, 0, 0},          {0.25f, 0.75f, 0.5f, 1},
                                   {0.1f, 0.05f, 0.15f, 0.2f}};
    const int n = int(objects.size());
    const Px sentinel = {0.123f, 0.456f, 0.789f, 0.321f};
    // Entry 25 reads the object one pixel to the right.
    std::vector<Px> shifted = {{9, 9, 9, 9}};
    shifted.insert(shifted.end(), objects.begin(), objects.end());
    const auto object = upload(picture(n, 1, objects)), objectShifted = upload(picture(n + 1, 1, shifted));
    const auto frameTexture = upload(picture(n, 1, frame));
    struct Constants {
        int32_t blend;
        float alpha;
        int32_t offsetX, offsetY;
    };
    for (int blend : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 20, 21, 22, 23, 99, -1})
        for (float alpha : {1.0f, 0.6f, 0.0f})
            for (int entry : {24, 25}) {
                const Constants k = {blend, alpha, entry == 25 ? 1 : 0, 0};
                const Picture out = drawer.run(entry, filled(n, 1, sentinel),
                                               {{entry == 25 ? objectShifted : object, frameTexture}, constants(k)});
                for (int i = 0; i < n; ++i) {
                    Px expected;
                    if (!Reference::compose(blend, alpha, objects[i], frame[i], expected)) expected = sentinel;
                    expectNear(out.px[i], expected, 2e-6f,
                               "entry " + std::to_string(entry) + " blend " + std::to_string(blend) + " alpha " +
                                   std::to_string(alpha) + " pixel " + std::to_string(i));
                }
            }
}

TEST(BuiltinShaders, AddOfHalfTransparentRedOverGrey)
{
    Drawer drawer;
    struct Constants {
        int32_t blend;
        float alpha;
        int32_t pad[2];
    } k = {1, 1.0f, {0, 0}};
    const Picture out = drawer.run(
        24, filled(1, 1, {}),
        {{upload(filled(1, 1, {0.5f, 0, 0, 0.5f})), upload(filled(1, 1, {0.5f, 0.5f, 0.5f, 1}))}, constants(k)});
    expectNear(out.px[0], {0.75f, 0.25f, 0.25f, 0.5f}, 1e-6f, "add");
}

TEST(BuiltinShaders, ComputePixelWritesFollowTheBlendRule)
{
    Drawer drawer;
    const Px dst0 = {0.2f, 0.4f, 0.6f, 0.5f}, dst1 = {0.5f, 0.25f, 0.1f, 0.8f}, dst2 = {0.3f, 0.3f, 0.3f, 0.4f};
    const Px color = {0.1f, 0.2f, 0.05f, 0.5f};
    const Px other = {0.6f, 0.1f, 0.2f, 0.7f};
    struct Write {
        float color[4];
        int32_t x, y, blend, pad;
    };
    struct Copy {
        int32_t dstX, dstY, srcX, srcY, blend, pad[3];
    };
    for (int blend : {-1, 0, 1, 2, 3, 7}) {
        const std::string what = " blend " + std::to_string(blend);
        const auto run = [&](int index, const std::shared_ptr<Buffer>& k, const std::shared_ptr<Texture2D>& src) {
            auto dst = upload(picture(3, 1, {dst0, dst1, dst2}));
            GpuLock lock;
            auto& c = context();
            auto dstView = uav(dst);
            std::shared_ptr<ShaderResourceView> srcView;
            c.csSetShader(drawer.compute(index));
            c.csSetConstantBuffer(0, k);
            c.csSetUnorderedAccessView(0, dstView);
            if (src) c.csSetShaderResource(0, srcView = view(src));
            c.dispatch(1, 1, 1);
            c.csSetUnorderedAccessView(0, nullptr);
            c.csSetShaderResource(0, nullptr);
            return download(dst);
        };
        const Picture w = run(0, constants(Write{{color.r, color.g, color.b, color.a}, 1, 0, blend, 0}), nullptr);
        expectNear(w.px[0], dst0, 0, "write untouched" + what);
        expectNear(w.px[1], Reference::pixelBlend(blend, color, dst1), 1e-6f, "write" + what);
        expectNear(w.px[2], dst2, 0, "write untouched" + what);

        const Picture c1 = run(1, constants(Copy{0, 0, 2, 0, blend, {0, 0, 0}}), nullptr);
        expectNear(c1.px[0], Reference::pixelBlend(blend, dst2, dst0), 1e-6f, "copy" + what);
        expectNear(c1.px[2], dst2, 0, "copy source" + what);

        const Picture c2 = run(2, constants(Copy{2, 0, 1, 0, blend, {0, 0, 0}}), upload(picture(2, 1, {Px{}, other})));
        expectNear(c2.px[2], Reference::pixelBlend(blend, other, dst2), 1e-6f, "copy from" + what);
        expectNear(c2.px[1], dst1, 0, "copy from untouched" + what);
    }
}
