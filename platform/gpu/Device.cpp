#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>

#include "platform/gpu/GlInternal.h"
#include "platform/gpu/GpuLock.h"

namespace Platform::Gpu {

void setLockContext(EGLDisplay display, EGLContext context, bool releaseWithoutFlush);

namespace {

// clang-format off
const FormatInfo formats[] = {
    {Format::R32G32B32A32_FLOAT, "R32G32B32A32_FLOAT", GL_RGBA32F, GL_RGBA, GL_FLOAT, 16, 4, true, true, GL_ALPHA, false, false},
    {Format::R32G32B32_FLOAT, "R32G32B32_FLOAT", GL_RGB32F, GL_RGB, GL_FLOAT, 12, 3, false, false, GL_ALPHA, false, false},
    {Format::R32G32B32A32_UINT, "R32G32B32A32_UINT", GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT, 16, 4, false, false, GL_ALPHA, false, false},
    {Format::R32G32B32A32_SINT, "R32G32B32A32_SINT", GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, 16, 4, false, false, GL_ALPHA, false, false},
    {Format::R32G32B32_UINT, "R32G32B32_UINT", GL_RGB32UI, GL_RGB_INTEGER, GL_UNSIGNED_INT, 12, 3, false, false, GL_ALPHA, false, false},
    {Format::R32G32B32_SINT, "R32G32B32_SINT", GL_RGB32I, GL_RGB_INTEGER, GL_INT, 12, 3, false, false, GL_ALPHA, false, false},
    {Format::R32G32_UINT, "R32G32_UINT", GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT, 8, 2, false, false, GL_ALPHA, false, false},
    {Format::R32G32_SINT, "R32G32_SINT", GL_RG32I, GL_RG_INTEGER, GL_INT, 8, 2, false, false, GL_ALPHA, false, false},
    {Format::R32_UINT, "R32_UINT", GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, 4, 1, false, false, GL_ALPHA, false, false},
    {Format::R32_SINT, "R32_SINT", GL_R32I, GL_RED_INTEGER, GL_INT, 4, 1, false, false, GL_ALPHA, false, false},
    {Format::R16G16B16A16_FLOAT, "R16G16B16A16_FLOAT", GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, 0, true, true, GL_ALPHA, false, false},
    {Format::R16G16B16A16_UNORM, "R16G16B16A16_UNORM", GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, 8, 0, true, true, GL_ALPHA, false, false},
    {Format::R16G16B16A16_SNORM, "R16G16B16A16_SNORM", GL_RGBA16_SNORM, GL_RGBA, GL_SHORT, 8, 0, true, true, GL_ALPHA, false, false},
    {Format::R32G32_FLOAT, "R32G32_FLOAT", GL_RG32F, GL_RG, GL_FLOAT, 8, 2, true, true, GL_ALPHA, false, false},
    {Format::R8G8B8A8_UNORM, "R8G8B8A8_UNORM", GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, 0, true, true, GL_ALPHA, false, false},
    {Format::R32_FLOAT, "R32_FLOAT", GL_R32F, GL_RED, GL_FLOAT, 4, 1, true, true, GL_ALPHA, false, false},
    {Format::A8_UNORM, "A8_UNORM", GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, 0, true, true, GL_RED, true, false},
    {Format::G8R8_G8B8_UNORM, "G8R8_G8B8_UNORM", GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 2, 0, false, false, GL_ALPHA, false, true},
    {Format::B8G8R8A8_UNORM, "B8G8R8A8_UNORM", GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, 0, true, true, GL_ALPHA, false, false},
    {Format::B8G8R8X8_UNORM, "B8G8R8X8_UNORM", GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, 0, true, false, GL_ONE, false, false},
};
// clang-format on

Device* theDevice = nullptr;
std::atomic<uint64_t> deviceGeneration{1};  // changes whenever a device comes or goes

EGLDisplay openDisplay()
{
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) return EGL_NO_DISPLAY;
    return getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

}  // namespace

const FormatInfo* findFormat(int32_t dxgi)
{
    for (const auto& f : formats)
        if (f.dxgi == dxgi) return &f;
    return nullptr;
}

void expandG8R8G8B8(const uint8_t* source, uint32_t width, uint8_t* rgba)
{
    for (uint32_t x = 0; x < width; x += 2) {
        const uint8_t g0 = source[0], r = source[1], g1 = source[2], b = source[3];
        rgba[0] = r, rgba[1] = g0, rgba[2] = b, rgba[3] = 255;
        if (x + 1 < width) rgba[4] = r, rgba[5] = g1, rgba[6] = b, rgba[7] = 255;
        source += 4;
        rgba += 8;
    }
}

void packG8R8G8B8(const uint8_t* rgba, uint32_t width, uint8_t* destination)
{
    for (uint32_t x = 0; x < width; x += 2) {
        destination[0] = rgba[1];
        destination[1] = rgba[0];
        destination[2] = x + 1 < width ? rgba[5] : 0;
        destination[3] = rgba[2];
        rgba += 8;
        destination += 4;
    }
}

namespace {

const char* expandSource = R"(#version 450
layout(local_size_x = 8, local_size_y = 8) in;
layout(binding = 0) uniform sampler2D pairs;
layout(rgba8, binding = 0) writeonly uniform image2D expanded;
layout(location = 0) uniform ivec4 box;
void main()
{
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (p.x >= box.z || p.y >= box.w) return;
    vec4 pair = texelFetch(pairs, ivec2(p.x >> 1, p.y), 0);  // G0 R G1 B
    imageStore(expanded, box.xy + p, vec4(pair.g, (p.x & 1) != 0 ? pair.b : pair.r, pair.a, 1.0));
})";

const char* packSource = R"(#version 450
layout(local_size_x = 8, local_size_y = 8) in;
layout(binding = 0) uniform sampler2D expanded;
layout(rgba8, binding = 0) writeonly uniform image2D pairs;
layout(location = 0) uniform ivec4 box;
void main()
{
    ivec2 q = ivec2(gl_GlobalInvocationID.xy);
    if (q.x * 2 >= box.z || q.y >= box.w) return;
    vec4 first = texelFetch(expanded, box.xy + ivec2(q.x * 2, q.y), 0);
    vec4 second = texelFetch(expanded, box.xy + ivec2(q.x * 2 + 1, q.y), 0);
    imageStore(pairs, q, vec4(first.g, first.r, second.g, first.b));  // G0 R G1 B
})";

