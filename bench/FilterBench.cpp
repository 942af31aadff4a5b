// "ぼかし" on a 1920 x 1080 RGBA16F photo against raw OpenGL doing the same
// passes with the same texel reads, interleaved in one run: range 10 (the
// full-frame passes, composition C2) and 100 (running sums), each also
// against four plain copy passes of the same sizes; range 1000 against 100
// with the size kept (the separable form: the cost must not grow with the
// radius). Reports "ratio" (layer over reference) and "target". Also the
// start-up time of every filter's shared resources.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/RawGl.h"
#include "effect/MovementDirectory.h"
#include "effect/Movements.h"
#include "filters/BasicEffects.h"
#include "filters/BlurFilters.h"
#include "filters/BokashiFilter.h"
#include "media/ImageBuffer.h"
#include "media/PixelFormat.h"
#include "media/ResourceBuffer.h"
#include "media/resource/ResourceConvert.h"
#include "media/resource/ResourceService.h"
#include "platform/gpu/GpuLock.h"

namespace {

namespace Gpu = Platform::Gpu;
namespace Format = Media::PixelFormat;
using Clock = std::chrono::steady_clock;

constexpr uint32_t width = 1920, height = 1080;

using Bench::ms;

struct Services : Bench::GpuServices {
    Effect::NoMove noMove;
    std::unique_ptr<Effect::BokashiFilter> blur;
    double startupMs = 0;
    Services() : GpuServices({.pixelFormat = Format::R16G16B16A16_FLOAT})
    {
        Effect::MovementDirectory::publish(&noMove, &noMove, &noMove, [this](const std::wstring&) { return &noMove; });
        blur = std::make_unique<Effect::BokashiFilter>();
        // Every shared resource the filters make at registration.
        const auto t0 = Clock::now();
        blur->createCommonResource();
        Effect::BlurFilter().createCommonResource();
        Effect::BokehFilter().createCommonResource();
        Effect::BlurDirectionFilter().createCommonResource();
        Effect::BorderBlurFilter().createCommonResource();
        Effect::BasicInvert().createCommonResource();
        startupMs = ms(t0, Clock::now());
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
        const uint32_t noise = (x * 1103515245u + y * 12345u) >> 27;
        p[0] = static_cast<uint8_t>(x % 256);
        p[1] = static_cast<uint8_t>(y % 256);
        p[2] = static_cast<uint8_t>((x + y + noise) % 256);
        p[3] = 255;
    });
    return Media::ResourceConvert::createFromImage(image, {});
}

// ---------------------------------------------------------------------------
// Raw GL: the same four passes, with the blur's texel reads.

// Mode 0 box pass: output x sums source x - 2r ... x, inside the source.
const char* boxFragment = R"(#version 450
layout(binding = 0) uniform sampler2D source;
layout(location = 0) uniform ivec2 axis;
layout(location = 1) uniform int range;
layout(location = 2) uniform float divide;
layout(location = 0) out vec4 colour;
void main()
{
    ivec2 size = textureSize(source, 0);
    ivec2 p = ivec2(gl_FragCoord.xy);
    ivec2 across = ivec2(1) - axis;
    int at = p.x * axis.x + p.y * axis.y, n = size.x * axis.x + size.y * axis.y;
    ivec2 base = p * across;
    vec4 sum = vec4(0);
    for (int i = max(at - 2 * range, 0); i <= min(at, n - 1); ++i) sum += texelFetch(source, base + axis * i, 0);
    colour = sum * divide;
})";

const char* copyFragment = R"(#version 450
layout(binding = 0) uniform sampler2D source;
layout(location = 0) out vec4 colour;
void main() { colour = texelFetch(source, ivec2(gl_FragCoord.xy), 0); })";

