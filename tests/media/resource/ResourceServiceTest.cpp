// The resource service on the device: lazily created states, the loaded
// shader list, noise textures, format conversion with the YUV tables and
// frame render targets with their side buffers and read-backs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "Half.h"
#include "ShaderReference.h"
#include "core/IniFile.h"
#include "media/ConstantBuffer.h"
#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"
#include "media/PixelFormat.h"
#include "media/ResourceBuffer.h"
#include "media/resource/FrameDraw.h"
#include "media/resource/NoiseGenerator.h"
#include "media/resource/PreviewFrameImage.h"
#include "media/resource/RenderBuffer.h"
#include "media/resource/ResourceConvert.h"
#include "media/resource/ResourceService.h"
#include "media/resource/YUVformat.h"
#include "platform/gpu/GpuLock.h"

using namespace Media;
using Reference::Px;
namespace Gpu = Platform::Gpu;
namespace Format = Media::PixelFormat;

namespace {

std::wstring systemConfPath()
{
    const char* root = std::getenv("TORIVA_SOURCE_DIR");
    return System::String::utf8ToWide(std::string(root ? root : ".") + "/defaults/system.conf");
}

std::string failureText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

class Resources : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Small shadow maps; everything else as shipped.
        systemConfig.loadMemory("[Config]\nShadowBufferSize=4\n");
        systemConfig.loadFile(systemConfPath(), true);
        styleConfig.loadMemory("[Font]\nControl=13,Noto Sans CJK JP\n");
        direct3D = std::make_unique<Direct3DService>(mainSettings, systemConfig);
        resources = std::make_unique<Resource::ResourceService>(styleConfig);
    }
    void TearDown() override
    {
        resources.reset();
        direct3D.reset();
    }

    // A CPU picture in format 10 from float pixels.
    static ImageBuffer halfImage(uint32_t w, uint32_t h, const std::vector<Px>& px)
    {
        ImageBuffer image(Format::R16G16B16A16_FLOAT);
        image.allocate(w, h, 0);
        for (uint32_t y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<uint16_t*>(image.row(y));
            for (uint32_t x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c) row[x * 4 + c] = Half::fromFloat(px[y * w + x][c]);
        }
        return image;
    }

    static std::vector<Px> halfPixels(const ImageBuffer& image)
    {
        std::vector<Px> px;
        for (uint32_t y = 0; y < image.height; ++y) {
            const auto* row = reinterpret_cast<const uint16_t*>(image.row(y));
            for (uint32_t x = 0; x < image.width; ++x)
                px.push_back({Half::toFloat(row[x * 4]), Half::toFloat(row[x * 4 + 1]), Half::toFloat(row[x * 4 + 2]),
                              Half::toFloat(row[x * 4 + 3])});
        }
        return px;
    }

    // The pixels of a GPU image in format 10.
    static std::vector<Px> pixels(const ResourceBuffer& image)
    {
        ImageBuffer cpu(Format::R16G16B16A16_FLOAT);
        cpu.allocate(image.width, image.height, 0);
        CpuAccessBuffer::readBack(image.texture, cpu.data.data(), cpu.pitch);
        return halfPixels(cpu);
    }

    // A frame holding the pixels.
    std::unique_ptr<RenderBuffer> frameOf(uint32_t w, uint32_t h, const std::vector<Px>& px)
    {
        auto frame = std::make_unique<RenderBuffer>(direct3D->pixelFormat);
        frame->createTexture2D(w, h);
        auto image = ResourceConvert::createFromImage(halfImage(w, h, px), {});
        FrameDraw::draw(resources->shaders.pixelShaders[Resource::ShaderList::copy], *frame, *image, nullptr, nullptr);
        return frame;
    }

    static void expectNear(const Px& actual, const Px& expected, float tolerance, const std::string& what)
    {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual[c], expected[c], tolerance) << what << " channel " << c;
    }

    System::IniFile mainSettings;
    System::IniFile systemConfig;
    System::IniFile styleConfig;
    std::unique_ptr<Direct3DService> direct3D;
    std::unique_ptr<Resource::ResourceService> resources;
};

}  // namespace

TEST_F(Resources, StatesAreMadeOnFirstUseOnly)
{
    auto& samplers = resources->samplerStates;
    EXPECT_FALSE(samplers[3].get());
    const auto state = samplers[3].createResource();
    ASSERT_TRUE(state);
    EXPECT_EQ(samplers[3].createResource(), state);
    EXPECT_EQ(state->desc.addressU, Gpu::AddressMode::mirror);
    EXPECT_FALSE(samplers[2].get());
    EXPECT_FALSE(resources->blendStates[16].get());
    EXPECT_EQ(resources->blendStates.get(16)->desc.renderTarget[0].blendOp, Gpu::BlendOp::max);
    EXPECT_EQ(resources->rasterizerStates.get(2)->desc.fillMode, Gpu::FillMode::wireframe);

    ComResource<Gpu::BlendState> empty("Media::ComResource<struct ID3D11BlendState>::createResource");
    const std::string text = failureText([&] { empty.createResource(); });
    EXPECT_NE(text.find("resource generator not set."), std::string::npos) << text;
    EXPECT_NE(text.find("Media::ComResource<struct ID3D11BlendState>::createResource"), std::string::npos) << text;
}

TEST_F(Resources, MixinsPointIntoTheService)
{
    Resource::ShaderResource shaders;
    Resource::ShaderStateResource states;
    EXPECT_EQ(shaders.shaderList, &resources->shaders);
    EXPECT_EQ(states.samplerStates, &resources->samplerStates);
    EXPECT_EQ(states.blendStates, &resources->blendStates);
    EXPECT_EQ(states.rasterizerStates, &resources->rasterizerStates);
    EXPECT_EQ(&Resource::ResourceService::Get(), resources.get());
    EXPECT_NE(failureText([&] { Resource::ResourceService second(styleConfig); }).find("already created"),
              std::string::npos);
}

