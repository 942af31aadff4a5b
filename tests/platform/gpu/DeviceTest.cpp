// The device layer on its own: formats, views, copies, draws with Direct3D's
// conventions, blending, compute and the GPU lock.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "GpuTestSupport.h"
#include "platform/gpu/Half.h"
#include "tests/support/TestSupport.h"

using namespace Platform::Gpu;
using GpuTest::device;

namespace {

const char* passVs = R"(
struct VSOut { float4 pos : SV_Position; float2 uv : TEXCOORD0; };
VSOut main(float4 pos : POSITION, float2 uv : TEXCOORD0) { VSOut o; o.pos = pos; o.uv = uv; return o; }
)";

// A full-target quad: positions and texture coordinates, Direct3D style.
struct Quad {
    std::shared_ptr<VertexShader> vs;
    std::shared_ptr<InputLayout> layout;
    std::shared_ptr<Buffer> vertices;
    std::shared_ptr<RasterizerState> noCulling;
    Quad()
    {
        const auto code = GpuTest::compile(passVs, "vs_5_0");
        EXPECT_EQ(device().createVertexShader(code.data(), code.size(), vs), S_OK);
        const InputElementDesc elements[] = {{"POSITION", 0, Format::R32G32B32_FLOAT, 0, 0},
                                             {"TEXCOORD", 0, Format::R32G32_FLOAT, 0, 12}};
        EXPECT_EQ(device().createInputLayout(elements, 2, code.data(), code.size(), layout), S_OK);
        const float data[] = {-1, -1, 0, 0, 1, 1, -1, 0, 1, 1, -1, 1, 0, 0, 0, 1, 1, 0, 1, 0};
        BufferDesc desc{sizeof(data), Usage::defaultUsage, Bind::vertexBuffer};
        SubresourceData initial{data, 0, 0};
        EXPECT_EQ(device().createBuffer(desc, &initial, vertices), S_OK);
        RasterizerDesc r;
        r.cullMode = CullMode::none;
        device().createRasterizerState(r, noCulling);
    }
    void draw(const std::shared_ptr<PixelShader>& ps, std::vector<std::shared_ptr<RenderTargetView>> targets,
              uint32_t w, uint32_t h)
    {
        auto& c = device().immediateContext();
        c.vsSetShader(vs);
        c.psSetShader(ps);
        c.iaSetInputLayout(layout);
        c.iaSetPrimitiveTopology(Topology::triangleStrip);
        c.iaSetVertexBuffer(0, vertices, 20, 0);
        c.rsSetState(noCulling);
        c.omSetRenderTargets(static_cast<uint32_t>(targets.size()), targets.data());
        c.rsSetViewport({0, 0, static_cast<float>(w), static_cast<float>(h), 0, 1});
        c.draw(4, 0);
        c.omSetRenderTargets(0, nullptr);
    }
};

std::shared_ptr<PixelShader> pixelShader(const std::string& source)
{
    const auto code = GpuTest::compile(source, "ps_5_0");
    std::shared_ptr<PixelShader> ps;
    EXPECT_EQ(device().createPixelShader(code.data(), code.size(), ps), S_OK) << device().lastMessage();
    return ps;
}

std::shared_ptr<RenderTargetView> target(const std::shared_ptr<Texture2D>& t)
{
    std::shared_ptr<RenderTargetView> v;
    EXPECT_EQ(device().createRenderTargetView(t, v), S_OK);
    return v;
}

std::shared_ptr<ShaderResourceView> resource(const std::shared_ptr<Texture2D>& t)
{
    std::shared_ptr<ShaderResourceView> v;
    EXPECT_EQ(device().createShaderResourceView(t, v), S_OK);
    return v;
}

}  // namespace

TEST(GpuDevice, EveryFormatUploadsCopiesAndReadsBackExactly)
{
    struct Case {
        int32_t format;
        uint32_t bytes;
        bool target;
    };
    const Case cases[] = {{Format::R32G32B32A32_FLOAT, 16, true}, {Format::R16G16B16A16_FLOAT, 8, true},
                          {Format::R16G16B16A16_UNORM, 8, true},  {Format::R16G16B16A16_SNORM, 8, true},
                          {Format::R32G32_FLOAT, 8, true},        {Format::R8G8B8A8_UNORM, 4, true},
                          {Format::R32_FLOAT, 4, true},           {Format::A8_UNORM, 1, true},
                          {Format::G8R8_G8B8_UNORM, 2, false},    {Format::B8G8R8A8_UNORM, 4, true},
                          {Format::B8G8R8X8_UNORM, 4, true}};
    const uint32_t w = 6, h = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        std::vector<uint8_t> bytes(w * h * c.bytes);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
        if (c.format == Format::R16G16B16A16_FLOAT || c.format == Format::R32G32B32A32_FLOAT ||
            c.format == Format::R32G32_FLOAT || c.format == Format::R32_FLOAT) {
            // Finite values only: NaN payloads need not survive.
            for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i % 61);
        }
        if (c.format == Format::R16G16B16A16_SNORM)  // -32768 reads back as -32767
            for (size_t i = 1; i < bytes.size(); i += 2) bytes[i] &= 0x7f;
        auto t = GpuTest::texture(w, h, c.format, Bind::shaderResource | (c.target ? Bind::renderTarget : 0),
                                  bytes.data(), w * c.bytes);
        ASSERT_TRUE(t);
        auto back = GpuTest::readBack(t);
        if (c.format == Format::B8G8R8X8_UNORM)
            for (size_t i = 3; i < bytes.size(); i += 4) back[i] = bytes[i];
        EXPECT_EQ(back, bytes);
        auto copy = GpuTest::texture(w, h, c.format, Bind::shaderResource);
        device().immediateContext().copyResource(copy, t);
        back = GpuTest::readBack(copy);
        if (c.format == Format::B8G8R8X8_UNORM)
            for (size_t i = 3; i < bytes.size(); i += 4) back[i] = bytes[i];
        EXPECT_EQ(back, bytes);
        if (c.target) {
            const float color[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            device().immediateContext().clearRenderTargetView(target(t), color);
            back = GpuTest::readBack(t);
            if (c.format == Format::A8_UNORM) {
                EXPECT_EQ(back[0], 255);
            }
            if (c.format == Format::R8G8B8A8_UNORM || c.format == Format::B8G8R8A8_UNORM) {
                EXPECT_EQ((std::vector<uint8_t>(back.begin(), back.begin() + 4)), (std::vector<uint8_t>{0, 0, 0, 255}));
            }
        }
    }
}

TEST(GpuDevice, ForbiddenViewsAndTexturesFailWithInvalidArg)
{
    std::shared_ptr<Texture2D> t;
    Texture2DDesc desc{4, 4, Format::G8R8_G8B8_UNORM, Usage::defaultUsage, Bind::shaderResource | Bind::renderTarget};
    EXPECT_EQ(device().createTexture2D(desc, nullptr, t), E_INVALIDARG);
    desc = {4, 0, Format::R8G8B8A8_UNORM, Usage::defaultUsage, Bind::shaderResource};
    EXPECT_EQ(device().createTexture2D(desc, nullptr, t), E_INVALIDARG);
    // Two-pixel formats hold whole pairs.
    desc = {5, 2, Format::G8R8_G8B8_UNORM, Usage::defaultUsage, Bind::shaderResource};
    EXPECT_EQ(device().createTexture2D(desc, nullptr, t), E_INVALIDARG);
    desc.usage = Usage::staging;
    desc.bindFlags = 0;
    desc.cpuRead = true;
    EXPECT_EQ(device().createTexture2D(desc, nullptr, t), E_INVALIDARG);
    auto plain = GpuTest::texture(4, 4, Format::R16G16B16A16_SNORM, Bind::shaderResource);
    std::shared_ptr<RenderTargetView> rtv;
    std::shared_ptr<UnorderedAccessView> uav;
    EXPECT_EQ(device().createRenderTargetView(plain, rtv), E_INVALIDARG);
    EXPECT_EQ(device().createUnorderedAccessView(plain, uav), E_INVALIDARG);
    EXPECT_FALSE(rtv);
}

