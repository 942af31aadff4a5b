// The GPU layer's fast paths against raw OpenGL doing the same work on the
// same context, interleaved in one run: a sprite over its area, the lock
// taken per small draw, BGRA and YUY2 transfers, and the C1 frame of the
// reference compositions (photo, four half-transparent sprites, read back in
// the writer's BGRA), serial and with the read-back overlapped. Every
// benchmark reports "ratio" (layer time over reference time) and "target".
// The raw references use their own textures and programs, the cheapest plain
// GL for the result, and never call into the layer.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/RawGl.h"
#include "media/ConstantBuffer.h"
#include "media/ImageBuffer.h"
#include "media/PixelFormat.h"
#include "media/ResourceBuffer.h"
#include "media/resource/FrameDraw.h"
#include "media/resource/RenderBuffer.h"
#include "media/resource/ResourceConvert.h"
#include "media/resource/ResourceService.h"
#include "platform/gpu/GpuLock.h"

namespace {

namespace Gpu = Platform::Gpu;
namespace Format = Media::PixelFormat;
using Clock = std::chrono::steady_clock;
using Resource::ShaderList;

constexpr uint32_t width = 1920, height = 1080;
constexpr uint32_t spriteWidth = 480, spriteHeight = 360;

using Bench::ms;

struct Services : Bench::GpuServices {
    Services() : GpuServices({}) {}
};

Services& services()
{
    static Services s;
    return s;
}

// Premultiplied RGBA8 pictures: a photo-like field and a sprite with a soft
// rounded-rectangle alpha, uploaded into the pixel format.
Media::ImageBuffer picture(uint32_t w, uint32_t h, bool sprite, uint32_t seed)
{
    return Bench::rgba8(w, h, [=](uint32_t x, uint32_t y, uint8_t* p) {
        float a = 1;
        if (sprite) {
            const float dx = std::max(0.0f, std::abs(x - w * 0.5f) - w * 0.4f);
            const float dy = std::max(0.0f, std::abs(y - h * 0.5f) - h * 0.4f);
            a = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy) / 20.0f);
        }
        const uint32_t noise = (x * 1103515245u + y * 12345u + seed * 2654435761u) >> 27;
        const float rgb[3] = {(x % 256) / 255.0f, (y % 256) / 255.0f, ((x + y + noise) % 256) / 255.0f};
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(rgb[c] * a * 255 + 0.5f);
        p[3] = static_cast<uint8_t>(a * 255 + 0.5f);
    });
}

// ---------------------------------------------------------------------------
// Raw GL: programs, textures and the restoring of the layer's bindings.

// Blend 0: the sprite times alpha; blend 1: the add of the frame copy.
const char* spriteFragment = R"(#version 450
layout(binding = 0) uniform sampler2D sprite;
layout(location = 0) uniform ivec2 origin;
layout(location = 1) uniform float alpha;
layout(location = 0) out vec4 colour;
void main() { colour = texelFetch(sprite, ivec2(gl_FragCoord.xy) - origin, 0) * alpha; })";

const char* addFragment = R"(#version 450
layout(binding = 0) uniform sampler2D sprite;
layout(binding = 1) uniform sampler2D frameCopy;
layout(location = 0) uniform ivec2 origin;
layout(location = 1) uniform float alpha;
layout(location = 0) out vec4 colour;
void main()
{
    vec4 s = texelFetch(sprite, ivec2(gl_FragCoord.xy) - origin, 0);
    if (s.a < 0.001) discard;
    vec4 b = texelFetch(frameCopy, ivec2(gl_FragCoord.xy), 0);
    colour = vec4(b.rgb * s.a + s.rgb, s.a) * alpha;
})";

const char* legalFragment = R"(#version 450
layout(binding = 0) uniform sampler2D frame;
layout(location = 0) out vec4 colour;
void main() { vec4 c = max(texelFetch(frame, ivec2(gl_FragCoord.xy), 0), 0.0); colour = min(c, vec4(c.a)); })";

struct RawGl {
    GLuint vao = 0;
    std::vector<GLuint> textures, framebuffers, programs;
    GLint savedFramebuffer = 0, savedVao = 0;

