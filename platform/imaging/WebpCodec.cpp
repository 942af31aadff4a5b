#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>

#include "platform/imaging/Codecs.h"

namespace Platform::Imaging::Detail {

HRESULT probeWebp(const uint8_t* data, size_t size, FrameInfo& info)
{
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK) return Os::WincodecErrBadHeader;
    if (features.width <= 0 || features.height <= 0) return Os::WincodecErrBadHeader;
    info.width = static_cast<uint32_t>(features.width);
    info.height = static_cast<uint32_t>(features.height);
    return sizeAllowed(info.width, info.height) ? HRESULT(Os::SOk) : Os::WincodecErrImageSizeOutOfRange;
}

HRESULT decodeWebp(const uint8_t* data, size_t size, const FrameInfo& info, uint8_t* rows, size_t pitch)
{
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK) return Os::WincodecErrBadHeader;
    if (static_cast<uint32_t>(features.width) != info.width || static_cast<uint32_t>(features.height) != info.height)
        return Os::WincodecErrBadHeader;
    const size_t rowBytes = static_cast<size_t>(info.width) * 4;
    if (!features.has_animation) {
        const size_t bytes = pitch * (info.height - 1) + rowBytes;
        if (!WebPDecodeRGBAInto(data, size, rows, bytes, static_cast<int>(pitch))) return Os::WincodecErrBadStreamData;
        return Os::SOk;
    }
    // An animation: its first frame as the canvas shows it.
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return Os::WincodecErrInternalError;
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const WebPData bytes{data, size};
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&bytes, &options);
    if (!decoder) return Os::WincodecErrBadStreamData;
    WebPAnimInfo animation;
    uint8_t* canvas = nullptr;
    int timestamp = 0;
    HRESULT result = Os::WincodecErrBadStreamData;
    if (WebPAnimDecoderGetInfo(decoder, &animation) && animation.canvas_width == info.width &&
        animation.canvas_height == info.height && WebPAnimDecoderGetNext(decoder, &canvas, &timestamp)) {
        for (uint32_t y = 0; y < info.height; ++y) std::memcpy(rows + y * pitch, canvas + y * rowBytes, rowBytes);
        result = Os::SOk;
    }
    WebPAnimDecoderDelete(decoder);
    return result;
}

}  // namespace Platform::Imaging::Detail
