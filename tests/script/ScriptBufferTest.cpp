// The script functions on GPU images, on both engines, over tiny images
// whose pixels the tests set and read back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effect/ScriptEffect.h"
#include "media/PixelFormat.h"
#include "media/resource/RenderBuffer.h"
#include "media/resource/ShaderBufferInstance.h"
#include "platform/gpu/GpuLock.h"
#include "render/ResourceCache.h"
#include "script/LuaHost.h"
#include "script/ScriptEffects.h"
#include "script/ScriptShaders.h"
#include "tests/filters/FilterFixture.h"
#include "tests/script/ScriptResults.h"

namespace {

using FilterTest::Picture;
using FilterTest::Px;
using ScriptTest::Case;

class ScriptBufferTest : public FilterTest::FilterFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        engine = service.findScriptPlugin(std::string(GetParam()));
        Effect::ScriptEffect::setConstructors(Script::scriptEffectConstructors());
        Effect::ScriptEffect::setEngineFinder([this](const std::wstring& key) {
            return std::static_pointer_cast<Effect::ScriptEffectEngine>(service.findScriptPlugin(key));
        });
        effect = Effect::ScriptEffect::construct(Effect::scriptFilterClass.className, L"Probe");
        effect->setScript({L"Probe", "--script:" + std::string(GetParam()) + "\n"}, L"/scripts/here", L"", nullptr,
                          nullptr);
        // A 4 x 3 frame of opaque grey (102 of 255).
        {
            Platform::Gpu::GpuLock lock;
            frame = std::make_unique<Media::RenderBuffer>(direct3D->pixelFormat);
            frame->createTexture2D(4, 3);
            frame->createRenderTargetView();
            const float grey[4] = {0.4f, 0.4f, 0.4f, 1};
            direct3D->context->clearRenderTargetView(frame->renderTargetView, grey);
        }
        useCache(1 << 20);
        context.view.target = frame.get();
    }
    void TearDown() override
    {
        Platform::Gpu::GpuLock lock;
        output.reset();
        cache.reset();
        frame.reset();
        effect.reset();
        Effect::ScriptEffect::setEngineFinder({});
        Effect::ScriptEffect::setConstructors(Effect::ScriptEffect::defaultConstructors());
    }
    void useCache(int64_t budget)
    {
        Platform::Gpu::GpuLock lock;
        cache = std::make_unique<Render::ResourceCache>(budget);
        context.cache = cache.get();
    }

    // The object image of the tests: 3 x 2, premultiplied.
    static Picture picture()
    {
        Picture p(3, 2);
        p.at(0, 1) = {{0.6f, 0, 0, 0.6f}};  // straight red at 0.6
        p.at(2, 0) = {{0, 0, 1, 1}};        // blue
        p.at(2, 1) = {{0, 0.4f, 0, 0.4f}};  // straight green at 0.4
        return p;
    }

    // The results of an expression run on the object image (or none); the
    // image the run hands back is kept in output.
    std::string results(const std::string& expression, bool withImage = true)
    {
        effect->setScriptText({L"Probe", "--script:" + std::string(GetParam()) + "\n" + blocks +
                                             ScriptTest::joinResults + "out = join(" + expression + ")\n"});
        TestSupport::LogCapture log;
        output = effect->filterVideo(context, withImage ? upload(picture()) : nullptr);
        logged = log.lines;
        for (const auto& line : log.lines)
            if (line.type == "WARN") return "error: " + line.text;
        return ScriptTest::listText(ScriptTest::globalText(*engine, "out"));
    }
    void expectCases(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) ScriptTest::expectResult(results(c.expression), c);
    }
    bool loggedScript(const std::string& text) const
    {
        for (const auto& line : logged)
            if (line.type == "SCRIPT" && line.text == text) return true;
        return false;
    }

    Plugin::ScriptService service;
    std::shared_ptr<Plugin::ScriptPlugin> engine;
    std::shared_ptr<Effect::ScriptEffect> effect;
    std::unique_ptr<Media::RenderBuffer> frame;
    std::unique_ptr<Render::ResourceCache> cache;
    std::unique_ptr<Media::ResourceBuffer> output;
    std::vector<TestSupport::LogCapture::Line> logged;
    // Text put before every expression's script (shader blocks).
    std::string blocks;
};

void expectPixel(const Picture& p, uint32_t x, uint32_t y, const Px& want, const std::string& what)
{
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(p.at(x, y)[c], want[c], 0.004f) << what << " channel " << c;
}