TEST(GpuDevice, FullTargetDrawHasRowZeroAtTheTopAndUvFromTheTopLeft)
{
    Quad quad;
    auto ps = pixelShader(R"(
float4 main(float4 pos : SV_Position, float2 uv : TEXCOORD0) : SV_Target {
    return float4(pos.x * 10 / 255.0, pos.y * 10 / 255.0, uv.y, 1);
})");
    auto out = GpuTest::texture(4, 4, Format::R8G8B8A8_UNORM, Bind::shaderResource | Bind::renderTarget);
    quad.draw(ps, {target(out)}, 4, 4);
    const auto px = GpuTest::readBack(out);
    // Row 0 in memory has SV_Position.y 0.5 and uv.y 0.125.
    EXPECT_EQ(px[0 * 16 + 1], 5);
    EXPECT_EQ(px[3 * 16 + 1], 35);
    EXPECT_EQ(px[3 * 4 + 0], 35);
    EXPECT_EQ(px[0 * 16 + 2], 32);
    EXPECT_EQ(px[3 * 16 + 2], 223);
}

TEST(GpuDevice, DefaultRasterizerCullsCounterClockwiseTriangles)
{
    // The quad's strip runs counter-clockwise on screen: Direct3D's default state culls it.
    Quad quad;
    auto ps = pixelShader("float4 main(float4 p : SV_Position) : SV_Target { return 1; }");
    auto out = GpuTest::texture(2, 2, Format::R8G8B8A8_UNORM, Bind::shaderResource | Bind::renderTarget);
    const float clear[4] = {0, 0, 0, 0};
    auto& c = device().immediateContext();
    c.clearRenderTargetView(target(out), clear);
    auto rtv = target(out);
    c.vsSetShader(quad.vs);
    c.psSetShader(ps);
    c.iaSetInputLayout(quad.layout);
    c.iaSetPrimitiveTopology(Topology::triangleStrip);
    c.iaSetVertexBuffer(0, quad.vertices, 20, 0);
    c.omSetRenderTargets(1, &rtv);
    c.rsSetViewport({0, 0, 2, 2, 0, 1});
    c.rsSetState(nullptr);
    c.draw(4, 0);
    EXPECT_EQ(GpuTest::readBack(out)[0], 0);
    c.rsSetState(quad.noCulling);
    c.draw(4, 0);
    c.omSetRenderTargets(0, nullptr);
    EXPECT_EQ(GpuTest::readBack(out)[0], 255);
}

TEST(GpuDevice, LoadOutOfRangeAndUnboundTexturesReadZero)
{
    Quad quad;
    auto ps = pixelShader(R"(
Texture2D src : register(t0);
Texture2D unbound : register(t1);
float4 main(float4 pos : SV_Position) : SV_Target {
    return src.Load(int3(int2(pos.xy) - int2(2, 0), 0)) + unbound.Load(int3(0, 0, 0));
})");
    const uint8_t white[4 * 4 * 4] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                      255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                      255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                      255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    auto src = GpuTest::texture(4, 4, Format::R8G8B8A8_UNORM, Bind::shaderResource, white, 16);
    auto out = GpuTest::texture(4, 4, Format::R8G8B8A8_UNORM, Bind::shaderResource | Bind::renderTarget);
    auto& c = device().immediateContext();
    c.psSetShaderResource(0, resource(src));
    c.psSetShaderResource(1, nullptr);
    quad.draw(ps, {target(out)}, 4, 4);
    c.psSetShaderResource(0, nullptr);
    const auto px = GpuTest::readBack(out);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(px[x * 4 + 3], x < 2 ? 0 : 255) << x;  // x-2 < 0 is out of range
}

TEST(GpuDevice, BlendStatesDualSourceAndTwoTargets)
{
    Quad quad;
    auto ps = pixelShader(R"(
struct Out { float4 a : SV_Target0; float4 b : SV_Target1; };
Out main(float4 pos : SV_Position) { Out o; o.a = float4(1, 0.5, 0, 0.5); o.b = float4(0.25, 0.25, 0.25, 0.25); return o; })");
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    auto& c = device().immediateContext();
    auto t0 = GpuTest::texture(2, 2, Format::R8G8B8A8_UNORM, Bind::shaderResource | Bind::renderTarget);
    auto t1 = GpuTest::texture(2, 2, Format::R8G8B8A8_UNORM, Bind::shaderResource | Bind::renderTarget);
    // Two targets, no blending: each gets its own output.
    c.omSetBlendState(nullptr, nullptr, 0xffffffff);
    quad.draw(ps, {target(t0), target(t1)}, 2, 2);
    EXPECT_EQ(GpuTest::readBack(t0)[1], 128);
    EXPECT_EQ(GpuTest::readBack(t1)[0], 64);

    // Source-over with the first output's alpha: 1*0.5 + 0.5*0.5 = 0.75.
    BlendDesc over;
    over.renderTarget[0] = {true,       Blend::srcAlpha,    Blend::invSrcAlpha, BlendOp::add,
                            Blend::one, Blend::invSrcAlpha, BlendOp::add,       0xf};
    std::shared_ptr<BlendState> overState;
    device().createBlendState(over, overState);
    c.clearRenderTargetView(target(t0), grey);
    c.omSetBlendState(overState, nullptr, 0xffffffff);
    quad.draw(ps, {target(t0)}, 2, 2);
    auto px = GpuTest::readBack(t0);
    EXPECT_NEAR(px[0], 191, 1);
    EXPECT_EQ(px[3], 255);

    // Dual source: dest * second output: 0.5 * 0.25 + first output * 1.
    BlendDesc dual;
    dual.renderTarget[0] = {true,       Blend::one,  Blend::src1Color, BlendOp::add,
                            Blend::one, Blend::zero, BlendOp::add,     0xf};
    std::shared_ptr<BlendState> dualState;
    device().createBlendState(dual, dualState);
    c.clearRenderTargetView(target(t0), grey);
    c.omSetBlendState(dualState, nullptr, 0xffffffff);
    quad.draw(ps, {target(t0)}, 2, 2);
    px = GpuTest::readBack(t0);
    EXPECT_NEAR(px[1], 128 + 32, 1);  // 0.5 + 0.5*0.25
    EXPECT_NEAR(px[2], 32, 1);
    c.omSetBlendState(nullptr, nullptr, 0xffffffff);
}

