#pragma once
// The uncompressed still-image reader: 24- and 32-bit BMP and TGA files read
// directly. A BMP it does not take (palette, run lengths, bit fields, newer
// headers) falls through to the imaging reader behind it.
#include <cstdint>
#include <memory>
#include <string>

#include "plugin/InputPlugin.h"

namespace Plugin {

class ImageFileReader : public InputPlugin {
public:
    static constexpr const char* className = "class Plugin::ImageFileReader";

    ImageFileReader();
    std::shared_ptr<InputFile> open(const std::wstring& path, int32_t track) override;

    // Each read opens, reads and closes the file again.
    class InputBmpImageFile : public InputFile {
    public:
        explicit InputBmpImageFile(std::wstring path) : path(std::move(path)) {}
        ~InputBmpImageFile() override;
        // False for anything but a plain 24- or 32-bit BMP that holds its rows.
        bool open();
        std::shared_ptr<Media::ImageBuffer> readVideo(int32_t frame) override;

        std::wstring path;  // as given; variables expanded at every access
        uint32_t dataOffset = 0;
        bool topDown = false;  // a negative height: rows stored top row first
    };

    class InputTgaImageFile : public InputFile {
    public:
        explicit InputTgaImageFile(std::wstring path) : path(std::move(path)) {}
        ~InputTgaImageFile() override;
        // False for anything but an uncompressed 24- or 32-bit true-colour TGA
        // with left-to-right rows that holds its rows.
        bool open();
        std::shared_ptr<Media::ImageBuffer> readVideo(int32_t frame) override;

        std::wstring path;
        uint32_t dataOffset = 0;  // after the header, the ID field and any colour map
        uint32_t dataSize = 0;    // stride × height
        uint32_t stride = 0;      // width × bytes per pixel, no padding
        int32_t direction = -1;   // +1 rows stored top-down, -1 bottom-up
    };
};

}  // namespace Plugin
