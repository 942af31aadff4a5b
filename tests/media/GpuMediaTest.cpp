// The Direct3D service, GPU images, full-frame shaders, compute shaders,
// constant buffers and read-back, on the headless device with tiny images.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/IniFile.h"
#include "media/ConstantBuffer.h"
#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/Shader.h"
#include "platform/gpu/GpuLock.h"
#include "tests/support/TestSupport.h"

using namespace Media;
namespace Gpu = Platform::Gpu;

namespace {

std::wstring systemConfPath()
{
    const char* root = std::getenv("TORIVA_SOURCE_DIR");
    return System::String::utf8ToWide(std::string(root ? root : ".") + "/defaults/system.conf");
}

class GpuMedia : public ::testing::Test {
protected:
    void SetUp() override
    {
        systemConfig.loadFile(systemConfPath());
        service = std::make_unique<Direct3DService>(mainSettings, systemConfig);
        // 8-bit targets: the tests read their bytes directly.
        service->pixelFormat = Gpu::Format::R8G8B8A8_UNORM;
    }
    void TearDown() override { service.reset(); }

    // The image's bytes, rows packed.
    static std::vector<uint8_t> pixels(const ResourceBuffer& image)
    {
        std::vector<uint8_t> bytes(static_cast<size_t>(image.width) * image.height * Gpu::bytesPerPixel(image.format));
        CpuAccessBuffer::readBack(image.texture, bytes.data(), image.width * Gpu::bytesPerPixel(image.format));
        return bytes;
    }

    static std::unique_ptr<ResourceBuffer> rgba(uint32_t w, uint32_t h)
    {
        return ResourceBuffer::create(w, h, Gpu::Format::R8G8B8A8_UNORM);
    }

    System::IniFile mainSettings;
    System::IniFile systemConfig;
    std::unique_ptr<Direct3DService> service;
};

std::string failureText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(GpuMediaService, StartsWithItsSettingsLogsAndFormats)
{
    TestSupport::LogCapture log;
    System::IniFile mainSettings, systemConfig;
    systemConfig.loadFile(systemConfPath());
    mainSettings.loadMemory("[Direct3D]\nMultiSampleCount=4\nMaxAnisotropy=x\n");
    {
        Direct3DService service(mainSettings, systemConfig);
        EXPECT_EQ(&Direct3DService::Get(), &service);
        EXPECT_EQ(service.multiSampleCount, 4);
        EXPECT_EQ(service.maxAnisotropy, 16);  // malformed: the default
        EXPECT_EQ(service.highDpiMode, 1);
        EXPECT_EQ(service.sampleDesc.count, 1u);  // frames stay single-sampled
        EXPECT_EQ(service.pixelFormat, 10);
        EXPECT_EQ(service.maskFormat, 65);
        EXPECT_EQ(service.shadowBufferSize, 2048);
    }
    const char* place = "Media::Direct3DService::Direct3DService";
    EXPECT_TRUE(log.contains("INFO", place, "D3D feature level : 0x0000b100"));
    EXPECT_TRUE(log.contains("INFO", place, "D3D ROVsSupported : 1"));
    EXPECT_TRUE(log.contains("INFO", place, "D3D DXGI_FORMAT_G8R8_G8B8_UNORM Texture2D Supported : 32"));
    EXPECT_TRUE(log.contains("INFO", place, "D3D DXGI_FORMAT_R16G16B16A16_SNORM Texture2D Supported : 32"));
    EXPECT_EQ(mainSettings.getValue("Direct3D", "MultiSampleCount").text, "4");
    EXPECT_EQ(mainSettings.getValue("Direct3D", "OutputYUVColorRange").text, "0");
    EXPECT_THROW(Direct3DService::Get(), std::exception);
}

TEST(GpuMediaService, WithoutRasterizerOrderedViewsItWarnsOnceAndRunsOn)
{
    static std::vector<std::wstring> boxes;
    boxes.clear();
    Direct3DService::showWarning = [](const std::wstring& text, const std::wstring& caption) {
        boxes.push_back(caption + L"|" + text);
    };
    Direct3DService::rovSupported = [](const Platform::Gpu::Device&) { return false; };
    TestSupport::LogCapture log;
    System::IniFile mainSettings, systemConfig;
    systemConfig.loadFile(systemConfPath());
    {
        Direct3DService service(mainSettings, systemConfig);
        ResourceBuffer image(2, 2);
        EXPECT_TRUE(image.texture);
    }
    Direct3DService::showWarning = nullptr;
    Direct3DService::rovSupported = nullptr;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], L"Toriva Kelmat2|D3D ROVs not supported.\n\n一部の機能が正しく動作しない可能性があります");
    EXPECT_TRUE(log.contains("INFO", "Media::Direct3DService::Direct3DService", "D3D ROVsSupported : 0"));
}

