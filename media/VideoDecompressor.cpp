#include "media/VideoDecompressor.h"

#include <cstring>

#include "media/CodecGuard.h"
#include "platform/codec/VideoCodec.h"

namespace Media {

namespace {

constexpr char sendMessage[] = "ICSendMessage";

Platform::Codec::PictureFormat pictureOf(const BITMAPINFOHEADER& h)
{
    Platform::Codec::PictureFormat p;
    p.width = h.biWidth;
    p.height = h.biHeight;
    p.bitCount = h.biBitCount;
    p.compression = h.biCompression;
    p.imageSize = h.biSizeImage;
    return p;
}

}  // namespace

void fillBlack(void* rows, size_t size, uint32_t compression)
{
    if (compression != TORIVA_FOURCC('Y', 'U', 'Y', '2')) {
        std::memset(rows, 0, size);
        return;
    }
    // Y 16, U and V 128.
    auto* p = static_cast<uint8_t*>(rows);
    for (size_t i = 0; i < size; ++i) p[i] = (i & 1) ? 0x80 : 0x10;
}

VideoDecompressor::VideoDecompressor() = default;

VideoDecompressor::~VideoDecompressor()
{
    close();
}

const BITMAPINFOHEADER& VideoDecompressor::input() const
{
    return *static_cast<const BITMAPINFOHEADER*>(inputFormat.data());
}

void VideoDecompressor::dropFaulted()
{
    // Its memory may be in any state: neither end nor free it.
    [[maybe_unused]] auto* leaked = codec_.release();
    begun_ = false;
    begunExtended_ = false;
}

bool VideoDecompressor::open(uint32_t codec)
{
    using namespace Platform::Codec;
    close();
    if (inputFormat.size() < sizeof(BITMAPINFOHEADER)) return false;
    const char* place = "Media::VideoDecompressor::open";
    try {
        guardedCodecCall(sendMessage, place, [&] {
            if (codec != 0) codec_ = openVideoCodec(videoCodecType, codec);
            if (!codec_ && input().biCompression != 0) codec_ = openVideoCodec(videoCodecType, input().biCompression);
            if (!codec_) codec_ = locateVideoCodec(videoCodecType, inputFormat.data(), inputFormat.size());
        });
    } catch (...) {
        dropFaulted();
        throw;
    }
    return codec_ != nullptr;
}

bool VideoDecompressor::begin(uint32_t fourcc, uint16_t bits)
{
    using namespace Platform::Codec;
    if (!codec_ || inputFormat.size() < sizeof(BITMAPINFOHEADER)) return false;
    const BITMAPINFOHEADER& in = input();
    outputHeader = BITMAPINFOHEADER{};
    outputHeader.biSize = sizeof(BITMAPINFOHEADER);
    outputHeader.biWidth = in.biWidth;
    // Always a bottom-up bitmap, whatever row order the stream declares.
    outputHeader.biHeight = in.biHeight < 0 ? -in.biHeight : in.biHeight;
    outputHeader.biPlanes = 1;
    outputHeader.biBitCount = bits != 0 ? bits : in.biBitCount;
    outputHeader.biCompression = fourcc;
    // 64-bit, and refused past 4 GiB: a hostile header must not wrap the size.
    const uint64_t width = in.biWidth < 0 ? 0 : static_cast<uint64_t>(in.biWidth);
    const uint64_t height = in.biHeight < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(in.biHeight))
                                            : static_cast<uint64_t>(in.biHeight);
    const uint64_t size = height * 4 * ((width * (outputHeader.biBitCount / 8) + 3) / 4);
    if (size == 0 || size > UINT32_MAX) return false;
    outputHeader.biSizeImage = static_cast<uint32_t>(size);
    const PictureFormat out = pictureOf(outputHeader);
    int32_t answer = icErrError;
    const char* place = "Media::VideoDecompressor::begin";
    try {
        guardedCodecCall(sendMessage, place, [&] {
            answer = codec_->decompressQuery(inputFormat.data(), inputFormat.size(), &out);
            if (answer != icErrOk) return;
            answer = codec_->decompressBegin(inputFormat.data(), inputFormat.size(), out);
            if (answer == icErrOk) {
                begun_ = true;
                return;
            }
            answer = codec_->decompressExBegin(inputFormat.data(), inputFormat.size(), out);
            if (answer == icErrOk) begunExtended_ = true;
        });
    } catch (...) {
        dropFaulted();
        throw;
    }
    return begun_ || begunExtended_;
}

