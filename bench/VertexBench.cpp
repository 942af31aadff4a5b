// Vertex lists and the 3D shaders, each against a reference doing the same
// work in the same run: 1,000 single 64 x 64 textured quads through draw
// (the shared strip updated in place) against the same draws from one
// prebuilt buffer; the depth and the normal variants against the plain one;
// and the lighting pass with eight shadowed lights against the copy pass on
// the same target. Every benchmark reports "ratio" (time over the
// reference's) and, where there is one, "target".
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/BenchSupport.h"
#include "media/ConstantBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/VertexBuffer.h"
#include "media/resource/FrameDraw.h"
#include "media/resource/RenderBuffer.h"
#include "media/resource/ResourceService.h"
#include "media/resource/VertexList.h"
#include "platform/gpu/GpuLock.h"

namespace {

namespace Gpu = Platform::Gpu;
using Clock = std::chrono::steady_clock;

constexpr uint32_t quadCount = 1000;
constexpr uint32_t quadSide = 64;
// Every quad in a cell of its own, so that each passes the depth test.
constexpr uint32_t grid = 32;
constexpr uint32_t targetSide = grid * quadSide;

using Bench::ms;

struct Services : Bench::GpuServices {
    Services() : GpuServices({}) {}
};

Services& services()
{
    static Services s;
    return s;
}

// The target, its side buffers, a texture, the constants and the 1,000 lists.
struct Scene {
    Services& s = services();
    std::unique_ptr<Media::RenderBuffer> frame;
    std::unique_ptr<Media::ResourceBuffer> texture;
    std::vector<Media::VertexListQuadPosUv> lists;
    Media::VertexBufferCommon prebuilt;
    Resource::Object3DConstants constants{};

    Scene()
    {
        Gpu::GpuLock lock;
        auto& d3d = *s.direct3D;
        frame = std::make_unique<Media::RenderBuffer>(d3d.pixelFormat);
        frame->createTexture2D(targetSide, targetSide);
        frame->createRenderTargetView();
        texture = Media::ResourceBuffer::create(quadSide, quadSide, d3d.pixelFormat);
        const float colour[4] = {0.5f, 0.25f, 0.125f, 1};
        texture->clear(colour);
        texture->createShaderResourceView();
        // Pixels to clip space, as groups of four floats per output component.
        const float groups[16] = {2.0f / targetSide, 0, 0, -1, 0, -2.0f / targetSide, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};
        std::copy(groups, groups + 16, constants.projection);
        for (int i = 0; i < 4; ++i) constants.normalWorld[i * 5] = 1;
        constants.alpha = 1;
        constants.shine = 0.5f;
        std::vector<Media::XYZ_UV> strips;
        lists.resize(quadCount);
        for (uint32_t i = 0; i < quadCount; ++i) {
            const float x = float(i % grid * quadSide), y = float(i / grid * quadSide), z = 0.5f;
            const float s = float(quadSide);
            lists[i].vertices = {{x, y, z, 0, 0, 1, 0},
                                 {x + s, y, z, 1, 0, 1, 0},
                                 {x + s, y + s, z, 1, 1, 1, 0},
                                 {x, y + s, z, 0, 1, 1, 0}};
            const auto& v = lists[i].vertices;
            for (int k : {0, 1, 3, 2}) strips.push_back(v[k]);
        }
        Media::VertexBufferCommon::create(prebuilt, strips.data(), static_cast<uint32_t>(strips.size()), 28);
    }
    ~Scene()
    {
        Gpu::GpuLock lock;
        frame.reset();
        texture.reset();
        depthProbe.reset();
        colourProbe.reset();
    }