TEST_F(Resources, ShaderListDrawsWithTheQuadItsSignatureAsks)
{
    auto& list = resources->shaders;
    // Entry 4 reads only the position; entry 11 samples at the texture coordinate.
    auto white = ResourceBuffer::create(3, 2, direct3D->pixelFormat);
    list.pixelShaders[4].draw(*white, nullptr, nullptr);
    for (const auto& p : pixels(*white)) expectNear(p, {1, 1, 1, 1}, 0, "entry 4");

    const std::vector<Px> src = {{0.25f, 0.5f, 0.75f, 1}, {1, 0, 0, 1}, {0, 1, 0, 0.5f}, {0, 0, 1, 0.25f}};
    auto source = ResourceConvert::createFromImage(halfImage(2, 2, src), {});
    auto sampled = ResourceBuffer::create(2, 2, direct3D->pixelFormat);
    direct3D->setSamplerState(resources->samplerStates.get(6));
    list.pixelShaders[11].draw(*sampled, *source, nullptr);
    const auto out = pixels(*sampled);
    for (size_t i = 0; i < src.size(); ++i) expectNear(out[i], src[i], 1e-3f, "entry 11");

    // The shared constant buffer carries its four floats to the passes that read them.
    list.constantValues[0] = 0.5f;
    list.updateConstantBuffer();
    auto faded = ResourceBuffer::create(2, 2, direct3D->pixelFormat);
    list.pixelShaders[9].draw(*faded, *source, list.constantBuffer, nullptr);
    const auto half = pixels(*faded);
    for (size_t i = 0; i < src.size(); ++i) expectNear(half[i], src[i] * 0.5f, 1e-3f, "entry 9");
}

TEST_F(Resources, ComputeShadersOfTheListWritePixels)
{
    auto& list = resources->shaders;
    auto image = ResourceConvert::createFromImage(halfImage(2, 1, {{0.2f, 0.4f, 0.6f, 0.5f}, {0, 0, 0, 0}}), {});
    struct {
        float color[4];
        int32_t x, y, blend, pad;
    } k = {{0.1f, 0.2f, 0.3f, 0.5f}, 0, 0, 0, 0};
    std::shared_ptr<Gpu::Buffer> constants;
    ConstantBufferCommon::create(constants, &k, sizeof(k));
    {
        Gpu::GpuLock lock;
        direct3D->setComputeUnorderedAccessView(0, *image);
        direct3D->context->csSetConstantBuffer(0, constants);
        list.computeShaders[0].dispatch(1, 1, 1);
        direct3D->context->csSetUnorderedAccessView(0, nullptr);
    }
    const auto out = pixels(*image);
    expectNear(out[0], Reference::pixelBlend(0, {0.1f, 0.2f, 0.3f, 0.5f}, {0.2f, 0.4f, 0.6f, 0.5f}), 1e-3f, "over");
    expectNear(out[1], {0, 0, 0, 0}, 0, "untouched");
}

TEST_F(Resources, NoiseTexturesHoldTheGeneratedPictures)
{
    const auto& first = resources->noise0.get();
    ASSERT_TRUE(first);
    EXPECT_EQ(resources->noise0.get(), first);  // made once
    EXPECT_EQ(first->width, 256u);
    EXPECT_EQ(first->format, Format::R32_FLOAT);
    for (auto* texture : {&resources->noise0, &resources->noise1}) {
        std::vector<float> values(65536);
        CpuAccessBuffer::readBack(texture->get()->texture, values.data(), 1024);
        EXPECT_EQ(values, texture == &resources->noise0 ? Resource::Noise::permutation() : Resource::Noise::smooth());
    }
    Resource::NoiseTexture unset(nullptr);
    EXPECT_THROW(unset.get(), std::bad_function_call);
}

TEST_F(Resources, UploadsFromEveryCpuFormat)
{
    struct Case {
        int32_t format;
        std::vector<uint8_t> bytes;  // one pixel, or one YUY2 pair
        Px expected;
        float tolerance;
    };
    const uint16_t one = 0x3c00, half = 0x3800;
    std::vector<uint8_t> hf(8), unorm(8), yc48(8);
    const uint16_t hfPixel[4] = {half, one, 0, one};
    std::memcpy(hf.data(), hfPixel, 8);
    const uint16_t unormPixel[4] = {65535, 32768, 0, 65535};
    std::memcpy(unorm.data(), unormPixel, 8);
    const int16_t yc48Pixel[4] = {4096, 0, 0, 0};  // white under BT.601: Y at full scale
    std::memcpy(yc48.data(), yc48Pixel, 8);
    const Case cases[] = {
        {Format::R16G16B16A16_FLOAT, hf, {0.5f, 1, 0, 1}, 0},
        {Format::R16G16B16A16_UNORM, unorm, {1, 32768 / 65535.0f, 0, 1}, 1e-3f},
        {Format::R16G16B16A16_SNORM, yc48, {1, 1, 1, 1}, 2e-3f},
        {Format::R8G8B8A8_UNORM, {255, 0, 0, 128}, {128 / 255.0f, 0, 0, 128 / 255.0f}, 2e-3f},
        // A BGRA picture with alpha 0.5 and colour (1, 0, 0) arrives premultiplied.
        {Format::B8G8R8A8_UNORM, {0, 0, 255, 128}, {128 / 255.0f, 0, 0, 128 / 255.0f}, 2e-3f},
        {Format::B8G8R8X8_UNORM, {0, 255, 0, 7}, {0, 1, 0, 1}, 0},
        // Limited range under BT.601: Y 16 is black, Y 235 white.
        {Format::YUY2, {16, 128, 235, 128}, {0, 0, 0, 1}, 2e-3f},
    };
    for (const auto& c : cases) {
        ImageBuffer image(c.format);
        image.allocate(c.format == Format::YUY2 ? 2 : 1, 1, 0);
        std::memcpy(image.row(0), c.bytes.data(), c.bytes.size());
        const auto gpu = ResourceConvert::createFromImage(image, {});
        EXPECT_EQ(gpu->format, Format::R16G16B16A16_FLOAT) << c.format;
        const auto out = pixels(*gpu);
        expectNear(out[0], c.expected, c.tolerance, "format " + std::to_string(c.format));
        if (c.format == Format::YUY2) expectNear(out[1], {1, 1, 1, 1}, 2e-3f, "YUY2 white");
    }
}

