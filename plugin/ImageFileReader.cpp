#include "plugin/ImageFileReader.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/Failure.h"
#include "core/FileName.h"
#include "media/PixelConvert.h"
#include "media/PixelFormat.h"
#include "platform/os/Error.h"
#include "platform/os/Files.h"
#include "platform/os/MappedRead.h"
#include "platform/os/ScatterFile.h"
#include "plugin/ScratchBuffers.h"

namespace Plugin {

using namespace std::string_literals;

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

// The first bytes of a file; false when it cannot be opened or is shorter.
// Quiet: a file this reader does not take is the next reader's to judge.
bool readHeader(const std::wstring& path, uint8_t* bytes, size_t count, int64_t& fileSize)
{
    Platform::Os::FileHandle handle;
    if (!handle.open(System::FileName::toNative(System::FileName::expanded(path)), Platform::Os::OpenMode::Read))
        return false;
    size_t done = 0;
    if (!handle.read(bytes, count, done) || done != count) return false;
    fileSize = handle.size();
    return fileSize >= 0;
}

// Rows must fit the image's 32-bit sizes and the file must hold them, so a
// hostile header can neither overflow the buffers nor promise rows that a
// later read cannot deliver.
bool holdsRows(uint64_t width, uint64_t height, uint64_t stride, uint64_t offset, int64_t fileSize)
{
    if (width == 0 || height == 0) return false;
    const uint64_t pitch = (width * 4 + 31) / 32 * 32;
    if (pitch * height > 0x7FFFFFFFu || stride * height > 0x7FFFFFFFu) return false;
    return offset + stride * height <= static_cast<uint64_t>(fileSize);
}

// System::File's open and exact read, at offsets, for the rows after a header.
class RowFile {
public:
    explicit RowFile(const std::wstring& path)
    {
        if (!file_.open(System::FileName::toNative(System::FileName::expanded(path)))) {
            (void)System::makeLastErrorException("CreateFileW", "System::File::open");
            throw System::makeFormattedNoteException("System::File::open", "failed to open file.", L"%s", path);
        }
    }
    void read(uint64_t offset, const Platform::Os::ReadSlice* slices, size_t count, size_t total)
    {
        size_t done = 0;
        if (!file_.read(static_cast<int64_t>(offset), slices, count, done))
            throw System::makeLastErrorException("ReadFile", "System::File::readBlock");
        if (done != total) throw System::makeErrorCodeException("System::File::readBlock", 30);
    }
    template <class F>
    bool readMapped(uint64_t offset, size_t size, F&& use)
    {
        return Platform::Os::readMapped(file_.descriptor(), static_cast<int64_t>(offset), size, use);
    }

private:
    Platform::Os::ScatterFile file_;
};

// One stored row of 3- or 4-byte B, G, R(, A) pixels into an image row.
void convertRow(const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t bytesPerPixel)
{
    if (bytesPerPixel == 4)
        std::memcpy(dst, src, static_cast<size_t>(width) * 4);
    else
        Media::PixelConvert::bgrToBgrx(src, dst, width);
}

// The rows of `stride` bytes from the offset into the image: stored row i
// becomes image row i (top-down) or height - 1 - i (bottom-up). Rows of
// 4-byte pixels without padding are read straight into their image rows;
// others larger than a piece are converted from where the file's bytes lie
// (mapped), so that each byte is touched once; small ones, or any the mapping
// fails for, are read in pieces that stay in the processor's cache, each
// converted into its rows. Either way no frame-sized copy is made, so a read
// costs little more than the file's bytes.
void readRows(RowFile& file, uint64_t offset, ScratchBuffers& buffers, Media::ImageBuffer& image, uint32_t stride,
              uint32_t bytesPerPixel, bool topDown)
{
    const uint32_t h = image.height;
    if (bytesPerPixel == 4 && stride == image.width * 4) {
        auto& slices = buffers.videoReadRows;
        slices.resize(h);
        for (uint32_t i = 0; i < h; ++i) slices[i] = {image.row(topDown ? i : h - 1 - i), stride};
        file.read(offset, slices.data(), slices.size(), static_cast<size_t>(stride) * h);
        return;
    }
    constexpr uint32_t pieceBytes = 256 * 1024;
    const uint64_t total = static_cast<uint64_t>(stride) * h;
    if (total > pieceBytes && file.readMapped(offset, static_cast<size_t>(total), [&](const uint8_t* rows) {
            for (uint32_t i = 0; i < h; ++i)
                convertRow(rows + static_cast<size_t>(i) * stride, image.row(topDown ? i : h - 1 - i), image.width,
                           bytesPerPixel);
        }))
        return;
    System::AlignedBuffer& scratch = buffers.videoRead;
    const uint32_t rowsPerPiece = std::max<uint32_t>(1, std::min<uint32_t>(h, pieceBytes / stride));
    const uint32_t size = rowsPerPiece * stride;
    scratch.allocMemory((size + 31) / 32 * 32);
    scratch.setSize(size);
    const auto* rows = scratch.as<const uint8_t>();
    for (uint32_t first = 0; first < h; first += rowsPerPiece) {
        const uint32_t count = std::min(rowsPerPiece, h - first);
        const Platform::Os::ReadSlice piece{scratch.data(), static_cast<size_t>(count) * stride};
        file.read(offset + static_cast<uint64_t>(first) * stride, &piece, 1, piece.size);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t stored = first + i;
            convertRow(rows + static_cast<size_t>(i) * stride, image.row(topDown ? stored : h - 1 - stored),
                       image.width, bytesPerPixel);
        }
    }
}

