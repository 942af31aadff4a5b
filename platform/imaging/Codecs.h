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

HRESULT probeBmp(const uint8_t* data, size_t size, FrameInfo& info);
HRESULT decodeBmp(const uint8_t* data, size_t size, const FrameInfo& info, uint8_t* rows, size_t pitch);

HRESULT probePng(const uint8_t* data, size_t size, FrameInfo& info);
HRESULT decodePng(const uint8_t* data, size_t size, const FrameInfo& info, uint8_t* rows, size_t pitch);

// The JPEG header may lie behind large metadata segments: the file form
// walks the segments without reading them.
HRESULT probeJpeg(const uint8_t* data, size_t size, FrameInfo& info);
HRESULT probeJpegFile(FileSource& file, FrameInfo& info);
HRESULT decodeJpeg(const uint8_t* data, size_t size, const FrameInfo& info, uint8_t* rows, size_t pitch);

HRESULT probeGif(const uint8_t* data, size_t size, FrameInfo& info);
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
