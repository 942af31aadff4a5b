// The deformation, layout and audio filters against references doing the
// same work, interleaved in one run: "リサイズ" of 1920 x 1080 to a sixteenth
// and "極座標変換" against raw OpenGL drawing the same sampling into a target
// made once (target 1.15); "オブジェクト分割" 10 x 10 against 100 region
// copies and output draws issued directly (1.3); the three audio filters
// over one second of 48 kHz stereo against a plain loop of the same
// arithmetic (1.2). Reports "ratio" and "target", and what a warm frame
// creates (textures, views) or a block allocates.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CountingAllocator.h"
#include "bench/BenchSupport.h"
#include "bench/RawGl.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemNumber.h"
#include "effect/MovementDirectory.h"
#include "effect/Movements.h"
#include "filters/AudioFilters.h"
#include "filters/DeformFilters.h"
#include "filters/LayoutFilters.h"
#include "media/AudioBuffer.h"
#include "media/ImageBuffer.h"
#include "media/PixelFormat.h"
#include "media/ResourceBuffer.h"
#include "media/resource/RenderBuffer.h"
#include "media/resource/ResourceConvert.h"
#include "media/resource/ResourceService.h"
#include "platform/gpu/GpuLock.h"
#include "render/ObjectContext.h"
#include "render/OutputShaderEffect.h"

namespace {

namespace Gpu = Platform::Gpu;
namespace Format = Media::PixelFormat;
using Clock = std::chrono::steady_clock;

constexpr uint32_t width = 1920, height = 1080;

using Bench::ms;

struct Services : Bench::GpuServices {
    Effect::NoMove noMove;
    Services() : GpuServices({.pixelFormat = Format::R16G16B16A16_FLOAT})
    {
        Effect::MovementDirectory::publish(&noMove, &noMove, &noMove, [this](const std::wstring&) { return &noMove; });
    }
};

Services& services()
{
    static Services s;
    return s;
}

std::unique_ptr<Media::ResourceBuffer> photo()
{
    const auto image = Bench::rgba8(width, height, [](uint32_t x, uint32_t y, uint8_t* p) {
        p[0] = static_cast<uint8_t>(x % 256);
        p[1] = static_cast<uint8_t>(y % 256);
        p[2] = static_cast<uint8_t>((x ^ y) % 256);
        p[3] = 255;
    });
    return Media::ResourceConvert::createFromImage(image, {});
}

template <class Item>
Item& item(Effect::BuiltinEffect& e, const wchar_t* name)
{
    return *dynamic_cast<Item*>(e.findItem(name));
}

void report(benchmark::State& state, double layer, double reference, double target)
{
    Bench::reportRatio(state, "layer_ms", layer, "reference_ms", reference, target);
}

// What the device made while the loop ran, per iteration after the first.
struct Creations {
    uint64_t textures = 0, views = 0;
    void start()
    {
        textures = services().direct3D->device->createdTextures();
        views = services().direct3D->device->createdViews();
    }
    void stop(benchmark::State& state)
    {
        const double n = static_cast<double>(state.iterations());
        state.counters["textures_per_frame"] =
            static_cast<double>(services().direct3D->device->createdTextures() - textures) / n;
        state.counters["views_per_frame"] =
            static_cast<double>(services().direct3D->device->createdViews() - views) / n;
    }
};

// ---------------------------------------------------------------------------
// Raw GL: the filters' sampling, drawn into a target made once.

const char* resampleFragment = R"(#version 450
layout(binding = 0) uniform sampler2D source;
layout(location = 0) uniform vec2 inverseRatio;
layout(location = 0) out vec4 colour;
void main()
{
    vec2 size = vec2(textureSize(source, 0));
    vec2 uv = gl_FragCoord.xy * inverseRatio / size;
    vec2 ratio = abs(inverseRatio);
    if (ratio.x < 1.05 && ratio.y < 1.05) { colour = textureLod(source, uv, 0.0); return; }
    ivec2 n = ivec2(min(ratio * 0.5 + 1.5, vec2(16.0)));
    vec2 footprint = inverseRatio / size, stepUv = footprint / vec2(n);
    vec2 gx = vec2(stepUv.x, 0.0), gy = vec2(0.0, stepUv.y);
    vec2 first = uv - footprint * 0.5 + stepUv * 0.5;
    vec4 sum = vec4(0.0);
    for (int j = 0; j < n.y; ++j)
        for (int i = 0; i < n.x; ++i) sum += textureGrad(source, first + stepUv * vec2(i, j), gx, gy);
    colour = sum / float(n.x * n.y);
})";

