#pragma once
// Text and frame images between the editor and the desktop clipboard, on the
// UI thread. Failures never raise: getText returns false silently (after its
// log line), setText and setImage show the error first.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace System::Clipboard {

// What setImage needs of a CPU image: size, DXGI format (87 is written as
// 32-bit rows, every other format as 24-bit) and its conversion into the
// device-independent rows the 40-byte header describes.
struct ImageSource {
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t format = 0;
    std::function<void(const void* bitmapInfoHeader, void* rows)> writeRows;
};

// Bytes of one row: padded to a multiple of 4.
uint32_t dibStride(uint32_t width, uint32_t bitsPerPixel);
// The header and rows setImage hands over; false when the size does not fit.
bool makeDib(const ImageSource& image, std::vector<uint8_t>& dib);

bool getText(std::wstring& text);
bool setText(const std::wstring& text);
bool setImage(const ImageSource& image);

}  // namespace System::Clipboard
