#pragma once
// Conversion between the CPU picture formats and the GPU pixel format, each
// one full-frame pass with a converter of the shared shader list.
#include <cstdint>
#include <memory>

#include "media/ImageBuffer.h"

namespace Media {

class ResourceBuffer;
class RenderBuffer;

// How an input picture's YUV is read: colour setting 0 automatic, k >= 1 the
// k-th setting of "YUV2RGB"; limited or full range.
struct ConvertOptions {
    int32_t colorSetting = 0;
    bool fullRange = false;
};

class ResourceConvert {
public:
    // A GPU image of a CPU picture: uploaded as it is when the picture is in
    // the pixel format, converted otherwise.
    static std::unique_ptr<ResourceBuffer> createFromImage(const ImageBuffer& image, const ConvertOptions& options);
    // None for a missing or empty picture (a cached image is shared).
    static std::unique_ptr<ResourceBuffer> createFromImage(const std::shared_ptr<const ImageBuffer>& image,
                                                           const ConvertOptions& options);

    // A CPU picture into a GPU image in format 10 (resized to the picture).
    void convert(const ImageBuffer& image, ResourceBuffer& target, const ConvertOptions& options);
    // A frame in format 10 as a CPU picture in format 13 or 107, with the
    // output colour setting of the Direct3D service.
    std::shared_ptr<ImageBuffer> convert(RenderBuffer& frame, int32_t format);
    // The pass of that conversion into a pooled target (YUY2 as packed rows,
    // one RGBA8 texel per pair), under the caller's GPU lock.
    RenderBuffer& convertToTarget(RenderBuffer& frame, int32_t format);
};

}  // namespace Media
