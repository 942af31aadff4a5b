#pragma once
// Pixel formats are named by their DXGI numbers everywhere, so that one number
// describes a picture in main memory and, after upload, on the GPU.
#include <cstdint>

namespace Media::PixelFormat {

constexpr int32_t R16G16B16A16_FLOAT = 10;  // the GPU working format; plug-in "HF64"
constexpr int32_t R16G16B16A16_UNORM = 11;  // plug-in "PA64"
constexpr int32_t R16G16B16A16_SNORM = 13;  // plug-in "YC48": Y, Cb, Cr, 0
constexpr int32_t R32G32_FLOAT = 16;        // GPU only: shadow maps
constexpr int32_t R8G8B8A8_UNORM = 28;      // decoded image files, straight alpha
constexpr int32_t R32_FLOAT = 41;           // GPU only: depth buffers
constexpr int32_t A8_UNORM = 65;            // GPU only: masks
constexpr int32_t G8R8_G8B8_UNORM = 69;     // GPU only: the texture a YUY2 image is uploaded as
constexpr int32_t B8G8R8A8_UNORM = 87;      // 32-bit DIB rows
constexpr int32_t B8G8R8X8_UNORM = 88;      // 24-bit DIB rows widened to 4 bytes
constexpr int32_t YUY2 = 107;               // packed 4:2:2, Y0 Cb Y1 Cr

}  // namespace Media::PixelFormat