    RawGl()
    {
        Gpu::GpuLock lock;
        glCreateVertexArrays(1, &vao);
    }
    ~RawGl()
    {
        Gpu::GpuLock lock;
        glDeleteVertexArrays(1, &vao);
        glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
        glDeleteFramebuffers(static_cast<GLsizei>(framebuffers.size()), framebuffers.data());
        for (GLuint p : programs) glDeleteProgram(p);
    }
    GLuint texture(GLenum internal, uint32_t w, uint32_t h)
    {
        GLuint t;
        glCreateTextures(GL_TEXTURE_2D, 1, &t);
        glTextureStorage2D(t, 1, internal, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
        textures.push_back(t);
        return t;
    }
    // Held in BGRA order, as the driver picks from the upload format.
    GLuint bgraTexture(uint32_t w, uint32_t h)
    {
        GLuint t;
        glCreateTextures(GL_TEXTURE_2D, 1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, GL_BGRA,
                     GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        textures.push_back(t);
        return t;
    }
    GLuint framebuffer(GLuint texture)
    {
        GLuint f;
        glCreateFramebuffers(1, &f);
        glNamedFramebufferTexture(f, GL_COLOR_ATTACHMENT0, texture, 0);
        framebuffers.push_back(f);
        return f;
    }
    GLuint link(const char* fragment)
    {
        programs.push_back(Bench::quadProgram(fragment));
        return programs.back();
    }
    // Around every raw block: the layer's framebuffer and vertex array come
    // back, and the layer forgets the state it believes the GL holds.
    void begin()
    {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &savedFramebuffer);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &savedVao);
        glBindVertexArray(vao);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
    void end()
    {
        glBindTextureUnit(0, 0);
        glBindTextureUnit(1, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(savedFramebuffer));
        glBindVertexArray(static_cast<GLuint>(savedVao));
        services().direct3D->context->forgetAppliedState();
    }
    static void over(bool on)
    {
        if (on) {
            glEnablei(GL_BLEND, 0);
            glBlendFuncSeparatei(0, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glBlendEquationi(0, GL_FUNC_ADD);
        } else {
            glDisablei(GL_BLEND, 0);
        }
    }
};

GLuint uploadRaw(RawGl& raw, const Media::ImageBuffer& image)
{
    const GLuint t = raw.texture(GL_RGBA16F, image.width, image.height);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(image.pitch / 4));
    glTextureSubImage2D(t, 0, 0, 0, static_cast<GLsizei>(image.width), static_cast<GLsizei>(image.height), GL_RGBA,
                        GL_UNSIGNED_BYTE, image.data.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return t;
}

void report(benchmark::State& state, double layer, double reference, double target)
{
    Bench::reportRatio(state, "layer_ms", layer, "rawgl_ms", reference, target);
}

// ---------------------------------------------------------------------------
// The layer's side of the compositions.

struct Constants {
    int32_t blend;
    float alpha;
    int32_t offset[2];
};
struct CopyConstants {
    float alpha;
    int32_t offset[2];
    int32_t pad;
};
constexpr int multiplyAlphaOffset = 10;

struct LayerScene {
    Services& s = services();
    Media::RenderBuffer frame{Format::R16G16B16A16_FLOAT};
    std::unique_ptr<Media::ResourceBuffer> photo;
    std::unique_ptr<Media::ResourceBuffer> sprites[4];
    std::shared_ptr<Gpu::Buffer> constants, copyConstants;

    LayerScene()
    {
        s.direct3D->pixelFormat = Format::R16G16B16A16_FLOAT;
        frame.createTexture2D(width, height);
        photo = Media::ResourceConvert::createFromImage(picture(width, height, false, 0), {});
        for (uint32_t i = 0; i < 4; ++i)
            sprites[i] = Media::ResourceConvert::createFromImage(picture(spriteWidth, spriteHeight, true, i + 1), {});
        Media::ConstantBufferCommon::create(constants, nullptr, sizeof(Constants));
        Media::ConstantBufferCommon::create(copyConstants, nullptr, sizeof(CopyConstants));
    }
    Media::PixelShader& shader(int entry) { return s.resources->shaders.pixelShaders[entry]; }

    // The export's two frame targets in turn: frame becomes target k.
    Media::RenderBuffer other{Format::R16G16B16A16_FLOAT};
    int current = 0;
    void useTarget(int k)
    {
        if (k == current) return;
        if (!other.texture) other.createTexture2D(width, height);
        std::swap(frame.texture, other.texture);
        std::swap(frame.renderTargetView, other.renderTargetView);
        std::swap(frame.shaderResourceView, other.shaderResourceView);
        std::swap(frame.unorderedAccessView, other.unorderedAccessView);
        current = k;
    }

    // One object of the frame at (x, y) with its blend mode, over its own
    // area: the direct copy for mode 0, the direct blend with the area's
    // frame copy for the others.
    void sprite(Media::ResourceBuffer& image, int32_t x, int32_t y, int32_t blend, float alpha)
    {
        auto& context = *s.direct3D->context;
        const Gpu::Rect area{x, y, x + static_cast<int32_t>(image.width), y + static_cast<int32_t>(image.height)};
        const auto& over = s.resources->blendStates.get(0);
        if (blend == 0) {
            const CopyConstants k{alpha, {-x, -y}, 0};
            context.updateSubresource(copyConstants, &k);
            Media::FrameDraw::draw(shader(multiplyAlphaOffset), frame, image, copyConstants, over, &area);
        } else {
            const Constants k{blend, alpha, {-x, -y}};
            context.updateSubresource(constants, &k);
            context.psSetConstantBuffer(0, constants);
            Media::ResourceBuffer& copy = frame.copyAreaToPool(area);
            Media::FrameDraw::draw(shader(ShaderList::blendComposeOffset), frame, image, copy, over, &area);
        }
    }

    // C1 at frame t: the solid, the photo and the four sprites on their paths.
    void compose(uint32_t t)
    {
        Gpu::GpuLock lock;
        const float background[4] = {0x20 / 255.0f, 0x30 / 255.0f, 0x40 / 255.0f, 1};
        if (!frame.renderTargetView) frame.createRenderTargetView();
        s.direct3D->context->clearRenderTargetView(frame.renderTargetView, background);
        sprite(*photo, 0, 0, 0, 1);
        const float f = static_cast<float>(t % 300) / 299.0f;
        const int32_t path[4][4] = {{0, 60, 1440, 60}, {1440, 360, 0, 360}, {200, 0, 1240, 720}, {1240, 0, 200, 720}};
        for (int i = 0; i < 4; ++i) {
            const auto x = static_cast<int32_t>(path[i][0] + (path[i][2] - path[i][0]) * f);
            const auto y = static_cast<int32_t>(path[i][1] + (path[i][3] - path[i][1]) * f);
            sprite(*sprites[i], x, y, 0, 0.5f);
        }
    }
};

struct RawScene {
    RawGl raw;
    GLuint frame, frameFramebuffer, photo, sprites[4], copy, out, outFramebuffer;
    GLuint spriteProgram, addProgram, photoProgram, legalProgram;

    RawScene()
    {
        services();
        Gpu::GpuLock lock;
        frame = raw.texture(GL_RGBA16F, width, height);
        frameFramebuffer = raw.framebuffer(frame);
        copy = raw.texture(GL_RGBA16F, width, height);
        photo = uploadRaw(raw, picture(width, height, false, 0));
        for (uint32_t i = 0; i < 4; ++i) sprites[i] = uploadRaw(raw, picture(spriteWidth, spriteHeight, true, i + 1));
        out = raw.bgraTexture(width, height);
        outFramebuffer = raw.framebuffer(out);
        spriteProgram = raw.link(spriteFragment);
        addProgram = raw.link(addFragment);
        photoProgram = spriteProgram;
        legalProgram = raw.link(legalFragment);
        const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
        glClearTexImage(frame, 0, GL_RGBA, GL_FLOAT, grey);
    }

    // Called inside begin/end.
    void sprite(GLuint texture, int32_t x, int32_t y, bool add, float alpha)
    {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frameFramebuffer);
        glViewport(x, y, spriteWidth, spriteHeight);
        if (add) {
            glCopyImageSubData(frame, GL_TEXTURE_2D, 0, x, y, 0, copy, GL_TEXTURE_2D, 0, x, y, 0, spriteWidth,
                               spriteHeight, 1);
            glUseProgram(addProgram);
            glBindTextureUnit(1, copy);
        } else {
            glUseProgram(spriteProgram);
        }
        glUniform2i(0, x, y);
        glUniform1f(1, alpha);
        glBindTextureUnit(0, texture);
        RawGl::over(true);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

    void compose(uint32_t t)
    {
        const float background[4] = {0x20 / 255.0f, 0x30 / 255.0f, 0x40 / 255.0f, 1};
        glClearTexImage(frame, 0, GL_RGBA, GL_FLOAT, background);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frameFramebuffer);
        glViewport(0, 0, width, height);
        glUseProgram(photoProgram);
        glUniform2i(0, 0, 0);
        glUniform1f(1, 1);
        glBindTextureUnit(0, photo);
        RawGl::over(true);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        const float f = static_cast<float>(t % 300) / 299.0f;
        const int32_t path[4][4] = {{0, 60, 1440, 60}, {1440, 360, 0, 360}, {200, 0, 1240, 720}, {1240, 0, 200, 720}};
        for (int i = 0; i < 4; ++i)
            sprite(sprites[i], static_cast<int32_t>(path[i][0] + (path[i][2] - path[i][0]) * f),
                   static_cast<int32_t>(path[i][1] + (path[i][3] - path[i][1]) * f), false, 0.5f);
    }

    // The frame into the writer's BGRA, premultiplied and legal, then its rows.
    void readBack(void* rows)
    {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, outFramebuffer);
        glViewport(0, 0, width, height);
        glUseProgram(legalProgram);
        glBindTextureUnit(0, frame);
        RawGl::over(false);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTextureImage(out, 0, GL_BGRA, GL_UNSIGNED_BYTE, width * height * 4, rows);
    }
};

