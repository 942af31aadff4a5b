#pragma once
// One opened file's video decoder: the stream's picture format in, one frame
// at a time, the picture out in the bitmap format begun with. Used only
// under its reader's video lock. A codec that faulted is never called again:
// its state is dropped unreleased, and later frames keep the last picture.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/DataBuffer.h"
#include "media/WinTypes.h"

namespace Platform::Codec {
class VideoCodec;
struct DecompressFrame;
}  // namespace Platform::Codec

namespace Media {

// Black in the bitmap format (zero bytes, or video-range black for "YUY2").
void fillBlack(void* rows, size_t size, uint32_t compression);

class VideoDecompressor {
public:
    System::DataBuffer inputFormat;  // the bitmap header, possibly followed by codec data
    BITMAPINFOHEADER outputHeader{};
    System::DataBuffer outputFrame;

    VideoDecompressor();
    ~VideoDecompressor();
    VideoDecompressor(const VideoDecompressor&) = delete;
    VideoDecompressor& operator=(const VideoDecompressor&) = delete;

    // Finds a decompressor: by the codec code, then by the input's
    // compression, then any that reads the input. False when none does.
    bool open(uint32_t codec);
    bool isOpen() const { return codec_ != nullptr; }
    // Output in the code at the bit count (0: the input's). False when the codec refuses it.
    bool begin(uint32_t fourcc, uint16_t bits);
    // True when the codec answered without error; the output keeps the
    // previous picture when the codec writes nothing.
    bool decode(const void* data, uint32_t size, bool delta);

    // For codecs that reorder pictures: decodes input number `time` without
    // writing its picture. True when a picture came out; pictureTime is then
    // the number of the input it was coded in.
    bool decodeAhead(const void* data, uint32_t size, bool delta, int64_t time, int64_t& pictureTime);
    // After the last input: a picture held back, false when none is left.
    bool drain(int64_t& pictureTime);
    // The last picture that came out into the output frame, or straight into
    // rows of the output header's layout that the caller holds.
    void drawPicture();
    void drawPicture(void* rows, uint32_t size);
    // Drops the pictures held back, before decoding from another key frame.
    void flush();
    bool mayReorder() const;
    // Every picture decodes alone (see Platform::Codec::VideoCodec::intraOnly).
    bool intraOnly() const;
    // 601, 709 or 2020 as the stream reports its last picture's matrix; 0 for none.
    int32_t pictureMatrix() const;
    void close();

    bool begun() const { return begun_; }
    bool begunExtended() const { return begunExtended_; }

private:
    const BITMAPINFOHEADER& input() const;
    void dropFaulted();
    void prepareOutput();
    Platform::Codec::DecompressFrame frameOf(const void* data, uint32_t size, bool delta);
    int32_t send(const Platform::Codec::DecompressFrame& frame);

    std::unique_ptr<Platform::Codec::VideoCodec> codec_;
    bool begun_ = false;
    bool begunExtended_ = false;
};

}  // namespace Media
