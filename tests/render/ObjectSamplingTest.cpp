// The object program's variants against the general program: each case of
// the table is drawn through both over the same frame and must give the
// same half-float pixels (within the last place where stated); each lands in
// the sampling class it is meant to exercise, so that a class judged too
// cautiously shows up too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/IniFile.h"
#include "core/StringConvert.h"
#include "media/ConstantBuffer.h"
#include "media/Direct3DService.h"
#include "media/ResourceBuffer.h"
#include "media/resource/ResourceService.h"
#include "media/resource/ShaderList.h"
#include "media/resource/StateLists.h"
#include "platform/gpu/GpuLock.h"
#include "render/ObjectSampling.h"
#include "shaders/BuiltinShaders.h"
#include "tests/media/resource/Half.h"

namespace {

namespace Gpu = Platform::Gpu;
using Platform::Math::Matrix4;
using Shaders::ObjectSampling;

constexpr uint32_t frameW = 40, frameH = 32;
constexpr uint32_t imageW = 12, imageH = 10;

std::wstring defaultsFile(const char* name)
{
    const char* root = std::getenv("TORIVA_SOURCE_DIR");
    return System::String::utf8ToWide(std::string(root ? root : ".") + "/defaults/" + name);
}

// Premultiplied pixels with every alpha from clear to opaque, one nearly clear.
std::vector<uint16_t> imagePixels()
{
    std::vector<uint16_t> px;
    for (uint32_t y = 0; y < imageH; ++y)
        for (uint32_t x = 0; x < imageW; ++x) {
            const float a = (x == 3 && y == 4) ? 0.0005f : static_cast<float>((x * 7 + y * 3) % 11) / 10.0f;
            const float c[4] = {a * (0.2f + 0.06f * x), a * (0.9f - 0.07f * y), a * ((x + y) % 3) * 0.4f, a};
            for (float v : c) px.push_back(Half::fromFloat(v));
        }
    return px;
}

std::vector<uint16_t> framePixels()
{
    std::vector<uint16_t> px;
    for (uint32_t y = 0; y < frameH; ++y)
        for (uint32_t x = 0; x < frameW; ++x) {
            const float a = 0.3f + 0.7f * static_cast<float>((x + 2 * y) % 5) / 4.0f;
            const float c[4] = {a * (x % 4) / 3.0f, a * 0.6f, a * (y % 6) / 5.0f, a};
            for (float v : c) px.push_back(Half::fromFloat(v));
        }
    return px;
}

// The image's quad centred at (cx, cy) pixels, scaled and turned by angle
// degrees, to clip space; tilt leans it away from the eye.
Matrix4 placement(float cx, float cy, float sx, float sy, float angle, float tilt = 0)
{
    const float r = angle * Platform::Math::degreeToRadian;
    const float c = std::cos(r), s = std::sin(r);
    Matrix4 m;
    // Pixels: x' = (x sx c - y sy s) + cx, y' = (x sx s + y sy c) + cy;
    // then clip: X = x' * 2 / W - 1, Y = 1 - y' * 2 / H.
    const float kx = 2.0f / frameW, ky = -2.0f / frameH;
    m.m[0][0] = sx * c * kx;
    m.m[0][1] = sx * s * ky;
    m.m[1][0] = -sy * s * kx;
    m.m[1][1] = sy * c * ky;
    m.m[0][3] = tilt;
    m.m[3][0] = cx * kx - 1.0f;
    m.m[3][1] = 1.0f + cy * ky;
    return m;
}

class ObjectVariants : public ::testing::Test {
protected:
    void SetUp() override
    {
        systemConfig.loadMemory("[Config]\nShadowBufferSize=4\n");
        systemConfig.loadFile(defaultsFile("system.conf"), true);
        styleConfig.loadMemory("[Font]\nControl=13,Noto Sans CJK JP\n");
        direct3D = std::make_unique<Media::Direct3DService>(mainSettings, systemConfig);
        resources = std::make_unique<Resource::ResourceService>(styleConfig);
        list = &resources->shaders;
        Gpu::GpuLock lock;
        image = std::make_unique<Media::ResourceBuffer>(imageW, imageH);
        under = std::make_unique<Media::ResourceBuffer>(frameW, frameH);
        const auto ipx = imagePixels(), fpx = framePixels();
        auto& context = *Media::Direct3DService::Get().context;
        context.updateSubresource(image->texture, nullptr, ipx.data(), imageW * 8);
        context.updateSubresource(under->texture, nullptr, fpx.data(), frameW * 8);
        image->createShaderResourceView();
        under->createShaderResourceView();
    }
    void TearDown() override
    {
        {
            Gpu::GpuLock lock;
            image.reset();
            under.reset();
        }
        resources.reset();
        direct3D.reset();
    }

