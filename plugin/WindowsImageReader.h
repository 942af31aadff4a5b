#pragma once
// The still-image reader of every format the imaging layer decodes (PNG,
// JPEG, GIF, and BMP forms the uncompressed reader leaves; TIFF and WebP
// when the user lists them). Each read decodes the first frame afresh.
#include <memory>
#include <string>

#include "plugin/InputPlugin.h"

namespace Plugin {

class WindowsImageReader : public InputPlugin {
public:
    static constexpr const char* className = "class Plugin::WindowsImageReader";

    WindowsImageReader();
    // Reads only the header. A file that is no image throws the imaging
    // layer's error; a form it cannot convert gives empty.
    std::shared_ptr<InputFile> open(const std::wstring& path, int32_t track) override;

    class WindowsImageFile : public InputFile {
    public:
        explicit WindowsImageFile(std::wstring path) : path(std::move(path)) {}
        ~WindowsImageFile() override;
        std::shared_ptr<Media::ImageBuffer> readVideo(int32_t frame) override;

        std::wstring path;
    };
};

}  // namespace Plugin