TEST_F(Resources, Yuy2ConvertsToTheBitsOfThePackedShader)
{
    // Every setting and range; an odd width ends on half a pair and leaves a
    // tail after the eight-pixel steps; the tall picture goes up in several
    // bands of rows. Bytes from a generator, the edges, and pairs whose green
    // comes out otherwise when the sum's order changes, in the steps and in
    // the tail, at the top and at the bottom.
    for (const uint32_t h : {24u, 2800u}) {
        const uint32_t w = 47;
        ImageBuffer image(Format::YUY2);
        image.allocate(w, h, 0);
        uint32_t seed = 7;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t i = 0; i < image.pitch; ++i) {
                seed = seed * 1664525u + 1013904223u;
                image.row(y)[i] = y == 0 ? static_cast<uint8_t>(i % 2 ? 0 : 255) : static_cast<uint8_t>(seed >> 24);
            }
        std::memcpy(image.row(1), "\x10\x80\xeb\x80\x00\x00\xff\xff", 8);
        const uint8_t orderSensitive[16] = {15, 0, 15, 107, 222, 0, 222, 163, 71, 0, 71, 55, 7, 0, 7, 194};
        for (const uint32_t y : {2u, h - 1}) {
            std::memcpy(image.row(y), orderSensitive, 16);
            std::memcpy(image.row(y) + 80, orderSensitive, 16);
        }
        const auto& table = YUVformat::yuvToRgb();
        for (int32_t setting = 1; setting <= static_cast<int32_t>(table.entries.size()); ++setting)
            for (const bool full : {false, true}) {
                const auto& entry = table.entries[setting - 1];
                const YUVformat::ConvertBlock& block = full ? entry.full : entry.limited;
                ResourceBuffer shader(w, h);
                {
                    Gpu::GpuLock lock;
                    resources->shaders.yuy2ToRgb.draw(shader, resources->convertPool.uploadPacked(image),
                                                      resources->convertPool.constants(&block, sizeof block), nullptr);
                }
                const auto converted = ResourceConvert::createFromImage(image, {setting, full});
                const auto want = pixels(shader), got = pixels(*converted);
                ASSERT_EQ(got.size(), want.size());
                for (size_t i = 0; i < want.size(); ++i)
                    for (int c = 0; c < 4; ++c)
                        ASSERT_EQ(Half::fromFloat(got[i][c]), Half::fromFloat(want[i][c]))
                            << h << " rows, setting " << setting << " full " << full << " pixel " << i << " channel "
                            << c;
            }
    }
}

TEST_F(Resources, YuvInputFollowsTheSettingAndRange)
{
    // A pair of mid-grey pixels with a red chroma: BT.601 and BT.709 differ,
    // full range reads Y unscaled.
    ImageBuffer image(Format::YUY2);
    image.allocate(2, 1, 0);
    const uint8_t pair[4] = {126, 100, 126, 200};
    std::memcpy(image.row(0), pair, 4);
    const auto expectedFor = [](const YUVformat::ConvertBlock& b) {
        const float x[4] = {100 / 255.0f + b.offset[0], 126 / 255.0f + b.offset[1], 200 / 255.0f + b.offset[2], 1};
        Px p;
        float out[4];
        for (int r = 0; r < 4; ++r) {
            out[r] = 0;
            for (int c = 0; c < 4; ++c) out[r] += b.transform[r * 4 + c] * x[c];
        }
        p = {out[0], out[1], out[2], out[3]};
        return p;
    };
    const auto& table = YUVformat::yuvToRgb();
    const struct {
        ConvertOptions options;
        const YUVformat::ConvertBlock* block;
    } cases[] = {
        {{0, false}, &table.entries[0].limited},  // one line: automatic takes BT.601
        {{2, false}, &table.entries[1].limited},
        {{9, true}, &table.entries[1].full},  // clamped to the last setting
        {{1, true}, &table.entries[0].full},
    };
    for (const auto& c : cases) {
        const auto gpu = ResourceConvert::createFromImage(image, c.options);
        expectNear(pixels(*gpu)[0], expectedFor(*c.block), 3e-3f, "setting " + std::to_string(c.options.colorSetting));
    }
}

TEST_F(Resources, UnsupportedConversionsSayWhich)
{
    ImageBuffer depth(Format::R32_FLOAT);
    depth.width = 1;
    depth.height = 1;
    depth.pitch = 4;
    depth.data.allocMemory(32);
    auto target = ResourceBuffer::create(1, 1, direct3D->pixelFormat);
    std::string text = failureText([&] { ResourceConvert().convert(depth, *target, {}); });
    EXPECT_NE(text.find("unsupported convert format."), std::string::npos) << text;
    EXPECT_NE(text.find("DXGI format 41 -> 10"), std::string::npos) << text;

    ImageBuffer rgba(Format::R8G8B8A8_UNORM);
    rgba.allocate(1, 1, 0);
    auto wrongTarget = ResourceBuffer::create(1, 1, Format::R8G8B8A8_UNORM);
    text = failureText([&] { ResourceConvert().convert(rgba, *wrongTarget, {}); });
    EXPECT_NE(text.find("DXGI format 28 -> 28"), std::string::npos) << text;

    auto frame = frameOf(1, 1, {{0, 0, 0, 1}});
    text = failureText([&] { ResourceConvert().convert(*frame, Format::R16G16B16A16_UNORM); });
    EXPECT_NE(text.find("DXGI format 10 -> 11"), std::string::npos) << text;
}