    // The pixels of one draw over a fresh copy of the frame.
    std::vector<uint16_t> draw(const Matrix4& objectToClip, int32_t blend, float alpha, const Media::PixelShader& pixel,
                               int blendState)
    {
        Gpu::GpuLock lock;
        Media::ResourceBuffer target(frameW, frameH);
        const auto fpx = framePixels();
        Media::Direct3DService::Get().context->updateSubresource(target.texture, nullptr, fpx.data(), frameW * 8);
        drawOnto(target, objectToClip, blend, alpha, pixel, blendState);
        std::vector<uint16_t> out(size_t{frameW} * frameH * 4);
        Media::CpuAccessBuffer::readBack(target.texture, out.data(), frameW * 8);
        return out;
    }

    // One draw of the picture (the fixture's image unless given) onto the
    // target, the frame copy `under` in slot 1.
    void drawOnto(Media::ResourceBuffer& target, const Matrix4& objectToClip, int32_t blend, float alpha,
                  const Media::PixelShader& pixel, int blendState, Media::ResourceBuffer* picture = nullptr)
    {
        if (!picture) picture = image.get();
        Gpu::GpuLock lock;
        auto& d3d = Media::Direct3DService::Get();
        auto& context = *d3d.context;
        if (!target.renderTargetView) target.createRenderTargetView();

        Resource::ObjectConstants constants{};
        std::memcpy(constants.rows, objectToClip.m, sizeof(constants.rows));
        constants.width = static_cast<float>(picture->width);
        constants.height = static_cast<float>(picture->height);
        constants.alpha = alpha;
        constants.blend = blend;
        context.updateSubresource(list->objectConstants, &constants);
        context.vsSetConstantBuffer(0, list->objectConstants);
        context.psSetConstantBuffer(0, list->objectConstants);
        d3d.setSamplerState(resources->samplerStates.get(0));
        d3d.setBlendState(resources->blendStates.get(blendState));
        d3d.setRasterizerState(resources->rasterizerStates.get(0));
        d3d.setVertexShader(list->objectVertex);
        d3d.setPixelShader(pixel);
        context.psSetShaderResource(0, picture->shaderResourceView);
        context.psSetShaderResource(1, under->shaderResourceView);
        context.omSetRenderTargets(1, &target.renderTargetView);
        context.rsSetViewport({0.0f, 0.0f, float(target.width), float(target.height), 0.0f, 1.0f});
        context.iaSetPrimitiveTopology(Gpu::Topology::triangleStrip);
        context.iaSetVertexBuffer(0, list->objectQuad, 20, 0);
        context.draw(4, 0);
        context.psSetShaderResource(0, nullptr);
        context.psSetShaderResource(1, nullptr);
        context.omSetRenderTargets(0, nullptr);
    }

