#include <turbojpeg.h>

#include <cstring>
#include <string>

#include "platform/imaging/Codecs.h"

namespace Platform::Imaging {

namespace {

// One TurboJPEG handle of each kind per thread, made on first use.
struct Handles {
    tjhandle decompress = nullptr;
    tjhandle compress = nullptr;
    ~Handles()
    {
        if (decompress) tjDestroy(decompress);
        if (compress) tjDestroy(compress);
    }
};
thread_local Handles handles;

struct Segment {
    uint8_t marker = 0;
    uint64_t offset = 0;  // of the segment's length field
    uint16_t length = 0;
};

// Walks the segments in front of the picture data: read(offset, buffer, n)
// gives exact bytes. Calls visit(segment) until it returns true; false when
// the data ends first or is not a marker stream.
template <class Read, class Visit>
bool walkSegments(const Read& read, const Visit& visit)
{
    uint64_t pos = 2;
    for (int guard = 0; guard < 100000; ++guard) {
        uint8_t b[2];
        if (!read(pos, b, 2)) return false;
        if (b[0] != 0xFF) return false;
        if (b[1] == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        const uint8_t marker = b[1];
        pos += 2;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA) {
            Segment s{marker, pos, 0};
            visit(s);
            return false;
        }
        uint8_t l[2];
        if (!read(pos, l, 2)) return false;
        Segment s{marker, pos, static_cast<uint16_t>((l[0] << 8) | l[1])};
        if (s.length < 2) return false;
        if (visit(s)) return true;
        pos += s.length;
    }
    return false;
}

bool isFrameMarker(uint8_t m)
{
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

template <class Read>
HRESULT probeWith(const Read& read, FrameInfo& info)
{
    HRESULT result = Os::WincodecErrBadHeader;
    walkSegments(read, [&](const Segment& s) {
        if (!isFrameMarker(s.marker)) return false;
        uint8_t f[6];
        if (s.length < 8 || !read(s.offset + 2, f, 6)) return true;
        const uint32_t height = (f[1] << 8) | f[2];
        const uint32_t width = (f[3] << 8) | f[4];
        const uint8_t components = f[5];
        if (width == 0 || height == 0) return true;
        info.width = width;
        info.height = height;
        // Baseline, extended, progressive and their arithmetic forms with
        // 8-bit samples; lossless and hierarchical files have no decoder here.
        const uint8_t m = s.marker;
        info.convertible = (m == 0xC0 || m == 0xC1 || m == 0xC2 || m == 0xC9 || m == 0xCA) && f[0] == 8 &&
                           (components == 1 || components == 3 || components == 4);
        result = Detail::sizeAllowed(width, height) ? HRESULT(Os::SOk) : Os::WincodecErrImageSizeOutOfRange;
        return true;
    });
    return result;
}

bool hasAdobeMarker(const uint8_t* data, size_t size)
{
    bool adobe = false;
    auto read = [&](uint64_t offset, void* out, size_t n) {
        if (offset > size || size - offset < n) return false;
        std::memcpy(out, data + offset, n);
        return true;
    };
    walkSegments(read, [&](const Segment& s) {
        if (s.marker == 0xEE && s.length >= 7 && s.offset + 7 <= size &&
            std::memcmp(data + s.offset + 2, "Adobe", 5) == 0)
            adobe = true;
        return false;
    });
    return adobe;
}

}  // namespace

namespace Detail {

HRESULT probeJpeg(const uint8_t* data, size_t size, FrameInfo& info)
{
    return probeWith(
        [&](uint64_t offset, void* out, size_t n) {
            if (offset > size || size - offset < n) return false;
            std::memcpy(out, data + offset, n);
            return true;
        },
        info);
}

HRESULT probeJpegFile(FileSource& file, FrameInfo& info)
{
    return probeWith([&](uint64_t offset, void* out, size_t n) { return file.read(offset, out, n); }, info);
}

HRESULT decodeJpeg(const uint8_t* data, size_t size, const FrameInfo& info, uint8_t* rows, size_t pitch)
{
    if (!handles.decompress) handles.decompress = tjInitDecompress();
    tjhandle tj = handles.decompress;
    if (!tj) return Os::EOutOfMemory;
    int width = 0, height = 0, subsampling = 0, colourSpace = 0;
    if (tjDecompressHeader3(tj, data, static_cast<unsigned long>(size), &width, &height, &subsampling, &colourSpace) !=
        0)
        return Os::WincodecErrBadHeader;
    if (static_cast<uint32_t>(width) != info.width || static_cast<uint32_t>(height) != info.height)
        return Os::WincodecErrBadHeader;
    const bool cmyk = colourSpace == TJCS_CMYK || colourSpace == TJCS_YCCK;
    if (tjDecompress2(tj, data, static_cast<unsigned long>(size), rows, width, static_cast<int>(pitch), height,
                      cmyk ? TJPF_CMYK : TJPF_RGBA, 0) != 0) {
        // Warnings about stray bytes leave a good picture; a file that ends
        // early does not.
        if (tjGetErrorCode(tj) != TJERR_WARNING) return Os::WincodecErrBadStreamData;
        const std::string text = tjGetErrorStr2(tj);
        if (text.find("remature end") != std::string::npos) return Os::WincodecErrBadStreamData;
    }
    if (cmyk) {
        // Adobe's files store the inks inverted.
        const bool inverted = hasAdobeMarker(data, size);
        for (int y = 0; y < height; ++y) {
            uint8_t* p = rows + y * pitch;
            for (int x = 0; x < width; ++x, p += 4) {
                uint32_t c = p[0], m = p[1], yl = p[2], k = p[3];
                if (!inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    yl = 255 - yl;
                    k = 255 - k;
                }
                p[0] = static_cast<uint8_t>((c * k + 127) / 255);
                p[1] = static_cast<uint8_t>((m * k + 127) / 255);
                p[2] = static_cast<uint8_t>((yl * k + 127) / 255);
                p[3] = 255;
            }
        }
    }
    return Os::SOk;
}

}  // namespace Detail

HRESULT encodeJpeg(const uint8_t* rows, size_t pitch, uint32_t width, uint32_t height, Layout layout, int quality,
                   std::vector<uint8_t>& out)
{
    if (!Detail::sizeAllowed(width, height)) return Os::WincodecErrImageSizeOutOfRange;
    if (pitch < static_cast<size_t>(width) * 4) return Os::EInvalidArg;
    if (!handles.compress) handles.compress = tjInitCompress();
    tjhandle tj = handles.compress;
    if (!tj) return Os::EOutOfMemory;
    const int format = layout == Layout::Rgba ? TJPF_RGBX : TJPF_BGRX;
    const int q = quality < 1 ? 1 : quality > 100 ? 100 : quality;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (tjCompress2(tj, rows, static_cast<int>(width), static_cast<int>(pitch), static_cast<int>(height), format,
                    &buffer, &size, TJSAMP_420, q, 0) != 0) {
        tjFree(buffer);
        return Os::WincodecErrStreamWrite;
    }
    out.assign(buffer, buffer + size);
    tjFree(buffer);
    // The JFIF header states 72 dots per inch.
    if (out.size() > 18 && out[2] == 0xFF && out[3] == 0xE0 && std::memcmp(out.data() + 6, "JFIF\0", 5) == 0) {
        out[13] = 1;
        out[14] = 0;
        out[15] = 72;
        out[16] = 0;
        out[17] = 72;
    }
    return Os::SOk;
}

}  // namespace Platform::Imaging