TEST(GpuDevice, ConstantBufferPackingReachesTheShader)
{
    // Direct3D packing: a@0 b@4 c@16 d[0..2]@32,48,64 m@80 e@324 (packoffset c20.y).
    Quad quad;
    auto ps = pixelShader(R"(
cbuffer Params : register(b0) {
    float a; float2 b; float3 c; float d[3]; float4x4 m; float e : packoffset(c20.y);
};
struct Out { float4 o0 : SV_Target0; float4 o1 : SV_Target1; };
Out main(float4 pos : SV_Position) {
    Out o; o.o0 = float4(a, b.y, c.z, d[2]); o.o1 = float4(m[1][2], m._m30, e, d[1]); return o;
})");
    std::vector<float> data(336 / 4, 0.0f);
    data[0] = 1;       // a
    data[2] = 2;       // b.y
    data[6] = 3;       // c.z
    data[64 / 4] = 4;  // d[2]
    data[48 / 4] = 9;  // d[1]
    // Column-major float4x4: column j at 80 + 16 j; m[1][2] is row 1, column 2; _m30 row 3 column 0.
    data[(80 + 16 * 2) / 4 + 1] = 5;
    data[80 / 4 + 3] = 6;
    data[324 / 4] = 7;  // e
    for (float& v : data) v /= 10.0f;
    std::shared_ptr<Buffer> cb;
    BufferDesc desc{336, Usage::defaultUsage, Bind::constantBuffer};
    ASSERT_EQ(device().createBuffer(desc, nullptr, cb), S_OK);
    auto& c = device().immediateContext();
    c.updateSubresource(cb, data.data());
    c.psSetConstantBuffer(0, cb);
    auto t0 = GpuTest::texture(1, 1, Format::R32G32B32A32_FLOAT, Bind::shaderResource | Bind::renderTarget);
    auto t1 = GpuTest::texture(1, 1, Format::R32G32B32A32_FLOAT, Bind::shaderResource | Bind::renderTarget);
    quad.draw(ps, {target(t0), target(t1)}, 1, 1);
    float got[8];
    std::memcpy(got, GpuTest::readBack(t0).data(), 16);
    std::memcpy(got + 4, GpuTest::readBack(t1).data(), 16);
    const float want[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.9f};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << i;
    c.psSetConstantBuffer(0, nullptr);
}

TEST(GpuDevice, ComputeShaderWritesThroughUnorderedAccessView)
{
    const auto code = GpuTest::compile(R"(
RWTexture2D<float4> output : register(u0);
[numthreads(8, 8, 1)]
void main(uint3 id : SV_DispatchThreadID) { output[id.xy] = float4(id.x / 255.0, id.y / 255.0, 0, 1); })",
                                       "cs_5_0");
    std::shared_ptr<ComputeShader> cs;
    ASSERT_EQ(device().createComputeShader(code.data(), code.size(), cs), S_OK) << device().lastMessage();
    EXPECT_EQ(cs->code().threadGroup[0], 8u);
    auto out = GpuTest::texture(8, 8, Format::R16G16B16A16_FLOAT, Bind::shaderResource | Bind::unorderedAccess);
    std::shared_ptr<UnorderedAccessView> uav;
    ASSERT_EQ(device().createUnorderedAccessView(out, uav), S_OK);
    auto& c = device().immediateContext();
    c.csSetShader(cs);
    c.csSetUnorderedAccessView(0, uav);
    c.dispatch(1, 1, 1);
    c.csSetUnorderedAccessView(0, nullptr);
    const auto px = GpuTest::readBack(out);
    uint16_t h[4];
    std::memcpy(h, &px[(3 * 8 + 5) * 8], 8);
    EXPECT_NEAR(halfToFloat(h[0]), 5 / 255.0f, 1e-4);
    EXPECT_NEAR(halfToFloat(h[1]), 3 / 255.0f, 1e-4);
    EXPECT_EQ(halfToFloat(h[3]), 1.0f);
}

TEST(GpuDevice, RasterizerOrderedReadModifyWriteFollowsPrimitiveOrder)
{
    ASSERT_TRUE(device().rasterizerOrderedViewsSupported());
    Quad quad;
    // Three overlapping quads in one draw, each doubling the value and adding
    // its number (the texture coordinate's x): only primitive order gives
    // 2 * (2 * 1 + 2) + 3 = 11 everywhere.
    auto ps = pixelShader(R"(
RasterizerOrderedTexture2D<float> acc : register(u1);
float4 main(float4 pos : SV_Position, float2 k : TEXCOORD0) : SV_Target {
    int2 p = int2(pos.xy); acc[p] = acc[p] * 2 + k.x; return 0; })");
    std::vector<float> vertices;
    for (int k = 1; k <= 3; ++k) {
        const float corners[6][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        for (const auto& c : corners) vertices.insert(vertices.end(), {c[0], c[1], 0, static_cast<float>(k), 0});
    }
    std::shared_ptr<Buffer> buffer;
    BufferDesc desc{static_cast<uint32_t>(vertices.size() * 4), Usage::defaultUsage, Bind::vertexBuffer};
    SubresourceData initial{vertices.data(), 0, 0};
    ASSERT_EQ(device().createBuffer(desc, &initial, buffer), S_OK);
    auto out = GpuTest::texture(16, 16, Format::R8G8B8A8_UNORM, Bind::shaderResource | Bind::renderTarget);
    const std::vector<float> zeros(16 * 16, 0.0f);
    auto accT =
        GpuTest::texture(16, 16, Format::R32_FLOAT, Bind::shaderResource | Bind::unorderedAccess, zeros.data(), 64);
    std::shared_ptr<UnorderedAccessView> uav;
    ASSERT_EQ(device().createUnorderedAccessView(accT, uav), S_OK);
    auto& c = device().immediateContext();
    auto rtv = target(out);
    c.vsSetShader(quad.vs);
    c.psSetShader(ps);
    c.iaSetInputLayout(quad.layout);
    c.iaSetPrimitiveTopology(Topology::triangleList);
    c.iaSetVertexBuffer(0, buffer, 20, 0);
    c.omSetRenderTargetsAndUnorderedAccessViews(1, &rtv, 1, 1, &uav);
    c.rsSetViewport({0, 0, 16, 16, 0, 1});
    c.rsSetState(quad.noCulling);
    c.draw(18, 0);
    c.omSetRenderTargets(0, nullptr);
    const auto px = GpuTest::readBack(accT);
    for (int i = 0; i < 16 * 16; ++i) {
        float v;
        std::memcpy(&v, &px[i * 4], 4);
        ASSERT_EQ(v, 11.0f) << i;
    }
}

TEST(GpuDevice, TwoThreadsRenderInTurnThroughTheLock)
{
    Quad quad;
    auto ps = pixelShader(R"(
float4 main(float4 pos : SV_Position, float2 uv : TEXCOORD0) : SV_Target { return float4(uv, pos.x / 8, 1); })");
    auto render = [&] {
        GpuLock lock;
        auto out = GpuTest::texture(8, 8, Format::R8G8B8A8_UNORM, Bind::shaderResource | Bind::renderTarget);
        quad.draw(ps, {target(out)}, 8, 8);
        return GpuTest::readBack(out);
    };
    const auto single = render();
    std::vector<uint8_t> results[2][5];
    const uint64_t before = GpuLock::handOverCount();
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
    EXPECT_GT(GpuLock::handOverCount(), before);
}

// Strict turns with nothing read back in between: whatever one thread queued
// must reach the GPU before and in order with what the next thread queues.
TEST(GpuDevice, WorkQueuedBeforeAHandOverStaysInOrder)
{
    Quad quad;
    auto ps = pixelShader(R"(
cbuffer K : register(b0) { float4 colour; };
float4 main(float4 pos : SV_Position, float2 uv : TEXCOORD0) : SV_Target { return colour; })");
    std::shared_ptr<Buffer> constants[2];
    for (auto& k : constants) device().createBuffer({16, Usage::defaultUsage, Bind::constantBuffer}, nullptr, k);
    auto shared = GpuTest::texture(4, 1, Format::R8G8B8A8_UNORM, Bind::shaderResource | Bind::renderTarget);
    std::shared_ptr<Texture2D> own[2];
    std::mutex m;
    std::condition_variable turnChanged;
    int turn = 0;
    constexpr int rounds = 6;
    auto run = [&](int me) {
        {
            GpuLock lock;
            own[me] = GpuTest::texture(2, 2, Format::R8G8B8A8_UNORM, Bind::shaderResource | Bind::renderTarget);
        }
        for (int round = 0; round < rounds; ++round) {
            std::unique_lock l(m);
            turnChanged.wait(l, [&] { return turn % 2 == me; });
            {
                GpuLock lock;
                auto& c = device().immediateContext();
                const float colour[4] = {float(me), float(round) * 0.125f + 0.0625f, 0.5f, 1};
                c.updateSubresource(constants[me], colour);
                c.psSetConstantBuffer(0, constants[me]);
                quad.draw(ps, {target(own[me])}, 2, 2);
                // Turn t covers the first 4 - t % 4 pixels of the shared target.
                quad.draw(ps, {target(shared)}, 4 - turn % 4, 1);
            }
            ++turn;
            turnChanged.notify_all();
        }
    };
    const uint64_t before = GpuLock::handOverCount();
    std::thread a(run, 0), b(run, 1);
    a.join();
    b.join();
    EXPECT_GE(GpuLock::handOverCount() - before, uint64_t(2 * rounds - 1));
    GpuLock lock;
    for (int me = 0; me < 2; ++me) {
        const auto px = GpuTest::readBack(own[me]);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(px[i * 4], me * 255) << me;
            EXPECT_EQ(px[i * 4 + 1], 175) << me;  // the last round's colour
        }
    }
    // Pixel i was last drawn in turn 11 - i: by thread 1, 0, 1, 0, in rounds 5, 5, 4, 4.
    const auto px = GpuTest::readBack(shared);
    const int red[4] = {255, 0, 255, 0}, green[4] = {175, 175, 143, 143};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(px[i * 4], red[i]) << i;
        EXPECT_EQ(px[i * 4 + 1], green[i]) << i;
    }
}