TEST(GpuMediaService, ImagesOutlivingTheirDeviceLeaveTheNextDeviceAlone)
{
    System::IniFile mainSettings, systemConfig;
    systemConfig.loadFile(systemConfPath());
    std::vector<std::unique_ptr<ResourceBuffer>> old;
    std::unique_ptr<PixelShader> oldShader;
    {
        Direct3DService first(mainSettings, systemConfig);
        for (int i = 0; i < 8; ++i) old.push_back(ResourceBuffer::create(2, 2, first.pixelFormat));
        oldShader = std::make_unique<PixelShader>();
        oldShader->compile("old", "float4 main(float4 p : SV_Position) : SV_Target { return 1; }", "main");
        oldShader->draw(*old[0], nullptr, nullptr);  // bound in the first service's cache
    }
    Direct3DService second(mainSettings, systemConfig);
    std::vector<std::unique_ptr<ResourceBuffer>> fresh;
    const float red[4] = {1, 0, 0, 1};
    for (int i = 0; i < 8; ++i) {
        fresh.push_back(ResourceBuffer::create(2, 2, second.maskFormat));
        fresh.back()->clear(red);
    }
    old.clear();  // their GL names now may name the second device's textures
    oldShader.reset();
    for (auto& image : fresh) {
        uint8_t alpha[4] = {};
        CpuAccessBuffer::readBack(image->texture, alpha, 2);
        EXPECT_EQ(alpha[0], 255);
    }
}

TEST(GpuMediaService, ConfigFormatsAndTheShadowSizeFollowTheIniRules)
{
    System::IniFile mainSettings, systemConfig;
    systemConfig.loadFile(systemConfPath());
    systemConfig.getValue("Config", "PixelFormat").text = "";
    systemConfig.getValue("Config", "MaskFormat").text = "28";
    {
        Direct3DService service(mainSettings, systemConfig);
        EXPECT_EQ(service.pixelFormat, 10);
        EXPECT_EQ(service.maskFormat, 28);
    }
    systemConfig.getValue("Config", "ShadowBufferSize").text = "";
    EXPECT_NE(failureText([&] {
                  Direct3DService s(mainSettings, systemConfig);
              }).find("ini file parameter invalid format(int) or undefined."),
              std::string::npos);
    systemConfig.getValue("Config", "ShadowBufferSize").text = "2048";
    systemConfig.getValue("Config", "PixelFormat").text = "ten";
    EXPECT_NE(failureText([&] { Direct3DService s(mainSettings, systemConfig); }).find("invalid format(int)"),
              std::string::npos);
    EXPECT_THROW(Direct3DService::Get(), std::exception);
}