TEST_F(Resources, FramesLeaveAsYuvWithTheOutputSetting)
{
    // White, black, red and blue; 2 x 2 so that YUY2 pairs hold two of them.
    const std::vector<Px> px = {{1, 1, 1, 1}, {0, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}};
    auto frame = frameOf(2, 2, px);
    const auto yuy2 = frame->toImageBuffer(Format::YUY2, false);
    ASSERT_EQ(yuy2->format, Format::YUY2);
    const uint8_t* row0 = yuy2->row(0);
    EXPECT_EQ(row0[0], 235);  // white luma, limited range
    EXPECT_NEAR(row0[1], 128, 1);
    EXPECT_EQ(row0[2], 16);  // black luma
    EXPECT_NEAR(row0[3], 128, 1);
    const uint8_t* row1 = yuy2->row(1);
    EXPECT_NEAR(row1[0], std::lround(16 + 219 * 0.299), 1);  // BT.601 red (one line under 720)

    direct3D->outputYUVColorSpace = L"BT.709";
    direct3D->outputYUVColorRange = 1;
    const auto full709 = frame->toImageBuffer(Format::YUY2, false);
    EXPECT_EQ(full709->row(0)[0], 255);
    EXPECT_EQ(full709->row(0)[2], 0);
    EXPECT_NEAR(full709->row(1)[0], std::lround(255 * 0.2126), 1);

    const auto yc48 = frame->toImageBuffer(Format::R16G16B16A16_SNORM, false);
    ASSERT_EQ(yc48->format, Format::R16G16B16A16_SNORM);
    const auto* white = reinterpret_cast<const int16_t*>(yc48->row(0));
    EXPECT_NEAR(white[0], 4096, 1);
    EXPECT_NEAR(white[1], 0, 1);
    EXPECT_NEAR(white[2], 0, 1);
    const auto* blue = reinterpret_cast<const int16_t*>(yc48->row(1)) + 4;
    EXPECT_NEAR(blue[0], 4096 * 0.0722, 2);
    EXPECT_NEAR(blue[1], 4096 * 0.5, 2);
}

TEST_F(Resources, FramesReadBackInEveryListedFormat)
{
    const std::vector<Px> px = {{0.25f, 0.5f, 0.125f, 0.5f}, {0, 0, 0, 0}, {1.5f, -0.5f, 0.25f, 1}};
    auto frame = frameOf(3, 1, px);
    const auto straight = frame->toImageBuffer(Format::R8G8B8A8_UNORM, true);
    const uint8_t* s = straight->row(0);
    EXPECT_EQ(s[0], 128);
    EXPECT_EQ(s[1], 255);
    EXPECT_EQ(s[2], 64);
    EXPECT_EQ(s[3], 128);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(s[4 + c], 0);  // transparent stays 0, never NaN
    const auto premultiplied = frame->toImageBuffer(Format::R8G8B8A8_UNORM, false);
    const uint8_t* p = premultiplied->row(0);
    EXPECT_EQ(p[0], 64);
    EXPECT_EQ(p[1], 128);
    EXPECT_EQ(p[2], 32);
    EXPECT_EQ(p[8], 255);  // clamped to alpha
    EXPECT_EQ(p[9], 0);
    const auto bgra = frame->toImageBuffer(Format::B8G8R8A8_UNORM, true);
    EXPECT_EQ(bgra->row(0)[0], 64);  // blue first
    EXPECT_EQ(bgra->row(0)[2], 128);
    const auto opaque = frame->toImageBuffer(Format::B8G8R8X8_UNORM, false);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(opaque->row(0)[x * 4 + 3], 255);
    const auto same = frame->toImageBuffer(Format::R16G16B16A16_FLOAT, false);
    const auto back = halfPixels(*same);
    for (size_t i = 0; i < px.size(); ++i) expectNear(back[i], px[i], 0, "format 10");
    const auto copy = frame->copyToImageBuffer();
    EXPECT_EQ(copy->format, Format::R16G16B16A16_FLOAT);
    EXPECT_EQ(halfPixels(*copy)[2].r, 1.5f);
}

TEST_F(Resources, FrameTexturesAndTheirGpuCopies)
{
    RenderBuffer frame(direct3D->pixelFormat);
    frame.createTexture2D(3, 2);
    const auto texture = frame.texture;
    frame.createRenderTargetView();
    const auto view = frame.createShaderResourceView();
    frame.createTexture2D(3, 2);
    EXPECT_EQ(frame.texture, texture);
    EXPECT_EQ(frame.shaderResourceView, view);
    frame.createTexture2D(4, 2);
    EXPECT_NE(frame.texture, texture);
    EXPECT_FALSE(frame.shaderResourceView);

    auto transparent = frameOf(2, 1, {{0.25f, 0.5f, 0, 0.5f}, {0, 0, 0, 0}});
    const auto opaque = pixels(*transparent->toResourceBuffer(false));
    expectNear(opaque[0], {0.25f, 0.5f, 0, 1}, 0, "opaque copy");
    expectNear(opaque[1], {0, 0, 0, 1}, 0, "opaque copy");
    const auto exact = pixels(*transparent->toResourceBuffer(true));
    expectNear(exact[0], {0.25f, 0.5f, 0, 0.5f}, 0, "copy");
}

