// Composition of one 1920x1080 object into a frame in RGBA16F, per blend
// mode (the direct blend's variant of the mode, as the output stage draws
// it: reading the frame from its target in place where the device can, else
// from a second texture), against a raw OpenGL pass in the same run that
// reads the same two pixels the same way and writes their sum: what is left
// is the mode's own arithmetic, which should stay within 1.5x. The plain
// copy pass, which reads one pixel, is timed beside them.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bench/RawGl.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/GpuLock.h"
#include "shaders/BuiltinShaders.h"

namespace {

using namespace Platform::Gpu;

constexpr uint32_t width = 1920, height = 1080;

uint16_t half(float f)
{
    // Values of the bench pattern only: normal numbers in [1/16, 1].
    uint32_t x;
    std::memcpy(&x, &f, 4);
    return static_cast<uint16_t>(((x >> 16) & 0x8000) | ((((x >> 23) & 0xff) - 112) << 10) | ((x >> 13) & 0x3ff));
}

struct Scene {
    std::shared_ptr<Device> device;
    std::shared_ptr<VertexShader> vertexShader;
    std::shared_ptr<InputLayout> layout;
    std::shared_ptr<Buffer> quad;
    std::shared_ptr<RasterizerState> rasterizer;
    std::shared_ptr<PixelShader> copy;
    std::shared_ptr<Texture2D> object, frame, target, probe;
    std::shared_ptr<ShaderResourceView> objectView, frameView;
    std::shared_ptr<RenderTargetView> targetView;
    std::shared_ptr<Buffer> constants;
    // The raw reference's own textures, framebuffer and program.
    GLuint rawObject = 0, rawFrame = 0, rawTarget = 0, rawFramebuffer = 0, rawProgram = 0, rawVao = 0;
    bool rawInPlace = false;

    Scene()
    {
        if (Device::create(device) != S_OK) return;
        const auto& vs = Shaders::quadPosition();
        device->createVertexShader(vs.data, vs.size, vertexShader);
        const InputElementDesc element = {"POSITION", 0, Format::R32G32B32_FLOAT, 0, 0};
        device->createInputLayout(&element, 1, vs.data, vs.size, layout);
        const float positions[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
        const SubresourceData vertices{positions, 0, 0};
        device->createBuffer({sizeof(positions), Usage::defaultUsage, Bind::vertexBuffer}, &vertices, quad);
        RasterizerDesc r;
        r.cullMode = CullMode::none;
        device->createRasterizerState(r, rasterizer);
        const auto& c = Shaders::fullFramePixel(2);
        device->createPixelShader(c.data, c.size, copy);

        std::vector<uint16_t> objectPixels(width * height * 4), framePixels(width * height * 4);
        for (uint32_t i = 0; i < width * height; ++i) {
            const float a = 0.25f + 0.5f * float(i % 7) / 6.0f;
            const float o[4] = {a * 0.5f, a * 0.25f, a * float(i % 3 + 1) / 3.0f, a};
            const float f[4] = {0.5f, float(i % 5 + 1) / 5.0f, 0.75f, 1.0f};
            for (int k = 0; k < 4; ++k) {
                objectPixels[i * 4 + k] = half(o[k]);
                framePixels[i * 4 + k] = half(f[k]);
            }
        }
        object = texture(objectPixels.data(), Bind::shaderResource);
        frame = texture(framePixels.data(), Bind::shaderResource);
        target = texture(nullptr, Bind::shaderResource | Bind::renderTarget);
        Texture2DDesc p;
        p.width = 1;
        p.height = 1;
        p.format = Format::R16G16B16A16_FLOAT;
        p.usage = Usage::staging;
        p.cpuRead = true;
        device->createTexture2D(p, nullptr, probe);
        device->createShaderResourceView(object, objectView);
        device->createShaderResourceView(frame, frameView);
        device->createRenderTargetView(target, targetView);
        device->createBuffer({16, Usage::defaultUsage, Bind::constantBuffer}, nullptr, constants);
        makeRaw(objectPixels.data(), framePixels.data());
    }

    ~Scene()
    {
        if (!device) return;
        GpuLock lock;
        glDeleteProgram(rawProgram);
        glDeleteFramebuffers(1, &rawFramebuffer);
        const GLuint textures[] = {rawObject, rawFrame, rawTarget};
        glDeleteTextures(3, textures);
        glDeleteVertexArrays(1, &rawVao);
    }

    // The reference reads the frame's pixel as the variants do: from the
    // target in place where the driver can, else from a second texture.
    void makeRaw(const void* objectPixels, const void* framePixels)
    {
        GpuLock lock;
        GLint count = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; ++i) {
            const auto* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
            if (e && std::strcmp(e, "GL_EXT_shader_framebuffer_fetch") == 0) rawInPlace = true;
        }
        const auto make = [](const void* pixels) {
            GLuint t;
            glCreateTextures(GL_TEXTURE_2D, 1, &t);
            glTextureStorage2D(t, 1, GL_RGBA16F, width, height);
            if (pixels) glTextureSubImage2D(t, 0, 0, 0, width, height, GL_RGBA, GL_HALF_FLOAT, pixels);
            return t;
        };
        rawObject = make(objectPixels);
        rawFrame = make(framePixels);
        rawTarget = make(framePixels);
        glCreateFramebuffers(1, &rawFramebuffer);
        glNamedFramebufferTexture(rawFramebuffer, GL_COLOR_ATTACHMENT0, rawTarget, 0);
        glCreateVertexArrays(1, &rawVao);
        rawProgram = Bench::quadProgram(rawInPlace ? R"(#version 450
#extension GL_EXT_shader_framebuffer_fetch : require
layout(binding = 0) uniform sampler2D object;
layout(location = 0) inout vec4 colour;
void main() { colour += texelFetch(object, ivec2(gl_FragCoord.xy), 0); })"
                                                   : R"(#version 450
layout(binding = 0) uniform sampler2D object;
layout(binding = 1) uniform sampler2D frame;
layout(location = 0) out vec4 colour;
void main() { ivec2 p = ivec2(gl_FragCoord.xy); colour = texelFetch(object, p, 0) + texelFetch(frame, p, 0); })");
    }

