// The object program's draw of a 480x360 sprite at whole pixels on a 1080p
// RGBA16F frame, as the output stage issues it (the variant for the
// placement and mode, its blend state, and for the modes that read the frame
// the copy of the sprite's area unless the program reads its target in
// place), against a raw OpenGL textured pass over the same area and format
// with premultiplied blending: target 1.3x in mode 0 and 1.6x in the others.
// BM_HalvedDraw: an opaque 1080p image halved at whole pixels (a movie frame
// drawn at 960x540), in its variant and without blending, as the output stage
// draws it, against a raw pass taking one filtered sample at each pixel's 2 x 2
// texels' shared corner: target 1.3x;
// footprint_ms is the per-pixel footprint average it replaced, over blending.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/RawGl.h"
#include "media/ConstantBuffer.h"
#include "media/Direct3DService.h"
#include "media/PixelFormat.h"
#include "media/ResourceBuffer.h"
#include "media/resource/ResourceService.h"
#include "media/resource/ShaderList.h"
#include "platform/gpu/GpuLock.h"
#include "render/ObjectSampling.h"

namespace {

namespace Gpu = Platform::Gpu;
using Clock = std::chrono::steady_clock;

constexpr uint32_t W = 1920, H = 1080, SW = 480, SH = 360;
// Sprite positions of one iteration (top-left corners).
constexpr int positions[][2] = {{0, 60},    {1440, 360}, {200, 0},   {1240, 720}, {700, 300},
                                {100, 500}, {900, 100},  {1300, 40}, {40, 700},   {600, 650}};

double ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

const char* spriteFragment = R"(#version 450
layout(binding = 0) uniform sampler2D sprite;
layout(location = 0) uniform ivec2 origin;
layout(location = 1) uniform float alpha;
layout(location = 0) out vec4 colour;
void main() { colour = texelFetch(sprite, ivec2(gl_FragCoord.xy) - origin, 0) * alpha; })";

const char* halvedFragment = R"(#version 450
layout(binding = 0) uniform sampler2D image;
layout(location = 0) uniform ivec2 origin;
layout(location = 0) out vec4 colour;
void main()
{
    vec2 corner = vec2((ivec2(gl_FragCoord.xy) - origin) * 2 + 1);
    colour = texture(image, corner / vec2(textureSize(image, 0)));
})";