    void bind(bool sideBuffers)
    {
        auto& d3d = *s.direct3D;
        auto& shaders = s.resources->shaders;
        d3d.context->updateSubresource(shaders.constants3D, &constants);
        d3d.context->vsSetConstantBuffer(0, shaders.constants3D);
        d3d.context->psSetConstantBuffer(0, shaders.constants3D);
        if (sideBuffers) {
            Media::ResourceBuffer* buffers[5] = {&frame->getDepthBuffer(), &frame->getTransparentBuffer(),
                                                 &frame->getTransparentDepthBuffer(), &frame->getNormalBuffer(),
                                                 &frame->getNormalTransparentBuffer()};
            std::shared_ptr<Gpu::UnorderedAccessView> views[5];
            for (int i = 0; i < 5; ++i) {
                if (!buffers[i]->unorderedAccessView) buffers[i]->createUnorderedAccessView();
                views[i] = buffers[i]->unorderedAccessView;
            }
            Media::FrameDraw::setRenderTargetAndUnorderedAccessViews(*frame, 5, views);
        } else {
            Media::FrameDraw::setRenderTarget(*frame);
        }
        d3d.setRasterizerState(Media::FullFrameDraw::get().rasterizer);
        d3d.setBlendState(s.resources->blendStates.get(0));
        d3d.setSamplerState(s.resources->samplerStates.get(1));
        d3d.context->psSetShaderResource(0, texture->shaderResourceView);
    }
    void unbind()
    {
        s.direct3D->context->psSetShaderResource(0, nullptr);
        s.direct3D->context->omSetRenderTargets(0, nullptr);
    }
    void clearSideBuffers()
    {
        static const float zero[4] = {0, 0, 0, 0}, none[4] = {0, 0, 0, -1};
        Media::ResourceBuffer* buffers[5] = {&frame->getDepthBuffer(), &frame->getTransparentDepthBuffer(),
                                             &frame->getTransparentBuffer(), &frame->getNormalBuffer(),
                                             &frame->getNormalTransparentBuffer()};
        for (int i = 0; i < 5; ++i) buffers[i]->clear(i < 3 ? zero : none);
        // The device makes a clear when the texture is next used: a pixel
        // copied out of each makes them here, outside the timed draws.
        auto& context = *s.direct3D->context;
        const Gpu::Box pixel{0, 0, 0, 1, 1, 1};
        for (Media::ResourceBuffer* b : buffers) {
            auto& probe = b->format == Gpu::Format::R32_FLOAT ? depthProbe : colourProbe;
            if (!probe) probe = Media::ResourceBuffer::create(1, 1, b->format);
            context.copySubresourceRegion(probe->texture, 0, 0, b->texture, &pixel);
        }
    }
    std::unique_ptr<Media::ResourceBuffer> depthProbe, colourProbe;

