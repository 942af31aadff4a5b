#include <bit>
#include <cstring>

#include "platform/imaging/Codecs.h"

namespace Platform::Imaging {

namespace {

uint16_t le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

enum : uint32_t { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, AlphaBitFields = 6 };

struct Header {
    uint32_t infoSize = 0;
    int64_t width = 0;
    int64_t height = 0;
    uint16_t bits = 0;
    uint32_t compression = Rgb;
    uint32_t colorsUsed = 0;
    uint32_t dataOffset = 0;
    uint32_t masks[4] = {};  // red, green, blue, alpha
    bool hasMasks = false;
    size_t paletteOffset = 0;
    uint32_t paletteEntry = 4;
    bool convertible = true;
};

HRESULT parseHeader(const uint8_t* data, size_t size, Header& h)
{
    if (size < 18 || data[0] != 'B' || data[1] != 'M') return Os::WincodecErrBadHeader;
    h.dataOffset = le32(data + 10);
    h.infoSize = le32(data + 14);
    const uint8_t* info = data + 14;
    if (h.infoSize == 12) {
        if (size < 26) return Os::WincodecErrBadHeader;
        h.width = le16(info + 4);
        h.height = static_cast<int16_t>(le16(info + 6));
        h.bits = le16(info + 10);
        h.paletteEntry = 3;
    } else if (h.infoSize >= 16 && h.infoSize <= 124) {
        if (size < 14 + static_cast<size_t>(h.infoSize)) return Os::WincodecErrBadHeader;
        h.width = static_cast<int32_t>(le32(info + 4));
        h.height = static_cast<int32_t>(le32(info + 8));
        h.bits = le16(info + 14);
        if (h.infoSize >= 20) h.compression = le32(info + 16);
        if (h.infoSize >= 36) h.colorsUsed = le32(info + 32);
        // The OS/2 2.x header reuses compression 3 and 4 for Huffman and
        // 24-bit run lengths, which nothing here decodes.
        const bool windows = h.infoSize == 40 || h.infoSize == 52 || h.infoSize == 56 || h.infoSize >= 108;
        if (!windows && h.compression >= 3) h.convertible = false;
    } else {
        return Os::WincodecErrBadHeader;
    }
    h.paletteOffset = 14 + static_cast<size_t>(h.infoSize);
    if (h.compression == BitFields || h.compression == AlphaBitFields) {
        const int count = h.compression == AlphaBitFields ? 4 : 3;
        if (h.infoSize >= 52) {
            // Inside the header: as many masks as it has room for.
            for (int i = 0; i < 4 && 40u + 4u * i + 4u <= h.infoSize; ++i) h.masks[i] = le32(info + 40 + 4 * i);
        } else {
            // After a 40-byte header the masks follow it.
            if (size < h.paletteOffset + 4u * count) return Os::WincodecErrBadHeader;
            for (int i = 0; i < count; ++i) h.masks[i] = le32(data + h.paletteOffset + 4 * i);
            h.paletteOffset += 4u * count;
        }
        h.hasMasks = true;
    }
    if (h.width <= 0 || h.height == 0 || h.height == INT32_MIN) return Os::WincodecErrBadHeader;
    const bool bitsValid = h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 16 || h.bits == 24 || h.bits == 32;
    if (!bitsValid) h.convertible = false;
    switch (h.compression) {
        case Rgb:
            break;
        case Rle8:
            if (h.bits != 8) h.convertible = false;
            break;
        case Rle4:
            if (h.bits != 4) h.convertible = false;
            break;
        case BitFields:
        case AlphaBitFields:
            if (h.bits != 16 && h.bits != 32) h.convertible = false;
            break;
        default:
            h.convertible = false;  // embedded JPEG or PNG, and unknown forms
    }
    // Run-length rows are always stored bottom-up.
    if ((h.compression == Rle8 || h.compression == Rle4) && h.height < 0) return Os::WincodecErrBadHeader;
    return Os::SOk;
}

struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;

    explicit Channel(uint32_t m) : mask(m)
    {
        if (!m) return;
        shift = std::countr_zero(m);
        max = m >> shift;
    }
    uint8_t operator()(uint32_t pixel) const
    {
        if (!mask) return 0;
        const uint64_t v = (pixel & mask) >> shift;
        return static_cast<uint8_t>((v * 255 + max / 2) / max);
    }
};

struct Palette {
    uint8_t rgba[256][4];
    uint32_t count = 0;

    void load(const uint8_t* data, size_t size, const Header& h)
    {
        const uint32_t natural = h.bits <= 8 ? 1u << h.bits : 0;
        uint32_t wanted = h.colorsUsed && h.colorsUsed < natural ? h.colorsUsed : natural;
        const size_t available = h.paletteOffset < size ? (size - h.paletteOffset) / h.paletteEntry : 0;
        if (wanted > available) wanted = static_cast<uint32_t>(available);
        count = wanted;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* e = data + h.paletteOffset + static_cast<size_t>(i) * h.paletteEntry;
            rgba[i][0] = e[2];
            rgba[i][1] = e[1];
            rgba[i][2] = e[0];
            rgba[i][3] = 255;
        }
    }
    void put(uint32_t index, uint8_t* out) const
    {
        static const uint8_t black[4] = {0, 0, 0, 255};
        std::memcpy(out, index < count ? rgba[index] : black, 4);
    }
};

