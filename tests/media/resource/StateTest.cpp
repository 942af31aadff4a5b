// The listed blend, sampler and rasterizer states on test pixels.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "GpuHarness.h"

using namespace Harness;
using Reference::Address;

namespace {

// The result column of the blend state table, per state: source s, the
// second output's alpha s1a, destination d and blend factor f.
using BlendRule = std::function<Px(const Px& s, float s1a, const Px& d, const Px& f)>;

Px perChannel(const Px& s, const Px& d, float (*op)(float, float))
{
    return {op(s.r, d.r), op(s.g, d.g), op(s.b, d.b), op(s.a, d.a)};
}

Px rgbA(const Px& rgb, float a)
{
    return {rgb.r, rgb.g, rgb.b, a};
}

Px mul(const Px& a, const Px& b)
{
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

const BlendRule blendRules[Shader::blendStateCount] = {
    [](const Px& s, float, const Px& d, const Px&) { return rgbA(s + d * (1 - s.a), s.a + d.a * (1 - s.a)); },
    [](const Px& s, float, const Px& d, const Px&) { return rgbA(s * (1 - d.a) + d, s.a * (1 - d.a) + d.a); },
    [](const Px& s, float, const Px& d, const Px&) { return rgbA(s * s.a + d * (1 - s.a), s.a + d.a * (1 - s.a)); },
    [](const Px& s, float, const Px& d, const Px&) { return rgbA(s * d.a + d * (1 - s.a), d.a); },
    [](const Px& s, float, const Px&, const Px&) { return s; },
    [](const Px& s, float s1a, const Px& d, const Px&) { return s * (1 - s1a) + d * s1a; },
    [](const Px& s, float s1a, const Px& d, const Px&) { return s * s1a + d * (1 - s1a); },
    [](const Px& s, float s1a, const Px&, const Px&) { return s * (1 - s1a); },
    [](const Px& s, float, const Px& d, const Px&) { return d * s.a; },
    [](const Px& s, float, const Px& d, const Px&) { return d * (1 - s.a); },
    [](const Px& s, float, const Px& d, const Px&) { return rgbA(d * s.a, s.a); },
    [](const Px& s, float, const Px& d, const Px&) { return rgbA(mul(d, s), d.a); },
    [](const Px& s, float, const Px& d, const Px&) { return rgbA(s + d, s.a + d.a * (1 - s.a)); },
    [](const Px& s, float, const Px& d, const Px&) { return rgbA(s + d, s.a * (1 - d.a) + d.a); },
    [](const Px& s, float, const Px& d, const Px& f) { return rgbA(mul(s, f) + d, s.a * f.a + d.a * (1 - s.a)); },
    [](const Px& s, float, const Px& d, const Px&) { return s * d.a; },
    [](const Px& s, float, const Px& d, const Px&) {
        return perChannel(s, d, [](float a, float b) { return std::max(a, b); });
    },
    [](const Px& s, float, const Px& d, const Px&) { return rgbA(d * s.a, d.a); },
    [](const Px& s, float, const Px& d, const Px&) { return s + d; },
    [](const Px& s, float, const Px& d, const Px&) { return rgbA(s * d.a + d, d.a); },
    [](const Px& s, float, const Px& d, const Px& f) {
        return mul(s, f) + mul(d, Px{1 - f.r, 1 - f.g, 1 - f.b, 1 - f.a});
    },
    [](const Px& s, float, const Px& d, const Px& f) {
        return mul(s, Px{1 - f.r, 1 - f.g, 1 - f.b, 1 - f.a}) + mul(d, f);
    },
    [](const Px& s, float, const Px& d, const Px&) { return rgbA(d + s * -1.0f, s.a + d.a * (1 - s.a)); },
    [](const Px& s, float, const Px& d, const Px&) {
        return rgbA(s + mul(d, Px{1 - s.r, 1 - s.g, 1 - s.b, 0}), s.a + d.a * (1 - s.a));
    },
    [](const Px& s, float, const Px& d, const Px&) { return rgbA(mul(d, s), s.a + d.a * (1 - s.a)); },
};

std::shared_ptr<SamplerState> sampler(int index)
{
    std::shared_ptr<SamplerState> s;
    EXPECT_EQ(device().createSamplerState(Shader::SamplerStateList::description(index), s), S_OK);
    return s;
}

}  // namespace

TEST(StateLists, EveryBlendStateGivesItsResult)
{
    Drawer drawer;
    const std::vector<Px> src = {
        {0.2f, 0.4f, 0.6f, 0.5f}, {0.9f, 0.1f, 0.3f, 0.8f}, {0.05f, 0.5f, 0.25f, 0.1f}, {0.7f, 0.7f, 0.2f, 1.0f}};
    const std::vector<Px> second = {
        {0.1f, 0.2f, 0.3f, 0.3f}, {0.5f, 0.5f, 0.5f, 0.7f}, {0.9f, 0.8f, 0.7f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    const std::vector<Px> dst = {
        {0.5f, 0.3f, 0.1f, 0.6f}, {0.2f, 0.8f, 0.4f, 0.3f}, {0.6f, 0.6f, 0.6f, 1.0f}, {0.1f, 0.2f, 0.3f, 0.0f}};
    const Px factor = {0.25f, 0.5f, 0.75f, 0.4f};
    const float factorValues[4] = {factor.r, factor.g, factor.b, factor.a};
    for (int index = 0; index < Shader::blendStateCount; ++index) {
        std::shared_ptr<BlendState> state;
        ASSERT_EQ(device().createBlendState(Shader::BlendStateList::description(index), state), S_OK);
        const bool dual = index >= 5 && index <= 7;
        auto target = upload(picture(4, 1, dst));
        DrawArgs args;
        args.sources = {upload(picture(4, 1, src))};
        if (dual) args.sources.push_back(upload(picture(4, 1, second)));
        args.blend = state;
        args.blendFactor = factorValues;
        drawer.draw(drawer.builtin(dual ? 7 : 2), {target}, args);
        const Picture out = download(target);
        for (int i = 0; i < 4; ++i)
            expectNear(out.px[i], blendRules[index](src[i], second[i].a, dst[i], factor), 1e-5f,
                       "blend state " + std::to_string(index) + " pixel " + std::to_string(i));
    }
}

TEST(StateLists, SamplersAddressOutsideTheImageAsListed)
{
    // The picture sampled at uv * 3 - 1 covers [-1, 2] on both axes; at a 12 x 12
    // target every sample hits a texel centre, at 8 x 8 it falls between texels.
    const char* source = R"(
Texture2D<float4> picture : register(t0);
SamplerState pictureSampler : register(s0);
float4 main(float4 position : SV_Position, float2 uv : TEXCOORD) : SV_Target
{
    return picture.SampleLevel(pictureSampler, uv * 3.0 - 1.0, 0.0);
}
)";
    Drawer drawer;
    const auto shader = Drawer::compile(source);
    Picture src;
    src.w = 4;
    src.h = 4;
    for (int i = 0; i < 16; ++i)
        src.px.push_back({float(i % 4) / 4, float(i / 4) / 4, float(i) / 16, 1.0f - float(i) / 32});
    const auto texture = upload(src);
    const struct {
        int index;
        Address u, v;
        Px border;
        bool point;
    } cases[] = {
        {0, Address::border, Address::border, {0, 0, 0, 0}, false},
        {1, Address::clamp, Address::clamp, {0, 0, 0, 0}, false},
        {2, Address::wrap, Address::wrap, {0, 0, 0, 0}, false},
        {3, Address::mirror, Address::mirror, {0, 0, 0, 0}, false},
        {4, Address::mirror, Address::border, {0, 0, 0, 0}, false},
        {5, Address::border, Address::border, {0, 0, 0, 0}, true},
        {6, Address::clamp, Address::clamp, {0, 0, 0, 0}, true},
        {7, Address::border, Address::border, {1, 1, 1, 1}, false},
    };
    for (const auto& c : cases)
        for (int size : {12, 8}) {
            auto target = upload(filled(size, size, {}));
            DrawArgs args;
            args.sources = {texture};
            args.sampler = sampler(c.index);
            drawer.draw(shader, {target}, args);
            const Picture out = download(target);
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    const float u = (x + 0.5f) / size * 3 - 1, v = (y + 0.5f) / size * 3 - 1;
                    const Px expected = c.point ? Reference::samplePoint(src, u, v, c.u, c.v, c.border)
                                                : Reference::sample(src, u, v, c.u, c.v, c.border);
                    expectNear(out.at(x, y), expected, 1.0f / 128,
                               "sampler " + std::to_string(c.index) + " size " + std::to_string(size) + " at " +
                                   std::to_string(x) + "," + std::to_string(y));
                }
        }
}

TEST(StateLists, RasterizerStatesCullAndFillAsListed)
{
    Drawer drawer;
    const auto white = drawer.builtin(4);
    // The full-frame strip winds counter-clockwise: culling back faces drops it.
    const struct {
        int index;
        bool interior;  // a pixel off every edge of the two triangles
        bool any;
    } cases[] = {{0, true, true}, {1, false, false}, {2, false, true}};
    for (const auto& c : cases) {
        std::shared_ptr<RasterizerState> state;
        ASSERT_EQ(device().createRasterizerState(Shader::RasterizerStateList::description(c.index), state), S_OK);
        auto target = upload(filled(8, 8, {}));
        drawer.drawWithRasterizer(white, target, state);
        const Picture out = download(target);
        int covered = 0;
        for (const auto& p : out.px) covered += p.a > 0.5f;
        EXPECT_EQ(out.at(1, 5).a > 0.5f, c.interior) << "rasterizer state " << c.index;
        EXPECT_EQ(covered > 0, c.any) << "rasterizer state " << c.index;
        if (c.index == 2) {
            EXPECT_LT(covered, 64);
        }
    }
}

TEST(StateLists, DescriptionsKeepTheCommonFields)
{
    for (int i = 0; i < Shader::samplerStateCount; ++i) {
        const auto d = Shader::SamplerStateList::description(i);
        EXPECT_EQ(d.maxAnisotropy, 0u);
        EXPECT_EQ(d.comparisonFunc, ComparisonFunc::always);
        EXPECT_EQ(d.maxLOD, 0.0f);
    }
    for (int i = 0; i < Shader::blendStateCount; ++i) {
        const auto d = Shader::BlendStateList::description(i);
        EXPECT_FALSE(d.independentBlendEnable);
        EXPECT_EQ(d.renderTarget[0].writeMask, 15);
        EXPECT_EQ(d.renderTarget[0].blendEnable, i != 4);
    }
}