TEST_F(Resources, SideBuffersAreMadeAndClearedOnFirstUse)
{
    RenderBuffer frame(direct3D->pixelFormat);
    frame.createTexture2D(2, 2);
    EXPECT_FALSE(frame.normalBuffer);
    auto& normal = frame.getNormalBuffer();
    EXPECT_EQ(&frame.getNormalBuffer(), &normal);
    EXPECT_EQ(normal.format, Format::R16G16B16A16_FLOAT);
    for (const auto& p : pixels(normal)) expectNear(p, {0, 0, 0, -1}, 0, "normal");
    for (const auto& p : pixels(frame.getNormalTransparentBuffer())) expectNear(p, {0, 0, 0, -1}, 0, "normal");
    for (const auto& p : pixels(frame.getTransparentBuffer())) expectNear(p, {0, 0, 0, 0}, 0, "transparent");
    for (ResourceBuffer* depth : {&frame.getDepthBuffer(), &frame.getTransparentDepthBuffer()}) {
        EXPECT_EQ(depth->format, Format::R32_FLOAT);
        std::vector<float> values(4, 9.0f);
        CpuAccessBuffer::readBack(depth->texture, values.data(), 8);
        for (float v : values) EXPECT_EQ(v, 0.0f);
    }
    EXPECT_FALSE(frame.depthBuffer == nullptr);

    EXPECT_THROW(frame.getShadowBuffer(0), std::out_of_range);
    frame.shadows.resize(2);
    auto& shadow = frame.getShadowBuffer(1);
    EXPECT_FALSE(frame.shadows[0]);
    EXPECT_EQ(shadow.width, 4u);  // "ShadowBufferSize"
    EXPECT_EQ(shadow.format, Format::R32G32_FLOAT);
    std::vector<float> lit(32, 0.0f);
    CpuAccessBuffer::readBack(shadow.texture, lit.data(), 32);
    for (float v : lit) EXPECT_EQ(v, 1.0f);
}

TEST_F(Resources, PackedRgbaRowsIgnoreTheGpuPitch)
{
    RenderBuffer frame(Format::R8G8B8A8_UNORM);
    frame.createTexture2D(3, 2);
    auto source = ResourceConvert::createFromImage(halfImage(3, 2, std::vector<Px>(6, {1, 0.5f, 0, 1})), {});
    FrameDraw::draw(resources->shaders.pixelShaders[Resource::ShaderList::copy], frame, *source, nullptr, nullptr);
    std::vector<uint8_t> bytes(24 + 8, 0xAB);
    frame.copyToRGBA(bytes.data());
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(bytes[i * 4], 255);
        EXPECT_EQ(bytes[i * 4 + 1], 128);
        EXPECT_EQ(bytes[i * 4 + 3], 255);
    }
    for (size_t i = 24; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], 0xAB) << i;

    RenderBuffer wide(Format::R16G16B16A16_FLOAT);
    wide.createTexture2D(1, 1);
    const std::string text = failureText([&] { wide.copyToRGBA(bytes.data()); });
    EXPECT_NE(text.find("invalid pixel format."), std::string::npos) << text;
    EXPECT_NE(text.find("Media::RenderBuffer::copyToRGBA"), std::string::npos) << text;
}

TEST_F(Resources, PreviewImageKeepsThePremultipliedFrameInRgba)
{
    PreviewFrameImage preview;
    EXPECT_EQ(preview.image.width, 0u);
    for (uint32_t width : {2u, 3u}) {
        auto frame = frameOf(width, 1, std::vector<Px>(width, {0.25f, 0.5f, 0, 0.5f}));
        preview.update(*frame);
        std::lock_guard guard(preview.mutex);
        ASSERT_EQ(preview.image.format, Format::R8G8B8A8_UNORM);
        ASSERT_EQ(preview.image.width, width);
        const uint8_t* row = preview.image.row(0);
        for (uint32_t x = 0; x < width; ++x) {
            EXPECT_EQ(row[x * 4], 64);
            EXPECT_EQ(row[x * 4 + 1], 128);
            EXPECT_EQ(row[x * 4 + 3], 128);
        }
    }
}

TEST(ResourceStartUp, MissingYuvSettingsStopTheDirect3DService)
{
    System::IniFile mainSettings, systemConfig;
    systemConfig.loadMemory(
        "[Config]\nShadowBufferSize=4\n[YUV2RGB]\n0=BT.601,0,1,0,1.402,1,-0.344,-0.714,1,1.772,0\n");
    const std::string text = failureText([&] { Direct3DService service(mainSettings, systemConfig); });
    EXPECT_NE(text.find("no yuv color setting"), std::string::npos) << text;
    EXPECT_NE(text.find("Media::YUVformat::InitializeColorTable"), std::string::npos) << text;
}

TEST_F(Resources, BoundFramesTakeTheWholeViewport)
{
    RenderBuffer frame(direct3D->pixelFormat);
    frame.createTexture2D(3, 2);
    auto& white = resources->shaders.pixelShaders[4];
    {
        Gpu::GpuLock lock;
        FrameDraw::setRenderTarget(frame);
        white.drawFunction(&white, nullptr, nullptr);
        direct3D->context->omSetRenderTargets(0, nullptr);
    }
    for (const auto& p : halfPixels(*frame.copyToImageBuffer())) expectNear(p, {1, 1, 1, 1}, 0, "bound frame");
}

TEST_F(Resources, ReusedTemporariesCarryNothingOver)
{
    // Same size and format twice: the pooled upload and target hold the second picture.
    for (const uint8_t luma : {16, 235}) {
        ImageBuffer image(Format::YUY2);
        image.allocate(2, 1, 0);
        const uint8_t pair[4] = {luma, 128, luma, 128};
        std::memcpy(image.row(0), pair, 4);
        const float v = luma == 16 ? 0.0f : 1.0f;
        for (const auto& p : pixels(*ResourceConvert::createFromImage(image, {})))
            expectNear(p, {v, v, v, 1}, 2e-3f, "upload");
    }
    for (const float v : {0.25f, 0.75f}) {
        auto frame = frameOf(2, 1, std::vector<Px>(2, {v, v, v, 1}));
        const auto rgba = frame->toImageBuffer(Format::R8G8B8A8_UNORM, false);
        EXPECT_EQ(rgba->row(0)[0], std::lround(v * 255)) << v;
        const auto yuy2 = frame->toImageBuffer(Format::YUY2, false);
        EXPECT_NEAR(yuy2->row(0)[0], 16 + 219 * v, 1) << v;
    }
}