const char* polarFragment = R"(#version 450
layout(binding = 0) uniform sampler2D source;
layout(location = 0) uniform float rsize;
layout(location = 1) uniform float polarOffset;
layout(location = 2) uniform float pix;
layout(location = 3) uniform float pia;
layout(location = 4) uniform float pio;
layout(location = 5) uniform float kx;
layout(location = 6) uniform float ky;
layout(location = 0) out vec4 colour;
void main()
{
    vec2 size = vec2(textureSize(source, 0));
    vec2 d = gl_FragCoord.xy - vec2(rsize);
    float r = length(d);
    float u = mod(kx * (pix + pia * (rsize - r) - atan(d.y, d.x)), size.x);
    float v = r * ky - polarOffset;
    vec2 uv = vec2(u, v) / size;
    float extent = kx * 1.4142135 / max(r, 1.0) + pio;
    if (abs(extent) < 1.05) { colour = textureLod(source, uv, 0.0); return; }
    int n = int(min(trunc(abs(extent) * 0.5 + 1.5), 16.0));
    float stepU = extent / size.x / float(n);
    vec2 gx = vec2(stepU, 0.0), gy = vec2(0.0, 0.5 / size.y);
    float first = uv.x - extent / size.x * 0.5 + stepU * 0.5;
    vec4 sum = vec4(0.0);
    for (int i = 0; i < n; ++i) {
        float x = first + stepU * float(i);
        sum += textureGrad(source, vec2(x, uv.y - 0.25 / size.y), gx, gy);
        sum += textureGrad(source, vec2(x, uv.y + 0.25 / size.y), gx, gy);
    }
    colour = sum / float(2 * n);
})";

struct Raw {
    GLuint vao = 0, program = 0, sampler = 0, source = 0, input = 0, target = 0, framebuffer = 0;
    uint32_t w, h;
    GLint savedFramebuffer = 0, savedVao = 0;
    Raw(const char* fragment, uint32_t targetWidth, uint32_t targetHeight, GLenum wrapS, GLenum wrapT)
        : w(targetWidth), h(targetHeight)
    {
        Gpu::GpuLock lock;
        glCreateVertexArrays(1, &vao);
        program = Bench::quadProgram(fragment);
        glCreateSamplers(1, &sampler);
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrapS));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrapT));
        source = texture(width, height);
        input = texture(width, height);
        target = texture(w, h);
        glCreateFramebuffers(1, &framebuffer);
        glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, target, 0);
        services().direct3D->context->forgetAppliedState();
    }
    ~Raw()
    {
        Gpu::GpuLock lock;
        glDeleteFramebuffers(1, &framebuffer);
        const GLuint textures[3] = {source, input, target};
        glDeleteTextures(3, textures);
        glDeleteSamplers(1, &sampler);
        glDeleteProgram(program);
        glDeleteVertexArrays(1, &vao);
        services().direct3D->context->forgetAppliedState();
    }
    static GLuint texture(uint32_t tw, uint32_t th)
    {
        GLuint t;
        glCreateTextures(GL_TEXTURE_2D, 1, &t);
        glTextureStorage2D(t, 1, GL_RGBA16F, static_cast<GLsizei>(tw), static_cast<GLsizei>(th));
        return t;
    }
    // The image a filter takes is a copy of the photo: so here too.
    template <class Uniforms>
    void run(Uniforms uniforms)
    {
        Gpu::GpuLock lock;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &savedFramebuffer);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &savedVao);
        glCopyImageSubData(source, GL_TEXTURE_2D, 0, 0, 0, 0, input, GL_TEXTURE_2D, 0, 0, 0, 0, width, height, 1);
        glBindVertexArray(vao);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glDisablei(GL_BLEND, 0);
        glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
        glUseProgram(program);
        uniforms();
        glBindTextureUnit(0, input);
        glBindSampler(0, sampler);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glBindSampler(0, 0);
        glBindTextureUnit(0, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(savedFramebuffer));
        glBindVertexArray(static_cast<GLuint>(savedVao));
        glUseProgram(0);
        services().direct3D->context->forgetAppliedState();
        glFinish();
    }
};