// Draws issue only the state that changed: every change between draws must
// still take effect, whichever state object, rectangle or factor changed.
TEST(GpuDevice, StateChangesBetweenDrawsAllTakeEffect)
{
    Quad quad;
    auto ps = pixelShader(R"(
cbuffer K : register(b0) { float4 colour; };
float4 main(float4 pos : SV_Position, float2 uv : TEXCOORD0) : SV_Target { return colour; })");
    std::shared_ptr<Buffer> k;
    device().createBuffer({16, Usage::defaultUsage, Bind::constantBuffer}, nullptr, k);
    auto out = GpuTest::texture(4, 1, Format::R8G8B8A8_UNORM, Bind::shaderResource | Bind::renderTarget);
    auto& c = device().immediateContext();
    BlendDesc addDesc;
    addDesc.renderTarget[0] = {true, Blend::one, Blend::one, BlendOp::add, Blend::one, Blend::one, BlendOp::add, 0xf};
    std::shared_ptr<BlendState> add, sameAdd, factor;
    device().createBlendState(addDesc, add);
    device().createBlendState(addDesc, sameAdd);
    BlendDesc factorDesc;
    factorDesc.renderTarget[0] = {true,       Blend::blendFactor, Blend::zero,  BlendOp::add,
                                  Blend::one, Blend::zero,        BlendOp::add, 0xf};
    device().createBlendState(factorDesc, factor);
    RasterizerDesc r;
    r.cullMode = CullMode::none;
    r.scissorEnable = true;
    std::shared_ptr<RasterizerState> scissored;
    device().createRasterizerState(r, scissored);
    GpuLock lock;
    auto drawColour = [&](float v, uint32_t width) {
        const float colour[4] = {v, v, v, v};
        c.updateSubresource(k, colour);
        c.psSetConstantBuffer(0, k);
        quad.draw(ps, {target(out)}, width, 1);
    };
    auto red = [&] {
        const auto px = GpuTest::readBack(out);
        return std::vector<int>{px[0], px[4], px[8], px[12]};
    };
    struct Step {
        const char* what;
        std::function<void()> run;
        std::vector<int> expected;
    };
    const float more[4] = {0.4f, 0.4f, 0.4f, 0.4f}, less[4] = {0.2f, 0.2f, 0.2f, 0.2f};
    const std::vector<Step> steps = {
        {"replace", [&] { drawColour(0.2f, 4); }, {51, 51, 51, 51}},
        {"add",
         [&] {
             c.omSetBlendState(add, nullptr, ~0u);
             drawColour(0.2f, 4);
         },
         {102, 102, 102, 102}},
        {"narrower viewport", [&] { drawColour(0.2f, 2); }, {153, 153, 102, 102}},
        {"another object, same add",
         [&] {
             c.omSetBlendState(sameAdd, nullptr, ~0u);
             drawColour(0.2f, 4);
         },
         {204, 204, 153, 153}},
        {"blend off",
         [&] {
             c.omSetBlendState(nullptr, nullptr, ~0u);
             drawColour(0.0f, 4);
         },
         {0, 0, 0, 0}},
        {"factor 0.4",
         [&] {
             c.omSetBlendState(factor, more, ~0u);
             drawColour(1.0f, 4);
         },
         {102, 102, 102, 102}},
        {"factor 0.2",
         [&] {
             c.omSetBlendState(factor, less, ~0u);
             drawColour(1.0f, 4);
         },
         {51, 51, 51, 51}},
        {"scissor 1-3",
         [&] {
             c.omSetBlendState(nullptr, nullptr, ~0u);
             c.rsSetState(scissored);
             c.rsSetScissorRect({1, 0, 3, 1});
             quad.noCulling = scissored;
             drawColour(1.0f, 4);
         },
         {51, 255, 255, 51}},
        {"scissor 3-4",
         [&] {
             c.rsSetScissorRect({3, 0, 4, 1});
             drawColour(0.0f, 4);
         },
         {51, 255, 255, 0}},
        {"scissor off",
         [&] {
             RasterizerDesc plain;
             plain.cullMode = CullMode::none;
             device().createRasterizerState(plain, quad.noCulling);
             drawColour(0.2f, 4);
         },
         {51, 51, 51, 51}},
    };
    for (const auto& step : steps) {
        step.run();
        EXPECT_EQ(red(), step.expected) << step.what;
    }
    // GL calls made behind the layer's back, then forgotten.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, 1, 1);
    glEnablei(GL_BLEND, 0);
    c.forgetAppliedState();
    drawColour(0.4f, 4);
    EXPECT_EQ(red(), (std::vector<int>{102, 102, 102, 102}));
}

// G8R8_G8B8 rows expanded on the GPU: each pixel (R, its G, B, 1), for a
// whole upload and for a box of pairs; a box that splits a pair is dropped.
// Read back, the rows are the bytes that went up.
TEST(GpuDevice, PackedYuvUploadsExpandPerPixel)
{
    Quad quad;
    auto reader = pixelShader(R"(
Texture2D src : register(t0);
float4 main(float4 p : SV_Position) : SV_Target { return src.Load(int3(p.xy, 0)); })");
    constexpr uint32_t w = 6, h = 2;
    uint8_t rows[h][w * 2];
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t i = 0; i < w * 2; ++i) rows[y][i] = static_cast<uint8_t>(10 + y * 100 + i * 7);
    auto yuy = GpuTest::texture(w, h, Format::G8R8_G8B8_UNORM, Bind::shaderResource, rows, w * 2);
    const uint8_t boxRows[8] = {201, 202, 203, 204, 205, 206, 207, 208};
    auto& c = device().immediateContext();
    const Box b{2, 1, 0, 6, 2, 1};
    c.updateSubresource(yuy, &b, boxRows, 8);
    // A box that splits a pair is dropped, as Direct3D drops it.
    const uint8_t stray[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    const Box odd{1, 0, 0, 4, 1, 1};
    c.updateSubresource(yuy, &odd, stray, 8);
    auto out = GpuTest::texture(w, h, Format::R8G8B8A8_UNORM, Bind::shaderResource | Bind::renderTarget);
    c.psSetShaderResource(0, resource(yuy));
    quad.draw(reader, {target(out)}, w, h);
    c.psSetShaderResource(0, nullptr);
    const auto px = GpuTest::readBack(out);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const bool boxed = y == 1 && x >= 2;
            const uint8_t* pair = boxed ? &boxRows[(x - 2) / 2 * 4] : &rows[y][x / 2 * 4];
            const std::vector<uint8_t> expected = {pair[1], x % 2 == 1 ? pair[2] : pair[0], pair[3], 255};
            EXPECT_EQ((std::vector<uint8_t>(px.begin() + (y * w + x) * 4, px.begin() + (y * w + x) * 4 + 4)), expected)
                << x << "," << y;
        }
    std::vector<uint8_t> expectedRows(rows[0], rows[0] + w * 2 * h);
    std::memcpy(&expectedRows[w * 2 + 4], boxRows, 8);
    EXPECT_EQ(GpuTest::readBack(yuy), expectedRows);
}