    System::IniFile mainSettings, systemConfig, styleConfig;
    std::unique_ptr<Media::Direct3DService> direct3D;
    std::unique_ptr<Resource::ResourceService> resources;
    Resource::ShaderList* list = nullptr;
    std::unique_ptr<Media::ResourceBuffer> image, under;
};

TEST_F(ObjectVariants, EveryClassAndModeGivesTheGeneralProgramsPixels)
{
    struct Case {
        const char* what;
        Matrix4 objectToClip;
        ObjectSampling expected;
        // Units in the last place of the half a pixel may differ by (or by
        // 2^-16 near 0): the general program's filtered sample at a texel's
        // centre leaks a trace of its neighbours (the fetch is exact), and the
        // averages' sums may fuse a multiply into an add differently. The
        // modes drawn by blend equation allow one more.
        int ulps;
    };
    const Case cases[] = {
        {"unscaled at whole pixels", placement(17, 13, 1, 1, 0), ObjectSampling::fetch, 1},
        {"mirrored at whole pixels", placement(20, 15, -1, 1, 0), ObjectSampling::fetch, 1},
        {"a quarter turn", placement(20, 16, 1, 1, 90), ObjectSampling::fetch, 1},
        {"at half pixels", placement(17.5f, 13.5f, 1, 1, 0), ObjectSampling::filtered, 0},
        {"magnified", placement(20, 16, 2.3f, 1.7f, 0), ObjectSampling::filtered, 0},
        {"reduced under the threshold", placement(20, 16, 0.97f, 0.99f, 0), ObjectSampling::filtered, 0},
        {"turned slightly", placement(20, 16, 1.2f, 1.2f, 3), ObjectSampling::filtered, 0},
        {"turned", placement(20, 16, 1, 1, 30), ObjectSampling::average2, 1},
        {"halved", placement(20, 16.5f, 0.5f, 0.5f, 0), ObjectSampling::halved, 1},
        {"halved at half pixels", placement(20, 16, 0.5f, 0.5f, 0), ObjectSampling::average2, 1},
        {"halved, mirrored", placement(20, 16, -0.5f, 0.5f, 0), ObjectSampling::average2, 1},
        {"a third", placement(20, 16, 0.3f, 0.35f, 0), ObjectSampling::average4, 1},
        {"a tenth across", placement(20, 16, 0.1f, 1.5f, 0), ObjectSampling::average8, 1},
        {"a twentieth across, turned", placement(20, 16, 0.04f, 2.0f, 10), ObjectSampling::average16, 1},
        {"at the threshold", placement(20, 16, 1 / 1.05f, 1 / 1.05f, 0), ObjectSampling::perPixel, 0},
        {"in perspective", placement(20, 16, 1.5f, 1.5f, 20, 0.04f), ObjectSampling::perPixel, 0},
    };
    const int32_t modes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 20, 21, 22, 23};
    for (const Case& c : cases) {
        const ObjectSampling sampling = Effect::objectSampling(c.objectToClip, imageW, imageH, frameW, frameH);
        EXPECT_EQ(static_cast<int>(sampling), static_cast<int>(c.expected)) << c.what;
        for (int32_t mode : modes)
            for (float alpha : {1.0f, 0.6f}) {
                const auto general = draw(c.objectToClip, mode, alpha, list->objectPixel, mode >= 20 ? 4 : 0);
                Media::PixelShader* variant = nullptr;
                {
                    Gpu::GpuLock lock;
                    variant = &list->objectPixelFor(sampling, mode);
                }
                const auto chosen =
                    draw(c.objectToClip, mode, alpha, *variant, Resource::ShaderList::objectBlendState(mode));
                // The blend equations round once where the program rounds twice.
                const int ulps =
                    Resource::ShaderList::objectReadsFrame(mode) || mode == 0 ? c.ulps : std::max(c.ulps, 1);
                size_t differing = 0, first = 0;
                for (size_t i = 0; i < general.size(); ++i) {
                    // Halves of one sign are ordered as integers.
                    const int apart = std::abs(int{general[i]} - int{chosen[i]});
                    const bool sameSign = (general[i] ^ chosen[i]) < 0x8000;
                    const bool near = std::abs(Half::toFloat(general[i]) - Half::toFloat(chosen[i])) <= 0x1p-16f;
                    const bool within = (sameSign && apart <= ulps) || (ulps > 0 && near);
                    if (!within && differing++ == 0) first = i;
                }
                EXPECT_EQ(differing, 0u) << c.what << ", mode " << mode << ", alpha " << alpha << ": first at pixel "
                                         << first / 4 << " channel " << first % 4 << ": "
                                         << Half::toFloat(general[first]) << " against "
                                         << Half::toFloat(chosen[first]);
            }
    }
}