HRESULT decodeRows(const uint8_t* data, size_t size, const Header& h, const Palette& palette, uint32_t width,
                   uint32_t height, uint8_t* rows, size_t pitch)
{
    const uint64_t stride = (static_cast<uint64_t>(width) * h.bits + 31) / 32 * 4;
    if (h.dataOffset > size || stride * height > size - h.dataOffset) return Os::WincodecErrBadStreamData;
    uint32_t masks[4] = {0x7C00, 0x03E0, 0x001F, 0};
    if (h.bits == 32) {
        masks[0] = 0xFF0000;
        masks[1] = 0xFF00;
        masks[2] = 0xFF;
    }
    if (h.hasMasks) std::memcpy(masks, h.masks, sizeof masks);
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
    const bool topDown = h.height < 0;
    for (uint32_t i = 0; i < height; ++i) {
        const uint8_t* src = data + h.dataOffset + stride * i;
        uint8_t* out = rows + (topDown ? i : height - 1 - i) * pitch;
        for (uint32_t x = 0; x < width; ++x, out += 4) {
            switch (h.bits) {
                case 1:
                    palette.put((src[x >> 3] >> (7 - (x & 7))) & 1, out);
                    break;
                case 4:
                    palette.put((src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15, out);
                    break;
                case 8:
                    palette.put(src[x], out);
                    break;
                case 24:
                    out[0] = src[x * 3 + 2];
                    out[1] = src[x * 3 + 1];
                    out[2] = src[x * 3];
                    out[3] = 255;
                    break;
                default: {
                    const uint32_t pixel = h.bits == 16 ? le16(src + x * 2) : le32(src + x * 4);
                    out[0] = red(pixel);
                    out[1] = green(pixel);
                    out[2] = blue(pixel);
                    out[3] = masks[3] ? alpha(pixel) : 255;
                }
            }
        }
    }
    return Os::SOk;
}

// Run lengths, bottom-up; pixels no run reaches stay transparent.
HRESULT decodeRuns(const uint8_t* data, size_t size, const Header& h, const Palette& palette, uint32_t width,
                   uint32_t height, uint8_t* rows, size_t pitch)
{
    if (h.dataOffset > size) return Os::WincodecErrBadStreamData;
    for (uint32_t y = 0; y < height; ++y) std::memset(rows + y * pitch, 0, static_cast<size_t>(width) * 4);
    const bool four = h.compression == Rle4;
    size_t pos = h.dataOffset;
    uint64_t x = 0, y = 0;
    auto put = [&](uint32_t index) {
        if (x < width && y < height) palette.put(index, rows + (height - 1 - y) * pitch + x * 4);
        ++x;
    };
    while (y < height && size - pos >= 2) {
        const uint8_t count = data[pos];
        const uint8_t value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            for (uint32_t i = 0; i < count; ++i) put(four ? ((i & 1) ? value & 15 : value >> 4) : value);
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of picture
            break;
        } else if (value == 2) {  // move right and up
            if (size - pos < 2) break;
            x += data[pos];
            y += data[pos + 1];
            pos += 2;
        } else {  // literal pixels, padded to 16 bits
            const size_t bytes = four ? (value + 1u) / 2 : value;
            if (size - pos < bytes) return Os::WincodecErrBadStreamData;
            for (uint32_t i = 0; i < value; ++i)
                put(four ? ((i & 1) ? data[pos + i / 2] & 15 : data[pos + i / 2] >> 4) : data[pos + i]);
            pos += bytes + (bytes & 1);
            if (pos > size) pos = size;
        }
    }
    return Os::SOk;
}

}  // namespace

namespace Detail {

HRESULT probeBmp(const uint8_t* data, size_t size, FrameInfo& info)
{
    Header h;
    if (const HRESULT hr = parseHeader(data, size, h); failed(hr)) return hr;
    const int64_t height = h.height < 0 ? -h.height : h.height;
    if (!sizeAllowed(static_cast<uint64_t>(h.width), static_cast<uint64_t>(height)))
        return Os::WincodecErrImageSizeOutOfRange;
    info.width = static_cast<uint32_t>(h.width);
    info.height = static_cast<uint32_t>(height);
    info.convertible = h.convertible;
    return Os::SOk;
}

HRESULT probeBmpPixels(const ProbeSource& source, const FrameInfo& info)
{
    Header h;
    if (const HRESULT hr = parseHeader(source.data, source.size, h); failed(hr)) return hr;
    if (!info.convertible) return Os::SOk;  // refused at decoding anyway
    if (h.dataOffset > source.total) return Os::WincodecErrBadStreamData;
    const uint64_t held = source.total - h.dataOffset;
    if (h.compression == Rle8 || h.compression == Rle4) {
        // A run moves at most 255 rows per 4 bytes.
        return held >= 2 && info.height <= held * 64 ? HRESULT(Os::SOk) : Os::WincodecErrBadStreamData;
    }
    const uint64_t stride = (static_cast<uint64_t>(info.width) * h.bits + 31) / 32 * 4;
    return stride * info.height <= held ? HRESULT(Os::SOk) : Os::WincodecErrBadStreamData;
}

HRESULT decodeBmp(const uint8_t* data, size_t size, const FrameInfo& info, uint8_t* rows, size_t pitch)
{
    Header h;
    if (const HRESULT hr = parseHeader(data, size, h); failed(hr)) return hr;
    if (!h.convertible) return Os::WincodecErrUnsupportedPixelFormat;
    Palette palette;
    if (h.bits <= 8) palette.load(data, size, h);
    if (h.compression == Rle8 || h.compression == Rle4)
        return decodeRuns(data, size, h, palette, info.width, info.height, rows, pitch);
    return decodeRows(data, size, h, palette, info.width, info.height, rows, pitch);
}

}  // namespace Detail

}  // namespace Platform::Imaging