TEST_F(GpuMedia, ImagesClampSidesAndStayEmptyAtZero)
{
    ResourceBuffer wide(20000, 100);
    EXPECT_EQ(wide.width, 16384u);
    EXPECT_EQ(wide.height, 100u);
    EXPECT_EQ(wide.format, service->pixelFormat);
    EXPECT_TRUE(wide.texture);
    EXPECT_FALSE(wide.renderTargetView);  // views only when asked for

    ResourceBuffer empty(0, 0);
    EXPECT_FALSE(empty.texture);
    const uint8_t rows[2 * 1 * 4] = {10, 20, 30, 40, 50, 60, 70, 80};
    empty.copyFromRGBA(Gpu::Format::B8G8R8A8_UNORM, rows, 2, 1);
    EXPECT_EQ(empty.format, 87);
    EXPECT_EQ(pixels(empty), std::vector<uint8_t>(rows, rows + 8));

    ResourceBuffer sized(10, 10);
    EXPECT_NE(failureText([&] { sized.copyFromRGBA(5, rows, 2, 1); }).find("already allocated resource buffer."),
              std::string::npos);
    ResourceBuffer blank(0, 0);
    EXPECT_NE(failureText([&] { blank.copyFromRGBA(10, rows, 2, 1); }).find("invalid pixel format."),
              std::string::npos);
    EXPECT_NE(failureText([] { ResourceBuffer halfEmpty(0, 4); }).find("Direct3D.device->CreateTexture2D() failed."),
              std::string::npos);
    // A format without render-target binding refuses the view.
    auto input = ResourceBuffer::create(4, 4, Gpu::Format::R16G16B16A16_SNORM);
    EXPECT_NE(failureText([&] {
                  input->createRenderTargetView();
              }).find("Direct3D.device->CreateRenderTargetView() failed.\n\n[Note]\nHRESULT: 0x80070057"),
              std::string::npos);
}

TEST_F(GpuMedia, CopiesPlaceImagesOnCanvases)
{
    // A 10 x 10 opaque white image.
    auto image = rgba(10, 10);
    const float white[4] = {1, 1, 1, 1};
    image->clear(white);
    struct Case {
        int32_t ox, oy;
        int x0, x1, y0, y1;  // the white rectangle on a 12 x 12 canvas
    };
    const Case cases[] = {{1, 1, 1, 11, 1, 11}, {-3, 0, 0, 7, 0, 10}, {20, 0, 0, 0, 0, 0}, {-20, -20, 0, 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ox);
        auto canvas = image->copyToCanvas(12, 12, c.ox, c.oy);
        const auto px = pixels(*canvas);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                const bool inside = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
                ASSERT_EQ(px[(y * 12 + x) * 4 + 3], inside ? 255 : 0) << x << "," << y;
            }
    }
    // A canvas wider than 16384 is made 16384 wide and still gets the part
    // of the image that falls inside it.
    auto strip = rgba(16384, 1);
    strip->clear(white);
    auto wideCanvas = strip->copyToCanvas(20000, 1, 100, 0);
    ASSERT_EQ(wideCanvas->width, 16384u);
    const auto stripPx = pixels(*wideCanvas);
    EXPECT_EQ(stripPx[99 * 4 + 3], 0);
    EXPECT_EQ(stripPx[100 * 4 + 3], 255);
    EXPECT_EQ(stripPx[16383 * 4 + 3], 255);

    auto copy = image->clone();
    EXPECT_EQ(pixels(*copy), pixels(*image));
    // copyRegion takes the box at (x, y) of the source.
    auto canvas = image->copyToCanvas(12, 12, 1, 1);
    auto region = rgba(3, 3);
    region->copyRegion(*canvas, 0, 0, 3, 3);
    const auto px = pixels(*region);
    EXPECT_EQ(px[3], 0);
    EXPECT_EQ(px[(1 * 3 + 1) * 4 + 3], 255);
}