GLuint computeProgram(GLuint& slot, const char* source)
{
    if (slot != 0) return slot;
    const GLuint shader = glCreateShader(GL_COMPUTE_SHADER);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLuint program = glCreateProgram();
    glAttachShader(program, shader);
    glLinkProgram(program);
    glDeleteShader(shader);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        glDeleteProgram(program);
        program = ~0u;
    }
    return slot = program;
}

// The texture the pairs go through, one RGBA8 texel each, grown to the need.
void reservePairs(Device::Impl& impl, uint32_t pairs, uint32_t h)
{
    if (impl.pairsWidth >= pairs && impl.pairsHeight >= h) return;
    glDeleteTextures(1, &impl.pairsTexture);
    impl.pairsWidth = std::max(impl.pairsWidth, pairs);
    impl.pairsHeight = std::max(impl.pairsHeight, h);
    glCreateTextures(GL_TEXTURE_2D, 1, &impl.pairsTexture);
    glTextureStorage2D(impl.pairsTexture, 1, GL_RGBA8, static_cast<GLsizei>(impl.pairsWidth),
                       static_cast<GLsizei>(impl.pairsHeight));
}

void runPairPass(Device& device, GLuint program, GLuint sampled, GLuint written, uint32_t x, uint32_t y, uint32_t w,
                 uint32_t h, uint32_t groupsX)
{
    glUseProgram(program);
    glBindTextureUnit(0, sampled);
    glBindSampler(0, 0);
    glBindImageTexture(0, written, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA8);
    glUniform4i(0, static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLint>(w), static_cast<GLint>(h));
    glDispatchCompute(groupsX, (h + 7) / 8, 1);
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
    // The draws' record of the bound program no longer holds.
    device.immediateContext().forgetAppliedState();
}

// G8R8_G8B8 pixels back into rows: one pass packs the pairs, which are read as they are.
bool packOnGpu(const Texture2D& texture, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* rows,
               uint32_t rowPitch)
{
    Device* device = currentDevice();
    if (!device || rowPitch % 4 != 0 || w % 2 != 0) return false;
    Device::Impl& impl = *device->impl_;
    const GLuint program = computeProgram(impl.packProgram, packSource);
    if (program == ~0u) return false;
    const uint32_t pairs = w / 2;
    reservePairs(impl, pairs, h);
    runPairPass(*device, program, texture.name_, impl.pairsTexture, x, y, w, h, (pairs + 7) / 8);
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(rowPitch / 4));
    glGetTextureSubImage(impl.pairsTexture, 0, 0, 0, 0, static_cast<GLsizei>(pairs), static_cast<GLsizei>(h), 1,
                         GL_RGBA, GL_UNSIGNED_BYTE,
                         static_cast<GLsizei>(static_cast<size_t>(rowPitch) * (h - 1) + pairs * 4), rows);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    return true;
}

