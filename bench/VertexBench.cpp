// Vertex lists and the 3D shaders, each against a reference doing the same
// work in the same run: 1,000 single 64 x 64 textured quads through draw
// (the shared strip updated in place) against the same draws from one
// prebuilt buffer; the depth and the normal variants against the plain one;
// and the lighting pass with eight shadowed lights against a raw OpenGL pass
// computing the same light. Every benchmark reports "ratio" (time over the
// reference's) and its "target".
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
#include "bench/RawGl.h"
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

// The same lighting written plainly for these eight shadowed lights: the
// surface read from textures, the lights' choices known, each shadow map's
// 5 x 5 moments filtered, the frame multiplied by the result.
const char* rawLightingVertex = R"(#version 450
const vec2 corners[4] = vec2[](vec2(-1, -1), vec2(1, -1), vec2(-1, 1), vec2(1, 1));
out vec3 view;
void main() { view = vec3(0, 0, -1); gl_Position = vec4(corners[gl_VertexID], 0, 1); })";
const char* rawLightingFragment = R"(#version 450
layout(binding = 0) uniform sampler2D shadows[8];
layout(binding = 8) uniform sampler2D normals;
layout(binding = 9) uniform sampler2D depths;
layout(location = 0) uniform vec4 rows[32];
layout(location = 32) uniform vec3 directions[8];
layout(location = 40) uniform vec4 colours[8];
layout(location = 48) uniform vec3 ambient;
in vec3 view;
layout(location = 0) out vec4 colour;
const float weights[5] = float[](1.0, 4.0, 6.0, 4.0, 1.0);
vec3 safeNormalize(vec3 v) { float l = length(v); return l > 0.0 ? v / l : vec3(0.0); }
float shadowed(int i, vec3 pixel)
{
    vec4 q = vec4(dot(vec4(pixel, 1.0), rows[i * 4]), dot(vec4(pixel, 1.0), rows[i * 4 + 1]),
                  dot(vec4(pixel, 1.0), rows[i * 4 + 2]), dot(vec4(pixel, 1.0), rows[i * 4 + 3]));
    q /= q.w;
    vec2 uv = q.xy * 0.5 + 0.5;
    vec2 texel = 1.0 / vec2(textureSize(shadows[i], 0));
    vec2 m = vec2(0.0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            m += textureLod(shadows[i], uv + vec2(x - 2, y - 2) * texel, 0.0).xy * (weights[x] * weights[y]);
    m /= 256.0;
    if (q.z < m.x) return 1.0;
    float v = clamp(m.y - m.x * m.x + 0.0001, 0.0, 1.0);
    float e = q.z - m.x;
    return v / (v + e * e);
}
void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 stored = texelFetch(normals, p, 0);
    if (stored.w < 0.0) discard;
    vec3 N = safeNormalize(stored.xyz);
    float a = (1.0 - stored.w) * (1.0 - stored.w);
    float a2 = a * a;
    vec3 V = safeNormalize(view);
    float z = texelFetch(depths, p, 0).x;
    vec4 L = vec4(ambient, 0.0);
    for (int i = 0; i < 8; ++i) {
        vec3 Ld = directions[i];
        vec3 H = safeNormalize(V + Ld);
        float F = 0.04 + 0.96 * pow(1.0 - clamp(dot(H, Ld), 0.0, 1.0), 5.0);
        float NL = clamp(dot(N, Ld), 0.0, 1.0);
        float NH = clamp(dot(N, H), 0.0, 1.0);
        float NV = clamp(dot(N, V), 0.0, 1.0);
        float den = NH * NH * (a2 - 1.0) + 1.0;
        float D = a2 / (den * den);
        float Vis = 0.5 / (NL * sqrt(NV * NV * (1.0 - a2) + a2) + NV * sqrt(NL * NL * (1.0 - a2) + a2) + 0.00001);
        L += (D * Vis * F + (1.0 - F)) * colours[i] * NL * shadowed(i, vec3(floor(gl_FragCoord.xy) + 0.5, z));
    }
    colour = L;
})";

// The raw pass's own textures and program, with the constants of the scene
// the layer's pass draws.
struct RawLighting {
    GLuint program = 0, vao = 0, framebuffer = 0, sampler = 0;
    GLuint target = 0, normals = 0, depths = 0, shadows[8] = {};