    // The reference pass, waited for the same way as pass().
    void rawPass()
    {
        GpuLock lock;
        GLint savedFramebuffer = 0, savedVao = 0, savedProgram = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &savedFramebuffer);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &savedVao);
        glGetIntegerv(GL_CURRENT_PROGRAM, &savedProgram);
        glBindFramebuffer(GL_FRAMEBUFFER, rawFramebuffer);
        glViewport(0, 0, width, height);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_CULL_FACE);
        glDisablei(GL_BLEND, 0);
        glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glBindVertexArray(rawVao);
        glUseProgram(rawProgram);
        glBindTextureUnit(0, rawObject);
        glBindTextureUnit(1, rawInPlace ? 0 : rawFrame);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        uint16_t pixel[4];
        glReadPixels(width / 2, height / 2, 1, 1, GL_RGBA, GL_HALF_FLOAT, pixel);
        benchmark::DoNotOptimize(*static_cast<volatile uint16_t*>(pixel));
        glBindTextureUnit(0, 0);
        glBindTextureUnit(1, 0);
        glUseProgram(static_cast<GLuint>(savedProgram));
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(savedFramebuffer));
        glBindVertexArray(static_cast<GLuint>(savedVao));
        device->immediateContext().forgetAppliedState();
    }

    std::shared_ptr<Texture2D> texture(const void* data, uint32_t bind)
    {
        Texture2DDesc desc;
        desc.width = width;
        desc.height = height;
        desc.format = Format::R16G16B16A16_FLOAT;
        desc.bindFlags = bind;
        const SubresourceData initial{data, width * 8, 0};
        std::shared_ptr<Texture2D> t;
        device->createTexture2D(desc, data ? &initial : nullptr, t);
        return t;
    }

    // One full-frame pass, waited for by reading one pixel of its result.
    void pass(const std::shared_ptr<PixelShader>& shader, bool twoSources)
    {
        GpuLock lock;
        auto& c = device->immediateContext();
        c.vsSetShader(vertexShader);
        c.iaSetInputLayout(layout);
        c.iaSetPrimitiveTopology(Topology::triangleStrip);
        c.iaSetVertexBuffer(0, quad, 12, 0);
        c.rsSetState(rasterizer);
        c.omSetBlendState(nullptr, nullptr, 0xffffffff);
        c.psSetShader(shader);
        c.psSetConstantBuffer(0, constants);
        c.psSetShaderResource(0, objectView);
        c.psSetShaderResource(1, twoSources ? frameView : nullptr);
        c.omSetRenderTargets(1, &targetView);
        c.rsSetViewport({0, 0, float(width), float(height), 0, 1});
        c.draw(4, 0);
        c.omSetRenderTargets(0, nullptr);
        const Box box{width / 2, height / 2, 0, width / 2 + 1, height / 2 + 1, 1};
        c.copySubresourceRegion(probe, 0, 0, target, &box);
        MappedSubresource mapped;
        c.map(probe, mapped);
        benchmark::DoNotOptimize(*static_cast<volatile uint16_t*>(mapped.data));
        c.unmap(probe);
    }
};

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

