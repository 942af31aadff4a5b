#pragma once
// The render target of a whole frame: the texture objects are composed into,
// its lazily made views and 3D side buffers, the frame's lights, and the ways
// a frame leaves the GPU (a GPU image, a CPU image, packed RGBA or YUY2 rows).
#include <cstdint>
#include <memory>
#include <vector>

#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"
#include "media/PixelConvert.h"
#include "media/ResourceBuffer.h"
#include "platform/gpu/Device.h"

namespace Media {

// One light of the frame as the light effects write it and 3D drawing reads it.
struct LightRecord {
    float values[12];
};
static_assert(sizeof(LightRecord) == 48);

// A read-back of a frame under way (RenderBuffer::beginRead, beginCopy): the
// GPU work is queued, and the rows arrive at finish, which any thread may
// call, with or without the GPU lock, while the next frame is composed.
class FrameRead {
public:
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t format = 0;  // of the rows
    Platform::Gpu::PendingRead read;
    // Set when the read holds the frame in its own 16-bit float format and
    // the rows are converted on the CPU by the thread that finishes it.
    bool onCpu = false;
    PixelConvert::HalfToBytes kind = PixelConvert::HalfToBytes::legalPremultiplied;
    bool bgra = false;

    bool pending() const { return read.pending(); }
    // The rows at the pitch (at least a row's bytes), top row first.
    void finish(void* rows, uint32_t rowPitch);
    // A read converted on the CPU only: the rows as those of a bottom-up
    // DIB, of 4 bytes a pixel or of 3 (the fourth byte left out), each
    // padded with zeros to the stride.
    void finishAsDib(void* rows, uint32_t stride, uint32_t bytesPerPixel);
    // The rows in a new CPU image (rows of width x bytes per pixel; YUY2 in its default pitch).
    std::shared_ptr<ImageBuffer> finish();

private:
    void finishOnCpu(void* rows, uint32_t rowPitch, bool bottomUp, uint32_t bytesPerPixel);
};

class RenderBuffer : public Direct3DInstance {
public:
    // The sample description is the service's (1, 0: frames are single-sampled).
    explicit RenderBuffer(int32_t format);
    ~RenderBuffer();
    RenderBuffer(const RenderBuffer&) = delete;
    RenderBuffer& operator=(const RenderBuffer&) = delete;

    uint32_t width = 0;
    uint32_t height = 0;
    int32_t format = 0;
    uint32_t sampleCount = 1;
    uint32_t sampleQuality = 0;
    std::shared_ptr<Platform::Gpu::Texture2D> texture;
    std::shared_ptr<Platform::Gpu::RenderTargetView> renderTargetView;
    std::shared_ptr<Platform::Gpu::ShaderResourceView> shaderResourceView;
    std::shared_ptr<Platform::Gpu::UnorderedAccessView> unorderedAccessView;
    std::unique_ptr<ResourceBuffer> depthBuffer;
    std::unique_ptr<ResourceBuffer> transparentBuffer;
    std::unique_ptr<ResourceBuffer> transparentDepthBuffer;
    std::unique_ptr<ResourceBuffer> normalBuffer;
    std::unique_ptr<ResourceBuffer> normalTransparentBuffer;
    std::vector<LightRecord> lights;
    std::vector<std::unique_ptr<ResourceBuffer>> shadows;
    // Shadow maps of lights gone, for the next lights' maps.
    std::vector<std::unique_ptr<ResourceBuffer>> spareShadows;
    // The pixels 3D drawing may have touched since the side buffers were
    // last cleared; empty (left = right) for none.
    Platform::Gpu::Rect drawn3D{};

    void addDrawn3D(const Platform::Gpu::Rect& area);
    // The side buffers that exist back to their initial contents (kept, so
    // the next frame makes none), no drawn area, and no lights: their maps
    // are kept for the next lights.
    void clearSideBuffers();

    // Nothing when the size is unchanged; otherwise a new texture without
    // views and no side buffers (shadow maps keep their size).
    void createTexture2D(uint32_t width, uint32_t height);
    void createRenderTargetView();
    const std::shared_ptr<Platform::Gpu::ShaderResourceView>& createShaderResourceView();
    const std::shared_ptr<Platform::Gpu::UnorderedAccessView>& createUnorderedAccessView();
    void release();
    int32_t getFormat() const { return format; }

    ResourceBuffer& getDepthBuffer();
    ResourceBuffer& getTransparentBuffer();
    ResourceBuffer& getTransparentDepthBuffer();
    ResourceBuffer& getNormalBuffer();
    ResourceBuffer& getNormalTransparentBuffer();
    // Throws std::out_of_range for an index not below shadows.size().
    ResourceBuffer& getShadowBuffer(size_t light);

    // A GPU image in the pixel format: a copy, or (copy clear) an opaque copy.
    std::unique_ptr<ResourceBuffer> toResourceBuffer(bool copy);
    // The frame copy a blend mode reads, for a draw that covers only area: a
    // pooled image of the frame's size and format that holds the frame's
    // pixels inside area (clipped to the frame) and undefined ones elsewhere.
    // Valid until the next call; the caller holds the GPU lock meanwhile.
    ResourceBuffer& copyAreaToPool(const Platform::Gpu::Rect& area);
    // The frame in its own format.
    std::shared_ptr<ImageBuffer> copyToImageBuffer();
    // The frame in another format: 107 and 13 through the YUV conversion,
    // 28 and 87 straight or premultiplied, 88 opaque, others as they are.
    std::shared_ptr<ImageBuffer> toImageBuffer(int32_t format, bool straightAlpha);
    // The texture's rows at the pitch (at least a row's bytes), top row first.
    void readRows(void* rows, uint32_t rowPitch);
    // The read-backs of copyToImageBuffer and toImageBuffer, begun: the
    // frame is copied, or converted on the GPU, into a pooled target that
    // stays reserved until the read ends, so the next frame takes another.
    // Into 8-bit RGBA, BGRA and BGRX a 16-bit float frame is copied as it is
    // and converted when the read finishes: that pass would take the
    // rasteriser from the next frame's composition.
    FrameRead beginCopy();
    FrameRead beginRead(int32_t format, bool straightAlpha);
    // beginRead of a caller that writes the frame no more until the read
    // ends (Texture2D::reading): into those 8-bit formats the frame's own
    // texture is read, without the copy.
    FrameRead beginReadInPlace(int32_t format, bool straightAlpha);
    // Rows of width x 4 bytes, top row first; formats 28 and 87 only.
    void copyToRGBA(void* destination);
    // A buffer in format 28 holding (Y, U, V, alpha) bytes packed into YUY2.
    std::shared_ptr<ImageBuffer> copyToYUY2();

private:
    FrameRead beginRead(int32_t format, bool straightAlpha, bool inPlace);
};

}  // namespace Media
