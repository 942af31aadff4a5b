#pragma once
// Frame-sized temporaries of the conversions and read-backs, kept from one
// frame to the next while size and format stay, so that decoding and file
// output make no frame-sized texture per frame. Used only under the GPU
// lock, which keeps each temporary to one conversion at a time.
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/gpu/Device.h"

namespace Media {
class ImageBuffer;
class RenderBuffer;
class ResourceBuffer;
}  // namespace Media

namespace Resource {

class ConvertPool {
public:
    ConvertPool();
    ~ConvertPool();
    ConvertPool(const ConvertPool&) = delete;
    ConvertPool& operator=(const ConvertPool&) = delete;

    // Temporaries of one format that are used side by side.
    enum Use { general = 0, packedRows = 1 };

    // A render target of the format and size; its contents are undefined.
    // One whose read-back is still under way is never handed out again
    // before it ends, so a frame can be converted while the last is read.
    Media::RenderBuffer& target(int32_t format, uint32_t width, uint32_t height, Use use = general);
    // A GPU image holding the CPU picture's rows as they are (YUY2 as G8R8_G8B8).
    Media::ResourceBuffer& upload(const Media::ImageBuffer& image);
    // YUY2 rows as they are, one RGBA8 texel per pair of pixels.
    Media::ResourceBuffer& uploadPacked(const Media::ImageBuffer& image);
    // A constant buffer of the size holding the bytes (size a multiple of 16).
    const std::shared_ptr<Platform::Gpu::Buffer>& constants(const void* data, uint32_t size);
    // A GPU image of the format and size for copies of frames; its contents are undefined.
    Media::ResourceBuffer& frameCopy(int32_t format, uint32_t width, uint32_t height);

private:
    std::map<std::pair<int32_t, Use>, std::vector<std::unique_ptr<Media::RenderBuffer>>> targets_;
    std::map<int32_t, std::unique_ptr<Media::ResourceBuffer>> uploads_;
    std::unique_ptr<Media::ResourceBuffer> packedUpload_;
    std::map<uint32_t, std::shared_ptr<Platform::Gpu::Buffer>> constants_;
    std::map<int32_t, std::unique_ptr<Media::ResourceBuffer>> frameCopies_;
};

}  // namespace Resource