TEST(GpuCompiler, ErrorsAndWarningsFailWithPlacedMessages)
{
    auto bad =
        compileHlsl("script.hlsl", "float4 main() : SV_Target {\n  return undefinedThing;\n}\n", "main", "ps_5_0");
    EXPECT_EQ(bad.result, E_FAIL);
    EXPECT_NE(bad.errors.find("script.hlsl(2,"), std::string::npos) << bad.errors;
    EXPECT_NE(bad.errors.find("): error: "), std::string::npos) << bad.errors;
    EXPECT_TRUE(bad.code.empty());
    auto warned =
        compileHlsl("w.hlsl", "float4 main() : SV_Target {\n  float4 x = 1;\n  [fooattr] x += 2;\n  return x;\n}\n",
                    "main", "ps_5_0");
    EXPECT_EQ(warned.result, E_FAIL);
    EXPECT_NE(warned.errors.find("w.hlsl(3,1): warning: 'fooattr' : unrecognized attribute"), std::string::npos)
        << warned.errors;
    auto unknownProfile = compileHlsl("x", "float4 main() : SV_Target { return 0; }", "main", "gs_5_0");
    EXPECT_EQ(unknownProfile.result, E_FAIL);
    ShaderCode code;
    const uint8_t junk[16] = {1, 2, 3};
    EXPECT_FALSE(ShaderCode::deserialize(junk, sizeof(junk), code));
    auto good = compileHlsl("x", "float4 main() : SV_Target { return 0; }", "main", "ps_5_0");
    ASSERT_EQ(good.result, S_OK);
    EXPECT_FALSE(ShaderCode::deserialize(good.code.data(), good.code.size() - 1, code));
    EXPECT_TRUE(ShaderCode::deserialize(good.code.data(), good.code.size(), code));
}

TEST(GpuCompiler, SignatureKeepsDeclaredInputsAndTheirSpelling)
{
    auto out = compileHlsl("x", R"(
float4 main(float4 p : SV_Position, float2 uv : TEXCOORD0, float2 unused : TexCoord1) : SV_Target { return p + uv.x; })",
                           "main", "ps_5_0");
    ASSERT_EQ(out.result, S_OK) << out.errors;
    ShaderCode code;
    ASSERT_TRUE(ShaderCode::deserialize(out.code.data(), out.code.size(), code));
    ASSERT_EQ(code.inputs.size(), 3u);
    EXPECT_EQ(code.inputs[0].semanticName, "SV_Position");
    EXPECT_EQ(code.inputs[0].componentType, ComponentType::float32);
    EXPECT_EQ(code.inputs[0].mask, 0xf);
    EXPECT_EQ(code.inputs[1].semanticName, "TEXCOORD");
    EXPECT_EQ(code.inputs[1].mask, 0x3);
    EXPECT_EQ(code.inputs[2].semanticName, "TexCoord");
    EXPECT_EQ(code.inputs[2].semanticIndex, 1u);
}

TEST(GpuDevice, EmulatedFormatsDrawAndSampleAsDirect3D)
{
    Quad quad;
    auto& c = device().immediateContext();
    // A8 target: the output's alpha lands, blended with the alpha factors.
    auto ps = pixelShader("float4 main(float4 p : SV_Position) : SV_Target { return float4(1, 0.2, 0.2, 0.5); }");
    auto mask = GpuTest::texture(2, 2, Format::A8_UNORM, Bind::shaderResource | Bind::renderTarget);
    c.omSetBlendState(nullptr, nullptr, 0xffffffff);
    quad.draw(ps, {target(mask)}, 2, 2);
    EXPECT_EQ(GpuTest::readBack(mask)[0], 128);
    BlendDesc add;
    add.renderTarget[0] = {true,       Blend::srcColor, Blend::one, BlendOp::add, Blend::srcAlpha,
                           Blend::one, BlendOp::add,    0xf};
    std::shared_ptr<BlendState> addState;
    device().createBlendState(add, addState);
    c.omSetBlendState(addState, nullptr, 0xffffffff);
    quad.draw(ps, {target(mask)}, 2, 2);  // 0.5 * 0.5 + 0.5
    c.omSetBlendState(nullptr, nullptr, 0xffffffff);
    EXPECT_NEAR(GpuTest::readBack(mask)[0], 191, 1);

    // BGRA target: memory in B, G, R, A order.
    auto bgra = GpuTest::texture(2, 2, Format::B8G8R8A8_UNORM, Bind::shaderResource | Bind::renderTarget);
    quad.draw(ps, {target(bgra)}, 2, 2);
    const auto px = GpuTest::readBack(bgra);
    EXPECT_EQ((std::vector<uint8_t>(px.begin(), px.begin() + 4)), (std::vector<uint8_t>{51, 51, 255, 128}));

    // Sampling: A8 gives (0, 0, 0, a), BGRX an opaque alpha, G8R8_G8B8 (R, G, B) of each pixel's pair.
    auto reader = pixelShader(R"(
Texture2D a8 : register(t0);
Texture2D bgrx : register(t1);
Texture2D yuy : register(t2);
struct Out { float4 a : SV_Target0; float4 b : SV_Target1; float4 c : SV_Target2; };
Out main(float4 p : SV_Position) { int3 q = int3(p.xy, 0); Out o; o.a = a8.Load(q); o.b = bgrx.Load(q); o.c = yuy.Load(q); return o; })");
    const uint8_t alpha[2] = {77, 200};
    const uint8_t bgrxRows[8] = {10, 20, 30, 0, 40, 50, 60, 7};
    const uint8_t packed[4] = {100, 50, 150, 250};  // G0 R G1 B: Y0 U Y1 V
    auto a8 = GpuTest::texture(2, 1, Format::A8_UNORM, Bind::shaderResource, alpha, 2);
    auto x8 = GpuTest::texture(2, 1, Format::B8G8R8X8_UNORM, Bind::shaderResource, bgrxRows, 8);
    auto yuy = GpuTest::texture(2, 1, Format::G8R8_G8B8_UNORM, Bind::shaderResource, packed, 4);
    c.psSetShaderResource(0, resource(a8));
    c.psSetShaderResource(1, resource(x8));
    c.psSetShaderResource(2, resource(yuy));
    auto o0 = GpuTest::texture(2, 1, Format::R8G8B8A8_UNORM, Bind::shaderResource | Bind::renderTarget);
    auto o1 = GpuTest::texture(2, 1, Format::R8G8B8A8_UNORM, Bind::shaderResource | Bind::renderTarget);
    auto o2 = GpuTest::texture(2, 1, Format::R8G8B8A8_UNORM, Bind::shaderResource | Bind::renderTarget);
    quad.draw(reader, {target(o0), target(o1), target(o2)}, 2, 1);
    for (uint32_t i = 0; i < 3; ++i) c.psSetShaderResource(i, nullptr);
    EXPECT_EQ(GpuTest::readBack(o0), (std::vector<uint8_t>{0, 0, 0, 77, 0, 0, 0, 200}));
    EXPECT_EQ(GpuTest::readBack(o1), (std::vector<uint8_t>{30, 20, 10, 255, 60, 50, 40, 255}));
    EXPECT_EQ(GpuTest::readBack(o2), (std::vector<uint8_t>{50, 100, 250, 255, 50, 150, 250, 255}));
}

