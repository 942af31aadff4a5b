#include <tiffio.h>

#include <cstring>
#include <mutex>

#include "platform/imaging/Codecs.h"

namespace Platform::Imaging {

namespace {

// libtiff would print its complaints; the failure codes say enough.
void silenceLibtiff()
{
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetWarningHandler(nullptr);
        TIFFSetErrorHandler(nullptr);
    });
}

struct MemoryStream {
    const uint8_t* data;
    uint64_t size;
    uint64_t position;
};

tsize_t memoryRead(thandle_t h, tdata_t out, tsize_t n)
{
    auto* s = static_cast<MemoryStream*>(h);
    if (n <= 0 || s->position >= s->size) return 0;
    const uint64_t count = std::min<uint64_t>(static_cast<uint64_t>(n), s->size - s->position);
    std::memcpy(out, s->data + s->position, count);
    s->position += count;
    return static_cast<tsize_t>(count);
}

toff_t seekTo(uint64_t& position, uint64_t size, toff_t offset, int whence)
{
    uint64_t base = whence == SEEK_CUR ? position : whence == SEEK_END ? size : 0;
    position = base + offset;
    return position;
}

toff_t memorySeek(thandle_t h, toff_t offset, int whence)
{
    auto* s = static_cast<MemoryStream*>(h);
    return seekTo(s->position, s->size, offset, whence);
}

toff_t memorySize(thandle_t h)
{
    return static_cast<MemoryStream*>(h)->size;
}

int memoryMap(thandle_t h, tdata_t* base, toff_t* size)
{
    auto* s = static_cast<MemoryStream*>(h);
    *base = const_cast<uint8_t*>(s->data);
    *size = s->size;
    return 1;
}

struct FileStream {
    Detail::FileSource* file;
    uint64_t size;
    uint64_t position;
};

tsize_t fileRead(thandle_t h, tdata_t out, tsize_t n)
{
    auto* s = static_cast<FileStream*>(h);
    if (n <= 0 || s->position >= s->size) return 0;
    const uint64_t count = std::min<uint64_t>(static_cast<uint64_t>(n), s->size - s->position);
    if (!s->file->read(s->position, out, count)) return 0;
    s->position += count;
    return static_cast<tsize_t>(count);
}

toff_t fileSeek(thandle_t h, toff_t offset, int whence)
{
    auto* s = static_cast<FileStream*>(h);
    return seekTo(s->position, s->size, offset, whence);
}

toff_t fileSize(thandle_t h)
{
    return static_cast<FileStream*>(h)->size;
}

tsize_t noWrite(thandle_t, tdata_t, tsize_t)
{
    return 0;
}
int noClose(thandle_t)
{
    return 0;
}
int noMap(thandle_t, tdata_t*, toff_t*)
{
    return 0;
}
void noUnmap(thandle_t, tdata_t, toff_t) {}

struct TiffCloser {
    TIFF* tif;
    ~TiffCloser()
    {
        if (tif) TIFFClose(tif);
    }
};

HRESULT readHeader(TIFF* tif, FrameInfo& info)
{
    if (!tif) return Os::WincodecErrBadHeader;
    uint32_t width = 0, height = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) ||
        width == 0 || height == 0)
        return Os::WincodecErrBadHeader;
    if (!Detail::sizeAllowed(width, height)) return Os::WincodecErrImageSizeOutOfRange;
    info.width = width;
    info.height = height;
    char message[1024];
    info.convertible = TIFFRGBAImageOK(tif, message) != 0;
    return Os::SOk;
}

uint16_t alphaKind(TIFF* tif)
{
    uint16_t count = 0;
    uint16_t* kinds = nullptr;
    if (!TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds) || count == 0) return EXTRASAMPLE_UNSPECIFIED;
    return kinds[0];
}