TEST_P(ScriptBufferTest, PixelsReadStraightAndClamped)
{
    expectCases({
        {"obj.getpixel()", "3,2"},
        {"obj.getpixel(-5, 10000)", "16711680,0.6"},
        {"obj.getpixel(2, 0, 'rgb')", "0,0,255,255"},
        {"obj.getpixel(2, 1, 'rgb')", "0,255,0,102"},
        {"obj.getpixel(2, 0, 'yc')", "467,2048,-332,4096"},
        {"(function() obj.pixeloption('type', 'rgb') return obj.getpixel(0, 1) end)()", "255,0,0,153"},
        {"(function() obj.pixeloption('get', 'frm') return obj.getpixel(3, 2, 'rgb') end)()", "102,102,102,255"},
        {"(function() obj.pixeloption('get', 'frm') return obj.getpixel() end)()", "4,3"},
        {"obj.pixeloption('nope', 1)", "error: unsupported"},
    });
    EXPECT_EQ(results("obj.getpixel(0, 0)", false), "");
    EXPECT_EQ(results("obj.getpixel()", false), "0,0");
}

TEST_P(ScriptBufferTest, WritesGoToTheGpuAndReadsStayStaleUntilTheCacheIsDropped)
{
    EXPECT_EQ(results("(function() local before = obj.getpixel(1, 1, 'rgb') obj.putpixel(1, 1, 0xFF0000, 0.5) "
                      "local stale = obj.getpixel(1, 1, 'rgb') obj.pixeloption('get', 'object') "
                      "local c, a = obj.getpixel(1, 1) return before, stale, c, math.abs(a - 0.5) < 0.01 end)()"),
              "0,0,16711680,true");
    Picture p = download(*output);
    expectPixel(p, 1, 1, {{0.5f, 0, 0, 0.5f}}, "replaced");

    // Over, the other pixel types, and a write outside the image.
    results(
        "(function() obj.pixeloption('blend', 0) obj.putpixel(2, 0, 0xFF0000, 0.5) "
        "obj.pixeloption('blend') obj.pixeloption('type', 'rgb') obj.putpixel(0, 0, 0, 255, 0, 255) "
        "obj.pixeloption('type', 'yc') obj.putpixel(1, 0, 4096, 0, 0, 4096) "
        "obj.putpixel(10, 10, 0, 0, 0, 0) obj.putpixel(-1, 0, 0, 0, 0, 0) end)()");
    p = download(*output);
    expectPixel(p, 2, 0, {{0.5f, 0, 0.5f, 1}}, "over");
    expectPixel(p, 0, 0, {{0, 1, 0, 1}}, "rgb");
    expectPixel(p, 1, 0, {{1, 1, 1, 1}}, "yc");
    const Picture original = picture();
    for (uint32_t x = 0; x < 3; ++x) expectPixel(p, x, 1, original.at(x, 1), "untouched row");

    // Copies within the image, from outside it, and from the frame.
    results(
        "(function() obj.copypixel(0, 0, 2, 0) obj.copypixel(1, 0, -1, -1) obj.pixeloption('get', 'frm') "
        "obj.copypixel(2, 1, 3, 2) end)()");
    p = download(*output);
    expectPixel(p, 0, 0, {{0, 0, 1, 1}}, "copied");
    expectPixel(p, 1, 0, {{0, 0, 0, 0}}, "from outside");
    expectPixel(p, 2, 1, {{0.4f, 0.4f, 0.4f, 1}}, "from the frame");

    // Writes keep the GPU to the end of the run only, also of one that fails.
    EXPECT_FALSE(Platform::Gpu::GpuLock::heldByCaller());
    EXPECT_NE(results("(function() obj.putpixel(0, 0, 0xFF0000, 1) error('stop') end)()").find("stop"),
              std::string::npos);
    EXPECT_FALSE(Platform::Gpu::GpuLock::heldByCaller());
}