TEST(GpuDevice, SamplersFilterAndClampAsDirect3D)
{
    Quad quad;
    auto ps = pixelShader(R"(
Texture2D src : register(t0);
SamplerState s : register(s0);
float4 main(float4 p : SV_Position, float2 uv : TEXCOORD0) : SV_Target { return src.Sample(s, uv); })");
    const uint8_t rows[8] = {0, 0, 0, 255, 255, 255, 255, 255};
    auto src = GpuTest::texture(2, 1, Format::R8G8B8A8_UNORM, Bind::shaderResource, rows, 8);
    auto out = GpuTest::texture(4, 1, Format::R8G8B8A8_UNORM, Bind::shaderResource | Bind::renderTarget);
    auto& c = device().immediateContext();
    c.psSetShaderResource(0, resource(src));
    struct Case {
        uint32_t filter;
        uint8_t expected[4];
    };
    const Case cases[] = {{static_cast<uint32_t>(Filter::minMagMipPoint), {0, 0, 255, 255}},
                          {static_cast<uint32_t>(Filter::minMagMipLinear), {0, 64, 191, 255}}};
    for (const auto& k : cases) {
        SamplerDesc desc;
        desc.filter = k.filter;
        std::shared_ptr<SamplerState> sampler;
        ASSERT_EQ(device().createSamplerState(desc, sampler), S_OK);
        c.psSetSampler(0, sampler);
        quad.draw(ps, {target(out)}, 4, 1);
        const auto px = GpuTest::readBack(out);
        for (int x = 0; x < 4; ++x) EXPECT_NEAR(px[x * 4], k.expected[x], 1) << k.filter << " " << x;
    }
    c.psSetSampler(0, nullptr);
    c.psSetShaderResource(0, nullptr);
}

TEST(GpuDevice, ANewTargetInARecycledTextureNameIsDrawnInto)
{
    Quad quad;
    auto ps = pixelShader("float4 main(float4 p : SV_Position) : SV_Target { return 1; }");
    for (int i = 0; i < 3; ++i) {
        auto out = GpuTest::texture(2, 2, Format::R8G8B8A8_UNORM, Bind::shaderResource | Bind::renderTarget);
        quad.draw(ps, {target(out)}, 2, 2);
        EXPECT_EQ(GpuTest::readBack(out)[0], 255) << i;
    }
}

TEST(GpuHalf, FloatsBecomeHalvesRoundedToNearestEven)
{
    const struct {
        float value;
        uint16_t half;
    } cases[] = {{1.0f, 0x3c00},          {-2.0f, 0xc000},          {0.1f, 0x2e66},          {65504.0f, 0x7bff},
                 {65520.0f, 0x7c00},      {1e-8f, 0x0000},          {5.9604645e-8f, 0x0001}, {6.1035156e-5f, 0x0400},
                 {1.0009765625f, 0x3c01}, {1.00048828125f, 0x3c00}, {1.00146484375f, 0x3c02}};
    for (const auto& c : cases) {
        EXPECT_EQ(floatToHalf(c.value), c.half) << c.value;
        if (c.half != 0x7c00 && c.value > 1e-7f) {
            EXPECT_NEAR(halfToFloat(c.half), c.value, c.value * 1e-3f);
        }
    }
    auto t = GpuTest::texture(1, 1, Format::R16G16B16A16_FLOAT, Bind::shaderResource | Bind::renderTarget);
    const float color[4] = {0.1f, 1.0f, -2.0f, 0.5f};
    device().immediateContext().clearRenderTargetView(target(t), color);
    uint16_t h[4];
    std::memcpy(h, GpuTest::readBack(t).data(), 8);
    EXPECT_EQ(h[0], 0x2e66);
    EXPECT_EQ(h[2], 0xc000);
    EXPECT_EQ(h[3], 0x3800);
}

TEST(GpuCompiler, IncludesAreReadBesideTheIncludingFile)
{
    TestSupport::TempDir dir;
    TestSupport::writeFile(dir.file("common.hlsli"), "float4 tint() { return float4(0, 1, 0, 1); }\n");
    const std::string name = dir.file("main.hlsl");
    auto out = compileHlsl(name, "#include \"common.hlsli\"\nfloat4 main() : SV_Target { return tint(); }\n", "main",
                           "ps_5_0");
    EXPECT_EQ(out.result, S_OK) << out.errors;
    auto missing =
        compileHlsl(name, "#include \"absent.hlsli\"\nfloat4 main() : SV_Target { return 0; }\n", "main", "ps_5_0");
    EXPECT_EQ(missing.result, E_FAIL);
    EXPECT_NE(missing.errors.find("absent.hlsli"), std::string::npos) << missing.errors;
}

TEST(GpuDevice, StagesLinkBySemanticNotByOrder)
{
    const auto vsCode = GpuTest::compile(R"(
struct Out { float4 pos : SV_Position; float4 extra : TEXCOORD1; float4 color : COLOR0; };
Out main(float4 pos : POSITION) { Out o; o.pos = pos; o.extra = float4(0.25, 0, 0, 0); o.color = float4(0, 0.5, 0, 1); return o; })",
                                         "vs_5_0");
    std::shared_ptr<VertexShader> vs;
    ASSERT_EQ(device().createVertexShader(vsCode.data(), vsCode.size(), vs), S_OK);
    const InputElementDesc element = {"POSITION", 0, Format::R32G32B32_FLOAT, 0, 0};
    std::shared_ptr<InputLayout> layout;
    ASSERT_EQ(device().createInputLayout(&element, 1, vsCode.data(), vsCode.size(), layout), S_OK);
    // A layout that leaves a declared input unfed is refused.
    const InputElementDesc wrong = {"TEXCOORD", 0, Format::R32G32_FLOAT, 0, 0};
    std::shared_ptr<InputLayout> refused;
    EXPECT_EQ(device().createInputLayout(&wrong, 1, vsCode.data(), vsCode.size(), refused), E_INVALIDARG);
    auto ps = pixelShader(R"(
float4 main(float4 pos : SV_Position, float4 color : COLOR0, float4 extra : TEXCOORD1) : SV_Target {
    return float4(extra.x, color.y, 0, 1); })");
    Quad quad;
    quad.vs = vs;
    quad.layout = layout;
    auto out = GpuTest::texture(2, 2, Format::R8G8B8A8_UNORM, Bind::shaderResource | Bind::renderTarget);
    quad.draw(ps, {target(out)}, 2, 2);
    const auto px = GpuTest::readBack(out);
    EXPECT_EQ(px[0], 64);
    EXPECT_EQ(px[1], 128);
}

