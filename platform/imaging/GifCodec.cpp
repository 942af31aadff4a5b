#include <gif_lib.h>

#include <cstring>

#include "platform/imaging/Codecs.h"

namespace Platform::Imaging {

namespace {

struct Input {
    const uint8_t* data;
    size_t size;
    size_t position;
};

int readInput(GifFileType* gif, GifByteType* out, int n)
{
    auto* input = static_cast<Input*>(gif->UserData);
    const size_t left = input->size - input->position;
    const size_t count = n < 0 ? 0 : static_cast<size_t>(n) < left ? static_cast<size_t>(n) : left;
    std::memcpy(out, input->data + input->position, count);
    input->position += count;
    return static_cast<int>(count);
}

struct GifCloser {
    GifFileType* gif;
    ~GifCloser()
    {
        int error = 0;
        if (gif) DGifCloseFile(gif, &error);
    }
};

// The first image onto a transparent canvas of the logical screen's size,
// cleared once the image is found.
HRESULT readFirstImage(GifFileType* gif, const FrameInfo& info, uint8_t* rows, size_t pitch)
{
    int transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return Os::WincodecErrBadStreamData;
        if (type == TERMINATE_RECORD_TYPE) return Os::WincodecErrFrameMissing;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return Os::WincodecErrBadStreamData;
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) transparent = (block[1] & 1) ? block[4] : -1;
            while (block)
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return Os::WincodecErrBadStreamData;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR) return Os::WincodecErrBadStreamData;
        const GifImageDesc& desc = gif->Image;
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        if (!map || desc.Width <= 0 || desc.Height <= 0) return Os::WincodecErrBadImage;
        if (static_cast<uint64_t>(desc.Width) > maxSide) return Os::WincodecErrImageSizeOutOfRange;
        for (uint32_t y = 0; y < info.height; ++y)
            std::memset(rows + y * pitch, 0, static_cast<size_t>(info.width) * 4);
        std::vector<GifPixelType> line(static_cast<size_t>(desc.Width));
        static const int start[] = {0, 4, 2, 1};
        static const int step[] = {8, 8, 4, 2};
        const int passes = desc.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            for (int y = desc.Interlace ? start[pass] : 0; y < desc.Height; y += desc.Interlace ? step[pass] : 1) {
                if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) return Os::WincodecErrBadStreamData;
                const int64_t cy = static_cast<int64_t>(desc.Top) + y;
                if (cy < 0 || cy >= info.height) continue;
                uint8_t* row = rows + static_cast<size_t>(cy) * pitch;
                for (int x = 0; x < desc.Width; ++x) {
                    const int64_t cx = static_cast<int64_t>(desc.Left) + x;
                    const int index = line[x];
                    if (cx < 0 || cx >= info.width || index == transparent || index >= map->ColorCount) continue;
                    const GifColorType& c = map->Colors[index];
                    uint8_t* p = row + cx * 4;
                    p[0] = c.Red;
                    p[1] = c.Green;
                    p[2] = c.Blue;
                    p[3] = 255;
                }
            }
        }
        return Os::SOk;
    }
}

}  // namespace

namespace Detail {

HRESULT probeGif(const uint8_t* data, size_t size, FrameInfo& info)
{
    if (size < 13) return Os::WincodecErrBadHeader;
    info.width = data[6] | (data[7] << 8);
    info.height = data[8] | (data[9] << 8);
    if (info.width == 0 || info.height == 0) return Os::WincodecErrBadHeader;
    return sizeAllowed(info.width, info.height) ? HRESULT(Os::SOk) : Os::WincodecErrImageSizeOutOfRange;
}

// Walks the blocks up to the first image's data: extensions and colour
// tables skipped by their sizes, without decoding anything.
HRESULT probeGifPixels(const ProbeSource& source)
{
    uint8_t b[10];
    if (!source.read(10, b, 1)) return Os::WincodecErrBadHeader;
    uint64_t offset = 13;
    if (b[0] & 0x80) offset += 3u << ((b[0] & 7) + 1);
    for (;;) {
        if (!source.read(offset, b, 1)) return Os::WincodecErrFrameMissing;
        if (b[0] == 0x3B) return Os::WincodecErrFrameMissing;
        if (b[0] == 0x21) {
            offset += 2;  // introducer and label
            for (;;) {
                if (!source.read(offset, b, 1)) return Os::WincodecErrFrameMissing;
                offset += 1 + static_cast<uint64_t>(b[0]);
                if (b[0] == 0) break;
            }
            continue;
        }
        if (b[0] != 0x2C) return Os::WincodecErrBadStreamData;
        if (!source.read(offset + 1, b, 9)) return Os::WincodecErrFrameMissing;
        offset += 10;
        if (b[8] & 0x80) offset += 3u << ((b[8] & 7) + 1);
        // The code size and a first block of compressed pixels.
        if (!source.read(offset, b, 2) || b[1] == 0) return Os::WincodecErrFrameMissing;
        return Os::SOk;
    }
}

HRESULT decodeGif(const uint8_t* data, size_t size, const FrameInfo& info, uint8_t* rows, size_t pitch)
{
    Input input{data, size, 0};
    int error = 0;
    GifCloser closer{DGifOpen(&input, readInput, &error)};
    if (!closer.gif) return Os::WincodecErrBadHeader;
    if (static_cast<uint32_t>(closer.gif->SWidth) != info.width ||
        static_cast<uint32_t>(closer.gif->SHeight) != info.height)
        return Os::WincodecErrBadHeader;
    return readFirstImage(closer.gif, info, rows, pitch);
}

}  // namespace Detail

}  // namespace Platform::Imaging
