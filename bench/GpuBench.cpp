// 1080p full-frame passes through the media layer against a raw OpenGL loop
// doing the same pass on the same context, and 1080p upload and read-back
// against raw GL transfers. Every iteration waits for the GPU (glFinish), so
// the figures are the cost of the work, not of queueing it.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "core/IniFile.h"
#include "core/StringConvert.h"
#include "media/ConstantBuffer.h"
#include "media/Direct3DService.h"
#include "media/ResourceBuffer.h"
#include "media/Shader.h"
#include "platform/gpu/GpuLock.h"

namespace {

constexpr uint32_t width = 1920, height = 1080;

const char* passHlsl = R"(
Texture2D src : register(t0);
float4 main(float4 pos : SV_Position) : SV_Target { return src.Load(int3(pos.xy, 0)) * 0.5 + float4(0.1, 0.2, 0.3, 0.4); })";

const char* rawVertex = R"(#version 450
const vec2 corners[4] = vec2[](vec2(-1, -1), vec2(1, -1), vec2(-1, 1), vec2(1, 1));
void main() { gl_Position = vec4(corners[gl_VertexID], 0, 1); })";

const char* rawFragment = R"(#version 450
layout(binding = 0) uniform sampler2D src;
layout(location = 0) out vec4 color;
void main() { color = texelFetch(src, ivec2(gl_FragCoord.xy), 0) * 0.5 + vec4(0.1, 0.2, 0.3, 0.4); })";

struct Environment {
    System::IniFile mainSettings, systemConfig;
    std::unique_ptr<Media::Direct3DService> service;
    Environment()
    {
        if (!std::getenv("MESA_SHADER_CACHE_DIR")) {
            static std::string dir = (std::filesystem::temp_directory_path() / "toriva-bench-mesa").string();
            setenv("MESA_SHADER_CACHE_DIR", dir.c_str(), 1);
        }
        const char* root = std::getenv("TORIVA_SOURCE_DIR");
        std::string path = std::string(root ? root : TORIVA_SOURCE_DIR) + "/defaults/system.conf";
        systemConfig.loadFile(System::String::utf8ToWide(path));
        service = std::make_unique<Media::Direct3DService>(mainSettings, systemConfig);
    }
};

Environment& environment()
{
    static Environment e;
    return e;
}

// The layer's pass: a run-time HLSL shader drawn with PixelShader::draw.
struct LayerPass {
    Environment& env = environment();  // before the shader, which needs the service
    std::unique_ptr<Media::ResourceBuffer> a, b;
    Media::PixelShader shader;
    bool flip = false;
    explicit LayerPass(int32_t format)
    {
        env.service->pixelFormat = format;
        a = Media::ResourceBuffer::create(width, height, format);
        b = Media::ResourceBuffer::create(width, height, format);
        const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        a->clear(grey);
        shader.compile("bench", passHlsl, "main");
    }
    void run()
    {
        // Ping-pong so that no pass is covered by the next before it runs.
        shader.draw(flip ? *a : *b, flip ? *b : *a, nullptr);
        flip = !flip;
        Platform::Gpu::GpuLock lock;
        glFinish();
    }
};

GLuint compileRaw(GLenum type, const char* text)
{
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    return s;
}

// The same pass in plain GL on the same context; it restores what it changes.
struct RawPass {
    GLuint textures[2], framebuffers[2], program, vao, vs, fs;
    bool flip = false;
    explicit RawPass(GLenum internalFormat)
    {
        environment();
        Platform::Gpu::GpuLock lock;
        program = glCreateProgram();
        glCreateTextures(GL_TEXTURE_2D, 2, textures);
        glCreateFramebuffers(2, framebuffers);
        for (int i = 0; i < 2; ++i) {
            glTextureStorage2D(textures[i], 1, internalFormat, width, height);
            glNamedFramebufferTexture(framebuffers[i], GL_COLOR_ATTACHMENT0, textures[i], 0);
        }
        const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        glClearTexImage(textures[0], 0, GL_RGBA, GL_FLOAT, grey);
        vs = compileRaw(GL_VERTEX_SHADER, rawVertex);
        fs = compileRaw(GL_FRAGMENT_SHADER, rawFragment);
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        glCreateVertexArrays(1, &vao);
    }
    ~RawPass()
    {
        Platform::Gpu::GpuLock lock;
        glDeleteVertexArrays(1, &vao);
        glDeleteProgram(program);
        glDeleteShader(vs);
        glDeleteShader(fs);
        glDeleteFramebuffers(2, framebuffers);
        glDeleteTextures(2, textures);
    }
    void run()
    {
        Platform::Gpu::GpuLock lock;
        GLint previousFramebuffer = 0, previousVao = 0, previousProgram = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousFramebuffer);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousVao);
        glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram);
        glUseProgram(program);
        glBindVertexArray(vao);
        glDisable(GL_CULL_FACE);
        glDisablei(GL_BLEND, 0);
        glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glViewport(0, 0, width, height);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffers[flip ? 0 : 1]);
        glBindTextureUnit(0, textures[flip ? 1 : 0]);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glBindTextureUnit(0, 0);
        flip = !flip;
        glFinish();
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, previousFramebuffer);
        glBindVertexArray(previousVao);
        glUseProgram(previousProgram);
        // The layer issues only state it believes changed.
        environment().service->context->forgetAppliedState();
    }
};

