#pragma once
// Shared by the layer's sources only: GL declarations, the format table and
// the device internals.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <GL/glcorearb.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include "platform/gpu/Device.h"

namespace Platform::Gpu {

struct FormatInfo {
    int32_t dxgi;
    const char* name;
    GLenum internal;      // GL storage
    GLenum format;        // GL transfer format for the CPU bytes
    GLenum type;          // GL transfer type
    uint32_t cpuBytes;    // bytes per pixel in memory (Direct3D's size)
    uint32_t components;  // vertex formats: float components
    bool renderTarget;
    bool unorderedAccess;
    GLenum swizzleA;  // GL_ALPHA unless emulated
    bool alphaOnly;   // A8 held in the red channel
    bool packedYuv;   // G8R8_G8B8 held expanded as (R, G, B, 1) per pixel
};

const FormatInfo* findFormat(int32_t dxgi);

// Pack and unpack of the emulated two-pixel format: memory G0 R G1 B per pair.
void expandG8R8G8B8(const uint8_t* source, uint32_t width, uint8_t* rgba);
void packG8R8G8B8(const uint8_t* rgba, uint32_t width, uint8_t* destination);

// Rows of CPU bytes into the GL texture; the data may have any row pitch.
void uploadTexture(const Texture2D& texture, uint32_t x, uint32_t y, uint32_t w, uint32_t h, const void* data,
                   uint32_t rowPitch);
// A region of a GL texture into rows of CPU bytes of the given pitch.
void downloadTexture(const Texture2D& source, uint32_t x, uint32_t y, uint32_t w, uint32_t h, void* data,
                     uint32_t rowPitch);

struct Device::Impl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint zeroTexture = 0;
    GLuint zeroBuffer = 0;  // reads of an unbound constant buffer give 0
    GLuint framebuffer = 0;
    GLuint vertexArray = 0;
    GLuint readFramebuffer = 0;
    uint64_t nextSerial = 1;
    // Linked programs by (vertex or compute, pixel, variant).
    struct ProgramKey {
        uint64_t first;
        uint64_t second;
        uint32_t variant;
        bool operator<(const ProgramKey& o) const
        {
            return std::tie(first, second, variant) < std::tie(o.first, o.second, o.variant);
        }
    };
    std::map<ProgramKey, GLuint> programs;
    void dropPrograms(uint64_t serial);
    // Memory of released staging textures: a fresh frame-sized block costs
    // far more in first-touch page faults than the copy it serves.
    std::vector<std::vector<uint8_t>> stagingPool;
    // Reused memory of the G8R8_G8B8 packing, and of its expansion where
    // the compute pass is missing.
    std::vector<uint8_t> scratch;
    // The G8R8_G8B8 expansion and packing: their programs (~0 when one
    // failed to build) and the texture the rows go through, one RGBA8
    // texel per pair.
    GLuint expandProgram = 0;
    GLuint packProgram = 0;
    GLuint pairsTexture = 0;
    uint32_t pairsWidth = 0, pairsHeight = 0;
    // Contexts of the device's share group that finish reads on threads
    // without the lock; each is current only during one read. Each has its
    // own framebuffer (0 until its first read through one): framebuffers
    // are not shared.
    struct Reader {
        EGLContext context = EGL_NO_CONTEXT;
        GLuint framebuffer = 0;
    };
    std::mutex readersMutex;
    std::vector<Reader> freeReaders;
    std::vector<EGLContext> allReaders;
    bool flushControl = false;
    Reader takeReader();
    void giveBackReader(const Reader& reader);
};

// Makes the texture's recorded clear, if any; called under the lock.
void makePendingClear(const Texture2D& texture);

// Changes whenever a device comes or goes.
uint64_t deviceGenerationNow();

// The device of the process (the layer has one); null before it exists.
Device* currentDevice();

// Makes sure the calling thread has the context current; called under the lock.
void makeContextCurrent();

}  // namespace Platform::Gpu