TEST_P(ScriptBufferTest, CopiesBetweenTheObjectTheCacheAndTheFrame)
{
    expectCases({
        {"obj.copybuffer('tmp', 'obj'), obj.copybuffer('cache:a', 'tempbuffer'), obj.copybuffer('cache:b', 'cache:x')",
         "true,true,false"},
        {"obj.copybuffer('obj', 'obj')", "error: invalid buffer type"},
        {"obj.copybuffer('framebuffer', 'image:a.png')", "error: invalid buffer type"},
        {"obj.copybuffer('nope', 'object')", "error: invalid buffer type"},
        // "frm" names the frame as a source only.
        {"obj.copybuffer('frm', 'object')", "error: invalid buffer type"},
        {"obj.copybuffer('framebuffer', 'object')", "error: different buffer size"},
        {"obj.copybuffer('obj', 'image:missing.png')", "false"},
        {"(function() local done = obj.copybuffer('obj', 'frm') return done, obj.w, obj.h end)()", "true,4,3"},
    });
    ASSERT_NE(cache->find("cache:a"), nullptr);
    EXPECT_EQ(download(*cache->find("cache:a")).px.size(), 6u);
    expectPixel(download(*cache->find("cache:a")), 2, 0, {{0, 0, 1, 1}}, "through the cache");

    // Two sizes under one name leave one entry, of the second size.
    useCache(1 << 20);
    results("obj.copybuffer('cache:a', 'obj'), obj.copybuffer('cache:a', 'frm')");
    EXPECT_EQ(cache->count(), 1u);
    EXPECT_EQ(cache->find("cache:a")->width, 4u);
    // An entry larger than the whole cache goes again at once.
    useCache(5);
    EXPECT_EQ(results("obj.copybuffer('cache:a', 'obj')"), "true");
    EXPECT_EQ(cache->count(), 0u);

    // Into the frame when the sizes agree.
    useCache(1 << 20);
    EXPECT_EQ(results("obj.copybuffer('tmp', 'frm'), obj.clearbuffer('tempbuffer', 0x0000FF), "
                      "obj.copybuffer('framebuffer', 'tmp')"),
              "true,nil,true");
    EXPECT_EQ(results("(function() obj.pixeloption('get', 'frm') return obj.getpixel(1, 1, 'rgb') end)()"),
              "0,0,255,255");
}

TEST_P(ScriptBufferTest, ClearingBuffers)
{
    EXPECT_EQ(results("obj.clearbuffer('object', 0x00FF00), obj.clearbuffer('cache:none')"), "nil");
    const Picture p = download(*output);
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 3; ++x) expectPixel(p, x, y, {{0, 1, 0, 1}}, "cleared");
    results("obj.clearbuffer('object')");
    expectPixel(download(*output), 1, 1, {{0, 0, 0, 0}}, "transparent");
    expectCases({
        {"obj.clearbuffer('nope')", "error: invalid buffer type. target"},
        {"(function() obj.clearbuffer('framebuffer', 0xFF0000) obj.pixeloption('get', 'frm') "
         "return obj.getpixel(0, 0, 'rgb') end)()",
         "255,0,0,255"},
    });
}

TEST_P(ScriptBufferTest, PixelDataOutAndBack)
{
    expectCases({
        {"(function() local d, w, h = obj.getpixeldata('object') return type(d), w, h end)()", "userdata,3,2"},
        {"obj.getpixeldata('object', 'argb')", ""},
        {"obj.getpixeldata('nothing')", ""},
        {"obj.putpixeldata('object', 'x', 1, 1)", "error: invalid userdata"},
        {"(function() local d = obj.getpixeldata('object') obj.putpixeldata('object', d, 4, 4) end)()",
         "error: invalid userdata"},
        {"(function() local d = obj.getpixeldata('object') obj.putpixeldata('object', d, 0, 1) end)()",
         "error: invalid userdata"},
    });
    results("obj.getpixeldata('object', 'argb')");
    EXPECT_TRUE(loggedScript("invalid format type. name=argb"));
    results("obj.getpixeldata('nothing')");
    EXPECT_TRUE(loggedScript("invalid buffer type. name=nothing"));

    // Out as BGRA into a cache entry and back as the object: the same picture.
    EXPECT_EQ(results("(function() local d, w, h = obj.getpixeldata('object', 'bgra') "
                      "obj.putpixeldata('cache:c', d, w, h, 'bgra') obj.clearbuffer('object') "
                      "obj.copybuffer('obj', 'cache:c') return w, h end)()"),
              "3,2");
    const Picture p = download(*output);
    const Picture want = picture();
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 3; ++x) expectPixel(p, x, y, want.at(x, y), "round trip");

    // A picture of another size replaces the object image.
    EXPECT_EQ(results("(function() local d, w, h = obj.getpixeldata('framebuffer') "
                      "obj.putpixeldata('object', d, w, h) return obj.w, obj.h end)()"),
              "4,3");
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->width, 4u);
    expectPixel(download(*output), 3, 2, {{0.4f, 0.4f, 0.4f, 1}}, "the frame's picture");
}