// G8R8_G8B8 rows into the texture, which holds each pixel as (R, G, B, 1):
// the pairs into a reused RGBA8 texture, one texel each, then one pass.
bool expandOnGpu(const Texture2D& texture, uint32_t x, uint32_t y, uint32_t w, uint32_t h, const uint8_t* rows,
                 uint32_t rowPitch)
{
    Device* device = currentDevice();
    if (!device || rowPitch % 4 != 0) return false;
    Device::Impl& impl = *device->impl_;
    const GLuint program = computeProgram(impl.expandProgram, expandSource);
    if (program == ~0u) return false;
    const uint32_t pairs = (w + 1) / 2;
    reservePairs(impl, pairs, h);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(rowPitch / 4));
    glTextureSubImage2D(impl.pairsTexture, 0, 0, 0, static_cast<GLsizei>(pairs), static_cast<GLsizei>(h), GL_RGBA,
                        GL_UNSIGNED_BYTE, rows);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    runPairPass(*device, program, impl.pairsTexture, texture.name_, x, y, w, h, (w + 7) / 8);
    return true;
}

}  // namespace

void uploadTexture(const Texture2D& texture, uint32_t x, uint32_t y, uint32_t w, uint32_t h, const void* data,
                   uint32_t rowPitch)
{
    texture.markUnboundedWrite();
    const FormatInfo* f = findFormat(texture.desc_.format);
    const auto* rows = static_cast<const uint8_t*>(data);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (f->packedYuv) {
        // The rows go up as they are and a compute pass expands them.
        if (expandOnGpu(texture, x, y, w, h, rows, rowPitch)) return;
        auto& expanded = currentDevice()->impl_->scratch;
        expanded.resize(std::max(expanded.size(), static_cast<size_t>(w + 1) * 4 * h));
        for (uint32_t r = 0; r < h; ++r)
            expandG8R8G8B8(rows + static_cast<size_t>(r) * rowPitch, w, &expanded[static_cast<size_t>(r) * w * 4]);
        glTextureSubImage2D(texture.name_, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, expanded.data());
        return;
    }
    if (rowPitch % f->cpuBytes == 0) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(rowPitch / f->cpuBytes));
        glTextureSubImage2D(texture.name_, 0, x, y, w, h, f->format, f->type, rows);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        return;
    }
    for (uint32_t r = 0; r < h; ++r)
        glTextureSubImage2D(texture.name_, 0, x, y + r, w, 1, f->format, f->type,
                            rows + static_cast<size_t>(r) * rowPitch);
}

void downloadTexture(const Texture2D& source, uint32_t x, uint32_t y, uint32_t w, uint32_t h, void* data,
                     uint32_t rowPitch)
{
    const FormatInfo* f = findFormat(source.desc_.format);
    auto* rows = static_cast<uint8_t*>(data);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (f->packedYuv) {
        if (packOnGpu(source, x, y, w, h, rows, rowPitch)) return;
        auto& rgba = currentDevice()->impl_->scratch;
        const size_t size = static_cast<size_t>(w) * 4 * h + 8;
        rgba.resize(std::max(rgba.size(), size));
        glGetTextureSubImage(source.name_, 0, x, y, 0, w, h, 1, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(size),
                             rgba.data());
        for (uint32_t r = 0; r < h; ++r)
            packG8R8G8B8(&rgba[static_cast<size_t>(r) * w * 4], w, rows + static_cast<size_t>(r) * rowPitch);
        return;
    }
    const size_t tight = static_cast<size_t>(w) * f->cpuBytes;
    if (rowPitch % f->cpuBytes == 0) {
        glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(rowPitch / f->cpuBytes));
        glGetTextureSubImage(source.name_, 0, x, y, 0, w, h, 1, f->format, f->type,
                             static_cast<GLsizei>(static_cast<size_t>(rowPitch) * (h - 1) + tight), rows);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        return;
    }
    for (uint32_t r = 0; r < h; ++r)
        glGetTextureSubImage(source.name_, 0, x, y + r, 0, w, 1, 1, f->format, f->type, static_cast<GLsizei>(tight),
                             rows + static_cast<size_t>(r) * rowPitch);
}

Device* currentDevice()
{
    return theDevice;
}

uint64_t deviceGenerationNow()
{
    return deviceGeneration.load();
}