// A sprite composed over its own rectangle, reading only that rectangle of
// the frame, gives the bytes of the whole-frame pass with a whole-frame copy.
TEST_F(Resources, ASpriteOverItsAreaMatchesTheWholeFramePass)
{
    constexpr uint32_t w = 7, h = 5;
    std::vector<Px> framePx, spritePx;
    for (uint32_t i = 0; i < w * h; ++i)
        framePx.push_back({0.1f * (i % 7), 0.05f * (i % 11), 0.5f, 0.25f + 0.125f * (i % 4)});
    for (uint32_t i = 0; i < 3 * 2; ++i) spritePx.push_back({0.3f, 0.1f * i, 0.2f, 0.5f + 0.05f * i});
    const auto sprite = ResourceConvert::createFromImage(halfImage(3, 2, spritePx), {});
    struct Constants {
        int32_t blend;
        float alpha;
        int32_t offset[2];
    };
    struct Case {
        int32_t blend, blendState, x, y;
    };
    // Normal and add over blend state 0, a finished-pixel mode over state 4;
    // inside, on the corner and hanging off the frame's left edge.
    const Case cases[] = {{0, 0, 2, 1}, {1, 0, 4, 3}, {12, 0, 2, 1}, {21, 4, 2, 1}, {1, 0, -1, 2}, {0, 0, 5, 4}};
    auto& shader = resources->shaders.pixelShaders[Resource::ShaderList::blendComposeOffset];
    for (const auto& c : cases) {
        const std::string what =
            "blend " + std::to_string(c.blend) + " at " + std::to_string(c.x) + "," + std::to_string(c.y);
        const Constants k = {c.blend, 0.6f, {-c.x, -c.y}};
        std::shared_ptr<Gpu::Buffer> constants;
        ConstantBufferCommon::create(constants, &k, sizeof(k));
        const auto& state = resources->blendStates.get(c.blendState);
        Gpu::GpuLock lock;
        auto whole = frameOf(w, h, framePx);
        {
            auto copy = whole->toResourceBuffer(true);
            direct3D->context->psSetConstantBuffer(0, constants);
            FrameDraw::draw(shader, *whole, *sprite, *copy, state);
        }
        auto part = frameOf(w, h, framePx);
        const Gpu::Rect area{c.x, c.y, c.x + 3, c.y + 2};
        ResourceBuffer& copy = part->copyAreaToPool(area);
        direct3D->context->psSetConstantBuffer(0, constants);
        FrameDraw::draw(shader, *part, *sprite, copy, state, &area);
        const auto expected = whole->copyToImageBuffer(), actual = part->copyToImageBuffer();
        EXPECT_EQ(actual->data.size(), expected->data.size());
        EXPECT_EQ(std::memcmp(actual->data.data(), expected->data.data(), expected->data.size()), 0) << what;
        const auto before = halfPixels(*frameOf(w, h, framePx)->copyToImageBuffer());
        const auto after = halfPixels(*actual);
        int changed = 0;
        for (uint32_t i = 0; i < w * h; ++i) changed += std::memcmp(&after[i], &before[i], sizeof(Px)) != 0;
        EXPECT_GT(changed, 0) << what;
    }
}

TEST_F(Resources, AnAreaOutsideTheTargetDrawsNothing)
{
    auto frame = frameOf(3, 2, std::vector<Px>(6, {0.5f, 0.5f, 0.5f, 1}));
    auto& white = resources->shaders.pixelShaders[4];
    auto source = ResourceConvert::createFromImage(halfImage(3, 2, std::vector<Px>(6)), {});
    for (const Gpu::Rect area : {Gpu::Rect{3, 0, 5, 2}, Gpu::Rect{-4, 0, 0, 2}, Gpu::Rect{1, 1, 1, 2}}) {
        FrameDraw::draw(white, *frame, *source, nullptr, nullptr, &area);
        for (const auto& p : halfPixels(*frame->copyToImageBuffer()))
            expectNear(p, {0.5f, 0.5f, 0.5f, 1}, 0, "outside");
    }
    const Gpu::Rect one{1, 0, 2, 1};
    FrameDraw::draw(white, *frame, *source, nullptr, nullptr, &one);
    const auto px = halfPixels(*frame->copyToImageBuffer());
    for (int i = 0; i < 6; ++i) expectNear(px[i], i == 1 ? Px{1, 1, 1, 1} : Px{0.5f, 0.5f, 0.5f, 1}, 0, "one pixel");
}