TEST_P(ScriptBufferTest, ShadersFromTheScriptsBlocks)
{
    TestSupport::writeFile(dir.file("common.hlsli"), "#define VALUE float4(0.25, 0.5, 0.75, 1)\n");
    effect->setScript({L"Probe", "--script:" + std::string(GetParam()) + "\n"}, dir.wfile(L""), L"", nullptr, nullptr);
    blocks =
        "--[[pixelshader@fill:\n"
        "cbuffer values : register(b0) { float4 colour; float4 more; };\n"
        "float4 fill(float4 pos : SV_Position) : SV_Target { return colour + more; }\n"
        "]]\n"
        "--[[pixelshader@invert:\n"
        "Texture2D src : register(t0);\n"
        "float4 invert(float4 pos : SV_Position) : SV_Target\n"
        "{ float4 c = src.Load(int3(pos.xy, 0)); return float4(1 - c.r, c.g, c.b, 1); }\n"
        "]]\n"
        "--[[computeshader@grid:\n"
        "#include \"common.hlsli\"\n"
        "RWTexture2D<float4> dst : register(u0);\n"
        "[numthreads(1, 1, 1)] void grid(uint3 id : SV_DispatchThreadID) { dst[id.xy] = VALUE; }\n"
        "]]\n";
    // Five constants are bound as eight floats, the last three 0.
    EXPECT_EQ(results("obj.pixelshader('fill', 'object', nil, {0.1, 0.2, 0.3, 0.4, 0.5})"), "");
    expectPixel(download(*output), 2, 1, {{0.6f, 0.2f, 0.3f, 0.4f}}, "constants");
    // The output read as an input shows the content from before the pass.
    results("obj.pixelshader('invert', 'object', {'object', 'nothing'})");
    Picture p = download(*output);
    expectPixel(p, 0, 1, {{0.4f, 0, 0, 1}}, "inverted red");
    expectPixel(p, 2, 0, {{1, 0, 1, 1}}, "inverted blue");
    // One group by default; the groups given cover the image.
    results("obj.computeshader('grid', 'object')");
    p = download(*output);
    expectPixel(p, 0, 0, {{0.25f, 0.5f, 0.75f, 1}}, "first group");
    expectPixel(p, 1, 0, picture().at(1, 0), "untouched");
    results("obj.computeshader('grid', {'tempbuffer', 'object'}, nil, nil, 3, 2)");
    p = download(*output);
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 3; ++x) expectPixel(p, x, y, {{0.25f, 0.5f, 0.75f, 1}}, "all groups");
    expectCases({
        {"obj.pixelshader('fill', {'object', 'framebuffer'})", "error: invalid shader output parameter"},
        {"obj.pixelshader('fill', 'nothing')", "error: invalid shader output parameter"},
        {"obj.pixelshader('grid', 'object')", "error: invalid shader name"},
        {"obj.pixelshader('fill', 'object', nil, nil, 'blur')", "error: invalid shader blend mode"},
        {"obj.pixelshader('fill', 'object', nil, nil, 'add', 'wrap')", "error: invalid shader sampler type"},
        {"obj.computeshader('grid', 'nothing')", "error: invalid shader output parameter"},
        {"obj.computeshader('fill', 'object')", "error: invalid shader name"},
    });

    // The format-less read-write view also writes a one-channel float image.
    Media::ComputeShader* grid = Script::findComputeShader(*effect, "grid");
    ASSERT_NE(grid, nullptr);
    {
        Platform::Gpu::GpuLock lock;
        auto single = Media::ResourceBuffer::create(2, 1, Media::PixelFormat::R32_FLOAT);
        Media::ShaderResourceBuffer wrapper(*single);
        direct3D->context->csSetUnorderedAccessView(0, wrapper.getUnorderedAccessView());
        grid->dispatch(2, 1, 1);
        direct3D->context->csSetUnorderedAccessView(0, nullptr);
        float values[2] = {0, 0};
        Media::CpuAccessBuffer::readBack(single->texture, values, sizeof values);
        EXPECT_EQ(values[0], 0.25f);
        EXPECT_EQ(values[1], 0.25f);
    }

    // A block that does not compile ends the walk: later blocks are missing.
    blocks =
        "--[[pixelshader@broken:\nfloat4 broken(float4 pos : SV_Position) : SV_Target { return nope; }\n]]\n" + blocks;
    results("obj.pixelshader('fill', 'object')");
    bool warned = false, failed = false;
    for (const auto& line : logged) {
        if (line.type != "WARN") continue;
        warned = warned || (line.place == "Effect::ScriptEffect::CommonResource::createShaderList" &&
                            line.text.starts_with("script shader load faild [Probe]\n") &&
                            line.text.find("nope") != std::string::npos);
        failed = failed || line.text.find("invalid shader name") != std::string::npos;
    }
    EXPECT_TRUE(failed);
    EXPECT_TRUE(warned);
}

INSTANTIATE_TEST_SUITE_P(Engines, ScriptBufferTest, ::testing::Values("lua", "luaJIT"));

}  // namespace