// A subpass input reads the target's own pixel: in place where the driver
// can, else from the texture its register names (the copy the caller binds).
// The target's format shapes what is read as a texture of it would: A8 gives
// (0, 0, 0, a), BGRX an alpha of 1.
TEST(GpuDevice, ASubpassInputReadsTheTargetInPlaceOrItsRegistersCopy)
{
    const std::string source = R"(
Texture2D other : register(t0);
[[vk::input_attachment_index(0)]] SubpassInput<float4> under : register(t1);
float4 main(float4 p : SV_Position) : SV_Target {
    float4 u = under.SubpassLoad();
    return float4(u.rgb * 0.5 + u.a * 0.25, u.a * 0.5) + other.Load(int3(p.xy, 0)); })";
    Quad quad;
    auto& c = device().immediateContext();
    c.omSetBlendState(nullptr, nullptr, 0xffffffff);
    const uint8_t otherPixels[8] = {4, 8, 12, 16, 20, 24, 28, 32};
    auto other = GpuTest::texture(2, 1, Format::R8G8B8A8_UNORM, Bind::shaderResource, otherPixels, 8);
    struct Case {
        const char* what;
        int32_t format;
        std::vector<uint8_t> target, copy;  // two pixels each
    };
    const Case cases[] = {
        {"RGBA", Format::R8G8B8A8_UNORM, {200, 100, 40, 120, 0, 255, 80, 60}, {10, 30, 50, 70, 90, 110, 130, 150}},
        {"A8", Format::A8_UNORM, {200, 100}, {40, 60}},
        {"BGRX", Format::B8G8R8X8_UNORM, {200, 100, 40, 7, 0, 255, 80, 9}, {10, 30, 50, 0, 90, 110, 130, 0}},
    };
    for (bool inPlace : {true, false}) {
        device().setTargetReads(inPlace);
        const auto code = GpuTest::compile(source, "ps_5_0");
        std::shared_ptr<PixelShader> ps;
        ASSERT_EQ(device().createPixelShader(code.data(), code.size(), ps), S_OK) << device().lastMessage();
        EXPECT_EQ(ps->readsTargetInPlace(), device().targetReads());
        for (const Case& k : cases) {
            const uint32_t size = static_cast<uint32_t>(k.target.size() / 2);
            const auto bind = Bind::shaderResource | Bind::renderTarget;
            auto out = GpuTest::texture(2, 1, k.format, bind, k.target.data(), size * 2);
            auto copy = GpuTest::texture(2, 1, k.format, Bind::shaderResource, k.copy.data(), size * 2);
            c.psSetShaderResource(0, resource(other));
            c.psSetShaderResource(1, resource(copy));
            quad.draw(ps, {target(out)}, 2, 1);
            c.psSetShaderResource(0, nullptr);
            c.psSetShaderResource(1, nullptr);
            // What the shader gives, in the target's bytes, for the pixels it read.
            const std::vector<uint8_t>& read = ps->readsTargetInPlace() ? k.target : k.copy;
            std::vector<uint8_t> want(read.size());
            for (uint32_t i = 0; i < 2; ++i) {
                const uint8_t* o = otherPixels + i * 4;
                const uint8_t* r = read.data() + i * size;
                auto unit = [](double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
                if (k.format == Format::A8_UNORM) {
                    want[i] = unit(r[0] / 255.0 * 0.5 + o[3] / 255.0);
                    continue;
                }
                const bool bgr = k.format == Format::B8G8R8X8_UNORM;
                const double a = bgr ? 1.0 : r[3] / 255.0;
                for (int ch = 0; ch < 3; ++ch) {
                    const int stored = bgr ? 2 - ch : ch;  // memory order of the red, green, blue channel
                    want[i * 4 + stored] = unit(r[stored] / 255.0 * 0.5 + a * 0.25 + o[ch] / 255.0);
                }
                want[i * 4 + 3] = unit(a * 0.5 + o[3] / 255.0);
            }
            auto got = GpuTest::readBack(out);
            if (k.format == Format::B8G8R8X8_UNORM) got[3] = want[3], got[7] = want[7];  // the unused byte
            for (size_t i = 0; i < got.size(); ++i)
                EXPECT_NEAR(got[i], want[i], 1)
                    << k.what << (inPlace ? " in place" : " from the copy") << " byte " << i;
        }
    }
    device().setTargetReads(true);
}

// A clear of the colour the texture was last cleared to fills only what was
// drawn since, inside the draws' bounds: whatever else wrote the texture in
// between, or another colour, makes it fill all of it again.
TEST(GpuDevice, AClearAgainFillsWhatWasWrittenSinceTheLastOne)
{
    const uint32_t w = 8, h = 4;
    const std::vector<uint8_t> old(w * h * 4, 9), source(w * h * 4, 200);
    const float c[4] = {10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 40 / 255.0f};
    const float d[4] = {50 / 255.0f, 60 / 255.0f, 70 / 255.0f, 80 / 255.0f};
    const std::vector<uint8_t> C = {10, 20, 30, 40}, D = {50, 60, 70, 80}, P = {1, 2, 3, 4};
    Quad quad;
    auto fill = pixelShader("float4 main() : SV_Target { return float4(1, 2, 3, 4) / 255.0; }");
    auto& ctx = device().immediateContext();
    const uint32_t bind = Bind::shaderResource | Bind::renderTarget;
    const Rect leftHalf{0, 0, static_cast<int32_t>(w / 2), static_cast<int32_t>(h)};
    const auto drawLeftHalf = [&](const std::shared_ptr<Texture2D>& t) {
        ctx.setDrawBounds(&leftHalf);
        quad.draw(fill, {target(t)}, w, h);
        ctx.setDrawBounds(nullptr);
    };
    struct Case {
        const char* what;
        std::function<void(const std::shared_ptr<Texture2D>&)> between;
        const float* second;               // the colour of the second clear
        std::vector<uint8_t> left, right;  // after the writes, before the second clear
    };
    const Case cases[] = {
        {"a draw kept to the left half", drawLeftHalf, c, P, C},
        {"a draw anywhere", [&](auto& t) { quad.draw(fill, {target(t)}, w, h); }, c, P, P},
        {"a copy into the right half",
         [&](auto& t) {
             auto s = GpuTest::texture(w, h, Format::R8G8B8A8_UNORM, bind, source.data(), w * 4);
             const Box box{0, 0, 0, w / 2, h, 1};
             ctx.copySubresourceRegion(t, w / 2, 0, s, &box);
         },
         c,
         C,
         {200, 200, 200, 200}},
        {"a write of the right half",
         [&](auto& t) {
             const Box box{w / 2, 0, 0, w, h, 1};
             ctx.updateSubresource(t, &box, source.data(), w * 4);
         },
         c,
         C,
         {200, 200, 200, 200}},
        {"a draw kept to the left half, then another colour", drawLeftHalf, d, P, C},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        auto t = GpuTest::texture(w, h, Format::R8G8B8A8_UNORM, bind, old.data(), w * 4);
        ctx.clearRenderTargetView(target(t), c);
        GpuTest::readBack(t);  // makes the clear
        k.between(t);
        auto px = GpuTest::readBack(t);
        for (uint32_t i = 0; i < w * h; ++i)
            EXPECT_EQ(std::vector<uint8_t>(px.begin() + i * 4, px.begin() + i * 4 + 4),
                      i % w < w / 2 ? k.left : k.right)
                << "before, pixel " << i;
        ctx.clearRenderTargetView(target(t), k.second);
        px = GpuTest::readBack(t);
        for (uint32_t i = 0; i < w * h; ++i)
            EXPECT_EQ(std::vector<uint8_t>(px.begin() + i * 4, px.begin() + i * 4 + 4), k.second == c ? C : D)
                << "after, pixel " << i;
    }
}