    enum class Pass { plain, depth, normal };
    void drawLists(Pass pass)
    {
        bind(pass != Pass::plain);
        for (auto& list : lists) {
            if (pass == Pass::plain) {
                list.setShader();
                list.draw();
            } else if (pass == Pass::depth) {
                list.setShaderDepth();
                list.draw();
            } else {
                list.setShaderNormal();
                list.drawWithNormal();
            }
        }
        unbind();
    }
    // The same draws, each four vertices of the prebuilt buffer.
    void drawPrebuilt()
    {
        bind(false);
        lists.front().setShader();
        auto& context = *s.direct3D->context;
        context.iaSetPrimitiveTopology(Gpu::Topology::triangleStrip);
        for (uint32_t i = 0; i < quadCount; ++i) {
            context.iaSetVertexBuffer(0, prebuilt.buffer, 28, i * 4 * 28);
            context.draw(4, 0);
        }
        unbind();
    }
};

void report(benchmark::State& state, double measured, double reference, double target)
{
    Bench::reportRatio(state, "measured_ms", measured, "reference_ms", reference,
                       target > 0 ? std::optional<double>(target) : std::nullopt);
}

void BM_SingleQuadsThroughTheSharedStrip(benchmark::State& state)
{
    Scene scene;
    double measured = 0, reference = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            Gpu::GpuLock lock;
            scene.drawLists(Scene::Pass::plain);
            glFinish();
        }
        const auto t1 = Clock::now();
        {
            Gpu::GpuLock lock;
            scene.drawPrebuilt();
            glFinish();
        }
        const auto t2 = Clock::now();
        measured += ms(t0, t1);
        reference += ms(t1, t2);
    }
    report(state, measured, reference, 1.2);
}
BENCHMARK(BM_SingleQuadsThroughTheSharedStrip)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arg 0: the depth variant; 1: the normal variant; both against the plain one.
void BM_DepthAndNormalVariants(benchmark::State& state)
{
    const auto pass = state.range(0) == 0 ? Scene::Pass::depth : Scene::Pass::normal;
    Scene scene;
    double measured = 0, reference = 0;
    for (auto _ : state) {
        {
            Gpu::GpuLock lock;
            scene.clearSideBuffers();
            glFinish();
        }
        const auto t0 = Clock::now();
        {
            Gpu::GpuLock lock;
            scene.drawLists(pass);
            glFinish();
        }
        const auto t1 = Clock::now();
        {
            Gpu::GpuLock lock;
            scene.drawLists(Scene::Pass::plain);
            glFinish();
        }
        const auto t2 = Clock::now();
        measured += ms(t0, t1);
        reference += ms(t1, t2);
    }
    report(state, measured, reference, 2.0);
}
BENCHMARK(BM_DepthAndNormalVariants)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The lighting pass over a 1920 x 1080 frame whose every pixel is a surface,
// eight lights with shadow maps of the configured size, against the copy
// pass on the same target. Reported without a target.
void BM_LightingWithEightShadowedLights(benchmark::State& state)
{
    auto& s = services();
    auto& d3d = *s.direct3D;
    auto& resources = *s.resources;
    constexpr uint32_t w = 1920, h = 1080;
    std::unique_ptr<Media::RenderBuffer> frame;
    std::unique_ptr<Media::ResourceBuffer> source;
    std::vector<std::unique_ptr<Media::ResourceBuffer>> shadows;
    std::shared_ptr<Gpu::Buffer> lighting;
    Media::VertexListQuadPosUvNorm quad;
    for (auto [x, y] : {std::pair{-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}})
        quad.vertices.push_back({x, y, 0, 0, 0, -1, 0, 0, 1, 0});
    {
        Gpu::GpuLock lock;
        frame = std::make_unique<Media::RenderBuffer>(d3d.pixelFormat);
        frame->createTexture2D(w, h);
        frame->createRenderTargetView();
        const float surface[4] = {0, 0, -1, 0.6f}, depth[4] = {0.5f, 0, 0, 0}, grey[4] = {0.5f, 0.5f, 0.5f, 1};
        frame->getNormalBuffer().clear(surface);
        frame->getDepthBuffer().clear(depth);
        source = Media::ResourceBuffer::create(w, h, d3d.pixelFormat);
        source->clear(grey);
        const auto side = static_cast<uint32_t>(d3d.shadowBufferSize);
        const float moments[4] = {0.45f, 0.21f, 0, 0};
        for (int i = 0; i < 8; ++i) {
            shadows.push_back(Media::ResourceBuffer::create(side, side, Gpu::Format::R32G32_FLOAT));
            shadows.back()->clear(moments);
            shadows.back()->createShaderResourceView();
        }
        Media::ConstantBufferCommon::create(lighting, nullptr, sizeof(Resource::LightingConstants));
        Resource::LightingConstants c{};
        c.lightNum = 8;
        c.ambient[0] = c.ambient[1] = c.ambient[2] = 0.2f;
        for (int i = 0; i < 8; ++i) {
            c.source[i].type = 2;
            const float a = static_cast<float>(i) * 0.7f;
            c.source[i].pos[0] = 0.3f * std::cos(a);
            c.source[i].pos[1] = 0.3f * std::sin(a);
            c.source[i].pos[2] = -0.9f;
            c.source[i].col[0] = c.source[i].col[1] = c.source[i].col[2] = c.source[i].col[3] = 0.3f;
            // Pixels across the shadow map, the pixel's depth as its depth.
            float* p = c.projection[i];
            const float g[16] = {2.0f / w, 0, 0, -1, 0, -2.0f / h, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};
            std::copy(g, g + 16, p);
        }
        d3d.context->updateSubresource(lighting, &c);
    }
    double measured = 0, reference = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            Gpu::GpuLock lock;
            Media::ResourceBuffer* buffers[5] = {&frame->getDepthBuffer(), &frame->getTransparentBuffer(),
                                                 &frame->getTransparentDepthBuffer(), &frame->getNormalBuffer(),
                                                 &frame->getNormalTransparentBuffer()};
            std::shared_ptr<Gpu::UnorderedAccessView> views[5];
            for (int i = 0; i < 5; ++i) {
                if (!buffers[i]->unorderedAccessView) buffers[i]->createUnorderedAccessView();
                views[i] = buffers[i]->unorderedAccessView;
            }
            Media::FrameDraw::setRenderTargetAndUnorderedAccessViews(*frame, 5, views);
            d3d.context->psSetConstantBuffer(0, lighting);
            for (uint32_t i = 0; i < 8; ++i) d3d.context->psSetShaderResource(i, shadows[i]->shaderResourceView);
            d3d.setRasterizerState(Media::FullFrameDraw::get().rasterizer);
            d3d.setSamplerState(resources.samplerStates.get(7));
            d3d.setBlendState(resources.blendStates.get(11));
            d3d.setVertexShader(resources.shaders.vertexShaders3D[6]);
            d3d.setPixelShader(resources.shaders.pixelShaders3D[3]);
            quad.drawWithNormal();
            for (uint32_t i = 0; i < 8; ++i) d3d.context->psSetShaderResource(i, nullptr);
            d3d.context->omSetRenderTargets(0, nullptr);
            glFinish();
        }
        const auto t1 = Clock::now();
        {
            Gpu::GpuLock lock;
            Media::FrameDraw::draw(resources.shaders.pixelShaders[2], *frame, *source, nullptr, nullptr);
            glFinish();
        }
        const auto t2 = Clock::now();
        measured += ms(t0, t1);
        reference += ms(t1, t2);
    }
    report(state, measured, reference, 0);
    Gpu::GpuLock lock;
    frame.reset();
    source.reset();
    shadows.clear();
    lighting.reset();
}
BENCHMARK(BM_LightingWithEightShadowedLights)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
