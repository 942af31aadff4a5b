#pragma once
// The stand-in for Video for Windows decompressors: a driver opens a codec by
// its handler code (ICOpen) or by the format it can read (ICLocate), and the
// codec answers the decompression messages with the Video for Windows result
// codes. The built-in drivers decode with libavcodec; further drivers can be
// registered ahead of them (tests use this for codecs that misbehave).
//
// Every format argument is the raw bytes of the stream's bitmap header with
// any codec data after it; the output is always a bitmap header of 40 bytes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/codec/CodecFormat.h"

namespace Platform::Codec {

enum : int32_t {
    icErrOk = 0,
    icErrDontDraw = 1,  // the input was taken, but no picture comes out for it yet
    icErrUnsupported = -1,
    icErrBadFormat = -2,
    icErrMemory = -3,
    icErrError = -100,
};

constexpr uint32_t videoCodecType = fourCC('v', 'i', 'd', 'c');
constexpr uint32_t decompressNotKeyFrame = 0x08000000;
// Decode, keep the picture that comes out, but do not write it (drawPicture writes it later).
constexpr uint32_t decompressPreroll = 0x20000000;
// No input: give back a picture held back for later inputs (the stream has ended).
constexpr uint32_t decompressNullFrame = 0x10000000;

// One compressed frame and where its picture goes.
struct DecompressFrame {
    uint32_t flags = 0;  // decompressNotKeyFrame for a delta frame
    const void* input = nullptr;
    uint32_t inputSize = 0;
    void* output = nullptr;
    uint32_t outputSize = 0;  // bytes the output holds
    // The input's number; a codec that reorders pictures sets pictureTime to
    // the number of the input whose picture came out.
    int64_t time = 0;
    int64_t* pictureTime = nullptr;
};

class VideoCodec {
public:
    virtual ~VideoCodec() = default;
    // A null output asks whether the input can be decompressed at all.
    virtual int32_t decompressQuery(const void* input, size_t inputSize, const PictureFormat* output) = 0;
    virtual int32_t decompressBegin(const void* input, size_t inputSize, const PictureFormat& output) = 0;
    virtual int32_t decompress(const DecompressFrame& frame) = 0;
    virtual int32_t decompressEnd() = 0;
    // The extended forms (with source and destination rectangles, here always the whole picture).
    virtual int32_t decompressExBegin(const void* input, size_t inputSize, const PictureFormat& output) = 0;
    virtual int32_t decompressEx(const DecompressFrame& frame) = 0;
    virtual int32_t decompressExEnd() = 0;

    // Whether pictures may come out later than their inputs, in another
    // order. A codec that never reorders writes each picture as it decodes it.
    virtual bool mayReorder() const { return false; }
    // Whether every picture decodes alone, whatever came before it, so that
    // frames can be decoded apart, out of order, by other instances.
    virtual bool intraOnly() const { return false; }
    // Drops the pictures held back; the next input must be a key frame.
    virtual int32_t decompressFlush() { return icErrOk; }
    // Writes the last picture that came out (after a preroll).
    virtual int32_t drawPicture(void* /*output*/, uint32_t /*outputSize*/) { return icErrUnsupported; }
    // The YUV matrix the stream reports for its last picture: 601, 709 or
    // 2020; 0 when it reports none.
    virtual int32_t pictureMatrix() const { return 0; }
};

// Opens a codec for a handler code; empty when this driver has none.
using VideoDriver = std::function<std::unique_ptr<VideoCodec>(uint32_t type, uint32_t handler)>;

// Tried before the built-in drivers, the latest first.
void registerVideoDriver(VideoDriver driver);

// ICOpen: the first driver that opens the handler.
std::unique_ptr<VideoCodec> openVideoCodec(uint32_t type, uint32_t handler);
// ICLocate: the first codec of any driver that accepts the input for decompression.
std::unique_ptr<VideoCodec> locateVideoCodec(uint32_t type, const void* input, size_t inputSize);

// The libavcodec driver alone (for comparisons in tests and benchmarks).
std::unique_ptr<VideoCodec> openLibavVideoCodec(uint32_t handler);

}  // namespace Platform::Codec