Scene& scene()
{
    static Scene s;
    return s;
}

void BM_CopyPass(benchmark::State& state)
{
    auto& s = scene();
    if (!s.device) return state.SkipWithError("no GPU device");
    for (auto _ : state) s.pass(s.copy, false);
}
BENCHMARK(BM_CopyPass)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TwoPixelReference(benchmark::State& state)
{
    auto& s = scene();
    if (!s.device) return state.SkipWithError("no GPU device");
    for (auto _ : state) s.rawPass();
    state.SetLabel(s.rawInPlace ? "frame read in place" : "frame read from a texture");
}
BENCHMARK(BM_TwoPixelReference)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each iteration runs the copy pass, the reference and the composition, so
// that all see the same load of the machine; the counters give their mean
// times and the ratio of the composition to the reference.
void BM_Composition(benchmark::State& state)
{
    auto& s = scene();
    if (!s.device) return state.SkipWithError("no GPU device");
    struct {
        int32_t blend;
        float alpha;
        int32_t offset[2];
    } k = {static_cast<int32_t>(state.range(0)), 0.8f, {0, 0}};
    s.device->immediateContext().updateSubresource(s.constants, &k);
    std::shared_ptr<PixelShader> variant;
    const auto& code = Shaders::blendComposeVariant(false, k.blend);
    s.device->createPixelShader(code.data, code.size, variant);
    using Clock = std::chrono::steady_clock;
    double copy = 0, reference = 0, compose = 0, referenceCpu = 0, composeCpu = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        s.pass(s.copy, false);
        const auto t1 = Clock::now();
        const double c1 = processCpuMs();
        s.rawPass();
        const auto t2 = Clock::now();
        const double c2 = processCpuMs();
        s.pass(variant, true);
        const auto t3 = Clock::now();
        const double c3 = processCpuMs();
        copy += std::chrono::duration<double, std::milli>(t1 - t0).count();
        reference += std::chrono::duration<double, std::milli>(t2 - t1).count();
        compose += std::chrono::duration<double, std::milli>(t3 - t2).count();
        referenceCpu += c2 - c1;
        composeCpu += c3 - c2;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["copy_ms"] = copy / n;
    state.counters["reference_ms"] = reference / n;
    state.counters["compose_ms"] = compose / n;
    state.counters["ratio"] = reference > 0 ? compose / reference : 0;
    state.counters["target"] = 1.5;
    // The rasterizer threads' work, which other load on the machine disturbs less.
    state.counters["cpu_ratio"] = referenceCpu > 0 ? composeCpu / referenceCpu : 0;
    state.counters["cpu_target"] = 1.5;
}
BENCHMARK(BM_Composition)->DenseRange(0, 12)->DenseRange(20, 23)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
