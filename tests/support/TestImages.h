#pragma once
// Small pictures and the image files that hold them, made by the tests: BMP
// and TGA written byte by byte, the other formats by their own libraries,
// and the readers of saved files.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Fixtures {

// Straight RGBA pixels, top row first.
struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* pixel(uint32_t x, uint32_t y) const
    {
        return rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
    }
};

// Every pixel different, alpha varying too, so a wrong row or channel order shows.
inline Picture gradient(uint32_t width, uint32_t height)
{
    Picture p{width, height, {}};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            p.rgba.push_back(static_cast<uint8_t>(40 * x + 7 * y + 1));
            p.rgba.push_back(static_cast<uint8_t>(200 - 30 * y + x));
            p.rgba.push_back(static_cast<uint8_t>(17 * (x + y) + 90));
            p.rgba.push_back(static_cast<uint8_t>(255 - 20 * x - 50 * y));
        }
    return p;
}

inline void put16(std::string& s, uint32_t v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
inline void put32(std::string& s, uint32_t v)
{
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// An uncompressed 24- or 32-bit BMP with a header of infoSize bytes (40, 108
// or 124); rows padded to 4 bytes, bottom-up unless topDown.
inline std::string bmp(const Picture& p, int bits, bool topDown = false, uint32_t infoSize = 40,
                       uint32_t compression = 0)
{
    const uint32_t bpp = bits / 8;
    const uint32_t stride = (p.width * bpp + 3) / 4 * 4;
    std::string rows;
    for (uint32_t i = 0; i < p.height; ++i) {
        const uint32_t y = topDown ? i : p.height - 1 - i;
        std::string row;
        for (uint32_t x = 0; x < p.width; ++x) {
            const uint8_t* c = p.pixel(x, y);
            row += static_cast<char>(c[2]);
            row += static_cast<char>(c[1]);
            row += static_cast<char>(c[0]);
            if (bpp == 4) row += static_cast<char>(c[3]);
        }
        row.resize(stride, '\0');
        rows += row;
    }
    const uint32_t masks = compression == 3 && infoSize == 40 ? 12 : 0;
    std::string s = "BM";
    put32(s, 14 + infoSize + masks + static_cast<uint32_t>(rows.size()));
    put32(s, 0);
    put32(s, 14 + infoSize + masks);
    put32(s, infoSize);
    put32(s, p.width);
    put32(s, topDown ? static_cast<uint32_t>(-static_cast<int32_t>(p.height)) : p.height);
    put16(s, 1);
    put16(s, static_cast<uint32_t>(bits));
    put32(s, compression);
    put32(s, static_cast<uint32_t>(rows.size()));
    put32(s, 2835);
    put32(s, 2835);
    put32(s, 0);
    put32(s, 0);
    if (infoSize > 40 || masks) {
        put32(s, 0x00FF0000);
        put32(s, 0x0000FF00);
        put32(s, 0x000000FF);
        if (infoSize > 40) put32(s, bits == 32 ? 0xFF000000 : 0);
    }
    s.resize(14 + infoSize + masks, '\0');
    return s + rows;
}

// A TGA of the image type and depth; top-down rows when the descriptor has
// 0x20. An ID field and a colour map of 3-byte entries may precede the rows.
inline std::string tga(const Picture& p, int depth, bool topDown, const std::string& id = {}, uint16_t mapEntries = 0,
                       uint8_t imageType = 2, uint8_t extraDescriptor = 0)
{
    std::string s;
    s += static_cast<char>(id.size());
    s += static_cast<char>(mapEntries ? 1 : 0);
    s += static_cast<char>(imageType);
    put16(s, 0);           // first map entry
    put16(s, mapEntries);  // map length
    s += static_cast<char>(mapEntries ? 24 : 0);
    put16(s, 0);
    put16(s, 0);
    put16(s, p.width);
    put16(s, p.height);
    s += static_cast<char>(depth);
    s += static_cast<char>((topDown ? 0x20 : 0) | (depth == 32 ? 8 : 0) | extraDescriptor);
    s += id;
    for (uint16_t i = 0; i < mapEntries; ++i) s += std::string("\x11\x22\x33", 3);
    for (uint32_t i = 0; i < p.height; ++i) {
        const uint32_t y = topDown ? i : p.height - 1 - i;
        for (uint32_t x = 0; x < p.width; ++x) {
            const uint8_t* c = p.pixel(x, y);
            s += static_cast<char>(c[2]);
            s += static_cast<char>(c[1]);
            s += static_cast<char>(c[0]);
            if (depth == 32) s += static_cast<char>(c[3]);
        }
    }
    return s;
}

// An indexed BMP of 1, 4 or 8 bits; compression 1 (8-bit) or 2 (4-bit)
// stores the rows as runs. Indices top row first; palette entries RGBA.
std::string bmpIndexed(uint32_t width, uint32_t height, int bits, const std::vector<uint8_t>& indices,
                       const std::vector<std::array<uint8_t, 4>>& palette, uint32_t compression = 0);
// A 16- or 32-bit BMP with bit-field masks (red, green, blue, alpha) after a
// 40-byte header (compression 3 or 6) or inside a 56-, 108- or 124-byte one.
std::string bmpMasks(const Picture& p, int bits, const std::array<uint32_t, 4>& masks, uint32_t infoSize,
                     uint32_t compression = 3);
// Picture through the masks and back, as a decoder must see it.
Picture throughMasks(const Picture& p, const std::array<uint32_t, 4>& masks);

enum class PngForm { Rgba8, Rgb8, Palette, Grey8, GreyAlpha8, Rgba16, Interlaced };
// Palette keeps the picture's colours (at most 256) with their alpha in tRNS;
// Grey keeps the red channel; Rgb drops alpha.
std::string png(const Picture& p, PngForm form);
// What the form keeps of the picture, as straight RGBA.
Picture expectedPng(const Picture& p, PngForm form);

std::string jpeg(const Picture& p, int quality, bool grey);
// The same bytes through libjpeg, as RGBA.
Picture decodeJpegReference(const std::string& bytes);

struct GifFrame {
    Picture picture;  // opaque colours; alpha 0 marks transparent pixels
    uint32_t left = 0;
    uint32_t top = 0;
};
std::string gif(uint32_t screenWidth, uint32_t screenHeight, const std::vector<GifFrame>& frames,
                bool interlaced = false);

// Pages of 8-bit RGBA with unassociated alpha, or grey with 16 bits.
void writeTiff(const std::string& path, const std::vector<Picture>& pages, bool grey16 = false);

std::string webpLossless(const Picture& p);
std::string webpAnimated(const std::vector<Picture>& frames);

// A saved file read back by libpng / libjpeg: the pixels as RGBA, and the
// resolution it states.
struct Decoded {
    Picture picture;
    bool hasAlpha = false;
    double dpiX = 0;
    double dpiY = 0;
};
Decoded readPng(const std::string& bytes);
Decoded readJpeg(const std::string& bytes);

}  // namespace Fixtures
