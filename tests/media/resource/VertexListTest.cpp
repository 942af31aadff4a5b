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
        d3d.setSamplerState(resources->samplerStates.get(1));  // clamped: uniform textures stay uniform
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

TEST_F(Vertices, ATriangleIsDrawnWithWhateverShadersAreBound)
{
    Gpu::GpuLock lock;
    bind(false);
    rect(0, 0, 1, 1, 0, red)->setShader();  // the coloured pair
    const XYZ_COL triangle[3] = {{0, 0, 0.5f, 0, 1, 0, 1}, {8, 0, 0.5f, 0, 1, 0, 1}, {0, 8, 0.5f, 0, 1, 0, 1}};
    direct3D->drawTriangle(triangle);
    unbind();
    expectNear(framePixel(1, 1), green, 1e-3f, "inside");
    expectNear(framePixel(6, 6), none, 1e-3f, "beyond the hypotenuse");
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

// ---------------------------------------------------------------------------
// The 3D pixel shaders

namespace {

class Shaders3D : public Vertices {
protected:
    // A coloured quad over columns x0..x1 of every row, straight alpha as the
    // records hold it.
    void drawDepth(float x0, float x1, float z, const Px& colour)
    {
        if (!textured) {
            drawList(*rect(x0, 0, x1, H, z, colour), Pass::depth);
            return;
        }
        // The same through the textured pair: a premultiplied texture of the
        // colour, vertex alpha 1.
        {
            Gpu::GpuLock lock;
            texture = ResourceBuffer::create(2, 2, direct3D->pixelFormat);
            const float c[4] = {colour[0] * colour[3], colour[1] * colour[3], colour[2] * colour[3], colour[3]};
            texture->clear(c);
        }
        VertexListQuadPosUv list;
        for (auto [x, y, u, v] :
             {std::array{x0, 0.f, 0.f, 0.f}, {x1, 0, 1, 0}, {x1, float(H), 1, 1}, {x0, float(H), 0, 1}})
            list.vertices.push_back({x, y, z, u, v, 1, 0});
        drawList(list, Pass::depth);
        Gpu::GpuLock lock;
        texture.reset();
    }
    bool textured = false;
    void resolve()
    {
        Gpu::GpuLock lock;
        bind(true);
        auto& ps = resources->shaders.pixelShaders3D[4];
        direct3D->setPixelShader(ps);
        ps.drawFunction(&ps, resources->blendStates.get(0), nullptr);
        unbind();
    }
};

}  // namespace

TEST_F(Shaders3D, TheDepthTestPassesEmptyPixelsSoftensTheEdgeAtEqualDepthAndDiscardsWhatIsBehind)
{
    for (const bool withTexture : {false, true}) {
        SCOPED_TRACE(withTexture ? "textured" : "coloured");
        textured = withTexture;
        frame->depthBuffer.reset();
        frame->transparentBuffer.reset();
        frame->transparentDepthBuffer.reset();
        clearFrame(none);
        drawDepth(0, W, 0.5f, red);
        expectNear(framePixel(0, 0), red, 1e-3f, "an empty pixel passes at weight 1");
        EXPECT_FLOAT_EQ(depthAt(0, 0), 0.5f);
        struct Case {
            float x0, z;
            Px frame;
            float depth;
            const char* what;
        };
        const auto weight = [](float z, float d) { return ((z - d) * 51.2f + 0.5f * d * z) / (d * z); };
        const float w499 = weight(0.499f, 0.5f);
        ASSERT_GT(w499, 0.0f);
        ASSERT_LT(w499, 1.0f);
        const Case cases[] = {
            {0, 0.5f, {0, 0.5f, 0, 0.5f}, 0.5f, "equal depth: weight 0.5, no buffer updated"},
            {2, 0.499f, {0, w499, 0, w499}, 0.5f, "just behind: the soft edge"},
            {4, 0.49f, red, 0.5f, "behind: discarded"},
            {6, 0.6f, green, 0.6f, "in front: drawn and stored"},
        };
        for (const Case& c : cases) drawDepth(c.x0, c.x0 + 2, c.z, green);
        for (const Case& c : cases) {
            const int x = static_cast<int>(c.x0);
            expectNear(framePixel(x, 3), c.frame, 2e-3f, c.what);
            EXPECT_FLOAT_EQ(depthAt(x, 3), c.depth) << c.what;
            expectNear(layerAt(x, 3), none, 1e-6f, c.what);
        }
    }
}

TEST_F(Shaders3D, TransparentSurfacesGoIntoOneLayerInFrontOrBehindAndReachTheFrameThroughTheResolve)
{
    textured = true;  // the coloured pair takes the same path after its colour
    drawDepth(0, W, 0.5f, red);
    const Px halfBlue{0, 0, 1, 0.5f}, halfGreen{0, 1, 0, 0.5f};
    drawDepth(0, 6, 0.7f, halfBlue);   // the first contribution: the layer's front
    drawDepth(0, 2, 0.6f, halfGreen);  // behind the layer, in front of the surface
    drawDepth(2, 4, 0.8f, halfGreen);  // in front of the layer
    drawDepth(4, 6, 0.8f, red);        // opaque in front of the layer: hides it
    drawDepth(6, 8, 0.4f, halfBlue);   // behind the surface: discarded
    expectNear(framePixel(0, 0), red, 1e-3f, "a transparent surface never writes the frame");
    const Px behind{0, 0.25f, 0.5f, 0.75f}, front{0, 0.5f, 0.25f, 0.75f};
    expectNear(layerAt(0, 0), behind, 2e-3f, "added under the layer");
    EXPECT_FLOAT_EQ(layerDepthAt(0, 0), 0.7f);
    expectNear(layerAt(2, 0), front, 2e-3f, "added over the layer");
    EXPECT_FLOAT_EQ(layerDepthAt(2, 0), 0.8f);
    expectNear(layerAt(4, 0), none, 1e-6f, "hidden by the opaque surface");
    EXPECT_FLOAT_EQ(depthAt(4, 0), 0.8f);
    expectNear(layerAt(6, 0), none, 1e-6f, "behind: nothing");
    resolve();
    // The layer over the opaque surface, premultiplied over.
    const auto over = [](const Px& t, const Px& d) {
        return Px{t[0] + d[0] * (1 - t[3]), t[1] + d[1] * (1 - t[3]), t[2] + d[2] * (1 - t[3]),
                  t[3] + d[3] * (1 - t[3])};
    };
    expectNear(framePixel(0, 0), over(behind, red), 2e-3f, "resolved behind");
    expectNear(framePixel(2, 0), over(front, red), 2e-3f, "resolved front");
    expectNear(framePixel(4, 0), red, 1e-3f, "nothing to resolve");
    expectNear(framePixel(6, 0), red, 1e-3f, "nothing to resolve behind the surface");
}

TEST_F(Shaders3D, TheNormalVariantStoresTheLayersNormalWhereItsContributionDominates)
{
    drawList(*rect(0, 0, W, H, 0.5f, red), Pass::normal);
    VertexListQuadPosColorNorm glass;
    const auto add = [&](float x0, float x1, float z, float nx, float a) {
        for (auto [x, y] : {std::pair{x0, 0.0f}, {x1, 0.0f}, {x1, 8.0f}, {x0, 8.0f}})
            glass.vertices.push_back({x, y, z, nx, 0, -1, 0, 0, 1, a});
    };
    add(0, 4, 0.7f, 0, 0.8f);  // in front and dominant
    add(0, 4, 0.6f, 1, 0.2f);  // behind it and weak: keeps the first normal
    add(4, 8, 0.7f, 0, 0.2f);  // in front but weak over an empty layer: still dominant
    drawList(glass, Pass::normal);
    expectNear(normalAt(1, 1, true), {0, 0, -1, 0.5f}, 1e-3f, "the dominant front");
    expectNear(normalAt(5, 1, true), {0, 0, -1, 0.5f}, 1e-3f, "alone in the layer");
    expectNear(normalAt(1, 1), {0, 0, -1, 0.5f}, 1e-3f, "the opaque surface's own");
    // An opaque surface in front clears the layer's normal.
    drawList(*rect(0, 0, 2, H, 0.9f, red), Pass::normal);
    expectNear(normalAt(0, 1, true), {0, 0, 0, -1}, 1e-3f, "cleared");
}

TEST_F(Shaders3D, ShadowCastersKeepTheNearestOpaqueEnoughCaster)
{
    auto shadow = ResourceBuffer::create(W, H, Gpu::Format::R32G32_FLOAT);
    const float far[4] = {1, 1, 1, 1};
    {
        Gpu::GpuLock lock;
        shadow->clear(far);
        shadow->createUnorderedAccessView();
    }
    float projection[16];
    pixelProjection(projection);
    const auto cast = [&](VertexList& list) {
        Gpu::GpuLock lock;
        auto& d3d = *direct3D;
        d3d.context->updateSubresource(resources->shaders.constants3D, &constants);
        d3d.context->updateSubresource(resources->shaders.lightProjection3D, projection);
        d3d.context->vsSetConstantBuffer(0, resources->shaders.constants3D);
        d3d.context->vsSetConstantBuffer(1, resources->shaders.lightProjection3D);
        d3d.context->omSetRenderTargetsAndUnorderedAccessViews(0, nullptr, 0, 1, &shadow->unorderedAccessView);
        d3d.context->rsSetViewport({0, 0, float(W), float(H), 0, 1});
        d3d.setRasterizerState(FullFrameDraw::get().rasterizer);
        list.setShaderShadow();
        list.draw();
        d3d.context->omSetRenderTargets(0, nullptr);
    };
    struct Case {
        float x0, z, alpha;
    };
    // Over columns 0..3: 0.5, then a farther one; over 4..7: a caster too
    // transparent, then a near one.
    for (const Case c : {Case{0, 0.5f, 1}, Case{0, 0.7f, 1}, Case{4, 0.3f, 0.4f}, Case{4, 0.6f, 0.6f}}) {
        auto list = rect(c.x0, 0, c.x0 + 4, H, c.z, {1, 1, 1, c.alpha});
        cast(*list);
    }
    // A textured caster's alpha is the texture's times the vertex's.
    {
        Gpu::GpuLock lock;
        texture = ResourceBuffer::create(2, 2, direct3D->pixelFormat);
        const float half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        texture->clear(half);
        texture->createShaderResourceView();
        direct3D->context->psSetShaderResource(0, texture->shaderResourceView);
        direct3D->setSamplerState(resources->samplerStates.get(1));
    }
    VertexListQuadPosUv textured;
    for (auto [x, y, u, v] : {std::array{0.f, 4.f, 0.f, 0.f}, {8, 4, 1, 0}, {8, 8, 1, 1}, {0, 8, 0, 1}})
        textured.vertices.push_back({x, y, 0.2f, u, v, 1.5f, 0});
    cast(textured);  // 0.5 x 1.5 = 0.75: casts at the bottom
    Gpu::GpuLock lock;
    const auto map = read<2>(shadow->texture);
    const auto at = [&](int x, int y) { return map[static_cast<size_t>(y) * W + x]; };
    EXPECT_FLOAT_EQ(at(1, 1)[0], 0.5f);
    EXPECT_FLOAT_EQ(at(1, 1)[1], 0.25f);
    EXPECT_FLOAT_EQ(at(5, 1)[0], 0.6f);
    EXPECT_FLOAT_EQ(at(5, 1)[1], 0.36f);
    EXPECT_FLOAT_EQ(at(1, 6)[0], 0.2f);
    EXPECT_FLOAT_EQ(at(6, 6)[1], 0.04f);
    direct3D->context->psSetShaderResource(0, nullptr);
}

namespace {

// The lighting formula for one light, for the pixel's normal, shine and view.
Px lightOf(const float (&n)[3], float shine, const float (&v)[3], const float (&ld)[3], const Px& k)
{
    const auto dot = [](const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const auto sat = [](float x) { return std::clamp(x, 0.0f, 1.0f); };
    float h[3] = {v[0] + ld[0], v[1] + ld[1], v[2] + ld[2]};
    const float hl = std::sqrt(dot(h, h));
    for (float& c : h) c /= hl;
    const float a = (1 - shine) * (1 - shine), a2 = a * a;
    const float F = 0.04f + 0.96f * std::pow(1 - sat(dot(h, ld)), 5.0f);
    const float NL = sat(dot(n, ld)), NH = sat(dot(n, h)), NV = sat(dot(n, v));
    const float den = NH * NH * (a2 - 1) + 1;
    const float D = a2 / (den * den);
    const float Vis =
        0.5f / (NL * std::sqrt(NV * NV * (1 - a2) + a2) + NV * std::sqrt(NL * NL * (1 - a2) + a2) + 0.00001f);
    const float s = (D * Vis * F + (1 - F)) * NL;
    return {k[0] * s, k[1] * s, k[2] * s, k[3] * s};
}

}  // namespace

TEST_F(Shaders3D, TheLightingPassMultipliesTheFrameByAmbientAndEachDirectionalLightWithItsShadow)
{
    const float shine = 0.6f;
    const float n[3] = {0, 0, -1}, view[3] = {0, 0, -1};
    const float s = 1.0f / std::sqrt(2.0f);
    const float ld[3] = {0, s, -s};
    const Px colour{0.5f, 0.4f, 0.3f, 1};
    auto shadow = ResourceBuffer::create(8, 8, Gpu::Format::R32G32_FLOAT);  // the 5 x 5 taps stay inside
    std::shared_ptr<Gpu::Buffer> lighting;
    {
        Gpu::GpuLock lock;
        const float surfaceNormal[4] = {n[0], n[1], n[2], shine};
        frame->getNormalBuffer().clear(surfaceNormal);
        const float moments[4] = {0.5f, 0.25f, 0, 0};
        shadow->clear(moments);
        shadow->createShaderResourceView();
        ConstantBufferCommon::create(lighting, nullptr, sizeof(Resource::LightingConstants));
    }
    // The screen's quad with the view direction as its normal.
    VertexListQuadPosUvNorm quad;
    for (auto [x, y] : {std::pair{-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}})
        quad.vertices.push_back({x, y, 0, view[0], view[1], view[2], 0, 0, 1, 0});

    const auto lightWith = [&](Media::PixelShader& program, const Resource::LightingConstants& c, float depth,
                               uint32_t slot) {
        clearFrame({1, 1, 1, 1});
        Gpu::GpuLock lock;
        const float z[4] = {depth, 0, 0, 0};
        frame->getDepthBuffer().clear(z);
        bind(true);
        direct3D->context->updateSubresource(lighting, &c);
        direct3D->context->psSetConstantBuffer(0, lighting);
        direct3D->context->psSetShaderResource(slot, shadow->shaderResourceView);
        direct3D->setSamplerState(resources->samplerStates.get(7));
        direct3D->setBlendState(resources->blendStates.get(11));
        direct3D->setVertexShader(resources->shaders.vertexShaders3D[6]);
        direct3D->setPixelShader(program);
        quad.drawWithNormal();
        direct3D->context->psSetShaderResource(slot, nullptr);
        unbind();
        Px p = framePixel(3, 3);
        p[3] = 1;
        return p;
    };
    // The general pass, and the same pixel from the variant with the count as a constant.
    const auto light = [&](const Resource::LightingConstants& c, float depth, uint32_t slot = 0) {
        const Px general = lightWith(resources->shaders.pixelShaders3D[3], c, depth, slot);
        Media::PixelShader* variant;
        {
            Gpu::GpuLock lock;
            variant = &resources->shaders.lightingFor(std::min(c.lightNum, 8));
        }
        EXPECT_EQ(lightWith(*variant, c, depth, slot), general) << c.lightNum << " lights";
        return general;
    };
    Resource::LightingConstants c{};
    c.ambient[0] = 0.1f, c.ambient[1] = 0.2f, c.ambient[2] = 0.3f;
    const Px ambient{0.1f, 0.2f, 0.3f, 1};
    expectNear(light(c, 0.5f), ambient, 1e-3f, "no light");

    const auto setLight = [&](int i, int32_t type) {
        c.source[i].type = type;
        std::copy(ld, ld + 3, c.source[i].pos);
        std::copy(colour.begin(), colour.end(), c.source[i].col);
        // The pixel's depth straight to the shadow map's centre.
        float* p = c.projection[i];
        std::fill(p, p + 16, 0.0f);
        p[10] = 1, p[15] = 1;
    };
    setLight(0, 0);
    setLight(1, 3);
    c.lightNum = 2;
    expectNear(light(c, 0.5f), ambient, 1e-3f, "types 0 and 3 light nothing");

    setLight(0, 1);
    c.lightNum = 1;
    const Px one = lightOf(n, shine, view, ld, colour);
    ASSERT_GT(one[0], 0.05f);
    const Px lit{ambient[0] + one[0], ambient[1] + one[1], ambient[2] + one[2], 1};
    expectNear(light(c, 0.5f), lit, 2e-3f, "one directional light");

    setLight(0, 2);
    expectNear(light(c, 0.4f), lit, 2e-3f, "shadowed light, nearer than the map's caster: lit");
    // Behind the caster: Chebyshev's bound v / (v + e^2) with v = 0.0001, e = 0.1.
    const float factor = 0.0001f / (0.0001f + 0.01f);
    const Px dark{ambient[0] + one[0] * factor, ambient[1] + one[1] * factor, ambient[2] + one[2] * factor, 1};
    expectNear(light(c, 0.6f), dark, 2e-3f, "shadowed light behind the caster");
    // Each light reads the map in its own slot: with the others empty, a
    // surface nearer than the caster is lit by that light alone (an empty
    // map would put it in shadow).
    for (int i = 0; i < 8; ++i) {
        for (int k = 0; k < 8; ++k) c.source[k].type = 0;
        setLight(i, 2);
        c.lightNum = 8;
        expectNear(light(c, 0.4f, static_cast<uint32_t>(i)), lit, 2e-3f,
                   "light " + std::to_string(i) + " with its map alone");
    }
    for (int k = 1; k < 8; ++k) c.source[k].type = 0;
    setLight(0, 2);
    c.lightNum = 1;

    // A surface whose normal cancelled out (a folded quad) takes the ambient
    // light only, not NaN.
    {
        Gpu::GpuLock lock;
        const float cancelled[4] = {0, 0, 0, shine};
        frame->getNormalBuffer().clear(cancelled);
    }
    expectNear(light(c, 0.5f), ambient, 1e-3f, "zero normal");

    // No surface: the pixel is left as it is.
    {
        Gpu::GpuLock lock;
        const float noSurface[4] = {0, 0, 0, -1};
        frame->getNormalBuffer().clear(noSurface);
    }
    expectNear(light(c, 0.5f), {1, 1, 1, 1}, 1e-3f, "no surface");
}

TEST_F(Shaders3D, ABlendModeComposesWithTheFrameCopyInSlotOne)
{
    // 加算 of a half-transparent red over opaque grey, as the blend-mode list gives it.
    auto grey = ResourceBuffer::create(W, H, direct3D->pixelFormat);
    {
        Gpu::GpuLock lock;
        const float g[4] = {0.5f, 0.5f, 0.5f, 1};
        grey->clear(g);
        grey->createShaderResourceView();
    }
    constants.blend = 1;
    for (const Pass pass : {Pass::plain, Pass::depth}) {
        clearFrame(none);
        frame->depthBuffer.reset();
        auto list = rect(0, 0, W, H, 0.5f, {1, 0, 0, 0.5f});
        {
            Gpu::GpuLock lock;
            direct3D->context->psSetShaderResource(1, grey->shaderResourceView);
        }
        drawList(*list, pass);
        {
            Gpu::GpuLock lock;
            direct3D->context->psSetShaderResource(1, nullptr);
        }
        // Half-transparent: the depth variant puts it into the layer instead.
        if (pass == Pass::plain)
            expectNear(framePixel(2, 2), {0.75f, 0.25f, 0.25f, 0.5f}, 2e-3f, "composed");
        else
            expectNear(layerAt(2, 2), {0.75f, 0.25f, 0.25f, 0.5f}, 2e-3f, "composed into the layer");
    }
}