void VideoDecompressor::prepareOutput()
{
    if (outputFrame.size() != outputHeader.biSizeImage) {
        // A new block starts black, never with another picture's bytes.
        outputFrame.allocMemory(outputHeader.biSizeImage);
        fillBlack(outputFrame.data(), outputFrame.size(), outputHeader.biCompression);
    }
}

int32_t VideoDecompressor::send(const Platform::Codec::DecompressFrame& frame)
{
    using namespace Platform::Codec;
    int32_t answer = icErrError;
    const char* place = begunExtended_ ? "Media::VideoDecompressor::decodeEx" : "Media::VideoDecompressor::decode";
    try {
        guardedCodecCall(sendMessage, place,
                         [&] { answer = begunExtended_ ? codec_->decompressEx(frame) : codec_->decompress(frame); });
    } catch (...) {
        dropFaulted();
        throw;
    }
    return answer;
}

Platform::Codec::DecompressFrame VideoDecompressor::frameOf(const void* data, uint32_t size, bool delta)
{
    using namespace Platform::Codec;
    auto* in = static_cast<BITMAPINFOHEADER*>(inputFormat.data());
    in->biSizeImage = size;
    prepareOutput();
    DecompressFrame frame;
    frame.flags = delta ? decompressNotKeyFrame : 0;
    frame.input = data;
    frame.inputSize = size;
    frame.output = outputFrame.data();
    frame.outputSize = outputFrame.size();
    return frame;
}

bool VideoDecompressor::decode(const void* data, uint32_t size, bool delta)
{
    using namespace Platform::Codec;
    if (!codec_ || (!begun_ && !begunExtended_)) return false;
    const int32_t answer = send(frameOf(data, size, delta));
    return answer == icErrOk || answer == icErrDontDraw;
}

bool VideoDecompressor::decodeAhead(const void* data, uint32_t size, bool delta, int64_t time, int64_t& pictureTime)
{
    using namespace Platform::Codec;
    if (!codec_ || (!begun_ && !begunExtended_)) return false;
    DecompressFrame frame = frameOf(data, size, delta);
    frame.flags |= decompressPreroll;
    frame.time = time;
    pictureTime = time;
    frame.pictureTime = &pictureTime;
    // A damaged frame gives no picture; the stream goes on.
    return send(frame) == icErrOk;
}

bool VideoDecompressor::drain(int64_t& pictureTime)
{
    using namespace Platform::Codec;
    if (!codec_ || (!begun_ && !begunExtended_) || !mayReorder()) return false;
    prepareOutput();
    DecompressFrame frame;
    frame.flags = decompressPreroll | decompressNullFrame;
    frame.output = outputFrame.data();
    frame.outputSize = outputFrame.size();
    frame.time = -1;
    pictureTime = -1;
    frame.pictureTime = &pictureTime;
    return send(frame) == icErrOk;
}

void VideoDecompressor::drawPicture()
{
    if (!codec_) return;
    prepareOutput();
    drawPicture(outputFrame.data(), outputFrame.size());
}

void VideoDecompressor::drawPicture(void* rows, uint32_t size)
{
    if (!codec_) return;
    try {
        // A codec that cannot hold a picture back has written it already.
        guardedCodecCall(sendMessage, "Media::VideoDecompressor::drawPicture",
                         [&] { codec_->drawPicture(rows, size); });
    } catch (...) {
        dropFaulted();
        throw;
    }
}

void VideoDecompressor::flush()
{
    if (!codec_) return;
    try {
        guardedCodecCall(sendMessage, "Media::VideoDecompressor::flush", [&] { codec_->decompressFlush(); });
    } catch (...) {
        dropFaulted();
        throw;
    }
}

bool VideoDecompressor::mayReorder() const
{
    return codec_ && codec_->mayReorder();
}

bool VideoDecompressor::intraOnly() const
{
    return codec_ && codec_->intraOnly();
}

int32_t VideoDecompressor::pictureMatrix() const
{
    return codec_ ? codec_->pictureMatrix() : 0;
}

void VideoDecompressor::close()
{
    if (!codec_) return;
    try {
        guardedCodecCall(sendMessage, "Media::VideoDecompressor::close", [&] {
            if (begun_) codec_->decompressEnd();
            if (begunExtended_) codec_->decompressExEnd();
            codec_.reset();
        });
    } catch (...) {
        // Closing happens in destructors: the fault is logged by the error builder.
        dropFaulted();
    }
    begun_ = false;
    begunExtended_ = false;
}

}  // namespace Media
