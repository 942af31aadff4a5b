// Vertex lists and the 3D object shaders on the device: how lists split
// into triangles and compute their normals, what appendTransformed does to
// positions, normals and alphas, the input layouts made from the reflected
// signatures, and each 3D pair's depth test, transparency layer, shadow
// casting and lighting, checked pixel by pixel against the formulas.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Half.h"
#include "core/IniFile.h"
#include "core/StringConvert.h"
#include "media/ConstantBuffer.h"
#include "media/Direct3DService.h"
#include "media/ResourceBuffer.h"
#include "media/Shader.h"
#include "media/VertexBuffer.h"
#include "media/resource/FrameDraw.h"
#include "media/resource/RenderBuffer.h"
#include "media/resource/ResourceService.h"
#include "media/resource/VertexList.h"
#include "platform/gpu/GpuLock.h"

using namespace Media;
namespace Gpu = Platform::Gpu;

namespace {

using Px = std::array<float, 4>;
constexpr int W = 8, H = 8;

std::wstring systemConfPath()
{
    const char* root = std::getenv("TORIVA_SOURCE_DIR");
    return System::String::utf8ToWide(std::string(root ? root : ".") + "/defaults/system.conf");
}

// Pixel coordinates (y down) and depth straight to clip space, stored as the
// shaders read matrices: one group of four floats per output component.
void pixelProjection(float (&m)[16])
{
    const float groups[16] = {2.0f / W, 0, 0, -1, 0, -2.0f / H, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(m, groups, sizeof(m));
}

void identity(float (&m)[16])
{
    std::memset(m, 0, sizeof(m));
    m[0] = m[5] = m[10] = m[15] = 1;
}

class Vertices : public ::testing::Test {
protected:
    void SetUp() override
    {
        systemConfig.loadMemory("[Config]\nShadowBufferSize=8\n");
        systemConfig.loadFile(systemConfPath(), true);
        styleConfig.loadMemory("[Font]\nControl=13,Noto Sans CJK JP\n");
        direct3D = std::make_unique<Direct3DService>(mainSettings, systemConfig);
        resources = std::make_unique<Resource::ResourceService>(styleConfig);
        Gpu::GpuLock lock;
        frame = std::make_unique<RenderBuffer>(direct3D->pixelFormat);
        frame->createTexture2D(W, H);
        frame->createRenderTargetView();
        clearFrame({0, 0, 0, 0});
        pixelProjection(constants.projection);
        identity(constants.normalWorld);
        constants.alpha = 1;
        constants.blend = 0;
        constants.shine = 0.5f;
    }
    void TearDown() override
    {
        {
            Gpu::GpuLock lock;
            frame.reset();
            texture.reset();
        }
        resources.reset();
        direct3D.reset();
    }

    void clearFrame(const Px& c)
    {
        Gpu::GpuLock lock;
        direct3D->context->clearRenderTargetView(frame->renderTargetView, c.data());
    }

    // Binds what every 3D draw needs: the constants in both stages, the frame
    // with its side buffers, no culling, blending off, the texture.
    void bind(bool sideBuffers)
    {
        auto& d3d = *direct3D;
        auto& shaders = resources->shaders;
        d3d.context->updateSubresource(shaders.constants3D, &constants);
        d3d.context->vsSetConstantBuffer(0, shaders.constants3D);
        d3d.context->psSetConstantBuffer(0, shaders.constants3D);
        if (sideBuffers) {
            std::shared_ptr<Gpu::UnorderedAccessView> views[5];
            ResourceBuffer* buffers[5] = {&frame->getDepthBuffer(), &frame->getTransparentBuffer(),
                                          &frame->getTransparentDepthBuffer(), &frame->getNormalBuffer(),
                                          &frame->getNormalTransparentBuffer()};
            for (int i = 0; i < 5; ++i) {
                if (!buffers[i]->unorderedAccessView) buffers[i]->createUnorderedAccessView();
                views[i] = buffers[i]->unorderedAccessView;
            }
            FrameDraw::setRenderTargetAndUnorderedAccessViews(*frame, 5, views);
        } else {
            FrameDraw::setRenderTarget(*frame);
        }
        d3d.setRasterizerState(FullFrameDraw::get().rasterizer);
        d3d.setBlendState(FullFrameDraw::get().opaque);
        d3d.setSamplerState(resources->samplerStates.get(0));
        if (texture) {
            if (!texture->shaderResourceView) texture->createShaderResourceView();
            d3d.context->psSetShaderResource(0, texture->shaderResourceView);
        }
    }

    void unbind()
    {
        direct3D->context->psSetShaderResource(0, nullptr);
        direct3D->context->omSetRenderTargets(0, nullptr);
    }

    enum class Pass { plain, depth, normal };

    void drawList(VertexList& list, Pass pass)
    {
        Gpu::GpuLock lock;
        bind(pass != Pass::plain);
        if (pass == Pass::plain)
            list.setShader();
        else if (pass == Pass::depth)
            list.setShaderDepth();
        else
            list.setShaderNormal();
        if (pass == Pass::normal)
            list.drawWithNormal();
        else
            list.draw();
        unbind();
    }

    template <size_t Channels, class T = float>
    static std::vector<std::array<float, Channels>> read(const std::shared_ptr<Gpu::Texture2D>& t)
    {
        const uint32_t w = t->desc().width, h = t->desc().height;
        std::vector<T> raw(size_t{w} * h * Channels);
        CpuAccessBuffer::readBack(t, raw.data(), w * Channels * sizeof(T));
        std::vector<std::array<float, Channels>> out(size_t{w} * h);
        for (size_t i = 0; i < out.size(); ++i)
            for (size_t c = 0; c < Channels; ++c) {
                if constexpr (std::is_same_v<T, uint16_t>)
                    out[i][c] = Half::toFloat(raw[i * Channels + c]);
                else
                    out[i][c] = raw[i * Channels + c];
            }
        return out;
    }

    Px framePixel(int x, int y)
    {
        Gpu::GpuLock lock;
        return read<4, uint16_t>(frame->texture)[static_cast<size_t>(y) * W + x];
    }
    float depthAt(int x, int y)
    {
        Gpu::GpuLock lock;
        return read<1>(frame->getDepthBuffer().texture)[static_cast<size_t>(y) * W + x][0];
    }
    Px layerAt(int x, int y)
    {
        Gpu::GpuLock lock;
        return read<4, uint16_t>(frame->getTransparentBuffer().texture)[static_cast<size_t>(y) * W + x];
    }
    float layerDepthAt(int x, int y)
    {
        Gpu::GpuLock lock;
        return read<1>(frame->getTransparentDepthBuffer().texture)[static_cast<size_t>(y) * W + x][0];
    }
    Px normalAt(int x, int y, bool transparent = false)
    {
        Gpu::GpuLock lock;
        auto& b = transparent ? frame->getNormalTransparentBuffer() : frame->getNormalBuffer();
        return read<4, uint16_t>(b.texture)[static_cast<size_t>(y) * W + x];
    }

    // A coloured quad over the pixel rectangle at one depth.
    static std::shared_ptr<VertexListQuadPosColor> rect(float x0, float y0, float x1, float y1, float z, const Px& c)
    {
        auto list = std::make_shared<VertexListQuadPosColor>();
        list->vertices = {{x0, y0, z, c[0], c[1], c[2], c[3]},
                          {x1, y0, z, c[0], c[1], c[2], c[3]},
                          {x1, y1, z, c[0], c[1], c[2], c[3]},
                          {x0, y1, z, c[0], c[1], c[2], c[3]}};
        return list;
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
    std::unique_ptr<RenderBuffer> frame;
    std::unique_ptr<ResourceBuffer> texture;
    Resource::Object3DConstants constants{};
};

const Px red{1, 0, 0, 1}, green{0, 1, 0, 1}, none{0, 0, 0, 0};

}  // namespace

TEST_F(Vertices, QuadListsDrawWholeQuadsAsTrianglesAndASingleQuadOnTheSharedStrip)
{
    for (const size_t count : {4u, 8u, 9u}) {
        clearFrame(none);
        auto list = rect(0, 0, 4, 4, 0.5f, red);
        auto second = rect(4, 4, 8, 8, 0.5f, green);
        if (count >= 8) list->vertices.insert(list->vertices.end(), second->vertices.begin(), second->vertices.end());
        // A ninth vertex that would cover the top right if it were drawn.
        if (count == 9) list->vertices.push_back({8, 0, 0.5f, 0, 0, 1, 1});
        const uint64_t draws = direct3D->context->counters().draws;
        drawList(*list, Pass::plain);
        EXPECT_EQ(direct3D->context->counters().draws, draws + 1) << count;
        expectNear(framePixel(1, 1), red, 1e-3f, "first quad");
        expectNear(framePixel(3, 3), red, 1e-3f, "first quad's far corner");
        expectNear(framePixel(6, 6), count >= 8 ? green : none, 1e-3f, "second quad");
        expectNear(framePixel(6, 1), none, 1e-3f, "outside");
    }
    // Only the single quad uses the shared strip.
    EXPECT_TRUE(resources->shaders.quadBuffer3D.buffer);
    const float* strip = resources->shaders.quadBuffer3D.records<float>();
    EXPECT_EQ(strip[7 * 2 + 0], 0.0f);  // strip order V0, V1, V3, V2: the third is V3 (0, 4)
    EXPECT_EQ(strip[7 * 2 + 1], 4.0f);
}

TEST_F(Vertices, ListsTooShortForOneQuadOrTriangleFailWithTheBufferError)
{
    VertexListQuadPosColor quads;
    quads.vertices.resize(3);
    VertexListTrianglePosUv triangles;
    triangles.vertices.resize(2);
    for (VertexList* list : {static_cast<VertexList*>(&quads), static_cast<VertexList*>(&triangles)}) {
        try {
            drawList(*list, Pass::plain);
            ADD_FAILURE() << "no failure";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("Direct3DService::Get().device->CreateBuffer"), std::string::npos)
                << e.what();
        }
        Gpu::GpuLock lock;
        unbind();
    }
}

TEST_F(Vertices, NormalsAreComputedPerQuadAndPerTriangleAndAFoldedQuadIsSplitAlongTheOtherDiagonal)
{
    // A flat square facing the viewer.
    auto square = rect(0, 0, 4, 4, 0.5f, red);
    drawList(*square, Pass::normal);
    expectNear(normalAt(1, 1), {0, 0, -1, 0.5f}, 1e-3f, "flat square");
    expectNear(normalAt(3, 3), {0, 0, -1, 0.5f}, 1e-3f, "flat square, other half");

    // A triangle of a list without normals: cross(p2 - p0, p1 - p0).
    VertexListTrianglePosColor triangle;
    triangle.vertices = {{4, 4, 0.5f, 0, 1, 0, 1}, {8, 4, 0.5f, 0, 1, 0, 1}, {8, 8, 0.5f, 0, 1, 0, 1}};
    drawList(triangle, Pass::normal);
    expectNear(normalAt(7, 5), {0, 0, -1, 0.5f}, 1e-3f, "triangle");

    // A bow tie: its halves V0 V1 V3 and V3 V1 V2 face opposite ways, so it is
    // drawn as V1 V2 V0 and V0 V2 V3, which cover the left of the frame and
    // leave the bottom right.
    clearFrame(none);
    VertexListQuadPosColor bowTie;
    bowTie.vertices = {
        {0, 0, 0.25f, 1, 0, 0, 1}, {8, 0, 0.25f, 1, 0, 0, 1}, {0, 8, 0.25f, 1, 0, 0, 1}, {8, 8, 0.25f, 1, 0, 0, 1}};
    drawList(bowTie, Pass::normal);
    // Both halves of the split cover the left: the second meets the first at
    // equal depth and is drawn at weight 0.5 without touching the buffers.
    expectNear(framePixel(0, 5), {0.5f, 0, 0, 0.5f}, 1e-3f, "inside V1 V2 V0 and V0 V2 V3");
    EXPECT_FLOAT_EQ(depthAt(0, 5), 0.25f);
    expectNear(framePixel(7, 6), none, 1e-3f, "only inside the unsplit halves");
    // Its two normals cancel: the zero normal.
    expectNear(normalAt(0, 5), {0, 0, 0, 0.5f}, 1e-3f, "cancelled normal");
}

TEST_F(Vertices, StoredNormalsArePassedThroughAndMultipleQuadsUseOneList)
{
    VertexListQuadPosColorNorm quads;
    const auto add = [&](float x0, float x1, float nx) {
        for (auto [x, y] : {std::pair{x0, 0.0f}, {x1, 0.0f}, {x1, 4.0f}, {x0, 4.0f}})
            quads.vertices.push_back({x, y, 0.5f, nx, 0, -1, 1, 1, 1, 1});
    };
    add(0, 4, 0);
    add(4, 8, 1);
    drawList(quads, Pass::normal);
    expectNear(normalAt(1, 1), {0, 0, -1, 0.5f}, 1e-3f, "first quad");
    const float s = 1.0f / std::sqrt(2.0f);
    expectNear(normalAt(6, 1), {s, 0, -s, 0.5f}, 1e-3f, "second quad, normalised by the vertex shader");
}

TEST(VertexListsOnTheCpu, AppendTransformedMovesPositionsDividesByWScalesAlphaAndSkipsOtherRecords)
{
    VertexListQuadPosUv source;
    source.vertices = {{1, 2, 4, 0.25f, 0.75f, 0.8f, 7}};
    float m[16];
    identity(m);
    VertexListQuadPosUv target;
    target.appendTransformed(source, m, 0.5f);
    target.appendTransformed(target, m, 0.5f);  // itself: doubles
    ASSERT_EQ(target.vertices.size(), 2u);
    EXPECT_FLOAT_EQ(target.vertices[0].alpha, 0.4f);
    EXPECT_FLOAT_EQ(target.vertices[1].alpha, 0.2f);
    EXPECT_EQ(target.vertices[1].u, 0.25f);
    EXPECT_EQ(target.vertices[1].spare, 7.0f);

    // The w column (0, 0, 1, 0): w = z.
    float perspective[16];
    identity(perspective);
    perspective[11] = 1;
    perspective[15] = 0;
    VertexListTrianglePosUv divided;
    divided.appendTransformed(source, perspective, 1.0f);  // a quad list's vertices into a triangle list
    ASSERT_EQ(divided.vertices.size(), 1u);
    EXPECT_FLOAT_EQ(divided.vertices[0].x, 0.25f);
    EXPECT_FLOAT_EQ(divided.vertices[0].y, 0.5f);
    EXPECT_FLOAT_EQ(divided.vertices[0].z, 1.0f);

    // Normals become the transformed offset, not normalised.
    VertexListTrianglePosColorNorm normals;
    normals.vertices = {{1, 1, 1, 0, 1, 0, 1, 1, 1, 0.5f}};
    float scale[16];
    identity(scale);
    scale[5] = 3;
    scale[12] = 10;
    VertexListQuadPosColorNorm moved;
    moved.appendTransformed(normals, scale, 2.0f);
    ASSERT_EQ(moved.vertices.size(), 1u);
    EXPECT_FLOAT_EQ(moved.vertices[0].x, 11.0f);
    EXPECT_FLOAT_EQ(moved.vertices[0].ny, 3.0f);
    EXPECT_FLOAT_EQ(moved.vertices[0].nx, 0.0f);
    EXPECT_FLOAT_EQ(moved.vertices[0].a, 1.0f);

    // Another vertex record: nothing.
    VertexListQuadPosColor coloured;
    coloured.appendTransformed(source, m, 1.0f);
    EXPECT_TRUE(coloured.isEmpty());
    EXPECT_TRUE(dynamic_cast<VertexListQuadPosUv*>(VertexListQuadPosUvCommon().createNew().get()));
}

TEST_F(Vertices, TheCentredQuadIsRewrittenForEachSize)
{
    VertexListQuadPosUvCommon& quad = VertexListQuadPosUvCommon::getCenteredQuad(640, 360);
    ASSERT_EQ(quad.vertices.size(), 4u);
    const XYZ_UV expected[4] = {
        {-320, -180, 0, 0, 0, 1, 0}, {320, -180, 0, 1, 0, 1, 0}, {320, 180, 0, 1, 1, 1, 0}, {-320, 180, 0, 0, 1, 1, 0}};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(std::memcmp(&quad.vertices[i], &expected[i], sizeof(XYZ_UV)), 0) << i;
    EXPECT_EQ(&VertexListQuadPosUvCommon::getCenteredQuad(3, 5), &quad);
    EXPECT_EQ(quad.vertices[2].x, 1.5f);
}

TEST_F(Vertices, InputLayoutsFollowTheReflectedMaskAndComponentType)
{
    struct Case {
        const char* declaration;
        int32_t format;
        uint32_t size;
    };
    const Case cases[] = {
        {"uint a : BLENDINDICES", Gpu::Format::R32_UINT, 4},
        {"int2 a : TEXCOORD", Gpu::Format::R32G32_SINT, 8},
        {"float3 a : TEXCOORD", Gpu::Format::R32G32B32_FLOAT, 12},
        {"uint4 a : TEXCOORD", Gpu::Format::R32G32B32A32_UINT, 16},
        {"float4 a : COLOR", Gpu::Format::R32G32B32A32_FLOAT, 16},
        {"float4 a : POSITION", Gpu::Format::R32G32B32_FLOAT, 12},
        {"float4 a : NORMAL", Gpu::Format::R32G32B32_FLOAT, 12},
    };
    for (const Case& c : cases) {
        // Each input after a float2, to see the offsets append.
        const std::string source = std::string("float4 main(float2 first : TEXCOORD5, ") + c.declaration +
                                   ") : SV_Position { return float4(first, 0, 1) + float(a.x) * 0.5; }";
        const auto code = ShaderCompile::compileFromMemory("layout", source, "main", "vs_5_0");
        VertexShader shader;
        shader.loadFromMemory(code.data(), code.size());
        ASSERT_TRUE(shader.layout) << c.declaration;
        ASSERT_EQ(shader.layout->elements.size(), 2u) << c.declaration;
        EXPECT_EQ(shader.layout->elements[0].format, Gpu::Format::R32G32_FLOAT);
        EXPECT_EQ(shader.layout->elements[1].format, c.format) << c.declaration;
        EXPECT_EQ(shader.layout->elements[1].offset, 8u) << c.declaration;
        EXPECT_EQ(Gpu::bytesPerPixel(c.format), c.size);
    }
    EXPECT_EQ(VertexShader::inputFormat(16, Gpu::ComponentType::float32, "X"), Gpu::Format::unknown);
    EXPECT_EQ(VertexShader::inputFormat(1, Gpu::ComponentType::unknown, "X"), Gpu::Format::unknown);
}