// YUY2 in and out through the packed conversions gives the bytes of the
// unpacked passes: the G8R8_G8B8 upload with entry 0, and entry 1 into RGBA8
// with the CPU packer. Odd widths included.
TEST_F(Resources, PackedYuy2ConversionsMatchTheUnpackedPasses)
{
    const auto& in = YUVformat::yuvToRgb();
    const auto& out = YUVformat::rgbToYuv();
    for (const uint32_t w : {4u, 5u}) {
        const uint32_t h = 3;
        const std::string what = "width " + std::to_string(w);
        ImageBuffer yuy2(Format::YUY2);
        yuy2.allocate(w, h, 0);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t i = 0; i < (w + 1) / 2 * 4; ++i)
                yuy2.row(y)[i] = static_cast<uint8_t>(16 + (y * 53 + i * 29) % 224);
        for (const bool fullRange : {false, true}) {
            const auto packed = ResourceConvert::createFromImage(yuy2, {0, fullRange});
            const auto& entry = in.entries.at(in.inputChoice(0, h));
            std::shared_ptr<Gpu::Buffer> block;
            ConstantBufferCommon::create(block, fullRange ? &entry.full : &entry.limited,
                                         sizeof(YUVformat::ConvertBlock));
            // G8R8_G8B8 holds whole pairs: an odd width's reference is one
            // pixel wider, with the same pairs, and compared on the first w.
            const uint32_t even = (w + 1) / 2 * 2;
            ImageBuffer pairs(Format::YUY2);
            pairs.allocate(even, h, 0);
            for (uint32_t y = 0; y < h; ++y) std::memcpy(pairs.row(y), yuy2.row(y), even * 2);
            auto expanded = ResourceBuffer::create(0, 0, Format::YUY2);
            expanded->uploadImage(pairs);
            auto reference = ResourceBuffer::create(even, h, Format::R16G16B16A16_FLOAT);
            resources->shaders.pixelShaders[Resource::ShaderList::yuvToRgb].draw(*reference, *expanded, block, nullptr);
            std::vector<uint8_t> a(w * h * 8), b(even * h * 8);
            CpuAccessBuffer::readBack(packed->texture, a.data(), w * 8);
            CpuAccessBuffer::readBack(reference->texture, b.data(), even * 8);
            for (uint32_t y = 0; y < h; ++y)
                EXPECT_EQ(std::memcmp(&a[y * w * 8], &b[y * even * 8], w * 8), 0)
                    << what << (fullRange ? " full" : " limited") << " row " << y;
        }

        std::vector<Px> px;
        for (uint32_t i = 0; i < w * h; ++i) px.push_back({0.1f * (i % 9), 0.07f * (i % 13), 1.1f - 0.1f * i, 1});
        auto frame = frameOf(w, h, px);
        const auto packed = frame->toImageBuffer(Format::YUY2, false);
        std::shared_ptr<Gpu::Buffer> block;
        ConstantBufferCommon::create(block, &out.entries.at(out.outputChoice(direct3D->outputYUVColorSpace, h)).limited,
                                     sizeof(YUVformat::ConvertBlock));
        Gpu::GpuLock lock;
        RenderBuffer yuv444(Format::R8G8B8A8_UNORM);
        yuv444.createTexture2D(w, h);
        direct3D->context->psSetConstantBuffer(0, block);
        FrameDraw::draw(resources->shaders.pixelShaders[Resource::ShaderList::rgbToYuv], yuv444,
                        frame->createShaderResourceView(), nullptr);
        const auto reference = yuv444.copyToYUY2();
        ASSERT_EQ(packed->pitch, reference->pitch);
        for (uint32_t y = 0; y < h; ++y)
            EXPECT_EQ(std::memcmp(packed->row(y), reference->row(y), (w + 1) / 2 * 4), 0) << what << " row " << y;
    }
}

// Reads begun one after the other and finished later, out of order and on
// other threads without the lock, each return the frame they were begun on.
TEST_F(Resources, AsynchronousReadsReturnTheFrameTheyWereAskedFor)
{
    constexpr uint32_t w = 3, h = 2;
    const float greys[3] = {0.25f, 0.5f, 0.75f};
    auto frame = std::make_unique<RenderBuffer>(direct3D->pixelFormat);
    frame->createTexture2D(w, h);
    std::vector<FrameRead> reads;
    for (const float v : greys) {
        const float colour[4] = {v, v, v, 1};
        Gpu::GpuLock lock;
        ResourceBuffer(2, 2).clear(colour);  // unrelated work queued in between
        auto image = ResourceConvert::createFromImage(halfImage(w, h, std::vector<Px>(w * h, {v, v, v, 1})), {});
        FrameDraw::draw(resources->shaders.pixelShaders[Resource::ShaderList::copy], *frame, *image, nullptr, nullptr);
        reads.push_back(frame->beginRead(Format::B8G8R8A8_UNORM, false));
    }
    // Each read holds its own pooled target while it runs.
    EXPECT_NE(reads[0].read.texture(), reads[1].read.texture());
    EXPECT_NE(reads[1].read.texture(), reads[2].read.texture());
    std::vector<uint8_t> rows[3];
    for (auto& r : rows) r.assign(w * 4 * h, 0);
    std::thread last([&] { reads[2].finish(rows[2].data(), w * 4); });
    last.join();
    std::thread first([&] { reads[0].finish(rows[0].data(), w * 4); });
    {
        Gpu::GpuLock lock;  // the middle one on a thread that holds the lock
        reads[1].finish(rows[1].data(), w * 4);
    }
    first.join();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(reads[i].pending());
        const uint8_t v = static_cast<uint8_t>(std::lround(greys[i] * 255));
        for (uint32_t p = 0; p < w * h; ++p)
            EXPECT_EQ((std::vector<uint8_t>(rows[i].begin() + p * 4, rows[i].begin() + p * 4 + 4)),
                      (std::vector<uint8_t>{v, v, v, 255}))
                << "read " << i << " pixel " << p;
    }
    // A read dropped unfinished gives its target back.
    Gpu::Texture2D* target = nullptr;
    {
        auto dropped = frame->beginRead(Format::B8G8R8A8_UNORM, false);
        target = dropped.read.texture().get();
    }
    auto again = frame->beginRead(Format::B8G8R8A8_UNORM, false);
    EXPECT_EQ(again.read.texture().get(), target);
    EXPECT_EQ(again.finish()->row(0)[0], std::lround(0.75f * 255));
}

