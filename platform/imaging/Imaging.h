#pragma once
// Still-image files: the decoder is chosen by the file's content (PNG, JPEG,
// GIF, TIFF, WebP, BMP), only the first frame is read, and every layout
// comes out as 8-bit RGBA rows. Encoders write PNG and JPEG at 72 dpi.
// Failures are HRESULTs: the imaging component's own (Error.h) or a Win32
// error's HRESULT form for a file that cannot be opened.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Platform::Imaging {

using HRESULT = int32_t;

inline bool failed(HRESULT hr)
{
    return hr < 0;
}

enum class Container { Bmp, Png, Jpeg, Gif, Tiff, WebP };

struct FrameInfo {
    Container container = Container::Png;
    uint32_t width = 0;
    uint32_t height = 0;
    // False when the header is read but no decoder here converts its form
    // (a lossless or hierarchical JPEG, a 2-bit BMP, ...).
    bool convertible = true;
};

// The layouts rows are written in.
enum class Layout {
    Rgba,               // straight red, green, blue, alpha
    PremultipliedBgra,  // blue, green, red premultiplied by alpha, alpha
    Bgra,               // straight blue, green, red, alpha
    Bgrx,               // blue, green, red, unused (encoding only)
};

// Reads the whole file into memory once; the header is parsed at once, the
// pixels on decode. Not shared between threads.
class Decoder {
public:
    Decoder() = default;
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    HRESULT openFile(const std::string& path);
    // The bytes must outlive the decoder.
    HRESULT openMemory(const uint8_t* data, size_t size);
    const FrameInfo& info() const { return info_; }
    // The first frame into rows of width × 4 bytes at the pitch.
    HRESULT decode(uint8_t* rows, size_t pitch, Layout layout = Layout::Rgba);

private:
    std::vector<uint8_t> owned_;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    FrameInfo info_;
};

// The header of the file's first frame, reading no more of the file than
// the header takes.
HRESULT probeFile(const std::string& path, FrameInfo& info);
HRESULT probeMemory(const uint8_t* data, size_t size, FrameInfo& info);

// Encodes rows of width × 4 bytes in a layout (Rgba, Bgra,
// PremultipliedBgra or Bgrx). PNG keeps alpha unless the rows have none
// (Bgrx); JPEG drops it, quality 0 to 100.
HRESULT encodePng(const uint8_t* rows, size_t pitch, uint32_t width, uint32_t height, Layout layout,
                  std::vector<uint8_t>& out);
HRESULT encodeJpeg(const uint8_t* rows, size_t pitch, uint32_t width, uint32_t height, Layout layout, int quality,
                   std::vector<uint8_t>& out);

// The largest side a decoder accepts, so that a hostile header cannot ask
// for more memory than any real picture needs.
constexpr uint32_t maxSide = 1u << 16;
// Whether a picture of this size is decoded or encoded at all: both sides
// from 1 to maxSide and rows that fit 32-bit buffer sizes with room to spare.
bool sizeAllowed(uint64_t width, uint64_t height);

}  // namespace Platform::Imaging