// Mode 2 (and 0) running sums, 64 lines to a group.
std::string runningCompute(bool vertical, bool grow)
{
    std::string s = "#version 450\n";
    s += vertical ? "layout(local_size_x = 64, local_size_y = 1) in;\n"
                  : "layout(local_size_x = 1, local_size_y = 64) in;\n";
    s += R"(layout(binding = 0) uniform sampler2D source;
layout(binding = 0, rgba16f) uniform writeonly image2D destination;
layout(location = 0) uniform ivec2 axis;
layout(location = 1) uniform int range;
layout(location = 2) uniform float divide;
layout(location = 3) uniform ivec2 size;
vec4 at(ivec2 base, int i, int n) { return (i < 0 || i >= n) ? vec4(0) : texelFetch(source, base + axis * i, 0); }
vec4 clamped(ivec2 base, int i, int n) { return texelFetch(source, base + axis * clamp(i, 0, n - 1), 0); }
void main()
{
    ivec2 ssize = textureSize(source, 0);
    ivec2 across = ivec2(1) - axis;
    int row = int(gl_GlobalInvocationID.x * uint(across.x) + gl_GlobalInvocationID.y * uint(across.y));
    if (row >= size.x * across.x + size.y * across.y) return;
    ivec2 base = across * row;
    int n = size.x * axis.x + size.y * axis.y, sn = ssize.x * axis.x + ssize.y * axis.y;
    vec4 sum = vec4(0);
)";
    if (grow)
        s += R"(    for (int i = 0; i < n; ++i) {
        sum += at(base, i, sn);
        imageStore(destination, base + axis * i, sum * divide);
        sum -= at(base, i - 2 * range, sn);
    }
})";
    else
        s += R"(    sum = clamped(base, 0, sn) * float(range);
    for (int j = 0; j < range; ++j) sum += clamped(base, j, sn);
    for (int i = 0; i < n; ++i) {
        sum += clamped(base, i + range, sn);
        imageStore(destination, base + axis * i, sum * divide);
        sum -= clamped(base, i - range, sn);
    }
})";
    return s;
}

struct Raw {
    GLuint vao = 0, box = 0, copy = 0, runGrowV = 0, runGrowH = 0, runKeepV = 0, runKeepH = 0, source = 0, input = 0;
    std::vector<GLuint> textures, framebuffers;
    GLint savedFramebuffer = 0, savedVao = 0;

    Raw()
    {
        Gpu::GpuLock lock;
        glCreateVertexArrays(1, &vao);
        box = Bench::quadProgram(boxFragment);
        copy = Bench::quadProgram(copyFragment);
        runGrowV = Bench::computeProgram(runningCompute(true, true));
        runGrowH = Bench::computeProgram(runningCompute(false, true));
        runKeepV = Bench::computeProgram(runningCompute(true, false));
        runKeepH = Bench::computeProgram(runningCompute(false, false));
        source = texture(width, height);
        input = texture(width, height);
        services().direct3D->context->forgetAppliedState();
    }
    GLuint texture(uint32_t w, uint32_t h)
    {
        GLuint t;
        glCreateTextures(GL_TEXTURE_2D, 1, &t);
        glTextureStorage2D(t, 1, GL_RGBA16F, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
        textures.push_back(t);
        return t;
    }
    GLuint framebuffer(GLuint t)
    {
        GLuint f;
        glCreateFramebuffers(1, &f);
        glNamedFramebufferTexture(f, GL_COLOR_ATTACHMENT0, t, 0);
        framebuffers.push_back(f);
        return f;
    }
    void begin()
    {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &savedFramebuffer);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &savedVao);
        glBindVertexArray(vao);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glDisablei(GL_BLEND, 0);
        glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    void end()
    {
        glBindTextureUnit(0, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(savedFramebuffer));
        glBindVertexArray(static_cast<GLuint>(savedVao));
        glUseProgram(0);
        services().direct3D->context->forgetAppliedState();
    }
};

// One pass's sizes, as the blur makes them for a range in mode 0 or 2.
struct Pass {
    bool vertical;
    int range;
    uint32_t w, h;
};

std::vector<Pass> passesOf(int radius, bool grow)
{
    std::vector<Pass> passes;
    uint32_t w = width, h = height;
    for (const auto& [vertical, r] : {std::pair{true, radius - radius / 2}, std::pair{false, radius - radius / 2},
                                      std::pair{true, radius / 2}, std::pair{false, radius / 2}}) {
        if (r == 0) continue;
        if (grow) (vertical ? h : w) += 2 * r;
        passes.push_back({vertical, r, w, h});
    }
    return passes;
}

