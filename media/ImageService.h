#pragma once
// The gateway to still-image files: decodes the first frame of any file the
// imaging layer reads into an image of format 28 (straight RGBA), tells
// whether a file can be decoded, encodes rows into PNG and JPEG files, and
// decodes the program's own PNG resources. Process-wide; it holds no state,
// so it is used from any thread without a lock.
#include <cstdint>
#include <memory>
#include <string>

#include "media/ImageBuffer.h"

namespace Media {

class ImageService {
public:
    // The layouts of the rows handed to saveToFile.
    enum class PixelFormat {
        RGBA32,   // straight red, green, blue, alpha
        BGRA32,   // straight blue, green, red, alpha
        PBGRA32,  // premultiplied blue, green, red, alpha
        BGR32,    // blue, green, red, unused
    };
    enum class ContainerFormat { Png, Jpeg };

    ImageService() = default;
    ImageService(const ImageService&) = delete;
    ImageService& operator=(const ImageService&) = delete;

    std::shared_ptr<ImageBuffer> loadFromFile(const std::wstring& path) const;
    // Reads only the header. False when the frame's form has no conversion
    // to RGBA; a file that is missing or no image throws.
    bool canLoadFile(const std::wstring& path, int32_t& format, uint32_t& width, uint32_t& height) const;
    // Encodes into a temporary file beside the target and renames it over
    // the target once complete, so a failure keeps the old file and leaves
    // nothing new. "ImageQuality" (0.0 to 1.0) sets the JPEG quality; other
    // options are ignored.
    void saveToFile(const std::wstring& path, const void* pixels, uint32_t width, uint32_t height, uint32_t pitch,
                    PixelFormat source, ContainerFormat container, const wchar_t* optionName,
                    const float* optionValue) const;
    // A resource of the program, premultiplied blue, green, red, alpha in an
    // image of format 87 (the layout a render target's bitmap takes).
    std::shared_ptr<ImageBuffer> loadFromResource(const std::wstring& name) const;

    // The service in its slot; throws when it has not been created.
    static const ImageService& get(const char* place);
};

}  // namespace Media
