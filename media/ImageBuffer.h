#pragma once
// A picture in main memory: rows of pixels, top row first, in one of the
// DXGI formats a CPU image can have (10, 11, 13, 28, 87, 88, 107). Fields are
// public because the readers, writers and read-back code fill them directly.
#include <cstdint>
#include <memory>
#include <string>

#include "core/AlignedBuffer.h"
#include "media/PixelFormat.h"
#include "media/WinTypes.h"
#include "media/resource/ComResource.h"
#include "platform/draw/DeviceContext.h"

namespace Media {

class ImageBuffer {
public:
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0;  // bytes from one row to the next
    int32_t format = 0;
    System::AlignedBuffer data;  // used size = height × pitch
    // The YUV matrix the picture's decoder reported (601, 709, 2020); 0 for none.
    int32_t matrix = 0;

    explicit ImageBuffer(int32_t format) : format(format) {}

    static std::shared_ptr<ImageBuffer> create(int32_t format, uint32_t width, uint32_t height);

    // A pitch of 0 takes the default pitch; the storage is reused when it is
    // large enough (its contents are then kept, otherwise they are dropped).
    void allocate(uint32_t width, uint32_t height, uint32_t pitch);

    // Bytes per pixel of a CPU image format; throws for the other formats.
    static uint32_t getBytesPerPixel(int32_t format);
    // width × bytes per pixel rounded up to 32, so rows suit 256-bit vectors.
    static uint32_t getDefaultPitchSize(int32_t format, uint32_t width);
    // Fills size, planes, size, bit count and compression of a zeroed header.
    static void getBitmapInfoHeader(BITMAPINFOHEADER& header, int32_t format, uint32_t width, uint32_t height);

    // DIB rows as the header describes them into this image (which already
    // has the header's size and the matching format). A mismatch leaves the
    // image all zero and logs a warning.
    void convertFrom(const BITMAPINFOHEADER& header, const void* rows);
    // This image as DIB rows; the destination holds the header's size of
    // image. A mismatch writes nothing.
    void convertTo(const BITMAPINFOHEADER& header, void* rows) const;
    // Rows of 4-byte Y, Cb, Cr, x pixels (a conversion shader's read-back)
    // into this YUY2 image of the same size.
    void convertFromYUV444(const void* rows, uint32_t width, uint32_t height, uint32_t rowPitch);

    // An image of format 87 or 88 as a JPEG file through the image service;
    // quality is a percentage.
    void saveJpegFile(const std::wstring& path, int32_t quality) const;

    // A bitmap of this image (format 28) for drawing on the target, with the
    // caller's alpha mode; throws "target->CreateBitmap" on failure.
    ComResource<Platform::Draw::Bitmap> createRenderTargetBitmap(Platform::Draw::DeviceContext& target,
                                                                 Platform::Draw::AlphaMode alphaMode) const;

    uint8_t* row(uint32_t y) { return data.as<uint8_t>() + static_cast<size_t>(y) * pitch; }
    const uint8_t* row(uint32_t y) const { return data.as<const uint8_t>() + static_cast<size_t>(y) * pitch; }
};

}  // namespace Media