struct Services : Bench::GpuServices {
    Services() : GpuServices({.pixelFormat = Media::PixelFormat::R16G16B16A16_FLOAT})
    {
        Gpu::GpuLock lock;
        frame = std::make_unique<Media::ResourceBuffer>(W, H);
        under = std::make_unique<Media::ResourceBuffer>(W, H);
        sprite = std::make_unique<Media::ResourceBuffer>(SW, SH);
        const float colour[4] = {0.3f, 0.2f, 0.1f, 0.5f};
        sprite->clear(colour);
        frame->createRenderTargetView();
        if (!sprite->shaderResourceView) sprite->createShaderResourceView();
        if (!under->shaderResourceView) under->createShaderResourceView();
        // The raw side's own objects.
        glCreateVertexArrays(1, &vao);
        program = Bench::quadProgram(spriteFragment);
        glCreateTextures(GL_TEXTURE_2D, 1, &rawFrame);
        glTextureStorage2D(rawFrame, 1, GL_RGBA16F, W, H);
        glCreateTextures(GL_TEXTURE_2D, 1, &rawSprite);
        glTextureStorage2D(rawSprite, 1, GL_RGBA16F, SW, SH);
        glCreateFramebuffers(1, &framebuffer);
        glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, rawFrame, 0);
        const float c[4] = {0.3f, 0.2f, 0.1f, 0.5f};
        glClearTexImage(rawSprite, 0, GL_RGBA, GL_FLOAT, c);
        direct3D->context->forgetAppliedState();
    }

    // A noisy opaque picture the size of the frame, on both sides.
    void makeMovieFrame()
    {
        if (movie) return;
        Gpu::GpuLock lock;
        std::vector<uint16_t> px(size_t{W} * H * 4);
        uint32_t seed = 12345;
        for (size_t i = 0; i < px.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            // Halves in [0.25, 1): exponent 13 or 14, a random mantissa; alpha 1.
            px[i] = i % 4 == 3 ? 0x3c00 : static_cast<uint16_t>(0x3400 + (seed >> 21));
        }
        movie = std::make_unique<Media::ResourceBuffer>(W, H);
        direct3D->context->updateSubresource(movie->texture, nullptr, px.data(), W * 8);
        if (!movie->shaderResourceView) movie->createShaderResourceView();
        halvedProgram = Bench::quadProgram(halvedFragment);
        glCreateTextures(GL_TEXTURE_2D, 1, &rawMovie);
        glTextureStorage2D(rawMovie, 1, GL_RGBA16F, W, H);
        glTextureSubImage2D(rawMovie, 0, 0, 0, W, H, GL_RGBA, GL_HALF_FLOAT, px.data());
        glTextureParameteri(rawMovie, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTextureParameteri(rawMovie, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        direct3D->context->forgetAppliedState();
    }

    // The movie frame halved at (480, 270) through the object program, in the
    // variant and blend state given.
    void halvedDraw(bool general)
    {
        Gpu::GpuLock lock;
        auto& d3d = *direct3D;
        auto& context = *d3d.context;
        auto& list = resources->shaders;
        Platform::Math::Matrix4 m;
        m.m[0][0] = 1.0f / W;
        m.m[1][1] = -1.0f / H;
        const Shaders::ObjectSampling sampling = Effect::objectSampling(m, W, H, W, H);
        d3d.setSamplerState(resources->samplerStates.get(0));
        d3d.setBlendState(resources->blendStates.get(general ? 0 : 4));
        d3d.setRasterizerState(resources->rasterizerStates.get(0));
        d3d.setVertexShader(list.objectVertex);
        context.iaSetPrimitiveTopology(Gpu::Topology::triangleStrip);
        context.iaSetVertexBuffer(0, list.objectQuad, 20, 0);
        Resource::ObjectConstants c{};
        std::memcpy(c.rows, m.m, sizeof(c.rows));
        c.width = W;
        c.height = H;
        c.alpha = 1.0f;
        context.updateSubresource(list.objectConstants, &c);
        context.vsSetConstantBuffer(0, list.objectConstants);
        context.psSetConstantBuffer(0, list.objectConstants);
        d3d.setPixelShader(list.objectPixelFor(general ? Shaders::ObjectSampling::average2 : sampling, 0));
        context.psSetShaderResource(0, movie->shaderResourceView);
        context.omSetRenderTargets(1, &frame->renderTargetView);
        context.rsSetViewport({0, 0, static_cast<float>(W), static_cast<float>(H), 0, 1});
        context.draw(4, 0);
        context.psSetShaderResource(0, nullptr);
        context.omSetRenderTargets(0, nullptr);
        context.flush();
        glFinish();
    }

    void rawHalvedDraw()
    {
        Gpu::GpuLock lock;
        const RawBindings saved = beginRaw(halvedProgram, rawMovie, false);
        glViewport(W / 4, H / 4, W / 2, H / 2);
        glUniform2i(0, W / 4, H / 4);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        endRaw(saved);
    }

    // The raw side's state around its draws; the GPU layer's bindings come back after.
    struct RawBindings {
        GLint framebuffer = 0, vao = 0;
    };
    RawBindings beginRaw(GLuint useProgram, GLuint texture, bool blend)
    {
        RawBindings saved;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &saved.framebuffer);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &saved.vao);
        glBindVertexArray(vao);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        if (blend) {
            glEnablei(GL_BLEND, 0);
            glBlendFuncSeparatei(0, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glBlendEquationi(0, GL_FUNC_ADD);
        } else {
            glDisablei(GL_BLEND, 0);
        }
        glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        glUseProgram(useProgram);
        glBindTextureUnit(0, texture);
        return saved;
    }
    void endRaw(const RawBindings& saved)
    {
        glFinish();
        glDisablei(GL_BLEND, 0);
        glBindTextureUnit(0, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(saved.framebuffer));
        glBindVertexArray(static_cast<GLuint>(saved.vao));
        glUseProgram(0);
        direct3D->context->forgetAppliedState();
    }

    void layerDraws(int32_t blend)
    {
        Gpu::GpuLock lock;
        auto& d3d = *direct3D;
        auto& context = *d3d.context;
        auto& list = resources->shaders;
        const bool readsFrame = Resource::ShaderList::objectReadsFrame(blend);
        d3d.setSamplerState(resources->samplerStates.get(0));
        d3d.setBlendState(resources->blendStates.get(Resource::ShaderList::objectBlendState(blend)));
        d3d.setRasterizerState(resources->rasterizerStates.get(0));
        d3d.setVertexShader(list.objectVertex);
        context.iaSetPrimitiveTopology(Gpu::Topology::triangleStrip);
        context.iaSetVertexBuffer(0, list.objectQuad, 20, 0);
        for (const auto& p : positions) {
            // The unit quad scaled to the sprite, its centre at the position's
            // centre, to clip space.
            Platform::Math::Matrix4 m;
            m.m[0][0] = 2.0f / W;
            m.m[1][1] = -2.0f / H;
            m.m[3][0] = (static_cast<float>(p[0]) + SW * 0.5f) * 2.0f / W - 1.0f;
            m.m[3][1] = 1.0f - (static_cast<float>(p[1]) + SH * 0.5f) * 2.0f / H;
            Media::PixelShader& program = list.objectPixelFor(Effect::objectSampling(m, SW, SH, W, H), blend);
            // A program that reads its target in place needs no copy.
            const bool copies = readsFrame && !program.readsTargetInPlace();
            if (copies) {
                const Gpu::Box box{static_cast<uint32_t>(p[0]),      static_cast<uint32_t>(p[1]),      0,
                                   std::min<uint32_t>(W, p[0] + SW), std::min<uint32_t>(H, p[1] + SH), 1};
                context.copySubresourceRegion(under->texture, box.left, box.top, frame->texture, &box);
            }
            Resource::ObjectConstants c{};
            std::memcpy(c.rows, m.m, sizeof(c.rows));
            c.width = SW;
            c.height = SH;
            c.alpha = 0.5f;
            c.blend = blend;
            context.updateSubresource(list.objectConstants, &c);
            context.vsSetConstantBuffer(0, list.objectConstants);
            context.psSetConstantBuffer(0, list.objectConstants);
            d3d.setPixelShader(program);
            context.psSetShaderResource(0, sprite->shaderResourceView);
            if (copies) context.psSetShaderResource(1, under->shaderResourceView);
            context.omSetRenderTargets(1, &frame->renderTargetView);
            context.rsSetViewport({0, 0, static_cast<float>(W), static_cast<float>(H), 0, 1});
            context.draw(4, 0);
            context.psSetShaderResource(0, nullptr);
            context.psSetShaderResource(1, nullptr);
            context.omSetRenderTargets(0, nullptr);
        }
        context.flush();
        glFinish();
    }

    void rawDraws()
    {
        Gpu::GpuLock lock;
        const RawBindings saved = beginRaw(program, rawSprite, true);
        glUniform1f(1, 0.5f);
        for (const auto& p : positions) {
            // GL's window rows run bottom up; the area is the same size.
            glViewport(p[0], p[1], SW, SH);
            glUniform2i(0, p[0], p[1]);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        endRaw(saved);
    }

    std::unique_ptr<Media::ResourceBuffer> frame, under, sprite, movie;
    GLuint vao = 0, program = 0, rawFrame = 0, rawSprite = 0, framebuffer = 0, halvedProgram = 0, rawMovie = 0;
};

Services& services()
{
    static Services s;
    return s;
}

void BM_ObjectDraw(benchmark::State& state)
{
    Services& s = services();
    const auto blend = static_cast<int32_t>(state.range(0));
    s.layerDraws(blend);  // the variant's first use and the driver's compilation
    s.rawDraws();
    double layer = 0, raw = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        s.layerDraws(blend);
        const auto t1 = Clock::now();
        s.rawDraws();
        const auto t2 = Clock::now();
        layer += ms(t0, t1);
        raw += ms(t1, t2);
    }
    Bench::reportRatio(state, "layer_ms", layer, "rawgl_ms", raw, blend == 0 ? 1.3 : 1.6);
}
BENCHMARK(BM_ObjectDraw)->DenseRange(0, 12)->DenseRange(20, 23)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HalvedDraw(benchmark::State& state)
{
    Services& s = services();
    s.makeMovieFrame();
    s.halvedDraw(false);
    s.halvedDraw(true);
    s.rawHalvedDraw();
    double layer = 0, general = 0, raw = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        s.halvedDraw(false);
        const auto t1 = Clock::now();
        s.rawHalvedDraw();
        const auto t2 = Clock::now();
        s.halvedDraw(true);
        const auto t3 = Clock::now();
        layer += ms(t0, t1);
        raw += ms(t1, t2);
        general += ms(t2, t3);
    }
    state.counters["footprint_ms"] = general / static_cast<double>(state.iterations());
    Bench::reportRatio(state, "layer_ms", layer, "rawgl_ms", raw, 1.3);
}
BENCHMARK(BM_HalvedDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