TEST_F(GpuMedia, UploadsCpuImagesAsTheyAreAndYuy2AsG8R8G8B8)
{
    ImageBuffer yuy2(107);
    yuy2.allocate(4, 2, 0);
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t i = 0; i < 8; ++i) yuy2.row(y)[i] = static_cast<uint8_t>(y * 16 + i * 3);
    ResourceBuffer image(0, 0);
    image.uploadImage(yuy2);
    EXPECT_EQ(image.format, 69);
    EXPECT_EQ(image.width, 4u);
    const auto px = pixels(image);
    for (uint32_t y = 0; y < 2; ++y) EXPECT_EQ(std::memcmp(&px[y * 8], yuy2.row(y), 8), 0);

    ImageBuffer frame(10);
    frame.allocate(3, 2, 0);
    std::memset(frame.data.as<uint8_t>(), 0x3c, frame.pitch * 2);
    ResourceBuffer uploaded(0, 0);
    uploaded.uploadImage(frame);
    EXPECT_EQ(pixels(uploaded), std::vector<uint8_t>(3 * 2 * 8, 0x3c));

    // The next picture of the same size and format reuses the texture and its view.
    uploaded.createShaderResourceView();
    const auto texture = uploaded.texture;
    const auto view = uploaded.shaderResourceView;
    std::memset(frame.data.as<uint8_t>(), 0x38, frame.pitch * 2);
    uploaded.uploadImage(frame);
    EXPECT_EQ(uploaded.texture, texture);
    EXPECT_EQ(uploaded.shaderResourceView, view);
    EXPECT_EQ(pixels(uploaded), std::vector<uint8_t>(3 * 2 * 8, 0x38));
    // Another size makes a new one.
    ImageBuffer wider(10);
    wider.allocate(4, 2, 0);
    uploaded.uploadImage(wider);
    EXPECT_NE(uploaded.texture, texture);
    EXPECT_EQ(uploaded.width, 4u);
}

TEST_F(GpuMedia, DrawFunctionFollowsTheInputSignature)
{
    auto target = rgba(4, 4);
    const float black[4] = {0, 0, 0, 0};
    struct Case {
        const char* source;
        uint8_t red;  // 0: nothing drawn
    };
    const Case cases[] = {
        {"float4 main(float4 p : SV_Position) : SV_Target { return float4(1, 0, 0, 1); }", 255},
        {"float4 main(float4 p : SV_Position, float2 uv : TEXCOORD0) : SV_Target { return float4(uv.x, 0, 0, 1); }",
         32},  // uv.x of column 0: 0.125
        {"float4 main(float4 p : SV_Position, float2 uv : TEXCOORD0, float2 b : TEXCOORD1) : SV_Target { return 1; }",
         0},
        {"float4 main(float4 p : SV_POSITION) : SV_Target { return 1; }", 0},
        {"float4 main(float4 p : SV_Position, uint id : SV_SampleIndex) : SV_Target { return 1; }", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        target->clear(black);
        PixelShader shader;
        shader.compile("case", c.source, "main");
        shader.draw(*target, nullptr, nullptr);
        EXPECT_EQ(pixels(*target)[0], c.red);
    }
}

TEST_F(GpuMedia, PassesChainAndReplaceAlphaWithoutABlendState)
{
    auto first = rgba(4, 4), second = rgba(4, 4);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    first->clear(grey);
    PixelShader fill;
    fill.compile("fill", "float4 main(float4 p : SV_Position) : SV_Target { return float4(p.x / 4, 0, 0, 0.25); }",
                 "main");
    fill.draw(*first, nullptr, nullptr);
    EXPECT_EQ(pixels(*first)[3], 64);  // alpha replaced, not blended
    PixelShader copy;
    copy.compile("copy", R"(
Texture2D src : register(t0);
float4 main(float4 p : SV_Position) : SV_Target { return src.Load(int3(p.xy, 0)) * 2; })",
                 "main");
    // The first target is a source right after being drawn into: the draw unbound it.
    copy.draw(*second, *first, nullptr);
    const auto px = pixels(*second);
    EXPECT_EQ(px[1 * 4 + 0], 192);  // column 1: 1.5 / 4 stored as 96, doubled
    EXPECT_EQ(px[1 * 4 + 3], 128);
}

