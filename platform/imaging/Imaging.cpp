#include <cstring>
#include <memory>
#include <utility>

#include "platform/imaging/Codecs.h"

namespace Platform::Imaging {

namespace {

using namespace Detail;

// The bytes of the last file read on this thread, kept so that reading the
// next picture touches no fresh pages.
thread_local std::vector<uint8_t> spareBytes;

constexpr size_t probeChunk = 64 * 1024;

bool starts(const uint8_t* data, size_t size, const char* magic, size_t n)
{
    return size >= n && std::memcmp(data, magic, n) == 0;
}

HRESULT sniff(const uint8_t* data, size_t size, Container& container)
{
    if (starts(data, size, "\x89PNG\r\n\x1a\n", 8))
        container = Container::Png;
    else if (starts(data, size, "\xFF\xD8\xFF", 3))
        container = Container::Jpeg;
    else if (starts(data, size, "GIF87a", 6) || starts(data, size, "GIF89a", 6))
        container = Container::Gif;
    else if (starts(data, size, "II*\0", 4) || starts(data, size, "MM\0*", 4) || starts(data, size, "II+\0", 4) ||
             starts(data, size, "MM\0+", 4))
        container = Container::Tiff;
    else if (size >= 12 && starts(data, size, "RIFF", 4) && std::memcmp(data + 8, "WEBP", 4) == 0)
        container = Container::WebP;
    else if (starts(data, size, "BM", 2))
        container = Container::Bmp;
    else
        return Os::WincodecErrComponentNotFound;
    return Os::SOk;
}

HRESULT probeBytes(const ProbeSource& source, FrameInfo& info)
{
    const uint8_t* data = source.data;
    const size_t size = source.size;
    Container container;
    if (const HRESULT hr = sniff(data, size, container); failed(hr)) return hr;
    info = {};
    info.container = container;
    HRESULT hr = Os::SOk;
    switch (container) {
        case Container::Bmp:
            hr = probeBmp(data, size, info);
            return failed(hr) ? hr : probeBmpPixels(source, info);
        case Container::Png:
            hr = probePng(data, size, info);
            return failed(hr) ? hr : probePngPixels(source, info);
        case Container::Jpeg:
            return probeJpeg(data, size, info);
        case Container::Gif:
            hr = probeGif(data, size, info);
            return failed(hr) ? hr : probeGifPixels(source);
        case Container::Tiff:
            return probeTiff(data, size, info);
        case Container::WebP:
            return probeWebp(data, size, info);
    }
    return Os::WincodecErrComponentNotFound;
}

HRESULT lastErrorResult()
{
    return Os::hresultFromWin32(Os::lastError());
}

}  // namespace

bool sizeAllowed(uint64_t width, uint64_t height)
{
    if (width == 0 || height == 0 || width > maxSide || height > maxSide) return false;
    return (width * 4 + 31) / 32 * 32 * height <= 0x7FFFFFFFu;
}

namespace Detail {

bool ProbeSource::read(uint64_t offset, void* buffer, size_t n) const
{
    if (offset > total || n > total - offset) return false;
    if (offset <= size && n <= size - offset) {
        std::memcpy(buffer, data + offset, n);
        return true;
    }
    return file && file->read(offset, buffer, n);
}

bool FileSource::read(uint64_t offset, void* buffer, size_t n)
{
    if (!handle_.seek(static_cast<int64_t>(offset))) return false;
    size_t done = 0;
    return handle_.read(buffer, n, done) && done == n;
}

void unpremultiplyRow(uint8_t* row, uint32_t width)
{
    for (uint32_t x = 0; x < width; ++x, row += 4) {
        const uint32_t a = row[3];
        if (a == 255) continue;
        if (a == 0) {
            row[0] = row[1] = row[2] = 0;
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            const uint32_t v = (row[c] * 255u + a / 2) / a;
            row[c] = static_cast<uint8_t>(v > 255 ? 255 : v);
        }
    }
}

}  // namespace Detail

HRESULT probeMemory(const uint8_t* data, size_t size, FrameInfo& info)
{
    return probeBytes(ProbeSource{data, size, size, nullptr}, info);
}

HRESULT probeFile(const std::string& path, FrameInfo& info)
{
    Os::FileHandle handle;
    if (!handle.open(path, Os::OpenMode::Read)) return lastErrorResult();
    // Worker threads may have small stacks: the chunk lives on the heap.
    const std::unique_ptr<uint8_t[]> chunk(new uint8_t[probeChunk]);
    size_t done = 0;
    if (!handle.read(chunk.get(), probeChunk, done)) return lastErrorResult();
    Container container;
    if (const HRESULT hr = sniff(chunk.get(), done, container); failed(hr)) return hr;
    FileSource source(handle);
    if (container == Container::Tiff) {
        info = {};
        info.container = container;
        return probeTiffFile(source, info);
    }
    const int64_t total = handle.size();
    if (total < 0) return lastErrorResult();
    const HRESULT hr = probeBytes(ProbeSource{chunk.get(), done, static_cast<uint64_t>(total), &source}, info);
    // A JPEG frame header behind more metadata than the chunk holds.
    if (container == Container::Jpeg && hr == Os::WincodecErrBadHeader && done == probeChunk) {
        info = {};
        info.container = container;
        return probeJpegFile(source, info);
    }
    return hr;
}

Decoder::~Decoder()
{
    // The bytes go back to the thread for the next picture, unless they are
    // unusually many.
    if (owned_.capacity() > spareBytes.capacity() && owned_.capacity() <= 64u * 1024 * 1024) owned_.swap(spareBytes);
}

HRESULT Decoder::openFile(const std::string& path)
{
    Os::FileHandle handle;
    if (!handle.open(path, Os::OpenMode::Read)) return lastErrorResult();
    const int64_t size = handle.size();
    if (size < 0) return lastErrorResult();
    if (static_cast<uint64_t>(size) > 0x7FFFFFFFu) return Os::WincodecErrImageSizeOutOfRange;
    if (owned_.empty()) owned_.swap(spareBytes);
    owned_.resize(static_cast<size_t>(size));
    size_t done = 0;
    if (size > 0 && (!handle.read(owned_.data(), owned_.size(), done) || done != owned_.size())) {
        if (done != owned_.size() && Os::lastError() == 0) return Os::WincodecErrStreamRead;
        return lastErrorResult();
    }
    return openMemory(owned_.data(), owned_.size());
}

HRESULT Decoder::openMemory(const uint8_t* data, size_t size)
{
    data_ = data;
    size_ = size;
    return probeBytes(ProbeSource{data, size, size, nullptr}, info_);
}

HRESULT Decoder::decode(uint8_t* rows, size_t pitch, Layout layout)
{
    if (!data_ && size_ == 0) return Os::WincodecErrWrongState;
    if (!info_.convertible) return Os::WincodecErrUnsupportedPixelFormat;
    if (pitch < static_cast<size_t>(info_.width) * 4) return Os::EInvalidArg;
    HRESULT hr = Os::WincodecErrComponentNotFound;
    switch (info_.container) {
        case Container::Bmp:
            hr = decodeBmp(data_, size_, info_, rows, pitch);
            break;
        case Container::Png:
            hr = decodePng(data_, size_, info_, rows, pitch);
            break;
        case Container::Jpeg:
            hr = decodeJpeg(data_, size_, info_, rows, pitch);
            break;
        case Container::Gif:
            hr = decodeGif(data_, size_, info_, rows, pitch);
            break;
        case Container::Tiff:
            hr = decodeTiff(data_, size_, info_, rows, pitch);
            break;
        case Container::WebP:
            hr = decodeWebp(data_, size_, info_, rows, pitch);
            break;
    }
    if (failed(hr) || layout == Layout::Rgba) return hr;
    // Premultiplied BGRA for the interface's bitmaps.
    const bool premultiply = layout == Layout::PremultipliedBgra;
    for (uint32_t y = 0; y < info_.height; ++y) {
        uint8_t* p = rows + y * pitch;
        for (uint32_t x = 0; x < info_.width; ++x, p += 4) {
            std::swap(p[0], p[2]);
            if (!premultiply) continue;
            const uint32_t a = p[3];
            for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * a + 127) / 255);
        }
    }
    return hr;
}

}  // namespace Platform::Imaging