Device::Impl::Reader Device::Impl::takeReader()
{
    {
        std::lock_guard l(readersMutex);
        if (!freeReaders.empty()) {
            const Reader reader = freeReaders.back();
            freeReaders.pop_back();
            return reader;
        }
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 4,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 5,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 flushControl ? EGL_CONTEXT_RELEASE_BEHAVIOR_KHR : EGL_NONE,
                                 EGL_CONTEXT_RELEASE_BEHAVIOR_NONE_KHR,
                                 EGL_NONE};
    Reader reader;
    // The client API is the calling thread's own: a thread that never took
    // the lock would ask for an OpenGL ES context, which cannot share.
    if (!eglBindAPI(EGL_OPENGL_API)) return reader;
    reader.context = eglCreateContext(display, EGL_NO_CONFIG_KHR, context, attributes);
    if (reader.context == EGL_NO_CONTEXT) return reader;
    std::lock_guard l(readersMutex);
    allReaders.push_back(reader.context);
    return reader;
}

void Device::Impl::giveBackReader(const Reader& reader)
{
    std::lock_guard l(readersMutex);
    freeReaders.push_back(reader);
}

uint32_t bytesPerPixel(int32_t format)
{
    const FormatInfo* f = findFormat(format);
    return f ? f->cpuBytes : 0;
}

void Device::Impl::dropPrograms(uint64_t serial)
{
    for (auto it = programs.begin(); it != programs.end();) {
        if (it->first.first == serial || it->first.second == serial) {
            glDeleteProgram(it->second);
            it = programs.erase(it);
        } else {
            ++it;
        }
    }
}

// ---------------------------------------------------------------------------

DeviceChild::DeviceChild() : generation_(deviceGeneration.load()) {}

bool DeviceChild::alive() const
{
    return theDevice && generation_ == deviceGeneration.load();
}

Texture2D::~Texture2D()
{
    GpuLock lock;
    if (!alive()) return;
    if (name_) {
        glDeleteTextures(1, &name_);
        return;
    }
    Device* d = currentDevice();
    if (!d || memory_.empty()) return;
    auto& pool = d->impl_->stagingPool;
    if (pool.size() >= 4) pool.erase(pool.begin());
    pool.push_back(std::move(memory_));
}

Buffer::~Buffer()
{
    GpuLock lock;
    if (!alive()) return;
    if (name_) glDeleteBuffers(1, &name_);
    for (auto& p : packed_) glDeleteBuffers(1, &p.second.name);
}

SamplerState::~SamplerState()
{
    GpuLock lock;
    if (name_ && alive()) glDeleteSamplers(1, &name_);
}

Shader::~Shader()
{
    GpuLock lock;
    if (!alive()) return;
    if (Device* d = currentDevice()) d->impl_->dropPrograms(serial_);
    if (object_) glDeleteShader(object_);
    if (dualObject_) glDeleteShader(dualObject_);
}

// ---------------------------------------------------------------------------

Device::Device() : impl_(std::make_unique<Impl>()) {}