// A read finished on a thread without the lock goes through a context of its
// own: float texels come back exactly (negatives and values above one
// unclamped), top row first, at any pitch, whole or a band at a time.
TEST(GpuDevice, FloatTexturesReadOnAnotherThreadComeBackAsTheirTexels)
{
    const uint32_t w = 5, h = 3;
    struct Case {
        const char* what;
        int32_t format;
        uint32_t bytes;
    };
    const Case cases[] = {{"RGBA16F", Format::R16G16B16A16_FLOAT, 8}, {"RGBA32F", Format::R32G32B32A32_FLOAT, 16}};
    auto& ctx = device().immediateContext();
    for (const auto& k : cases) {
        std::vector<uint8_t> texels(w * h * k.bytes);
        for (uint32_t i = 0; i < w * h * 4; ++i) {
            const float v = -2.5f + static_cast<float>(i) * 0.37f + (i % 7 == 0 ? 1e-3f : 0.0f);
            if (k.bytes == 8) {
                const uint16_t half = floatToHalf(v);
                std::memcpy(&texels[i * 2], &half, 2);
            } else {
                std::memcpy(&texels[i * 4], &v, 4);
            }
        }
        auto t =
            GpuTest::texture(w, h, k.format, Bind::shaderResource | Bind::renderTarget, texels.data(), w * k.bytes);
        const uint32_t row = w * k.bytes;
        for (uint32_t pitch : {row, row + 3})
            for (bool bands : {false, true}) {
                SCOPED_TRACE(std::string(k.what) + " pitch " + std::to_string(pitch) + (bands ? " in bands" : ""));
                struct Out {
                    std::vector<uint8_t> rows;
                    std::vector<uint8_t> got;
                    uint32_t pitch, row;
                    static void band(void* context, uint32_t top, uint32_t count)
                    {
                        auto& o = *static_cast<Out*>(context);
                        for (uint32_t r = 0; r < count; ++r)
                            std::memcpy(&o.got[(top + r) * o.row], &o.rows[r * o.pitch], o.row);
                    }
                } out{std::vector<uint8_t>(pitch * h, 0xee), std::vector<uint8_t>(row * h, 0xee), pitch, row};
                PendingRead read;
                ASSERT_EQ(ctx.beginRead(t, read), S_OK);
                std::thread([&] {
                    if (bands) {
                        EXPECT_EQ(read.finishInBands(out.rows.data(), pitch, 2, &Out::band, &out), S_OK);
                    } else {
                        EXPECT_EQ(read.finish(out.rows.data(), pitch), S_OK);
                        Out::band(&out, 0, h);
                    }
                }).join();
                EXPECT_EQ(out.got, texels);
                EXPECT_FALSE(t->reading());
            }
        // The read needs nothing of the lock's context: it ends while this
        // thread holds the lock, as a composing thread does.
        PendingRead read;
        ASSERT_EQ(ctx.beginRead(t, read), S_OK);
        std::vector<uint8_t> rows(row * h);
        std::atomic<bool> done{false};
        std::thread reader;
        {
            GpuLock held;
            reader = std::thread([&] {
                EXPECT_EQ(read.finish(rows.data(), row), S_OK);
                done = true;
            });
            for (int i = 0; i < 10000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_TRUE(done) << k.what << ": the read waited for the lock";
        }
        reader.join();
        EXPECT_EQ(rows, texels);
    }
}

TEST(GpuDevice, AClearHoldsForWhateverUsesTheTextureNext)
{
    // 4 x 2 RGBA8, cleared to C over a texture that held other bytes; the
    // next use sees C wherever it does not write itself.
    const uint32_t w = 4, h = 2;
    const std::vector<uint8_t> old(w * h * 4, 9), source(w * h * 4, 200);
    const float c[4] = {10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 40 / 255.0f};
    const float d[4] = {50 / 255.0f, 60 / 255.0f, 70 / 255.0f, 80 / 255.0f};
    const std::vector<uint8_t> C = {10, 20, 30, 40}, D = {50, 60, 70, 80}, S = {200, 200, 200, 200}, P = {1, 2, 3, 4};
    Quad quad;
    auto fill = pixelShader("float4 main() : SV_Target { return float4(1, 2, 3, 4) / 255.0; }");
    auto sample = pixelShader(
        "Texture2D t : register(t0); float4 main(float4 p : SV_Position) : SV_Target { return "
        "t.Load(int3(p.xy, 0)); }");
    auto& ctx = device().immediateContext();
    const uint32_t bind = Bind::shaderResource | Bind::renderTarget;
    struct Case {
        const char* what;
        // Runs the use and returns what to read: the texture or what the use wrote.
        std::function<std::shared_ptr<Texture2D>(const std::shared_ptr<Texture2D>&)> use;
        // The expected pixel at x (all rows alike).
        std::function<std::vector<uint8_t>(uint32_t)> want;
    };
    const Case cases[] = {
        {"read back", [](auto& t) { return t; }, [&](uint32_t) { return C; }},
        {"cleared again",
         [&](auto& t) {
             ctx.clearRenderTargetView(target(t), d);
             return t;
         },
         [&](uint32_t) { return D; }},
        {"sampled by a draw",
         [&](auto& t) {
             auto out = GpuTest::texture(w, h, Format::R8G8B8A8_UNORM, bind);
             ctx.psSetShaderResource(0, resource(t));
             quad.draw(sample, {target(out)}, w, h);
             ctx.psSetShaderResource(0, nullptr);
             return out;
         },
         [&](uint32_t) { return C; }},
        {"drawn into on its left half",
         [&](auto& t) {
             quad.draw(fill, {target(t)}, w / 2, h);
             return t;
         },
         [&](uint32_t x) { return x < w / 2 ? P : C; }},
        {"copied from",
         [&](auto& t) {
             auto out = GpuTest::texture(w, h, Format::R8G8B8A8_UNORM, bind);
             ctx.copyResource(out, t);
             return out;
         },
         [&](uint32_t) { return C; }},
        {"copied into on its right half",
         [&](auto& t) {
             auto s = GpuTest::texture(w, h, Format::R8G8B8A8_UNORM, bind, source.data(), w * 4);
             const Box box{0, 0, 0, w / 2, h, 1};
             ctx.copySubresourceRegion(t, w / 2, 0, s, &box);
             return t;
         },
         [&](uint32_t x) { return x >= w / 2 ? S : C; }},
        {"copied into whole",
         [&](auto& t) {
             auto s = GpuTest::texture(w, h, Format::R8G8B8A8_UNORM, bind, source.data(), w * 4);
             ctx.copyResource(t, s);
             return t;
         },
         [&](uint32_t) { return S; }},
        {"written on its left column",
         [&](auto& t) {
             const Box box{0, 0, 0, 1, h, 1};
             ctx.updateSubresource(t, &box, source.data(), 4);
             return t;
         },
         [&](uint32_t x) { return x == 0 ? S : C; }},
        {"written whole",
         [&](auto& t) {
             ctx.updateSubresource(t, nullptr, source.data(), w * 4);
             return t;
         },
         [&](uint32_t) { return S; }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        auto t = GpuTest::texture(w, h, Format::R8G8B8A8_UNORM, bind, old.data(), w * 4);
        ctx.clearRenderTargetView(target(t), c);
        const auto px = GpuTest::readBack(k.use(t));
        for (uint32_t i = 0; i < w * h; ++i)
            EXPECT_EQ(std::vector<uint8_t>(px.begin() + i * 4, px.begin() + i * 4 + 4), k.want(i % w)) << "pixel " << i;
    }
    // A read begun after a clear sees the clear.
    auto t = GpuTest::texture(w, h, Format::R8G8B8A8_UNORM, bind, old.data(), w * 4);
    ctx.clearRenderTargetView(target(t), c);
    PendingRead read;
    ASSERT_EQ(ctx.beginRead(t, read), S_OK);
    std::vector<uint8_t> rows(w * h * 4);
    std::thread([&] { EXPECT_EQ(read.finish(rows.data(), w * 4), S_OK); }).join();
    EXPECT_EQ(std::vector<uint8_t>(rows.begin(), rows.begin() + 4), C);
    EXPECT_EQ(std::vector<uint8_t>(rows.end() - 4, rows.end()), C);
}