// One filter on a copy of the photo per frame, against the raw draw.
template <class Filter, class Uniforms>
void compare(benchmark::State& state, Filter& filter, Render::ObjectContext& ctx, Raw& raw, Uniforms uniforms,
             double target)
{
    auto source = photo();
    double layer = 0, reference = 0;
    Creations created;
    bool warm = false;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            Gpu::GpuLock lock;
            auto out = filter.filterVideo(ctx, source->clone());
            glFinish();
        }
        const auto t1 = Clock::now();
        raw.run(uniforms);
        const auto t2 = Clock::now();
        layer += ms(t0, t1);
        reference += ms(t1, t2);
        if (!warm) {
            warm = true;
            created.start();
        }
    }
    report(state, layer, reference, target);
    created.stop(state);
}

void BM_ResizeToASixteenth(benchmark::State& state)
{
    services();
    Effect::ResizeFilter resize;
    item<Effect::EffectItemNumber>(resize, L"拡大率").setValue(25, 0);
    Render::ObjectContext ctx;
    Raw raw(resampleFragment, width / 4, height / 4, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
    compare(
        state, resize, ctx, raw, [] { glUniform2f(0, 4.0f, 4.0f); }, 1.15);
}
BENCHMARK(BM_ResizeToASixteenth)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Polar(benchmark::State& state)
{
    services();
    Effect::PolarFilter polar;
    Render::ObjectContext ctx;
    const double pi = 3.14159265358979323846;
    const double rsize = (width + height) / pi;
    const auto m = static_cast<uint32_t>(std::ceil(2 * rsize));
    Raw raw(polarFragment, m, m, GL_MIRRORED_REPEAT, GL_CLAMP_TO_BORDER);
    const auto uniforms = [rsize, pi] {
        glUniform1f(0, static_cast<float>(rsize));
        glUniform1f(1, 0.0f);
        glUniform1f(2, static_cast<float>(3.5 * pi));
        glUniform1f(3, 0.0f);
        glUniform1f(4, 0.0f);
        glUniform1f(5, static_cast<float>(width / (2 * pi)));
        glUniform1f(6, static_cast<float>(height / rsize));
    };
    compare(state, polar, ctx, raw, uniforms, 1.15);
}
BENCHMARK(BM_Polar)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---------------------------------------------------------------------------

// The object's output: the flat object draw into the frame.
class FrameOutput : public Effect::EffectBase, public Effect::OutputShaderEffect {
public:
    FrameOutput() : EffectBase(L"出力", kindOutput, mediaVideo) {}
    std::shared_ptr<EffectBase> create() override { return nullptr; }
    void outputVideo(Render::ObjectContext& ctx, Media::ResourceBuffer& image) override
    {
        drawObject(ctx, *ctx.view.target, image);
    }
    // The view as the filters left it.
    void getOutputView(Render::ObjectContext&, Render::OutputView&) override {}
};

class Source : public Effect::EffectBase {
public:
    Source() : EffectBase(L"源", kindInput, mediaVideo) {}
    std::shared_ptr<EffectBase> create() override { return nullptr; }
};

void BM_ObjectDivide(benchmark::State& state)
{
    services();
    auto divide = std::make_shared<Effect::ObjectDivide>();
    auto output = std::make_shared<FrameOutput>();
    auto object = std::make_shared<Edit::Object>(0, 0, 100);
    object->effects = {std::make_shared<Source>(), output, divide};
    Media::RenderBuffer frame(Format::R16G16B16A16_FLOAT);
    frame.createTexture2D(width, height);
    Render::ObjectContext ctx;
    ctx.targets = std::make_shared<std::vector<Render::ObjectRef>>(1, object);
    ctx.setObject(object);
    ctx.view.target = &frame;
    auto source = photo();
    double layer = 0, reference = 0;
    Creations created;
    bool warm = false;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            Gpu::GpuLock lock;
            Render::ObjectContext c = ctx;
            auto out = divide->filterVideo(c, source->clone());
            glFinish();
        }
        const auto t1 = Clock::now();
        {
            // The same hundred copies and draws issued one after another.
            Gpu::GpuLock lock;
            auto image = source->clone();
            for (uint32_t k = 0; k < 10; ++k)
                for (uint32_t i = 0; i < 10; ++i) {
                    const uint32_t x0 = i * width / 10, y0 = k * height / 10;
                    const uint32_t s = (i + 1) * width / 10 - x0, t = (k + 1) * height / 10 - y0;
                    auto piece = Media::ResourceBuffer::create(s, t, Format::R16G16B16A16_FLOAT);
                    piece->copyRegion(*image, x0, y0, s, t);
                    Render::ObjectContext c = ctx;
                    c.view.x += (static_cast<float>(s) - width) * 0.5f + static_cast<float>(x0);
                    c.view.y += (static_cast<float>(t) - height) * 0.5f + static_cast<float>(y0);
                    output->drawObject(c, frame, *piece);
                }
            glFinish();
        }
        const auto t2 = Clock::now();
        layer += ms(t0, t1);
        reference += ms(t1, t2);
        if (!warm) {
            warm = true;
            created.start();
        }
    }
    report(state, layer, reference, 1.3);
    created.stop(state);
}
BENCHMARK(BM_ObjectDivide)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---------------------------------------------------------------------------