// Layer and raw passes alternate, so that both see the same machine load; the
// counters give each one's mean time and their ratio.
void passRatio(benchmark::State& state, int32_t format, GLenum internalFormat)
{
    LayerPass layer(format);
    RawPass raw(internalFormat);
    double layerTime = 0, rawTime = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        layer.run();
        auto t1 = std::chrono::steady_clock::now();
        raw.run();
        auto t2 = std::chrono::steady_clock::now();
        layerTime += std::chrono::duration<double, std::milli>(t1 - t0).count();
        rawTime += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["layer_ms"] = layerTime / n;
    state.counters["rawgl_ms"] = rawTime / n;
    state.counters["ratio"] = layerTime / rawTime;
    // The layer's pass is the raw pass plus its state cache and lock.
    state.counters["target"] = 1.2;
}

void layerPass(benchmark::State& state, int32_t format, bool holdLock = true)
{
    LayerPass pass(format);
    std::unique_ptr<Platform::Gpu::GpuLock> lock;
    if (holdLock) lock = std::make_unique<Platform::Gpu::GpuLock>();
    for (auto _ : state) pass.run();
}

void rawPass(benchmark::State& state, GLenum internalFormat)
{
    RawPass pass(internalFormat);
    Platform::Gpu::GpuLock lock;
    for (auto _ : state) pass.run();
}

void BM_PassRatioRGBA8(benchmark::State& s)
{
    passRatio(s, 28, GL_RGBA8);
}
void BM_PassRatioRGBA16F(benchmark::State& s)
{
    passRatio(s, 10, GL_RGBA16F);
}

void BM_LayerPassRGBA8(benchmark::State& s)
{
    layerPass(s, 28);
}
void BM_RawGlPassRGBA8(benchmark::State& s)
{
    rawPass(s, GL_RGBA8);
}
// Each pass takes and gives up the context by itself, as a lone caller does.
void BM_LayerPassRGBA8EachLocked(benchmark::State& s)
{
    layerPass(s, 28, false);
}
void BM_LayerPassRGBA16F(benchmark::State& s)
{
    layerPass(s, 10);
}
void BM_RawGlPassRGBA16F(benchmark::State& s)
{
    rawPass(s, GL_RGBA16F);
}

void BM_LayerUploadRGBA8(benchmark::State& state)
{
    auto& d3d = *environment().service;
    auto image = Media::ResourceBuffer::create(width, height, 28);
    std::vector<uint8_t> rows(width * height * 4, 0x55);
    Platform::Gpu::GpuLock lock;
    for (auto _ : state) {
        d3d.context->updateSubresource(image->texture, nullptr, rows.data(), width * 4);
        glFinish();
    }
}