TEST_F(GpuMedia, BoundStateCacheSkipsRepeatedBindings)
{
    auto target = rgba(2, 2);
    PixelShader shader;
    shader.compile("s", "float4 main(float4 p : SV_Position) : SV_Target { return 1; }", "main");
    const auto& counters = service->context->counters();
    shader.draw(*target, nullptr, nullptr);
    const auto shaders = counters.setShader, blends = counters.setBlendState;
    shader.draw(*target, nullptr, nullptr);
    EXPECT_EQ(counters.setShader, shaders);
    EXPECT_EQ(counters.setBlendState, blends);
    const float factor[4] = {1, 1, 1, 1};
    service->setBlendState(service->boundState.blendState, factor);
    EXPECT_EQ(counters.setBlendState, blends + 1);

    ComputeShader compute;
    compute.compile("c",
                    "RWTexture2D<float4> o : register(u0);\n[numthreads(8, 8, 1)] void main(uint3 i : "
                    "SV_DispatchThreadID) { o[i.xy] = 1; }",
                    "main");
    auto image = ResourceBuffer::create(8, 8, service->pixelFormat);
    service->setComputeUnorderedAccessView(0, *image);
    const auto before = counters.setShader, dispatches = counters.dispatches;
    compute.dispatch(1, 1, 1);
    compute.dispatch(1, 1, 1);
    EXPECT_EQ(counters.setShader, before + 1);
    EXPECT_EQ(counters.dispatches, dispatches + 2);
    // Reloading a bound shader binds the new code.
    shader.compile("s", "float4 main(float4 p : SV_Position) : SV_Target { return float4(0, 1, 0, 1); }", "main");
    shader.draw(*target, nullptr, nullptr);
    EXPECT_EQ(pixels(*target)[0], 0);
    EXPECT_EQ(pixels(*target)[1], 255);
}

TEST_F(GpuMedia, ComputeWritesWhatTheConstantBufferSays)
{
    ComputeShader compute;
    compute.compile("c", R"(
cbuffer P : register(b0) { float gain; float3 tint : packoffset(c1); };
RWTexture2D<float4> o : register(u0);
[numthreads(8, 8, 1)] void main(uint3 i : SV_DispatchThreadID) { o[i.xy] = float4(tint * gain, 1); })",
                    "main");
    std::shared_ptr<Gpu::Buffer> constants;
    const float data[8] = {0.5f, 0, 0, 0, 1.0f, 0.5f, 0.25f, 0};
    ConstantBufferCommon::create(constants, data, sizeof(data));
    auto image = ResourceBuffer::create(8, 8, Gpu::Format::R32G32_FLOAT);
    Gpu::GpuLock lock;
    service->setComputeUnorderedAccessView(0, *image);
    service->context->csSetConstantBuffer(0, constants);
    compute.dispatch(1, 1, 1);
    const auto px = pixels(*image);
    float v[2];
    std::memcpy(v, &px[(7 * 8 + 7) * 8], 8);
    EXPECT_FLOAT_EQ(v[0], 0.5f);
    EXPECT_FLOAT_EQ(v[1], 0.25f);
    std::shared_ptr<Gpu::Buffer> bad = constants;
    EXPECT_NE(failureText([&] {
                  ConstantBufferCommon::create(bad, nullptr, 12);
              }).find("Direct3DService::Get().device->CreateBuffer() failed."),
              std::string::npos);
    EXPECT_FALSE(bad);
}

TEST_F(GpuMedia, CompileErrorsAndWarningsFailWithTheCompilerText)
{
    PixelShader shader;
    const std::string syntax = failureText([&] { shader.compile("script", "float4 main( : SV_Target { }", "main"); });
    EXPECT_EQ(syntax.rfind("D3DCompile() failed\n\n[Note]\nscript(1,", 0), 0u) << syntax;
    EXPECT_NE(syntax.find("[Place]\nMedia::ShaderCompile::compileFromMemory()"), std::string::npos);
    const std::string warning = failureText([&] {
        shader.compile("script", "float4 main() : SV_Target { float4 x = 1; [nosuchattribute] x += 1; return x; }",
                       "main");
    });
    EXPECT_NE(warning.find("D3DCompile() failed"), std::string::npos);
    EXPECT_NE(warning.find("warning"), std::string::npos);
    EXPECT_FALSE(shader.shader);
    ComputeShader compute;
    EXPECT_NE(failureText([&] {
                  compute.compile("c", "[numthreads(1,1,1)] void main() { x = 1; }", "main");
              }).find("D3DCompile() failed"),
              std::string::npos);
}