// Many programs write 32-bit BI_RGB rows with the fourth byte always 0: such
// a picture is opaque, as other readers show it.
void opaqueWhenAlphaUnused(Media::ImageBuffer& image)
{
    for (uint32_t y = 0; y < image.height; ++y) {
        const uint8_t* p = image.row(y);
        for (uint32_t x = 0; x < image.width; ++x)
            if (p[x * 4 + 3] != 0) return;
    }
    for (uint32_t y = 0; y < image.height; ++y) {
        uint8_t* p = image.row(y);
        for (uint32_t x = 0; x < image.width; ++x) p[x * 4 + 3] = 255;
    }
}

void setStill(InputFile& file, int32_t format, uint32_t width, uint32_t height)
{
    file.flags = InputFile::HasVideo;
    file.frameCount = 1;
    file.rate = 1;
    file.scale = 1;
    file.pixelFormat = format;
    file.width = static_cast<int32_t>(width);
    file.height = static_cast<int32_t>(height);
}

}  // namespace

ImageFileReader::ImageFileReader()
    : InputPlugin(L"Uncompressed Image File Reader", L"BmpFile (*.bmp)\0*.bmp\0TgaFile (*.tga)\0*.tga\0"s, L"",
                  ReadsVideo | ReadsImage)
{
}

