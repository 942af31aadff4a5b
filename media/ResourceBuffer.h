#pragma once
// The GPU image: one 2D texture and the views drawing needs, each made the
// first time it is asked for. Images in the service pixel format (and the
// mask format, 41 and 16) can be drawn into and written by compute shaders;
// the others are shader inputs only.
#include <cstdint>
#include <memory>

#include "media/Direct3DService.h"
#include "platform/gpu/Device.h"

namespace Media {

class ImageBuffer;

class ResourceBuffer : public Direct3DInstance {
public:
    static constexpr uint32_t maxSide = 16384;

    // An empty canvas in the service pixel format; a larger side is made
    // 16384; 0 x 0 stays empty.
    ResourceBuffer(uint32_t width = 0, uint32_t height = 0);
    ~ResourceBuffer();
    ResourceBuffer(const ResourceBuffer&) = delete;
    ResourceBuffer& operator=(const ResourceBuffer&) = delete;

    static std::unique_ptr<ResourceBuffer> create(uint32_t width, uint32_t height, int32_t format);

    // Images are made and dropped many times a frame: their records come
    // from a pool (their textures from the texture pool).
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    // The CPU image as it is (YUY2 becomes G8R8_G8B8 of the same pixel size).
    void uploadImage(const ImageBuffer& image);
    // Without rows the texture is a cleared canvas, unless the caller
    // overwrites every pixel at once (cleared false).
    void createTexture2D(const Platform::Gpu::SubresourceData* initial = nullptr, bool cleared = true);
    void createShaderResourceView();
    void createRenderTargetView();
    void createUnorderedAccessView();
    void release();
    // The texture as the surface 2D drawing targets; throws "buffer.As"
    // when the image has no texture.
    const std::shared_ptr<Platform::Gpu::Texture2D>& getSurface();
    void clear(const float color[4]);
    // The colour of every pixel, while nothing has written the texture since
    // the last clear: the clear's floats, which the texture holds as its
    // format rounds them. False otherwise.
    bool uniformColour(float (&color)[4]) const;
    // Whether every pixel's alpha is 1: said by the clear (of an opaque
    // colour) or by whoever filled the texture (markOpaque), and holding
    // while nothing has written the texture since.
    bool opaque() const;
    void markOpaque();
    void copyRegion(const ResourceBuffer& source, uint32_t x, uint32_t y, uint32_t w, uint32_t h);
    std::unique_ptr<ResourceBuffer> clone() const;
    // An image on the same texture as a cached one, so that drawing it as it
    // is copies nothing: the first write (a render-target or unordered view,
    // a 2D surface, a clear, a region copy or an upload into it) gives it a
    // private copy first and leaves the cached image as it was.
    static std::unique_ptr<ResourceBuffer> sharing(const ResourceBuffer& cached);
    bool sharesTexture() const { return sharedTexture_; }
    std::unique_ptr<ResourceBuffer> copyToCanvas(uint32_t canvasWidth, uint32_t canvasHeight, int32_t offsetX,
                                                 int32_t offsetY) const;
    // Fills an empty image from 8-bit RGBA (28) or BGRA (87) rows.
    void copyFromRGBA(int32_t format, const void* rows, uint32_t width, uint32_t height);

    uint32_t width = 0;
    uint32_t height = 0;
    int32_t format = 0;
    std::shared_ptr<Platform::Gpu::Texture2D> texture;
    std::shared_ptr<Platform::Gpu::RenderTargetView> renderTargetView;
    std::shared_ptr<Platform::Gpu::ShaderResourceView> shaderResourceView;
    std::shared_ptr<Platform::Gpu::UnorderedAccessView> unorderedAccessView;

private:
    ResourceBuffer(uint32_t width, uint32_t height, int32_t format);
    // Replaces a shared texture by a private copy before a write.
    void ownTexture();

    bool sharedTexture_ = false;
    // What is known of every pixel, with the texture and its write count
    // when it became known; it holds while the count stays.
    struct Known {
        uint64_t serial = 0;
        uint64_t writes = 0;
        bool uniform = false;
        bool opaque = false;
        float colour[4] = {};
    } known_;
    bool knownHolds() const;
};

}  // namespace Media