TEST_F(GpuMedia, AFailedMapIsReportedAndNothingIsCopied)
{
    CpuAccessBuffer staging(2, 2, Gpu::Format::R8G8B8A8_UNORM);
    auto image = rgba(2, 2);
    staging.texture = image->texture;  // not a staging texture: Map refuses it
    EXPECT_NE(failureText([&] { CpuAccessBuffer::Mapping mapping(staging); }).find("Direct3D.context->Map() failed."),
              std::string::npos);
}

TEST_F(GpuMedia, TwoThreadsDrawInTurnAndGetOneThreadsPixels)
{
    PixelShader shader;
    shader.compile(
        "s", "float4 main(float4 p : SV_Position, float2 uv : TEXCOORD0) : SV_Target { return float4(uv, 0.5, 1); }",
        "main");
    auto render = [&] {
        auto image = rgba(8, 8);
        shader.draw(*image, nullptr, nullptr);
        return pixels(*image);
    };
    const auto single = render();
    std::vector<uint8_t> results[2][4];
    std::thread a([&] {
        for (auto& r : results[0]) r = render();
    });
    std::thread b([&] {
        for (auto& r : results[1]) r = render();
    });
    a.join();
    b.join();
    for (auto& thread : results)
        for (auto& r : thread) EXPECT_EQ(r, single);
}

TEST_F(GpuMedia, ReadBackHonoursTheRowPitchAndAStagingMapGivesTheSameRows)
{
    auto image = rgba(3, 2);
    const float color[4] = {1, 0, 0, 1};
    image->clear(color);
    std::vector<uint8_t> rows(2 * 16, 0xee);
    CpuAccessBuffer::readBack(image->texture, rows.data(), 16);
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(rows[y * 16 + 0], 255);
        EXPECT_EQ(rows[y * 16 + 11], 255);
        EXPECT_EQ(rows[y * 16 + 12], 0xee);  // the padding is left alone
    }
    EXPECT_THROW(CpuAccessBuffer::readBack(image->texture, rows.data(), 8), std::exception);
    CpuAccessBuffer staging(3, 2, Gpu::Format::R8G8B8A8_UNORM);
    service->context->copyResource(staging.texture, image->texture);
    CpuAccessBuffer::Mapping mapping(staging);
    EXPECT_EQ(mapping.mapped.rowPitch, 12u);
    EXPECT_EQ(std::memcmp(mapping.mapped.data, rows.data(), 12), 0);
}

TEST_F(GpuMedia, AnImageBeingReadIsNotHandedToTheNextImage)
{
    const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
    Gpu::PendingRead read;
    std::shared_ptr<Gpu::Texture2D> readTexture;
    {
        auto first = rgba(2, 2);
        first->clear(red);
        ASSERT_EQ(service->context->beginRead(first->texture, read), Gpu::S_OK);
        readTexture = first->texture;
    }
    auto second = rgba(2, 2);
    EXPECT_NE(second->texture, readTexture);
    second->clear(blue);
    std::vector<uint8_t> rows(16);
    ASSERT_EQ(read.finish(rows.data(), 8), Gpu::S_OK);
    EXPECT_EQ(rows, (std::vector<uint8_t>{255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255}));
    // Once read, a freed image's texture goes back to the pool as before.
    readTexture.reset();
    auto* texture = second->texture.get();
    second.reset();
    EXPECT_EQ(rgba(2, 2)->texture.get(), texture);
}
