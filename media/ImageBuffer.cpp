#include "media/ImageBuffer.h"

#include <cstring>
#include <limits>

#include "core/Failure.h"
#include "core/FixedBlockPool.h"
#include "core/Log.h"
#include "media/PixelConvert.h"

namespace Media {

namespace {

constexpr uint32_t fourcc(const char (&s)[5])
{
    return TORIVA_FOURCC(s[0], s[1], s[2], s[3]);
}

struct DibFormat {
    int32_t format;
    uint16_t bitCount;
    uint32_t compression;
    uint32_t bytesPerPixel;
};

constexpr DibFormat dibFormats[] = {
    {PixelFormat::R16G16B16A16_FLOAT, 64, fourcc("HF64"), 8},
    {PixelFormat::R16G16B16A16_UNORM, 64, fourcc("PA64"), 8},
    {PixelFormat::R16G16B16A16_SNORM, 48, fourcc("YC48"), 6},
    {PixelFormat::B8G8R8A8_UNORM, 32, BI_RGB, 4},
    {PixelFormat::B8G8R8X8_UNORM, 24, BI_RGB, 3},
    {PixelFormat::YUY2, 16, fourcc("YUY2"), 2},
};

System::Exception formatNotSupported(const char* place, int32_t format)
{
    return System::makeFormattedNoteException(place, "image format not supported.", L"dxgi format = %d", format);
}

// A DIB row is padded to 4 bytes.
uint64_t dibStride(uint32_t width, uint32_t bytesPerPixel)
{
    return (static_cast<uint64_t>(width) * bytesPerPixel + 3) / 4 * 4;
}

// The bytes a row's pixels occupy; a YUY2 row is written in whole pairs.
uint64_t rowBytes(int32_t format, uint32_t width, uint32_t bytesPerPixel)
{
    if (format == PixelFormat::YUY2) return (static_cast<uint64_t>(width) + 1) / 2 * 4;
    return static_cast<uint64_t>(width) * bytesPerPixel;
}

}  // namespace

std::shared_ptr<ImageBuffer> ImageBuffer::create(int32_t format, uint32_t width, uint32_t height)
{
    // Decoded frames come and go with the caches: their records from a pool.
    auto image = std::allocate_shared<ImageBuffer>(System::PoolAllocator<ImageBuffer>{}, format);
    image->allocate(width, height, 0);
    return image;
}

uint32_t ImageBuffer::getBytesPerPixel(int32_t format)
{
    switch (format) {
        case PixelFormat::R16G16B16A16_FLOAT:
        case PixelFormat::R16G16B16A16_UNORM:
        case PixelFormat::R16G16B16A16_SNORM:
            return 8;
        case PixelFormat::R8G8B8A8_UNORM:
        case PixelFormat::B8G8R8A8_UNORM:
        case PixelFormat::B8G8R8X8_UNORM:
            return 4;
        case PixelFormat::YUY2:
            return 2;
        default:
            throw formatNotSupported("Media::ImageBuffer::getDefaultPitchSize", format);
    }
}

uint32_t ImageBuffer::getDefaultPitchSize(int32_t format, uint32_t width)
{
    const uint64_t pitch = (rowBytes(format, width, getBytesPerPixel(format)) + 31) / 32 * 32;
    if (pitch > std::numeric_limits<uint32_t>::max())
        throw System::makeErrorCodeException("Media::ImageBuffer::getDefaultPitchSize", 14);
    return static_cast<uint32_t>(pitch);
}

void ImageBuffer::allocate(uint32_t newWidth, uint32_t newHeight, uint32_t newPitch)
{
    // Everything is checked before the image changes, so a refused size
    // leaves the image as it was.
    const uint32_t bytesPerPixel = getBytesPerPixel(format);
    if (newPitch == 0) {
        newPitch = getDefaultPitchSize(format, newWidth);
    } else if (newPitch < rowBytes(format, newWidth, bytesPerPixel)) {
        throw System::makeFormattedNoteException("Media::ImageBuffer::allocate", "image pitch is too small.",
                                                 L"pitch = %u, width = %u", newPitch, newWidth);
    }
    const uint64_t used = static_cast<uint64_t>(newHeight) * newPitch;
    const uint64_t rounded = (used + 31) / 32 * 32;
    if (rounded > std::numeric_limits<uint32_t>::max())
        throw System::makeErrorCodeException("System::AlignedBuffer::allocMemory", 14);

    width = newWidth;
    height = newHeight;
    pitch = newPitch;
    try {
        data.allocMemory(static_cast<uint32_t>(rounded));
    } catch (...) {
        // No storage: the image must not claim rows it does not have.
        width = height = pitch = 0;
        throw;
    }
    data.setSize(static_cast<uint32_t>(used));
}

void ImageBuffer::getBitmapInfoHeader(BITMAPINFOHEADER& header, int32_t format, uint32_t width, uint32_t height)
{
    const char* place = "Media::ImageBuffer::getBitmapInfoHeader";
    for (const auto& f : dibFormats) {
        if (f.format != format) continue;
        const uint64_t sizeImage = dibStride(width, f.bytesPerPixel) * height;
        if (width > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ||
            height > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ||
            sizeImage > std::numeric_limits<uint32_t>::max())
            throw System::makeErrorCodeException(place, 87);
        header.biSize = sizeof(BITMAPINFOHEADER);
        header.biWidth = static_cast<int32_t>(width);
        header.biHeight = static_cast<int32_t>(height);
        header.biPlanes = 1;
        header.biBitCount = f.bitCount;
        header.biCompression = f.compression;
        header.biSizeImage = static_cast<uint32_t>(sizeImage);
        return;
    }
    throw formatNotSupported(place, format);
}

namespace {

// The pairs of DIB bit count and image format that convert into each other.
bool matches(uint16_t bitCount, int32_t format)
{
    switch (bitCount) {
        case 16:
            return format == PixelFormat::YUY2;
        case 24:
            return format == PixelFormat::B8G8R8X8_UNORM;
        case 32:
            return format == PixelFormat::B8G8R8A8_UNORM;
        case 48:
            return format == PixelFormat::R16G16B16A16_SNORM;
        case 64:
            return format == PixelFormat::R16G16B16A16_FLOAT || format == PixelFormat::R16G16B16A16_UNORM;
        default:
            return false;
    }
}

// The image really holds height rows of its pixels (fields can be set by hand).
bool holdsRows(const ImageBuffer& image)
{
    const uint64_t bytes = rowBytes(image.format, image.width, ImageBuffer::getBytesPerPixel(image.format));
    if (image.height == 0 || bytes == 0) return true;
    return image.data.data() && image.pitch >= bytes &&
           static_cast<uint64_t>(image.height) * image.pitch <= image.data.size();
}

bool sameSize(const BITMAPINFOHEADER& header, const ImageBuffer& image)
{
    return header.biWidth >= 0 && header.biHeight >= 0 && static_cast<uint32_t>(header.biWidth) == image.width &&
           static_cast<uint32_t>(header.biHeight) == image.height;
}

}  // namespace

void ImageBuffer::convertFrom(const BITMAPINFOHEADER& header, const void* rows)
{
    const char* place = "Media::ImageBuffer::convertFrom";
    const uint16_t bits = header.biBitCount;
    if (!matches(bits, format)) {
        System::Log::warn(place, "can not convert DIB image data. bit=%d fcc=%04x", bits, header.biCompression);
        if (data.data()) std::memset(data.data(), 0, data.size());
        return;
    }
    if (!sameSize(header, *this) || !holdsRows(*this) || (height != 0 && width != 0 && !rows)) {
        System::Log::warn(place, "can not convert DIB image data. width=%d height=%d image=%ux%u", header.biWidth,
                          header.biHeight, width, height);
        if (data.data()) std::memset(data.data(), 0, data.size());
        return;
    }
    if (width == 0 || height == 0) return;
    const auto* src = static_cast<const uint8_t*>(rows);
    const uint32_t bytesPerPixel = bits / 8;
    const size_t stride = dibStride(width, bytesPerPixel);
    switch (bits) {
        case 16:
            for (uint32_t y = 0; y < height; ++y) std::memcpy(row(y), src + y * stride, stride);
            break;
        case 24:
            for (uint32_t y = 0; y < height; ++y)
                PixelConvert::bgrToBgrx(src + (height - 1 - y) * stride, row(y), width);
            break;
        case 32:
            for (uint32_t y = 0; y < height; ++y)
                std::memcpy(row(y), src + (height - 1 - y) * stride, static_cast<size_t>(width) * 4);
            break;
        case 48:
            for (uint32_t y = 0; y < height; ++y) PixelConvert::word3ToWord4(src + y * stride, row(y), width);
            break;
        case 64:
            if (pitch == stride) {
                std::memcpy(row(0), src, stride * height);
            } else {
                for (uint32_t y = 0; y < height; ++y) std::memcpy(row(y), src + y * stride, stride);
            }
            break;
    }
}

void ImageBuffer::convertTo(const BITMAPINFOHEADER& header, void* rows) const
{
    const uint16_t bits = header.biBitCount;
    if (!matches(bits, format) || !sameSize(header, *this) || !holdsRows(*this) || (height != 0 && width != 0 && !rows))
        return;
    if (width == 0 || height == 0) return;
    auto* dst = static_cast<uint8_t*>(rows);
    const uint32_t bytesPerPixel = bits / 8;
    const size_t stride = dibStride(width, bytesPerPixel);
    const size_t pixels = static_cast<size_t>(width) * bytesPerPixel;
    // Padding is written as zeros so that files and plug-ins get the same bytes every time.
    switch (bits) {
        case 16:
            for (uint32_t y = 0; y < height; ++y) std::memcpy(dst + y * stride, row(y), stride);
            break;
        case 24:
            for (uint32_t y = 0; y < height; ++y) {
                uint8_t* out = dst + y * stride;
                PixelConvert::bgrxToBgr(row(height - 1 - y), out, width);
                std::memset(out + pixels, 0, stride - pixels);
            }
            break;
        case 32:
            for (uint32_t y = 0; y < height; ++y) std::memcpy(dst + y * stride, row(height - 1 - y), stride);
            break;
        case 48:
            for (uint32_t y = 0; y < height; ++y) {
                uint8_t* out = dst + y * stride;
                PixelConvert::word4ToWord3(row(y), out, width);
                std::memset(out + pixels, 0, stride - pixels);
            }
            break;
        case 64:
            if (pitch == stride) {
                std::memcpy(dst, row(0), stride * height);
            } else {
                for (uint32_t y = 0; y < height; ++y) std::memcpy(dst + y * stride, row(y), stride);
            }
            break;
    }
}

void ImageBuffer::convertFromYUV444(const void* rows, uint32_t rowsWidth, uint32_t rowsHeight, uint32_t rowPitch)
{
    const char* place = "Media::ImageBuffer::convertFromYUV444";
    if (format != PixelFormat::YUY2) throw formatNotSupported(place, format);
    if (rowsWidth != width || rowsHeight != height || !holdsRows(*this))
        throw System::makeFormattedNoteException(place, "image size does not match.", L"image = %ux%u, rows = %ux%u",
                                                 width, height, rowsWidth, rowsHeight);
    // Each source row must hold its 4-byte pixels, or the last rows would be read past the block.
    if (width != 0 && height != 0 && (!rows || rowPitch < static_cast<uint64_t>(width) * 4))
        throw System::makeFormattedNoteException(place, "source row pitch is too small.", L"pitch = %u, width = %u",
                                                 rowPitch, width);
    const auto* src = static_cast<const uint8_t*>(rows);
    for (uint32_t y = 0; y < height; ++y)
        PixelConvert::yuv444ToYuy2(src + static_cast<size_t>(y) * rowPitch, row(y), width);
}

ComResource<Platform::Draw::Bitmap> ImageBuffer::createRenderTargetBitmap(Platform::Draw::DeviceContext& target,
                                                                          Platform::Draw::AlphaMode alphaMode) const
{
    const char* place = "Media::ImageBuffer::createRenderTargetBitmap";
    std::shared_ptr<Platform::Draw::Bitmap> bitmap;
    Platform::Draw::HRESULT hr = Platform::Draw::D2DERR_UNSUPPORTED_PIXEL_FORMAT;
    if (format == PixelFormat::R8G8B8A8_UNORM) {
        Platform::Draw::BitmapProperties properties;
        properties.pixelFormat = {PixelFormat::R8G8B8A8_UNORM, alphaMode};
        hr = target.createBitmap({width, height}, data.data(), pitch, properties, bitmap);
    }
    if (Platform::Draw::failed(hr)) throw System::makeHResultException("target->CreateBitmap", place, hr);
    return ComResource<Platform::Draw::Bitmap>(std::move(bitmap),
                                               "Media::ComResource<struct ID2D1Bitmap>::createResource");
}

}  // namespace Media