// ---------------------------------------------------------------------------

void BM_SpriteOverItsArea(benchmark::State& state)
{
    const auto blend = static_cast<int32_t>(state.range(0));
    LayerScene layer;
    RawScene raw;
    double layerTime = 0, rawTime = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            Gpu::GpuLock lock;
            layer.sprite(*layer.sprites[0], 720, 360, blend, 0.5f);
            glFinish();
        }
        const auto t1 = Clock::now();
        {
            Gpu::GpuLock lock;
            raw.raw.begin();
            raw.sprite(raw.sprites[0], 720, 360, blend != 0, 0.5f);
            glFinish();
            raw.raw.end();
        }
        const auto t2 = Clock::now();
        layerTime += ms(t0, t1);
        rawTime += ms(t1, t2);
    }
    report(state, layerTime, rawTime, blend == 0 ? 1.2 : 1.5);
}
BENCHMARK(BM_SpriteOverItsArea)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 64 draws of 64 x 64 pixels: each under its own outermost lock, against all
// under one.
void BM_LockPerSmallDraw(benchmark::State& state)
{
    LayerScene layer;
    auto& white = layer.shader(4);
    auto draws = [&] {
        for (int32_t i = 0; i < 64; ++i) {
            const Gpu::Rect area{(i % 16) * 100, (i / 16) * 100, (i % 16) * 100 + 64, (i / 16) * 100 + 64};
            Media::FrameDraw::draw(white, layer.frame, *layer.photo, nullptr, nullptr, &area);
        }
    };
    double each = 0, one = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        draws();
        {
            Gpu::GpuLock lock;
            glFinish();
        }
        const auto t1 = Clock::now();
        {
            Gpu::GpuLock lock;
            draws();
            glFinish();
        }
        const auto t2 = Clock::now();
        each += ms(t0, t1);
        one += ms(t1, t2);
    }
    report(state, each, one, 1.3);
    state.counters["flush_free_release"] = Gpu::GpuLock::releaseWithoutFlush() ? 1 : 0;
}
BENCHMARK(BM_LockPerSmallDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

enum Transfer { bgraUpload, bgraReadBack, yuy2Upload, yuy2ReadBack };

// 1080p BGRA (8 MB) and YUY2 (4 MB) through the layer against raw RGBA8
// transfers of the same bytes into and out of a plain texture.
void BM_Transfer(benchmark::State& state)
{
    const auto kind = static_cast<Transfer>(state.range(0));
    auto& s = services();
    const bool yuy2 = kind == yuy2Upload || kind == yuy2ReadBack;
    const uint32_t texels = yuy2 ? (width + 1) / 2 : width;
    auto image = Media::ImageBuffer::create(yuy2 ? Format::YUY2 : Format::B8G8R8A8_UNORM, width, height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < texels * 4; ++x) image->row(y)[x] = static_cast<uint8_t>(x * 7 + y);
    std::vector<uint8_t> back(static_cast<size_t>(texels) * 4 * height);

    Media::ResourceBuffer uploaded(0, 0);
    Media::RenderBuffer bgraFrame(Format::B8G8R8A8_UNORM);
    Media::RenderBuffer* packedFrame = nullptr;
    Media::RenderBuffer frame(Format::R16G16B16A16_FLOAT);
    {
        Gpu::GpuLock lock;
        s.direct3D->pixelFormat = Format::R16G16B16A16_FLOAT;
        uploaded.uploadImage(*image);
        bgraFrame.createTexture2D(width, height);
        frame.createTexture2D(width, height);
        packedFrame = &Media::ResourceConvert().convertToTarget(frame, Format::YUY2);
        glFinish();
    }
    RawGl raw;
    GLuint rawTexture;
    {
        Gpu::GpuLock lock;
        rawTexture = raw.texture(GL_RGBA8, texels, height);
    }
    double layerTime = 0, rawTime = 0;
    for (auto _ : state) {
        Gpu::GpuLock lock;
        const auto t0 = Clock::now();
        switch (kind) {
            case bgraUpload:
                uploaded.uploadImage(*image);
                glFinish();
                break;
            case yuy2Upload:
                s.resources->convertPool.uploadPacked(*image);
                glFinish();
                break;
            case bgraReadBack:
                bgraFrame.readRows(back.data(), width * 4);
                break;
            case yuy2ReadBack:
                packedFrame->readRows(image->data.data(), image->pitch);
                break;
        }
        const auto t1 = Clock::now();
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        if (kind == bgraUpload || kind == yuy2Upload) {
            glTextureSubImage2D(rawTexture, 0, 0, 0, static_cast<GLsizei>(texels), height, GL_RGBA, GL_UNSIGNED_BYTE,
                                image->data.data());
            glFinish();
        } else {
            glGetTextureImage(rawTexture, 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(back.size()), back.data());
        }
        const auto t2 = Clock::now();
        layerTime += ms(t0, t1);
        rawTime += ms(t1, t2);
    }
    report(state, layerTime, rawTime, 1.2);
}
BENCHMARK(BM_Transfer)
    ->ArgName("bgraUp0_bgraDown1_yuy2Up2_yuy2Down3")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The C1 frame composed and read back in BGRA, serially, layer against raw GL.
void BM_C1Frame(benchmark::State& state)
{
    LayerScene layer;
    RawScene raw;
    std::vector<uint8_t> rows(width * height * 4);
    double layerTime = 0, rawTime = 0;
    uint32_t t = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        layer.compose(t);
        layer.frame.beginRead(Format::B8G8R8A8_UNORM, false).finish(rows.data(), width * 4);
        const auto t1 = Clock::now();
        {
            Gpu::GpuLock lock;
            raw.raw.begin();
            raw.compose(t);
            raw.readBack(rows.data());
            raw.raw.end();
        }
        const auto t2 = Clock::now();
        layerTime += ms(t0, t1);
        rawTime += ms(t1, t2);
        ++t;
    }
    report(state, layerTime, rawTime, 1.15);
}
BENCHMARK(BM_C1Frame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The C1 frames through the layer with the read-back finished by a writer
// thread while the next frame composes into the other target (as the export
// does), against the same frames read back serially, alternating in runs of
// eight frames. The ratio is of frame times
// (overlapped over serial): at most 1 / 1.5 is 1.5 times the frames per second.
// Each run also composes the frames without reading them: the overlap can
// at best hide the read-back, so the overlapped frames are measured against
// that too.
void BM_C1ReadOverlapped(benchmark::State& state)
{
    LayerScene layer;
    std::vector<uint8_t> rows[2];
    for (auto& r : rows) r.assign(width * height * 4, 0);
    constexpr int run = 8;
    std::mutex m;
    std::condition_variable changed;
    std::deque<Media::FrameRead> queue;
    bool stop = false;
    int written = 0;
    double finishTime = 0;
    std::thread writer([&] {
        for (int n = 0;; ++n) {
            std::unique_lock l(m);
            changed.wait(l, [&] { return stop || !queue.empty(); });
            if (queue.empty()) return;
            Media::FrameRead read = std::move(queue.front());
            queue.pop_front();
            l.unlock();
            const auto f0 = Clock::now();
            read.finish(rows[n % 2].data(), width * 4);
            finishTime += ms(f0, Clock::now());
            l.lock();
            ++written;
            changed.notify_all();
        }
    });
    double overlapped = 0, serial = 0, composeOnly = 0;
    uint32_t t = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            std::lock_guard l(m);
            written = 0;
        }
        for (int i = 0; i < run; ++i) {
            {
                // The target's last frame is read before it is drawn again.
                std::unique_lock l(m);
                changed.wait(l, [&] { return written >= i - 1; });
            }
            layer.useTarget(i % 2);
            layer.compose(t++);
            Media::FrameRead read = layer.frame.beginReadInPlace(Format::B8G8R8A8_UNORM, false);
            std::unique_lock l(m);
            // At most one frame waits for the writer, as a bounded queue would.
            changed.wait(l, [&] { return queue.empty(); });
            queue.push_back(std::move(read));
            changed.notify_all();
        }
        {
            std::unique_lock l(m);
            changed.wait(l, [&] { return written == run; });
        }
        const auto t1 = Clock::now();
        for (int i = 0; i < run; ++i) {
            layer.compose(t++);
            layer.frame.beginReadInPlace(Format::B8G8R8A8_UNORM, false).finish(rows[i % 2].data(), width * 4);
        }
        const auto t2 = Clock::now();
        // The same frames composed and waited for without any read: what
        // hiding the read-back entirely would leave.
        for (int i = 0; i < run; ++i) {
            layer.compose(t++);
            Gpu::GpuLock lock;
            glFinish();
        }
        const auto t3 = Clock::now();
        overlapped += ms(t0, t1);
        serial += ms(t1, t2);
        composeOnly += ms(t2, t3);
    }
    {
        std::lock_guard l(m);
        stop = true;
        changed.notify_all();
    }
    writer.join();
    const double frames = static_cast<double>(state.iterations()) * run;
    state.counters["writer_finish_ms"] = finishTime / (static_cast<double>(state.iterations()) * run);
    state.counters["overlapped_fps"] = overlapped > 0 ? frames * 1000 / overlapped : 0;
    state.counters["serial_fps"] = serial > 0 ? frames * 1000 / serial : 0;
    state.counters["ratio"] = serial > 0 ? overlapped / serial : 0;
    state.counters["target"] = 1 / 1.5;
    // The share of the serial frame time the composition alone takes, below
    // which no overlap of the read-back can go, and the overlapped frames
    // against it: how much of the read-back the overlap leaves showing.
    state.counters["compose_alone"] = serial > 0 ? composeOnly / serial : 0;
    state.counters["hidden_ratio"] = composeOnly > 0 ? overlapped / composeOnly : 0;
    state.counters["hidden_target"] = 1.1;
}
BENCHMARK(BM_C1ReadOverlapped)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

// Where a serial C1 frame's time goes: composing (draw calls), the flush
// that runs the queued work (beginRead), and the read into memory (finish).
void BM_C1FrameParts(benchmark::State& state)
{
    LayerScene layer;
    std::vector<uint8_t> rows(width * height * 4);
    double parts[3] = {};
    uint32_t t = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        layer.compose(t++);
        const auto t1 = Clock::now();
        Media::FrameRead read = layer.frame.beginRead(Format::B8G8R8A8_UNORM, false);
        const auto t2 = Clock::now();
        read.finish(rows.data(), width * 4);
        const auto t3 = Clock::now();
        parts[0] += ms(t0, t1);
        parts[1] += ms(t1, t2);
        parts[2] += ms(t2, t3);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["compose_ms"] = parts[0] / n;
    state.counters["flush_ms"] = parts[1] / n;
    state.counters["read_ms"] = parts[2] / n;
}
BENCHMARK(BM_C1FrameParts)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