// The raw passes, each into a texture made once for its size.
struct RawBlur {
    Raw& raw;
    std::vector<Pass> passes;
    std::vector<GLuint> targets, framebuffers;
    bool compute;
    bool grow;
    RawBlur(Raw& r, int radius, bool growing) : raw(r), passes(passesOf(radius, growing)), grow(growing)
    {
        Gpu::GpuLock lock;
        compute = radius * 2 >= 200;
        for (const Pass& p : passes) {
            targets.push_back(raw.texture(p.w, p.h));
            framebuffers.push_back(raw.framebuffer(targets.back()));
        }
        services().direct3D->context->forgetAppliedState();
    }
    // copies: plain copy passes of the same sizes instead of the blur.
    void run(bool copies)
    {
        Gpu::GpuLock lock;
        raw.begin();
        // The layer's side copies the photo into the image the blur takes.
        glCopyImageSubData(raw.source, GL_TEXTURE_2D, 0, 0, 0, 0, raw.input, GL_TEXTURE_2D, 0, 0, 0, 0, width, height,
                           1);
        GLuint input = raw.input;
        for (size_t i = 0; i < passes.size(); ++i) {
            const Pass& p = passes[i];
            const int ax = p.vertical ? 0 : 1, ay = p.vertical ? 1 : 0;
            if (copies || !compute) {
                glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffers[i]);
                glViewport(0, 0, static_cast<GLsizei>(p.w), static_cast<GLsizei>(p.h));
                glUseProgram(copies ? raw.copy : raw.box);
                if (!copies) {
                    glUniform2i(0, ax, ay);
                    glUniform1i(1, p.range);
                    glUniform1f(2, 1.0f / static_cast<float>(2 * p.range + 1));
                }
                glBindTextureUnit(0, input);
                glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            } else {
                const GLuint program =
                    grow ? (p.vertical ? raw.runGrowV : raw.runGrowH) : (p.vertical ? raw.runKeepV : raw.runKeepH);
                glUseProgram(program);
                glUniform2i(0, ax, ay);
                glUniform1i(1, p.range);
                glUniform1f(2, 1.0f / static_cast<float>(2 * p.range + 1));
                glUniform2i(3, static_cast<GLint>(p.w), static_cast<GLint>(p.h));
                glBindTextureUnit(0, input);
                glBindImageTexture(0, targets[i], 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA16F);
                glDispatchCompute(p.vertical ? (p.w + 63) / 64 : 1, p.vertical ? 1 : (p.h + 63) / 64, 1);
                glMemoryBarrier(GL_TEXTURE_FETCH_BARRIER_BIT | GL_SHADER_IMAGE_ACCESS_BARRIER_BIT);
            }
            input = targets[i];
        }
        raw.end();
        glFinish();
    }
};

void report(benchmark::State& state, double layer, double reference, double target)
{
    Bench::reportRatio(state, "layer_ms", layer, "rawgl_ms", reference, target);
}

// "ぼかし" at the range, grown (the filter's default) against the raw passes
// and against four plain copies of the same sizes.
void BM_Bokashi(benchmark::State& state)
{
    Services& s = services();
    const int radius = static_cast<int>(state.range(0));
    auto source = photo();
    Raw raw;
    RawBlur reference(raw, radius, true);
    double layer = 0, rawTime = 0, copyTime = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        {
            Gpu::GpuLock lock;
            auto out = s.blur->blur(source->clone(), radius, 0, Effect::BokashiFilter::modeGrow);
            glFinish();
        }
        auto t1 = Clock::now();
        reference.run(false);
        auto t2 = Clock::now();
        reference.run(true);
        auto t3 = Clock::now();
        layer += ms(t0, t1);
        rawTime += ms(t1, t2);
        copyTime += ms(t2, t3);
    }
    report(state, layer, rawTime, 1.5);
    state.counters["copies_ms"] = copyTime / static_cast<double>(state.iterations());
    state.counters["ratio_to_copies"] = layer / copyTime;
    state.counters["startup_ms"] = s.startupMs;
}
BENCHMARK(BM_Bokashi)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

// Running sums with the size kept: range 1000 against range 100.
void BM_BokashiRangeScaling(benchmark::State& state)
{
    Services& s = services();
    auto source = photo();
    double hundred = 0, thousand = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        {
            Gpu::GpuLock lock;
            auto out = s.blur->blur(source->clone(), 100, 0, Effect::BokashiFilter::modeEdge);
            glFinish();
        }
        auto t1 = Clock::now();
        {
            Gpu::GpuLock lock;
            auto out = s.blur->blur(source->clone(), 1000, 0, Effect::BokashiFilter::modeEdge);
            glFinish();
        }
        auto t2 = Clock::now();
        hundred += ms(t0, t1);
        thousand += ms(t1, t2);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["range100_ms"] = hundred / n;
    state.counters["range1000_ms"] = thousand / n;
    state.counters["ratio"] = thousand / hundred;
    state.counters["target"] = 1.1;
}
BENCHMARK(BM_BokashiRangeScaling)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