// Frames read into 8-bit formats are converted on the CPU; the bytes are
// those of the GPU's conversion passes. Each colour channel runs through all
// 65,536 half-float values (zero, one, above one, negative, denormal, the
// half-way ones, infinities, NaN), paired with special and varied alphas; a
// last row holds straight colours where dividing by alpha and multiplying by
// its reciprocal give different bytes.
TEST_F(Resources, ByteReadsConvertAsTheGpuPassesDo)
{
    constexpr uint32_t w = 256, h = 257;
    const uint16_t quotients[][2] = {{0x0005, 0x0006}, {0x0005, 0x0032}, {0x0005, 0x0352}, {0x000d, 0x001e},
                                     {0x0011, 0x001e}, {0x0013, 0x0286}, {0x0019, 0x0066}, {0x0001, 0x0002}};
    const uint16_t alphas[] = {0x0000, 0x8000, 0x3c00, 0x3800, 0x2e66, 0x1c00, 0x0001, 0x3bff,
                               0x4000, 0xbc00, 0x7c00, 0xfc00, 0x7e00, 0x3c01, 0x2000, 0x3555};
    std::vector<uint16_t> halves(w * h * 4);
    for (uint32_t i = 0; i < w * h; ++i) {
        uint16_t* p = &halves[i * 4];
        if (i >= w * (h - 1)) {
            const auto& q = quotients[i % std::size(quotients)];
            p[0] = p[1] = p[2] = q[0];
            p[3] = q[1];
            continue;
        }
        p[0] = static_cast<uint16_t>(i);
        p[1] = static_cast<uint16_t>(i * 40503u);
        p[2] = static_cast<uint16_t>(i * 9973u + 12345u);
        p[3] = (i & 31) < 16 ? alphas[i & 15] : static_cast<uint16_t>((i * 2654435761u >> 7) & 0x3fff);
    }
    auto frame = std::make_unique<RenderBuffer>(Format::R16G16B16A16_FLOAT);
    frame->createTexture2D(w, h);
    {
        Gpu::GpuLock lock;
        direct3D->context->updateSubresource(frame->texture, nullptr, halves.data(), w * 8);
    }
    struct Case {
        int32_t format;
        bool straight;
        int shader;
    };
    const Case cases[] = {
        {Format::B8G8R8A8_UNORM, false, Resource::ShaderList::legalPremultiplied},
        {Format::R8G8B8A8_UNORM, false, Resource::ShaderList::legalPremultiplied},
        {Format::B8G8R8A8_UNORM, true, Resource::ShaderList::unpremultiply},
        {Format::R8G8B8A8_UNORM, true, Resource::ShaderList::unpremultiply},
        {Format::B8G8R8X8_UNORM, false, Resource::ShaderList::opaque},
        {Format::B8G8R8X8_UNORM, true, Resource::ShaderList::opaque},
    };
    for (const Case& c : cases) {
        RenderBuffer pass(c.format);
        pass.createTexture2D(w, h);
        {
            Gpu::GpuLock lock;
            FrameDraw::draw(resources->shaders.pixelShaders[c.shader], pass, frame->createShaderResourceView(),
                            nullptr);
        }
        const auto gpu = pass.copyToImageBuffer();
        FrameRead read = frame->beginRead(c.format, c.straight);
        ASSERT_TRUE(read.onCpu);
        const auto cpu = read.finish();
        ASSERT_EQ(cpu->format, c.format);
        int shown = 0;
        for (uint32_t i = 0; i < w * h && shown < 8; ++i) {
            const uint8_t* g = gpu->row(i / w) + (i % w) * 4;
            const uint8_t* p = cpu->row(i / w) + (i % w) * 4;
            if (std::memcmp(g, p, 4) == 0) continue;
            ++shown;
            ADD_FAILURE() << "format " << c.format << " straight " << c.straight << " pixel " << i << std::hex << " in "
                          << halves[i * 4] << ' ' << halves[i * 4 + 1] << ' ' << halves[i * 4 + 2] << ' '
                          << halves[i * 4 + 3] << " gpu " << +g[0] << ' ' << +g[1] << ' ' << +g[2] << ' ' << +g[3]
                          << " cpu " << +p[0] << ' ' << +p[1] << ' ' << +p[2] << ' ' << +p[3];
        }
    }
}

// BGRA kept in its own byte order on the GPU gives what RGBA gives with the
// bytes swapped, into the pixel format and back out of it.
TEST_F(Resources, BgraRoundTripsMatchTheRgbaPath)
{
    constexpr uint32_t w = 5, h = 3;
    ImageBuffer rgba(Format::R8G8B8A8_UNORM), bgra(Format::B8G8R8A8_UNORM);
    rgba.allocate(w, h, 0);
    bgra.allocate(w, h, 0);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t a = static_cast<uint8_t>(60 + 40 * ((x + y) % 5));
            const uint8_t px[4] = {static_cast<uint8_t>(a * x / 5), static_cast<uint8_t>(a * y / 3),
                                   static_cast<uint8_t>(a / 2), a};
            std::memcpy(rgba.row(y) + x * 4, px, 4);
            const uint8_t swapped[4] = {px[2], px[1], px[0], px[3]};
            std::memcpy(bgra.row(y) + x * 4, swapped, 4);
        }
    const auto fromRgba = ResourceConvert::createFromImage(rgba, {});
    const auto fromBgra = ResourceConvert::createFromImage(bgra, {});
    std::vector<uint8_t> a(w * h * 8), b(w * h * 8);
    CpuAccessBuffer::readBack(fromRgba->texture, a.data(), w * 8);
    CpuAccessBuffer::readBack(fromBgra->texture, b.data(), w * 8);
    EXPECT_EQ(a, b) << "into the pixel format";

    auto frame = std::make_unique<RenderBuffer>(direct3D->pixelFormat);
    frame->createTexture2D(w, h);
    FrameDraw::draw(resources->shaders.pixelShaders[Resource::ShaderList::copy], *frame, *fromBgra, nullptr, nullptr);
    for (const bool straight : {false, true}) {
        const auto outRgba = frame->toImageBuffer(Format::R8G8B8A8_UNORM, straight);
        const auto outBgra = frame->toImageBuffer(Format::B8G8R8A8_UNORM, straight);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const uint8_t* p = outRgba->row(y) + x * 4;
                const uint8_t* q = outBgra->row(y) + x * 4;
                EXPECT_EQ((std::vector<uint8_t>{q[2], q[1], q[0], q[3]}), (std::vector<uint8_t>(p, p + 4)))
                    << x << "," << y << (straight ? " straight" : " premultiplied");
            }
    }
}
