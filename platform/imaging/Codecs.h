#pragma once
// The decoders and encoders behind Imaging.h, one file per format. Each
// probe reads only the header; each decoder writes straight RGBA rows of
// the probed size.
#include <cstdint>
#include <string>

#include "platform/imaging/Imaging.h"
#include "platform/os/Error.h"
#include "platform/os/Files.h"

namespace Platform::Imaging::Detail {

using Imaging::sizeAllowed;

// Random access to the bytes of a file that is not read whole.
class FileSource {
public:
    explicit FileSource(Os::FileHandle& handle) : handle_(handle) {}
    // Exactly n bytes at the offset; false when the file is shorter.
    bool read(uint64_t offset, void* buffer, size_t n);
    int64_t size() const { return handle_.size(); }
    Os::FileHandle& handle() { return handle_; }

private:
    Os::FileHandle& handle_;
};

// The bytes a probe may look at: the first ones in memory and, for a file
// read only in part, the rest through the file.
struct ProbeSource {
    const uint8_t* data = nullptr;
    size_t size = 0;     // bytes at data
    uint64_t total = 0;  // bytes of the whole file
    FileSource* file = nullptr;
    // Exactly n bytes at the offset; false past the end.
    bool read(uint64_t offset, void* buffer, size_t n) const;
};

// Each probe of BMP, PNG and GIF also finds the pixel data, so that a file
// of only a header (a picture of any size and no pixels) is refused before
// a frame is allocated for it.
HRESULT probeBmp(const uint8_t* data, size_t size, FrameInfo& info);
HRESULT probeBmpPixels(const ProbeSource& source, const FrameInfo& info);
HRESULT decodeBmp(const uint8_t* data, size_t size, const FrameInfo& info, uint8_t* rows, size_t pitch);

HRESULT probePng(const uint8_t* data, size_t size, FrameInfo& info);
HRESULT probePngPixels(const ProbeSource& source, const FrameInfo& info);
HRESULT decodePng(const uint8_t* data, size_t size, const FrameInfo& info, uint8_t* rows, size_t pitch);

// The JPEG header may lie behind large metadata segments: the file form
// walks the segments without reading them.
HRESULT probeJpeg(const uint8_t* data, size_t size, FrameInfo& info);
HRESULT probeJpegFile(FileSource& file, FrameInfo& info);
HRESULT decodeJpeg(const uint8_t* data, size_t size, const FrameInfo& info, uint8_t* rows, size_t pitch);

HRESULT probeGif(const uint8_t* data, size_t size, FrameInfo& info);
HRESULT probeGifPixels(const ProbeSource& source);
HRESULT decodeGif(const uint8_t* data, size_t size, const FrameInfo& info, uint8_t* rows, size_t pitch);

// The first directory of a TIFF may lie anywhere in the file.
HRESULT probeTiff(const uint8_t* data, size_t size, FrameInfo& info);
HRESULT probeTiffFile(FileSource& file, FrameInfo& info);
HRESULT decodeTiff(const uint8_t* data, size_t size, const FrameInfo& info, uint8_t* rows, size_t pitch);

HRESULT probeWebp(const uint8_t* data, size_t size, FrameInfo& info);
HRESULT decodeWebp(const uint8_t* data, size_t size, const FrameInfo& info, uint8_t* rows, size_t pitch);

// Straight from premultiplied, in place over a row of RGBA or BGRA pixels.
void unpremultiplyRow(uint8_t* row, uint32_t width);

}  // namespace Platform::Imaging::Detail