Device::~Device()
{
    {
        GpuLock lock;
        context_.reset();
        for (auto& p : impl_->programs) glDeleteProgram(p.second);
        impl_->programs.clear();
        glDeleteTextures(1, &impl_->zeroTexture);
        glDeleteBuffers(1, &impl_->zeroBuffer);
        glDeleteFramebuffers(1, &impl_->framebuffer);
        glDeleteFramebuffers(1, &impl_->readFramebuffer);
        glDeleteVertexArrays(1, &impl_->vertexArray);
        for (GLuint program : {impl_->expandProgram, impl_->packProgram})
            if (program != 0 && program != ~0u) glDeleteProgram(program);
        glDeleteTextures(1, &impl_->pairsTexture);
        impl_->stagingPool.clear();
    }
    ++deviceGeneration;
    setLockContext(impl_->display, EGL_NO_CONTEXT, false);
    eglMakeCurrent(impl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    for (EGLContext reader : impl_->allReaders) eglDestroyContext(impl_->display, reader);
    eglDestroyContext(impl_->display, impl_->context);
    eglTerminate(impl_->display);
    if (theDevice == this) theDevice = nullptr;
}

HRESULT Device::create(std::shared_ptr<Device>& device)
{
    if (theDevice) return DXGI_ERROR_UNSUPPORTED;  // one device per process
    std::shared_ptr<Device> d(new Device());
    Impl& impl = *d->impl_;
    impl.display = openDisplay();
    EGLint major = 0, minor = 0;
    if (impl.display == EGL_NO_DISPLAY || !eglInitialize(impl.display, &major, &minor)) return DXGI_ERROR_UNSUPPORTED;
    if (!eglBindAPI(EGL_OPENGL_API)) {
        eglTerminate(impl.display);
        return DXGI_ERROR_UNSUPPORTED;
    }
    // Released without a flush, the context moves between threads for free:
    // its commands stay queued in order, whichever thread issues the next.
    const char* eglExtensions = eglQueryString(impl.display, EGL_EXTENSIONS);
    const bool flushControl = eglExtensions && std::strstr(eglExtensions, "EGL_KHR_context_flush_control");
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 4,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 5,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 flushControl ? EGL_CONTEXT_RELEASE_BEHAVIOR_KHR : EGL_NONE,
                                 EGL_CONTEXT_RELEASE_BEHAVIOR_NONE_KHR,
                                 EGL_NONE};
    impl.context = eglCreateContext(impl.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (impl.context == EGL_NO_CONTEXT) {
        eglTerminate(impl.display);
        return DXGI_ERROR_UNSUPPORTED;
    }
    impl.flushControl = flushControl;
    theDevice = d.get();
    ++deviceGeneration;
    setLockContext(impl.display, impl.context, flushControl);
    GpuLock lock;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    d->renderer_ = renderer ? renderer : "";
    GLint extensions = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    bool interlock = false, targetFetch = false;
    for (GLint i = 0; i < extensions; ++i) {
        const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i));
        if (e && std::strcmp(e, "GL_ARB_fragment_shader_interlock") == 0) interlock = true;
        if (e && std::strcmp(e, "GL_EXT_shader_framebuffer_fetch") == 0) targetFetch = true;
    }
    d->interlock_ = interlock;
    d->targetFetch_ = targetFetch;
    d->rovSupported_ = interlock || d->renderer_.find("llvmpipe") != std::string::npos;

    // Direct3D's conventions: row 0 at the top, depth 0 to 1.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glFrontFace(GL_CW);
    glDisable(GL_DITHER);
    glCreateTextures(GL_TEXTURE_2D, 1, &impl.zeroTexture);
    glTextureStorage2D(impl.zeroTexture, 1, GL_RGBA8, 1, 1);
    const uint8_t zero[4] = {0, 0, 0, 0};
    glTextureSubImage2D(impl.zeroTexture, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, zero);
    glCreateBuffers(1, &impl.zeroBuffer);
    std::vector<uint8_t> zeros(65536, 0);
    glNamedBufferStorage(impl.zeroBuffer, static_cast<GLsizeiptr>(zeros.size()), zeros.data(), 0);
    glCreateFramebuffers(1, &impl.framebuffer);
    glCreateFramebuffers(1, &impl.readFramebuffer);
    glCreateVertexArrays(1, &impl.vertexArray);
    glBindVertexArray(impl.vertexArray);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, impl.framebuffer);
    d->context_ = std::make_unique<DeviceContext>(*d);
    device = std::move(d);
    return S_OK;
}

HRESULT Device::checkFormatSupport(int32_t format, uint32_t& support) const
{
    support = 0;
    const FormatInfo* f = findFormat(format);
    if (!f) return E_FAIL;
    support = FormatSupport::texture2D | FormatSupport::shaderLoad | FormatSupport::shaderSample;
    if (f->components) support |= FormatSupport::buffer;
    if (f->renderTarget) support |= FormatSupport::renderTarget | FormatSupport::blendable;
    if (f->unorderedAccess) support |= FormatSupport::typedUnorderedAccessView;
    return S_OK;
}