    RawLighting(uint32_t w, uint32_t h, uint32_t side, const Resource::LightingConstants& c)
    {
        const auto make = [](GLenum format, uint32_t tw, uint32_t th, GLenum channels, const float* value) {
            GLuint t;
            glCreateTextures(GL_TEXTURE_2D, 1, &t);
            glTextureStorage2D(t, 1, format, static_cast<GLsizei>(tw), static_cast<GLsizei>(th));
            glClearTexImage(t, 0, channels, GL_FLOAT, value);
            return t;
        };
        const float grey[4] = {0.5f, 0.5f, 0.5f, 1}, surface[4] = {0, 0, -1, 0.6f}, depth = 0.5f;
        const float moments[2] = {0.45f, 0.21f};
        target = make(GL_RGBA16F, w, h, GL_RGBA, grey);
        normals = make(GL_RGBA32F, w, h, GL_RGBA, surface);
        depths = make(GL_R32F, w, h, GL_RED, &depth);
        for (GLuint& t : shadows) t = make(GL_RG32F, side, side, GL_RG, moments);
        glCreateFramebuffers(1, &framebuffer);
        glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, target, 0);
        glCreateSamplers(1, &sampler);
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
        const float white[4] = {1, 1, 1, 1};
        glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, white);
        glCreateVertexArrays(1, &vao);
        program = glCreateProgram();
        const GLuint vs = Bench::compileGl(GL_VERTEX_SHADER, rawLightingVertex);
        const GLuint fs = Bench::compileGl(GL_FRAGMENT_SHADER, rawLightingFragment);
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        glDeleteShader(vs);
        glDeleteShader(fs);
        glProgramUniform4fv(program, 0, 32, &c.projection[0][0]);
        for (int i = 0; i < 8; ++i) {
            glProgramUniform3fv(program, 32 + i, 1, c.source[i].pos);
            glProgramUniform4fv(program, 40 + i, 1, c.source[i].col);
        }
        glProgramUniform3fv(program, 48, 1, c.ambient);
    }
    ~RawLighting()
    {
        glDeleteProgram(program);
        glDeleteVertexArrays(1, &vao);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteSamplers(1, &sampler);
        const GLuint textures[3] = {target, normals, depths};
        glDeleteTextures(3, textures);
        glDeleteTextures(8, shadows);
    }
    void draw(Media::Direct3DService& d3d)
    {
        GLint savedFramebuffer = 0, savedVao = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &savedFramebuffer);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &savedVao);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, 1920, 1080);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glEnablei(GL_BLEND, 0);
        glBlendFuncSeparatei(0, GL_ZERO, GL_SRC_COLOR, GL_ZERO, GL_ONE);
        glBlendEquationi(0, GL_FUNC_ADD);
        glBindVertexArray(vao);
        glUseProgram(program);
        for (GLuint i = 0; i < 8; ++i) {
            glBindTextureUnit(i, shadows[i]);
            glBindSampler(i, sampler);
        }
        glBindTextureUnit(8, normals);
        glBindTextureUnit(9, depths);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        for (GLuint i = 0; i < 10; ++i) {
            glBindTextureUnit(i, 0);
            glBindSampler(i, 0);
        }
        glDisablei(GL_BLEND, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(savedFramebuffer));
        glBindVertexArray(static_cast<GLuint>(savedVao));
        d3d.context->forgetAppliedState();
    }
};

// The lighting pass over a 1920 x 1080 frame whose every pixel is a surface,
// eight lights with shadow maps of the configured size, against the raw pass.
void BM_LightingWithEightShadowedLights(benchmark::State& state)
{
    auto& s = services();
    auto& d3d = *s.direct3D;
    auto& resources = *s.resources;
    constexpr uint32_t w = 1920, h = 1080;
    std::unique_ptr<Media::RenderBuffer> frame;
    std::vector<std::unique_ptr<Media::ResourceBuffer>> shadows;
    std::shared_ptr<Gpu::Buffer> lighting;
    Media::VertexListQuadPosUvNorm quad;
    std::unique_ptr<RawLighting> raw;
    for (auto [x, y] : {std::pair{-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}})
        quad.vertices.push_back({x, y, 0, 0, 0, -1, 0, 0, 1, 0});
    {
        Gpu::GpuLock lock;
        frame = std::make_unique<Media::RenderBuffer>(d3d.pixelFormat);
        frame->createTexture2D(w, h);
        frame->createRenderTargetView();
        const float surface[4] = {0, 0, -1, 0.6f}, depth[4] = {0.5f, 0, 0, 0};
        frame->getNormalBuffer().clear(surface);
        frame->getDepthBuffer().clear(depth);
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
        raw = std::make_unique<RawLighting>(w, h, side, c);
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
            d3d.setPixelShader(resources.shaders.lightingFor(8));
            quad.drawWithNormal();
            for (uint32_t i = 0; i < 8; ++i) d3d.context->psSetShaderResource(i, nullptr);
            d3d.context->omSetRenderTargets(0, nullptr);
            glFinish();
        }
        const auto t1 = Clock::now();
        {
            Gpu::GpuLock lock;
            raw->draw(d3d);
            glFinish();
        }
        const auto t2 = Clock::now();
        measured += ms(t0, t1);
        reference += ms(t1, t2);
    }
    report(state, measured, reference, 1.3);
    Gpu::GpuLock lock;
    raw.reset();
    frame.reset();
    shadows.clear();
    lighting.reset();
}
BENCHMARK(BM_LightingWithEightShadowedLights)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