void BM_RawGlUploadRGBA8(benchmark::State& state)
{
    environment();
    Platform::Gpu::GpuLock lock;
    GLuint texture;
    glCreateTextures(GL_TEXTURE_2D, 1, &texture);
    glTextureStorage2D(texture, 1, GL_RGBA8, width, height);
    std::vector<uint8_t> rows(width * height * 4, 0x55);
    for (auto _ : state) {
        glTextureSubImage2D(texture, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        glFinish();
    }
    glDeleteTextures(1, &texture);
}

// The read-back pattern as the media code runs it: staging copy, map, rows out.
void BM_LayerReadBackRGBA8(benchmark::State& state)
{
    environment();
    auto image = Media::ResourceBuffer::create(width, height, 28);
    std::vector<uint8_t> rows(width * height * 4);
    Platform::Gpu::GpuLock lock;
    for (auto _ : state) Media::CpuAccessBuffer::readBack(image->texture, rows.data(), width * 4);
    benchmark::DoNotOptimize(rows.data());
}

// The pattern with a staging texture: copy, map (the rows are then read in place).
void BM_LayerStagingCopyRGBA8(benchmark::State& state)
{
    auto& d3d = *environment().service;
    auto image = Media::ResourceBuffer::create(width, height, 28);
    Media::CpuAccessBuffer staging(width, height, 28);
    Platform::Gpu::GpuLock lock;
    for (auto _ : state) {
        d3d.context->copyResource(staging.texture, image->texture);
        Media::CpuAccessBuffer::Mapping mapping(staging);
        benchmark::DoNotOptimize(mapping.mapped.data);
    }
}

void BM_RawGlReadBackRGBA8(benchmark::State& state)
{
    environment();
    Platform::Gpu::GpuLock lock;
    GLuint texture;
    glCreateTextures(GL_TEXTURE_2D, 1, &texture);
    glTextureStorage2D(texture, 1, GL_RGBA8, width, height);
    std::vector<uint8_t> rows(width * height * 4);
    for (auto _ : state)
        glGetTextureImage(texture, 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(rows.size()), rows.data());
    benchmark::DoNotOptimize(rows.data());
    glDeleteTextures(1, &texture);
}

// Upload and read-back through the layer and in raw GL, alternating.
void BM_TransferRatioRGBA8(benchmark::State& state)
{
    auto& d3d = *environment().service;
    auto image = Media::ResourceBuffer::create(width, height, 28);
    std::vector<uint8_t> rows(width * height * 4, 0x55), back(width * height * 4);
    Platform::Gpu::GpuLock lock;
    GLuint texture;
    glCreateTextures(GL_TEXTURE_2D, 1, &texture);
    glTextureStorage2D(texture, 1, GL_RGBA8, width, height);
    double times[4] = {};
    auto clock = [] { return std::chrono::steady_clock::now(); };
    for (auto _ : state) {
        auto t0 = clock();
        d3d.context->updateSubresource(image->texture, nullptr, rows.data(), width * 4);
        glFinish();
        auto t1 = clock();
        glTextureSubImage2D(texture, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        glFinish();
        auto t2 = clock();
        Media::CpuAccessBuffer::readBack(image->texture, back.data(), width * 4);
        auto t3 = clock();
        glGetTextureImage(texture, 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(back.size()), back.data());
        auto t4 = clock();
        times[0] += std::chrono::duration<double, std::milli>(t1 - t0).count();
        times[1] += std::chrono::duration<double, std::milli>(t2 - t1).count();
        times[2] += std::chrono::duration<double, std::milli>(t3 - t2).count();
        times[3] += std::chrono::duration<double, std::milli>(t4 - t3).count();
    }
    glDeleteTextures(1, &texture);
    const double n = static_cast<double>(state.iterations());
    state.counters["upload_ms"] = times[0] / n;
    state.counters["rawgl_upload_ms"] = times[1] / n;
    state.counters["upload_ratio"] = times[0] / times[1];
    state.counters["upload_target"] = 1.3;
    state.counters["readback_ms"] = times[2] / n;
    state.counters["rawgl_readback_ms"] = times[3] / n;
    state.counters["readback_ratio"] = times[2] / times[3];
    state.counters["readback_target"] = 1.3;
}

// The GPU lock: taking it on the thread that has the context, and handing
// the context between two threads that alternate.
void BM_GpuLockSameThread(benchmark::State& state)
{
    environment();
    for (auto _ : state) {
        Platform::Gpu::GpuLock lock;
        benchmark::DoNotOptimize(&lock);
    }
}

void BM_GpuLockHandOver(benchmark::State& state)
{
    environment();
    for (auto _ : state) {
        std::thread([] { Platform::Gpu::GpuLock lock; }).join();
        Platform::Gpu::GpuLock lock;
    }
}

}  // namespace

BENCHMARK(BM_PassRatioRGBA8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassRatioRGBA16F)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerPassRGBA8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawGlPassRGBA8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerPassRGBA8EachLocked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerPassRGBA16F)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawGlPassRGBA16F)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransferRatioRGBA8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerUploadRGBA8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawGlUploadRGBA8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerReadBackRGBA8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerStagingCopyRGBA8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawGlReadBackRGBA8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GpuLockSameThread)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GpuLockHandOver)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
namespace {
// Reference: the row copy the read-back pattern adds, between warm buffers.
void BM_MemcpyFrameRGBA8(benchmark::State& state)
{
    std::vector<uint8_t> a(width * height * 4, 1), b(width * height * 4, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
    }
}
}  // namespace
BENCHMARK(BM_MemcpyFrameRGBA8)->Unit(benchmark::kMillisecond);