// 8-bit RGB, RGBA, grey or grey with alpha in strips, read row by row
// without premultiplying; false when the file has another layout.
bool readPlainRows(TIFF* tif, const FrameInfo& info, uint8_t* rows, size_t pitch, HRESULT& result)
{
    uint16_t bits = 0, samples = 0, planar = 0, photometric = 0, orientation = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) return false;
    if (bits != 8 || planar != PLANARCONFIG_CONTIG || orientation != ORIENTATION_TOPLEFT || TIFFIsTiled(tif))
        return false;
    const bool rgb = photometric == PHOTOMETRIC_RGB && (samples == 3 || samples == 4);
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK && (samples == 1 || samples == 2);
    if (!rgb && !grey) return false;
    const bool alpha = samples == 4 || samples == 2;
    if (alpha && alphaKind(tif) != EXTRASAMPLE_UNASSALPHA) return false;
    if (static_cast<uint64_t>(TIFFScanlineSize64(tif)) != static_cast<uint64_t>(info.width) * samples) return false;

    std::vector<uint8_t> line(static_cast<size_t>(info.width) * samples);
    for (uint32_t y = 0; y < info.height; ++y) {
        if (TIFFReadScanline(tif, line.data(), y, 0) < 0) {
            result = Os::WincodecErrBadStreamData;
            return true;
        }
        const uint8_t* s = line.data();
        uint8_t* d = rows + y * pitch;
        for (uint32_t x = 0; x < info.width; ++x, s += samples, d += 4) {
            d[0] = s[0];
            d[1] = rgb ? s[1] : s[0];
            d[2] = rgb ? s[2] : s[0];
            d[3] = alpha ? s[samples - 1] : 255;
        }
    }
    result = Os::SOk;
    return true;
}

}  // namespace

namespace Detail {

HRESULT probeTiff(const uint8_t* data, size_t size, FrameInfo& info)
{
    silenceLibtiff();
    MemoryStream stream{data, size, 0};
    TiffCloser closer{
        TIFFClientOpen("memory", "rm", &stream, memoryRead, noWrite, memorySeek, noClose, memorySize, noMap, noUnmap)};
    return readHeader(closer.tif, info);
}

HRESULT probeTiffFile(FileSource& file, FrameInfo& info)
{
    silenceLibtiff();
    const int64_t size = file.size();
    if (size < 0) return Os::WincodecErrStreamRead;
    FileStream stream{&file, static_cast<uint64_t>(size), 0};
    TiffCloser closer{
        TIFFClientOpen("file", "rm", &stream, fileRead, noWrite, fileSeek, noClose, fileSize, noMap, noUnmap)};
    return readHeader(closer.tif, info);
}

HRESULT decodeTiff(const uint8_t* data, size_t size, const FrameInfo& info, uint8_t* rows, size_t pitch)
{
    silenceLibtiff();
    MemoryStream stream{data, size, 0};
    TiffCloser closer{TIFFClientOpen("memory", "r", &stream, memoryRead, noWrite, memorySeek, noClose, memorySize,
                                     memoryMap, noUnmap)};
    FrameInfo check;
    if (const HRESULT hr = readHeader(closer.tif, check); failed(hr)) return hr;
    if (check.width != info.width || check.height != info.height) return Os::WincodecErrBadHeader;
    HRESULT result = Os::SOk;
    if (readPlainRows(closer.tif, info, rows, pitch, result)) return result;

    // Every other layout through libtiff's RGBA reader, which premultiplies
    // alpha: divide it out again.
    const size_t rowBytes = static_cast<size_t>(info.width) * 4;
    std::vector<uint32_t> raster;
    uint32_t* target = reinterpret_cast<uint32_t*>(rows);
    if (pitch != rowBytes) {
        raster.resize(static_cast<size_t>(info.width) * info.height);
        target = raster.data();
    }
    if (!TIFFReadRGBAImageOriented(closer.tif, info.width, info.height, target, ORIENTATION_TOPLEFT, 0))
        return Os::WincodecErrBadStreamData;
    uint16_t samples = 0;
    TIFFGetFieldDefaulted(closer.tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    uint16_t extraCount = 0;
    uint16_t* extraKinds = nullptr;
    TIFFGetFieldDefaulted(closer.tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds);
    const bool alpha = extraCount > 0;
    for (uint32_t y = 0; y < info.height; ++y) {
        uint8_t* row = rows + y * pitch;
        if (!raster.empty()) std::memcpy(row, raster.data() + static_cast<size_t>(y) * info.width, rowBytes);
        // Packed as ABGR words: on a little-endian machine the bytes are R, G, B, A.
        if (alpha) unpremultiplyRow(row, info.width);
    }
    return Os::SOk;
}

}  // namespace Detail

}  // namespace Platform::Imaging