HRESULT Device::createTexture2D(const Texture2DDesc& desc, const SubresourceData* initial,
                                std::shared_ptr<Texture2D>& texture)
{
    texture.reset();
    const FormatInfo* f = findFormat(desc.format);
    if (!f || desc.width == 0 || desc.height == 0 || desc.width > 16384 || desc.height > 16384) return E_INVALIDARG;
    if ((desc.bindFlags & Bind::renderTarget) && !f->renderTarget) return E_INVALIDARG;
    if ((desc.bindFlags & Bind::unorderedAccess) && !f->unorderedAccess) return E_INVALIDARG;
    if (desc.bindFlags & ~(Bind::shaderResource | Bind::renderTarget | Bind::unorderedAccess)) return E_INVALIDARG;
    // A two-pixel format is made of whole pairs (its rows hold 4 bytes per
    // pair), as Direct3D requires: an odd width would have every row's
    // transfer run two bytes past the memory of its width.
    if (f->packedYuv && desc.width % 2 != 0) return E_INVALIDARG;
    if (desc.usage == Usage::staging && (desc.bindFlags != 0 || !desc.cpuRead)) return E_INVALIDARG;
    if (desc.usage != Usage::staging && desc.cpuRead) return E_INVALIDARG;
    if (desc.usage == Usage::immutable && !initial) return E_INVALIDARG;
    if (initial && !initial->data) return E_INVALIDARG;
    auto t = std::make_shared<Texture2D>();
    t->desc_ = desc;
    GpuLock lock;
    t->serial_ = impl_->nextSerial++;
    if (desc.usage == Usage::staging) {
        const size_t size = static_cast<size_t>(desc.width) * desc.height * f->cpuBytes;
        auto& pool = impl_->stagingPool;
        for (auto it = pool.begin(); it != pool.end(); ++it)
            if (it->capacity() >= size && it->capacity() <= size * 2) {
                t->memory_ = std::move(*it);
                pool.erase(it);
                break;
            }
        t->memory_.resize(size);
        if (initial)
            for (uint32_t r = 0; r < desc.height; ++r)
                std::memcpy(&t->memory_[static_cast<size_t>(r) * desc.width * f->cpuBytes],
                            static_cast<const uint8_t*>(initial->data) + static_cast<size_t>(r) * initial->rowPitch,
                            static_cast<size_t>(desc.width) * f->cpuBytes);
        texture = std::move(t);
        return S_OK;
    }
    ++createdTextures_;
    while (glGetError() != GL_NO_ERROR) {
    }
    if (f->format == GL_BGRA && !(desc.bindFlags & Bind::unorderedAccess)) {
        // Given the rows' own order as the hint, the driver may keep the
        // texture in BGRA order, so that uploads, draws and read-backs in
        // that order are plain copies instead of a swizzle on the CPU.
        // Image load and store read storage in the order of the image
        // format, so textures with unordered access keep RGBA.
        glCreateTextures(GL_TEXTURE_2D, 1, &t->name_);
        glBindTexture(GL_TEXTURE_2D, t->name_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(desc.width), static_cast<GLsizei>(desc.height), 0,
                     GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glTextureParameteri(t->name_, GL_TEXTURE_MAX_LEVEL, 0);
    } else {
        glCreateTextures(GL_TEXTURE_2D, 1, &t->name_);
        glTextureStorage2D(t->name_, 1, f->internal, static_cast<GLsizei>(desc.width),
                           static_cast<GLsizei>(desc.height));
    }
    if (glGetError() != GL_NO_ERROR) return E_OUTOFMEMORY;
    // Direct3D reads with linear filtering and clamping when no sampler is bound.
    glTextureParameteri(t->name_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTextureParameteri(t->name_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTextureParameteri(t->name_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTextureParameteri(t->name_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (f->alphaOnly) {
        const GLint swizzle[] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
        glTextureParameteriv(t->name_, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    } else if (f->swizzleA == GL_ONE) {
        glTextureParameteri(t->name_, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    }
    if (initial) uploadTexture(*t, 0, 0, desc.width, desc.height, initial->data, initial->rowPitch);
    texture = std::move(t);
    return S_OK;
}

HRESULT Device::createBuffer(const BufferDesc& desc, const SubresourceData* initial, std::shared_ptr<Buffer>& buffer)
{
    buffer.reset();
    if (desc.byteWidth == 0) return E_INVALIDARG;
    if (desc.bindFlags != Bind::constantBuffer && desc.bindFlags != Bind::vertexBuffer) return E_INVALIDARG;
    if (desc.bindFlags == Bind::constantBuffer && (desc.byteWidth % 16 != 0 || desc.byteWidth > 65536))
        return E_INVALIDARG;
    if (initial && !initial->data) return E_INVALIDARG;
    auto b = std::make_shared<Buffer>();
    b->desc_ = desc;
    GpuLock lock;
    if (desc.bindFlags == Bind::constantBuffer) {
        b->shadow_.assign(desc.byteWidth, 0);
        if (initial) std::memcpy(b->shadow_.data(), initial->data, desc.byteWidth);
    } else {
        glCreateBuffers(1, &b->name_);
        glNamedBufferData(b->name_, desc.byteWidth, initial ? initial->data : nullptr,
                          desc.usage == Usage::dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    }
    buffer = std::move(b);
    return S_OK;
}

HRESULT Device::createShaderResourceView(const std::shared_ptr<Texture2D>& texture,
                                         std::shared_ptr<ShaderResourceView>& view)
{
    view.reset();
    if (!texture || !(texture->desc_.bindFlags & Bind::shaderResource)) return E_INVALIDARG;
    view = std::make_shared<ShaderResourceView>();
    view->texture = texture;
    ++createdViews_;
    return S_OK;
}

HRESULT Device::createRenderTargetView(const std::shared_ptr<Texture2D>& texture,
                                       std::shared_ptr<RenderTargetView>& view)
{
    view.reset();
    if (!texture || !(texture->desc_.bindFlags & Bind::renderTarget)) return E_INVALIDARG;
    view = std::make_shared<RenderTargetView>();
    view->texture = texture;
    ++createdViews_;
    return S_OK;
}

HRESULT Device::createUnorderedAccessView(const std::shared_ptr<Texture2D>& texture,
                                          std::shared_ptr<UnorderedAccessView>& view)
{
    view.reset();
    if (!texture || !(texture->desc_.bindFlags & Bind::unorderedAccess)) return E_INVALIDARG;
    view = std::make_shared<UnorderedAccessView>();
    view->texture = texture;
    ++createdViews_;
    return S_OK;
}

HRESULT Device::createBlendState(const BlendDesc& desc, std::shared_ptr<BlendState>& state)
{
    state = std::make_shared<BlendState>();
    state->desc = desc;
    auto second = [](Blend b) {
        return b == Blend::src1Color || b == Blend::invSrc1Color || b == Blend::src1Alpha || b == Blend::invSrc1Alpha;
    };
    for (const auto& rt : desc.renderTarget)
        if (rt.blendEnable &&
            (second(rt.srcBlend) || second(rt.destBlend) || second(rt.srcBlendAlpha) || second(rt.destBlendAlpha)))
            state->dualSource = true;
    return S_OK;
}

HRESULT Device::createRasterizerState(const RasterizerDesc& desc, std::shared_ptr<RasterizerState>& state)
{
    state = std::make_shared<RasterizerState>();
    state->desc = desc;
    return S_OK;
}

namespace {

GLenum addressMode(AddressMode mode)
{
    switch (mode) {
        case AddressMode::wrap:
            return GL_REPEAT;
        case AddressMode::mirror:
            return GL_MIRRORED_REPEAT;
        case AddressMode::border:
            return GL_CLAMP_TO_BORDER;
        case AddressMode::mirrorOnce:
            return GL_MIRROR_CLAMP_TO_EDGE;
        default:
            return GL_CLAMP_TO_EDGE;
    }
}

GLenum compareFunc(ComparisonFunc func)
{
    switch (func) {
        case ComparisonFunc::less:
            return GL_LESS;
        case ComparisonFunc::equal:
            return GL_EQUAL;
        case ComparisonFunc::lessEqual:
            return GL_LEQUAL;
        case ComparisonFunc::greater:
            return GL_GREATER;
        case ComparisonFunc::notEqual:
            return GL_NOTEQUAL;
        case ComparisonFunc::greaterEqual:
            return GL_GEQUAL;
        case ComparisonFunc::always:
            return GL_ALWAYS;
        default:
            return GL_NEVER;
    }
}

}  // namespace

HRESULT Device::createSamplerState(const SamplerDesc& desc, std::shared_ptr<SamplerState>& state)
{
    auto s = std::make_shared<SamplerState>();
    s->desc = desc;
    GpuLock lock;
    glCreateSamplers(1, &s->name_);
    // Filter bits as Direct3D packs them: mip 0x1, mag 0x4, min 0x10, anisotropic 0x40, comparison 0x80.
    const bool anisotropic = (desc.filter & 0x40) != 0;
    const bool minLinear = anisotropic || (desc.filter & 0x10);
    const bool magLinear = anisotropic || (desc.filter & 0x4);
    // Textures have one level, so the mip filter changes nothing.
    glSamplerParameteri(s->name_, GL_TEXTURE_MIN_FILTER, minLinear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(s->name_, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(s->name_, GL_TEXTURE_WRAP_S, addressMode(desc.addressU));
    glSamplerParameteri(s->name_, GL_TEXTURE_WRAP_T, addressMode(desc.addressV));
    glSamplerParameteri(s->name_, GL_TEXTURE_WRAP_R, addressMode(desc.addressW));
    glSamplerParameterfv(s->name_, GL_TEXTURE_BORDER_COLOR, desc.borderColor);
    glSamplerParameterf(s->name_, GL_TEXTURE_LOD_BIAS, desc.mipLODBias);
    glSamplerParameterf(s->name_, GL_TEXTURE_MIN_LOD, desc.minLOD);
    glSamplerParameterf(s->name_, GL_TEXTURE_MAX_LOD, desc.maxLOD);
    if (desc.filter & 0x80) {
        glSamplerParameteri(s->name_, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glSamplerParameteri(s->name_, GL_TEXTURE_COMPARE_FUNC, compareFunc(desc.comparisonFunc));
    }
    if (anisotropic)
        glSamplerParameterf(s->name_, GL_TEXTURE_MAX_ANISOTROPY, static_cast<float>(std::max(1u, desc.maxAnisotropy)));
    state = std::move(s);
    return S_OK;
}

HRESULT Device::createInputLayout(const InputElementDesc* elements, uint32_t count, const void* vertexShaderCode,
                                  size_t size, std::shared_ptr<InputLayout>& layout)
{
    layout.reset();
    ShaderCode code;
    if (!ShaderCode::deserialize(vertexShaderCode, size, code) || code.stage != ShaderStage::vertex)
        return E_INVALIDARG;
    auto l = std::make_shared<InputLayout>();
    for (uint32_t i = 0; i < count; ++i) {
        const FormatInfo* f = findFormat(elements[i].format);
        if (!elements[i].semanticName || !f || !f->components || elements[i].inputSlot >= 16) return E_INVALIDARG;
        InputLayout::Element e;
        e.semanticName = elements[i].semanticName;
        for (char& c : e.semanticName) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        e.semanticIndex = elements[i].semanticIndex;
        e.format = elements[i].format;
        e.inputSlot = elements[i].inputSlot;
        e.offset = elements[i].alignedByteOffset;
        l->elements.push_back(std::move(e));
    }
    // Every input the shader declares must be fed, as Direct3D demands.
    for (const auto& in : code.inputs) {
        if (in.systemValue) continue;
        std::string name = in.semanticName;
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const bool found = std::any_of(l->elements.begin(), l->elements.end(), [&](const InputLayout::Element& e) {
            return e.semanticName == name && e.semanticIndex == in.semanticIndex;
        });
        if (!found) return E_INVALIDARG;
    }
    GpuLock lock;
    l->serial_ = impl_->nextSerial++;
    layout = std::move(l);
    return S_OK;
}

HRESULT Device::createShader(ShaderStage stage, const void* code, size_t size, Shader& shader)
{
    if (!ShaderCode::deserialize(code, size, shader.code_) || shader.code_.stage != stage) return E_INVALIDARG;
    GpuLock lock;
    shader.serial_ = impl_->nextSerial++;
    const GLenum type = stage == ShaderStage::vertex  ? GL_VERTEX_SHADER
                        : stage == ShaderStage::pixel ? GL_FRAGMENT_SHADER
                                                      : GL_COMPUTE_SHADER;
    auto compile = [&](const std::string& text, uint32_t& object) {
        object = glCreateShader(type);
        const char* s = text.c_str();
        glShaderSource(object, 1, &s, nullptr);
        glCompileShader(object);
        GLint ok = 0;
        glGetShaderiv(object, GL_COMPILE_STATUS, &ok);
        if (ok) return true;
        GLint length = 0;
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
        lastMessage_.assign(static_cast<size_t>(std::max(length, 1)), '\0');
        glGetShaderInfoLog(object, length, nullptr, lastMessage_.data());
        return false;
    };
    // With interlock, a rasterizer-ordered shader runs its body inside the
    // critical section; llvmpipe orders fragments by itself.
    auto ordered = [&](const std::string& glsl) {
        if (stage != ShaderStage::pixel || !shader.code_.rasterizerOrdered || !interlock_) return glsl;
        std::string text = glsl;
        const size_t version = text.find('\n');
        text.insert(version + 1,
                    "#extension GL_ARB_fragment_shader_interlock : require\nlayout(pixel_interlock_ordered) in;\n");
        const size_t main = text.find("void main()");
        if (main == std::string::npos) return glsl;
        text.replace(main, 11, "void tv_ordered_main()");
        text +=
            "\nvoid main()\n{\n    beginInvocationInterlockARB();\n    tv_ordered_main();\n    "
            "endInvocationInterlockARB();\n}\n";
        return text;
    };
    shader.readsTargetInPlace_ = !shader.code_.glslTargetRead.empty() && targetReads();
    if (!compile(ordered(shader.readsTargetInPlace_ ? shader.code_.glslTargetRead : shader.code_.glsl), shader.object_))
        return E_INVALIDARG;
    if (!shader.code_.glslDualSource.empty() && !compile(ordered(shader.code_.glslDualSource), shader.dualObject_))
        return E_INVALIDARG;
    return S_OK;
}

HRESULT Device::createVertexShader(const void* code, size_t size, std::shared_ptr<VertexShader>& shader)
{
    auto s = std::make_shared<VertexShader>();
    const HRESULT hr = createShader(ShaderStage::vertex, code, size, *s);
    shader = failed(hr) ? nullptr : std::move(s);
    return hr;
}

HRESULT Device::createPixelShader(const void* code, size_t size, std::shared_ptr<PixelShader>& shader)
{
    auto s = std::make_shared<PixelShader>();
    const HRESULT hr = createShader(ShaderStage::pixel, code, size, *s);
    shader = failed(hr) ? nullptr : std::move(s);
    return hr;
}

HRESULT Device::createComputeShader(const void* code, size_t size, std::shared_ptr<ComputeShader>& shader)
{
    auto s = std::make_shared<ComputeShader>();
    const HRESULT hr = createShader(ShaderStage::compute, code, size, *s);
    shader = failed(hr) ? nullptr : std::move(s);
    return hr;
}

}  // namespace Platform::Gpu