std::shared_ptr<InputFile> ImageFileReader::open(const std::wstring& path, int32_t)
{
    const std::wstring extension = System::FileName::getExtension(path);
    if (extension == L"bmp") {
        auto file = std::make_shared<InputBmpImageFile>(path);
        if (file->open()) return file;
    } else if (extension == L"tga") {
        auto file = std::make_shared<InputTgaImageFile>(path);
        if (file->open()) return file;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// BMP

ImageFileReader::InputBmpImageFile::~InputBmpImageFile() = default;

bool ImageFileReader::InputBmpImageFile::open()
{
    uint8_t header[54];
    int64_t fileSize = 0;
    if (!readHeader(path, header, sizeof header, fileSize)) return false;
    if (header[0] != 'B' || header[1] != 'M') return false;
    const uint32_t infoSize = le32(header + 14);
    const int64_t width = static_cast<int32_t>(le32(header + 18));
    const int64_t height = static_cast<int32_t>(le32(header + 22));
    const uint16_t bitCount = le16(header + 28);
    const uint32_t compression = le32(header + 30);
    if (infoSize != 40 || compression != BI_RGB || (bitCount != 24 && bitCount != 32)) return false;

    const uint64_t w = static_cast<uint64_t>(width < 0 ? -width : width);
    const uint64_t h = static_cast<uint64_t>(height < 0 ? -height : height);
    const uint32_t offset = le32(header + 10);
    const uint64_t stride = (w * (bitCount / 8) + 3) / 4 * 4;
    if (!holdsRows(w, h, stride, offset, fileSize)) return false;

    setStill(*this, bitCount == 32 ? Media::PixelFormat::B8G8R8A8_UNORM : Media::PixelFormat::B8G8R8X8_UNORM,
             static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    dataOffset = offset;
    topDown = height < 0;
    return true;
}

std::shared_ptr<Media::ImageBuffer> ImageFileReader::InputBmpImageFile::readVideo(int32_t)
{
    ScratchBuffers& scratch = ScratchBuffers::get();
    std::lock_guard lock(scratch.videoReadMutex);
    RowFile file(path);
    BITMAPINFOHEADER& header = scratch.videoReadHeader;
    header = {};
    const auto w = static_cast<uint32_t>(width);
    const auto h = static_cast<uint32_t>(height);
    Media::ImageBuffer::getBitmapInfoHeader(header, pixelFormat, w, h);
    auto image = Media::ImageBuffer::create(pixelFormat, w, h);
    // Honours the row order the height's sign gives.
    readRows(file, dataOffset, scratch, *image, header.biSizeImage / h, header.biBitCount / 8, topDown);
    if (pixelFormat == Media::PixelFormat::B8G8R8A8_UNORM) opaqueWhenAlphaUnused(*image);
    return image;
}

// ---------------------------------------------------------------------------
// TGA

ImageFileReader::InputTgaImageFile::~InputTgaImageFile() = default;

bool ImageFileReader::InputTgaImageFile::open()
{
    uint8_t header[18];
    int64_t fileSize = 0;
    if (!readHeader(path, header, sizeof header, fileSize)) return false;
    const uint8_t idLength = header[0];
    const uint8_t colorMapType = header[1];
    const uint8_t imageType = header[2];
    const uint8_t depth = header[16];
    const uint8_t descriptor = header[17];
    if (imageType != 2 || (depth != 24 && depth != 32) || (descriptor & 0x10)) return false;
    if (colorMapType > 1) return false;

    // A true-colour file may still carry a colour map; its entries sit
    // between the ID field and the pixels and must be skipped.
    uint64_t offset = 18u + idLength;
    if (colorMapType == 1) {
        const uint32_t entries = le16(header + 5);
        const uint32_t entryBits = header[7];
        offset += static_cast<uint64_t>(entries) * ((entryBits + 7) / 8);
    }
    const uint32_t w = le16(header + 12);
    const uint32_t h = le16(header + 14);
    const uint64_t rowBytes = static_cast<uint64_t>(w) * (depth / 8);
    if (!holdsRows(w, h, rowBytes, offset, fileSize)) return false;

    setStill(*this, depth == 32 ? Media::PixelFormat::B8G8R8A8_UNORM : Media::PixelFormat::B8G8R8X8_UNORM, w, h);
    dataOffset = static_cast<uint32_t>(offset);
    stride = static_cast<uint32_t>(rowBytes);
    dataSize = stride * h;
    direction = (descriptor & 0x20) ? 1 : -1;
    return true;
}

std::shared_ptr<Media::ImageBuffer> ImageFileReader::InputTgaImageFile::readVideo(int32_t)
{
    ScratchBuffers& scratch = ScratchBuffers::get();
    std::lock_guard lock(scratch.videoReadMutex);
    RowFile file(path);
    auto image = Media::ImageBuffer::create(pixelFormat, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    readRows(file, dataOffset, scratch, *image, stride, stride / image->width, direction > 0);
    return image;
}

}  // namespace Plugin
