#pragma once
// Frame-sized temporaries of the conversions and read-backs, kept from one
// frame to the next while size and format stay, so that decoding and file
// output make no frame-sized texture per frame. Used only under the GPU
// lock, which keeps each temporary to one conversion at a time.
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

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

    // A render target of the format and size; its contents are undefined.
    Media::RenderBuffer& target(int32_t format, uint32_t width, uint32_t height);
    // A GPU image holding the CPU picture's rows as they are (YUY2 as G8R8_G8B8).
    Media::ResourceBuffer& upload(const Media::ImageBuffer& image);
    // A GPU image of the format and size for copies of frames; its contents are undefined.
    Media::ResourceBuffer& frameCopy(int32_t format, uint32_t width, uint32_t height);

private:
    std::map<int32_t, std::unique_ptr<Media::RenderBuffer>> targets_;
    std::map<int32_t, std::unique_ptr<Media::ResourceBuffer>> uploads_;
    std::map<int32_t, std::unique_ptr<Media::ResourceBuffer>> frameCopies_;
};

}  // namespace Resource