// Each draw of a mode that reads the frame sees what the draws before it
// left: read in place, the second of two overlapping draws gives what it gives
// over a copy of the frame taken after the first.
TEST_F(ObjectVariants, OverlappingDrawsReadWhatTheDrawsBeforeLeft)
{
    const Matrix4 first = placement(17, 13, 1, 1, 0), second = placement(21, 16, 1, 1, 0);
    const ObjectSampling sampling = Effect::objectSampling(first, imageW, imageH, frameW, frameH);
    for (int32_t mode : {5, 6, 7, 8, 9, 10, 11, 12, 20, 21, 22, 23}) {
        Media::PixelShader fromCopy;
        {
            Gpu::GpuLock lock;
            auto& device = *Media::Direct3DService::Get().device;
            device.setTargetReads(false);
            const auto& code = Shaders::objectPixelVariant(sampling, mode);
            fromCopy.loadFromMemory(code.data, code.size);
            device.setTargetReads(true);
        }
        std::vector<uint16_t> pictures[2];
        for (int k = 0; k < 2; ++k) {
            Gpu::GpuLock lock;
            auto& context = *Media::Direct3DService::Get().context;
            Media::PixelShader* pixel = &fromCopy;
            if (k == 0) pixel = &list->objectPixelFor(sampling, mode);
            Media::ResourceBuffer target(frameW, frameH);
            const auto fpx = framePixels();
            context.updateSubresource(target.texture, nullptr, fpx.data(), frameW * 8);
            for (const Matrix4& at : {first, second}) {
                if (!pixel->readsTargetInPlace()) context.copyResource(under->texture, target.texture);
                drawOnto(target, at, mode, 0.6f, *pixel, Resource::ShaderList::objectBlendState(mode));
            }
            pictures[k].resize(size_t{frameW} * frameH * 4);
            Media::CpuAccessBuffer::readBack(target.texture, pictures[k].data(), frameW * 8);
        }
        EXPECT_EQ(pictures[0], pictures[1]) << "mode " << mode;
    }
}

TEST_F(ObjectVariants, DirectBlendVariantsGiveTheGeneralProgramsPixels)
{
    const auto draw = [&](Media::PixelShader& shader, int32_t mode, bool offset) {
        Gpu::GpuLock lock;
        auto& context = *Media::Direct3DService::Get().context;
        Media::ResourceBuffer target(frameW, frameH);
        const auto fpx = framePixels();
        context.updateSubresource(target.texture, nullptr, fpx.data(), frameW * 8);
        const struct {
            int32_t blend;
            float alpha;
            int32_t offset[2];
        } constants{mode, 0.6f, {offset ? -3 : 0, offset ? -2 : 0}};
        context.updateSubresource(list->constantBuffer, &constants);
        context.psSetConstantBuffer(0, list->constantBuffer);
        shader.draw(target, *image, *under, resources->blendStates.get(mode >= 20 ? 4 : 0));
        std::vector<uint16_t> out(size_t{frameW} * frameH * 4);
        Media::CpuAccessBuffer::readBack(target.texture, out.data(), frameW * 8);
        return out;
    };
    for (int32_t mode : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 20, 21, 22, 23})
        for (bool offset : {false, true}) {
            Media::PixelShader* variant = nullptr;
            {
                Gpu::GpuLock lock;
                variant = &list->blendComposeFor(offset, mode);
            }
            auto& general = list->pixelShaders[offset ? Resource::ShaderList::blendComposeOffset
                                                      : Resource::ShaderList::blendCompose];
            EXPECT_EQ(draw(*variant, mode, offset), draw(general, mode, offset))
                << "mode " << mode << (offset ? ", with the offset" : "");
        }
}

