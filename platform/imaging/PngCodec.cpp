#include <png.h>

#include <csetjmp>
#include <cstring>

#include "platform/imaging/Codecs.h"

namespace Platform::Imaging {

namespace {

uint32_t be32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t position;
};

void readFromMemory(png_structp png, png_bytep out, size_t n)
{
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (reader->size - reader->position < n) png_error(png, "truncated");
    std::memcpy(out, reader->data + reader->position, n);
    reader->position += n;
}

void writeToVector(png_structp png, png_bytep in, size_t n)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), in, in + n);
}

void flushNothing(png_structp) {}

// libpng reports through longjmp; nothing is printed.
void quietError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}
void quietWarning(png_structp, png_const_charp) {}

bool validDepth(int colourType, int depth)
{
    switch (colourType) {
        case 0:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2:
        case 4:
        case 6:
            return depth == 8 || depth == 16;
        default:
            return false;
    }
}

}  // namespace

namespace Detail {

HRESULT probePng(const uint8_t* data, size_t size, FrameInfo& info)
{
    if (size < 33 || be32(data + 8) != 13 || std::memcmp(data + 12, "IHDR", 4) != 0) return Os::WincodecErrBadHeader;
    const uint32_t width = be32(data + 16);
    const uint32_t height = be32(data + 20);
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return Os::WincodecErrBadHeader;
    if (!sizeAllowed(width, height)) return Os::WincodecErrImageSizeOutOfRange;
    info.width = width;
    info.height = height;
    info.convertible = validDepth(data[25], data[24]) && data[26] == 0 && data[27] == 0 && data[28] <= 1;
    return Os::SOk;
}

// Enough compressed data for the rows: deflate packs at most 1032 bytes into
// one, so fewer bytes than that allows cannot fill the picture. The walk
// stops as soon as that much is found.
HRESULT probePngPixels(const ProbeSource& source, const FrameInfo& info)
{
    static const int channelsOf[7] = {1, 0, 3, 1, 2, 0, 4};
    const int colourType = source.data[25] <= 6 ? source.data[25] : 0;
    const uint64_t bits = static_cast<uint64_t>(channelsOf[colourType]) * source.data[24];
    const uint64_t raw = static_cast<uint64_t>(info.height) * (1 + (info.width * bits + 7) / 8);
    uint64_t compressed = 0;
    for (uint64_t offset = 8;;) {
        uint8_t head[8];
        if (!source.read(offset, head, sizeof head)) return Os::WincodecErrBadStreamData;
        const uint32_t length = be32(head);
        if (std::memcmp(head + 4, "IDAT", 4) == 0) {
            compressed += length;
            if (compressed * 1032 + 4096 >= raw) return Os::SOk;
        } else if (std::memcmp(head + 4, "IEND", 4) == 0) {
            return compressed == 0 ? Os::WincodecErrFrameMissing : Os::WincodecErrBadStreamData;
        }
        offset += 12 + static_cast<uint64_t>(length);
    }
}

HRESULT decodePng(const uint8_t* data, size_t size, const FrameInfo& info, uint8_t* rows, size_t pitch)
{
    std::vector<png_bytep> rowPointers(info.height);
    for (uint32_t y = 0; y < info.height; ++y) rowPointers[y] = rows + y * pitch;
    MemoryReader reader{data, size, 0};

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
    if (!png) return Os::EOutOfMemory;
    png_infop pngInfo = png_create_info_struct(png);
    if (!pngInfo) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return Os::EOutOfMemory;
    }
    // Nothing with a destructor lives between here and the end.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &pngInfo, nullptr);
        return Os::WincodecErrBadStreamData;
    }
    png_set_read_fn(png, &reader, readFromMemory);
    png_read_info(png, pngInfo);
    if (png_get_image_width(png, pngInfo) != info.width || png_get_image_height(png, pngInfo) != info.height)
        png_error(png, "size");
    const int colourType = png_get_color_type(png, pngInfo);
    // Palette to RGB, tRNS to alpha, small grey to 8 bits; 16 bits rounded
    // to 8; grey to RGB; opaque pictures get alpha 255.
    png_set_expand(png);
    png_set_scale_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, pngInfo);
    if (png_get_rowbytes(png, pngInfo) != static_cast<size_t>(info.width) * 4) png_error(png, "layout");
    png_read_image(png, rowPointers.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &pngInfo, nullptr);
    return Os::SOk;
}

}  // namespace Detail

using Detail::unpremultiplyRow;

HRESULT encodePng(const uint8_t* rows, size_t pitch, uint32_t width, uint32_t height, Layout layout,
                  std::vector<uint8_t>& out)
{
    if (!sizeAllowed(width, height)) return Os::WincodecErrImageSizeOutOfRange;
    if (pitch < static_cast<size_t>(width) * 4) return Os::EInvalidArg;
    const bool alpha = layout != Layout::Bgrx;
    const int channels = alpha ? 4 : 3;
    std::vector<uint8_t> line(static_cast<size_t>(width) * 4);
    out.clear();

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
    if (!png) return Os::EOutOfMemory;
    png_infop pngInfo = png_create_info_struct(png);
    if (!pngInfo) {
        png_destroy_write_struct(&png, nullptr);
        return Os::EOutOfMemory;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &pngInfo);
        return Os::WincodecErrStreamWrite;
    }
    png_set_write_fn(png, &out, writeToVector, flushNothing);
    png_set_IHDR(png, pngInfo, width, height, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // 72 dots per inch.
    png_set_pHYs(png, pngInfo, 2835, 2835, PNG_RESOLUTION_METER);
    png_write_info(png, pngInfo);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* src = rows + y * pitch;
        uint8_t* dst = line.data();
        for (uint32_t x = 0; x < width; ++x, src += 4, dst += channels) {
            const bool bgr = layout != Layout::Rgba;
            dst[0] = src[bgr ? 2 : 0];
            dst[1] = src[1];
            dst[2] = src[bgr ? 0 : 2];
            if (alpha) dst[3] = src[3];
        }
        if (layout == Layout::PremultipliedBgra) unpremultiplyRow(line.data(), width);
        png_write_row(png, line.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &pngInfo);
    return Os::SOk;
}

}  // namespace Platform::Imaging