// One second of 48 kHz stereo in 30 blocks of 1600 samples.
constexpr int blockSamples = 1600, blocks = 30;

void fill(Media::AudioBlockBuffer& block)
{
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSamples; ++i)
            block.getChannel(c)[i] = std::sin(static_cast<float>(i) * (c ? 0.011f : 0.007f)) * 0.5f;
}

// The filters' arithmetic one sample at a time, as a plain loop would, built
// for the same processor features as the filters' vector path (so that the
// fused multiply-add is an instruction, not a library call).
__attribute__((noinline, target("avx2,fma"))) void plainLoop(float* left, float* right, int n, float g0, float step,
                                                             float wl, float wr)
{
    for (int i = 0; i < n; ++i) {
        const float g = g0 + step * static_cast<float>(i);
        left[i] *= g;
        right[i] *= g;
    }
    for (int i = 0; i < n; ++i) {
        const float m = std::fma(wl, left[i], wr * right[i]);
        left[i] = m;
        right[i] = m;
    }
}

void BM_AudioFilters(benchmark::State& state)
{
    services();
    Effect::AudioVolume volume;
    Effect::AudioFadeFilter fade;
    Effect::AudioMonoFilter mono;
    item<Effect::EffectItemNumber>(volume, L"音量").setValue(80, 0);
    item<Effect::EffectItemNumber>(volume, L"左右").setValue(20, 0);
    // Fading in over the whole second: every block ramps.
    item<Effect::EffectItemNumber>(fade, L"イン").setValue(10, 0);
    item<Effect::EffectItemNumber>(fade, L"アウト").setValue(0, 0);
    item<Effect::EffectItemNumber>(mono, L"比率").setValue(30, 0);
    Edit::Scene scene(1, 0);
    scene.videoRate = 30;
    scene.videoScale = 1;
    Render::AudioObjectContext ctx;
    ctx.scene = &scene;
    ctx.setObject(std::make_shared<Edit::Object>(0, 0, 300));
    auto block = std::make_unique<Media::AudioBlockBuffer>();
    block->allocate(blockSamples, 2);
    Media::AudioBlockBuffer plain;
    plain.allocate(blockSamples, 2);
    fill(*block);
    fill(plain);
    double layer = 0, reference = 0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = Bench::allocationCount();
        const auto t0 = Clock::now();
        for (int b = 0; b < blocks; ++b) {
            ctx.frame = b;
            ctx.time = b;
            ctx.gainLeft = ctx.gainRight = 1;
            block = volume.filterAudio(ctx, std::move(block));
            block = fade.filterAudio(ctx, std::move(block));
            block = mono.filterAudio(ctx, std::move(block));
        }
        const auto t1 = Clock::now();
        allocations += Bench::allocationCount() - before;
        for (int b = 0; b < blocks; ++b) {
            const float g0 = static_cast<float>(b) / 300.0f, g1 = static_cast<float>(b + 1) / 300.0f;
            plainLoop(plain.getChannel(0), plain.getChannel(1), blockSamples, g0, (g1 - g0) / blockSamples, 0.7f, 1.0f);
        }
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(block->getChannel(0)[7]);
        benchmark::DoNotOptimize(plain.getChannel(0)[7]);
        layer += ms(t0, t1);
        reference += ms(t1, t2);
        // Keep the samples from running into denormals over the iterations.
        fill(*block);
        fill(plain);
    }
    report(state, layer, reference, 1.2);
    state.counters["allocations_per_block"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations() * blocks);
}
BENCHMARK(BM_AudioFilters)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