// A frame-sized picture halved, as a movie frame is drawn at half size: far
// from the origin the texture coordinates carry their rounding, and the one
// filtered sample must still be the footprint's 2 x 2 average, drawn without
// blending where the picture is opaque.
TEST_F(ObjectVariants, AFrameSizedPictureHalvedGivesTheFootprintAverage)
{
    constexpr uint32_t w = 1920, h = 1080;
    std::vector<uint16_t> px(size_t{w} * h * 4), back(size_t{w} * h * 4);
    uint32_t seed = 7;
    for (size_t i = 0; i < px.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        // Any value of [0, 1), an opaque alpha; the frame under it opaque too.
        px[i] = i % 4 == 3 ? 0x3c00 : static_cast<uint16_t>((seed >> 16) % 0x3c00);
        back[i] = i % 4 == 3 ? 0x3c00 : static_cast<uint16_t>(0x3000 + i % 7);
    }
    Platform::Math::Matrix4 m;
    m.m[0][0] = 1.0f / w;
    m.m[1][1] = -1.0f / h;
    ASSERT_EQ(static_cast<int>(Effect::objectSampling(m, w, h, w, h)), static_cast<int>(ObjectSampling::halved));
    std::vector<uint16_t> pictures[2];
    for (int k = 0; k < 2; ++k) {
        Gpu::GpuLock lock;
        auto& context = *Media::Direct3DService::Get().context;
        Media::ResourceBuffer picture(w, h), target(w, h);
        context.updateSubresource(picture.texture, nullptr, px.data(), w * 8);
        context.updateSubresource(target.texture, nullptr, back.data(), w * 8);
        picture.createShaderResourceView();
        drawOnto(target, m, 0, 1.0f, k == 0 ? list->objectPixel : list->objectPixelFor(ObjectSampling::halved, 0),
                 k == 0 ? 0 : 4, &picture);
        pictures[k].resize(px.size());
        Media::CpuAccessBuffer::readBack(target.texture, pictures[k].data(), w * 8);
    }
    // Neither side is exactly the mean of the 2 x 2 texels: the filter's
    // weights come from coordinates that carry their rounding (half a texel
    // for the variant, a texel's centre for the general program's samples),
    // so each leaks a trace of a neighbour: within 2^-11 on values in [0, 1].
    size_t differing = 0, outside = 0;
    double worst = 0;
    for (size_t i = 0; i < px.size(); ++i) {
        const size_t x = i / 4 % w, y = i / 4 / w;
        if (x < w / 4 || x >= w / 4 * 3 || y < h / 4 || y >= h / 4 * 3) {
            outside += pictures[1][i] != back[i];
            continue;
        }
        const double apart = std::abs(Half::toFloat(pictures[1][i]) - Half::toFloat(pictures[0][i]));
        worst = std::max(worst, apart);
        differing += apart > 0x1p-11;
    }
    EXPECT_EQ(differing, 0u) << "worst " << worst;
    EXPECT_EQ(outside, 0u);
}

TEST_F(ObjectVariants, UnknownModesGetTheGeneralProgram)
{
    Gpu::GpuLock lock;
    EXPECT_EQ(&list->objectPixelFor(ObjectSampling::fetch, 13), &list->objectPixel);
    EXPECT_EQ(&list->objectPixelFor(ObjectSampling::filtered, -1), &list->objectPixel);
    EXPECT_NE(&list->objectPixelFor(ObjectSampling::filtered, 23), &list->objectPixel);
    EXPECT_EQ(&list->blendComposeFor(true, 17), &list->pixelShaders[Resource::ShaderList::blendComposeOffset]);
}

}  // namespace
