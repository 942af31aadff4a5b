// The built-in video driver: libavcodec decoders found through libavformat's
// RIFF tag table, converted to the asked bitmap format with libswscale.
//
// Frame threading is off and low delay on, so that an intra or P-only codec
// gives the picture of frame k for input k, as a Video for Windows codec does.
// A stream with reordered frames returns what the decoder emitted for each
// input (pictures lag behind their inputs); the output then keeps the last
// picture, as it does for an input that yields none.
//
// "YUY2" output is offered only for decoders whose pictures are YUV without
// alpha: an RGB or alpha-carrying codec (and a lossless codec whose picture
// format is known only from its first frame) refuses it, so that the reader's
// next choice, 32-bit RGB, keeps the colours and the alpha.
#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "platform/codec/VideoCodec.h"

namespace Platform::Codec {

namespace {

constexpr int32_t maximumSide = 16384;

uint32_t upperFourCC(uint32_t code)
{
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t c = static_cast<uint8_t>(code >> (8 * i));
        if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
        out |= static_cast<uint32_t>(c) << (8 * i);
    }
    return out;
}

const AVCodec* decoderForTag(uint32_t tag)
{
    if (tag == 0) return nullptr;
    const AVCodecTag* const tables[] = {avformat_get_riff_video_tags(), nullptr};
    AVCodecID id = av_codec_get_id(tables, tag);
    if (id == AV_CODEC_ID_NONE) id = av_codec_get_id(tables, upperFourCC(tag));
    if (id == AV_CODEC_ID_NONE) return nullptr;
    return avcodec_find_decoder(id);
}

AVPixelFormat withoutFullRange(AVPixelFormat f, bool& fullRange)
{
    switch (f) {
        case AV_PIX_FMT_YUVJ420P:
            fullRange = true;
            return AV_PIX_FMT_YUV420P;
        case AV_PIX_FMT_YUVJ422P:
            fullRange = true;
            return AV_PIX_FMT_YUV422P;
        case AV_PIX_FMT_YUVJ444P:
            fullRange = true;
            return AV_PIX_FMT_YUV444P;
        case AV_PIX_FMT_YUVJ440P:
            fullRange = true;
            return AV_PIX_FMT_YUV440P;
        case AV_PIX_FMT_YUVJ411P:
            fullRange = true;
            return AV_PIX_FMT_YUV411P;
        default:
            return f;
    }
}

bool validOutput(const PictureFormat& out)
{
    return (out.compression == compressionYuy2 && out.bitCount == 16) ||
           (out.compression == compressionRgb && (out.bitCount == 24 || out.bitCount == 32));
}

class LibavVideoCodec final : public VideoCodec {
public:
    explicit LibavVideoCodec(uint32_t handler) : handler_(handler) {}
    ~LibavVideoCodec() override { closeContext(); }

    int32_t decompressQuery(const void* input, size_t inputSize, const PictureFormat* output) override
    {
        const int32_t r = openContext(input, inputSize);
        if (r != icErrOk || !output) return r;
        if (!validOutput(*output) || output->width != in_.width || std::abs(output->height) != std::abs(in_.height))
            return icErrBadFormat;
        if (output->compression == compressionYuy2 && !offersYuy2()) return icErrBadFormat;
        return icErrOk;
    }
    int32_t decompressBegin(const void* input, size_t inputSize, const PictureFormat& output) override
    {
        const int32_t r = decompressQuery(input, inputSize, &output);
        if (r != icErrOk) return r;
        out_ = output;
        begun_ = true;
        return icErrOk;
    }
    int32_t decompress(const DecompressFrame& frame) override { return decode(frame); }
    int32_t decompressEnd() override
    {
        begun_ = false;
        return icErrOk;
    }
    int32_t decompressExBegin(const void* input, size_t inputSize, const PictureFormat& output) override
    {
        return decompressBegin(input, inputSize, output);
    }
    int32_t decompressEx(const DecompressFrame& frame) override { return decode(frame); }
    int32_t decompressExEnd() override { return decompressEnd(); }

private:
    int32_t openContext(const void* input, size_t inputSize)
    {
        PictureFormat in;
        if (!readPictureFormat(input, inputSize, in)) return icErrBadFormat;
        const auto* bytes = static_cast<const uint8_t*>(input);
        if (context_ && inputSize == inputBytes_.size() && std::memcmp(bytes, inputBytes_.data(), inputSize) == 0)
            return icErrOk;
        closeContext();
        if (in.width <= 0 || in.width > maximumSide || in.height == 0 || std::abs(in.height) > maximumSide)
            return icErrBadFormat;
        const AVCodec* codec = decoderForTag(in.compression);
        if (!codec) codec = decoderForTag(handler_);
        if (!codec) return icErrBadFormat;
        context_ = avcodec_alloc_context3(codec);
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (!context_ || !frame_ || !packet_) {
            closeContext();
            return icErrMemory;
        }
        context_->width = in.width;
        context_->height = std::abs(in.height);
        context_->codec_tag = in.compression;
        context_->bits_per_coded_sample = in.bitCount;
        context_->flags |= AV_CODEC_FLAG_LOW_DELAY;
        context_->thread_type = FF_THREAD_SLICE;
        context_->thread_count = 0;
        const size_t extra = inputSize - pictureHeaderBytes;
        if (extra > 0) {
            context_->extradata = static_cast<uint8_t*>(av_mallocz(extra + AV_INPUT_BUFFER_PADDING_SIZE));
            if (!context_->extradata) {
                closeContext();
                return icErrMemory;
            }
            std::memcpy(context_->extradata, bytes + pictureHeaderBytes, extra);
            context_->extradata_size = static_cast<int>(extra);
        }
        if (avcodec_open2(context_, codec, nullptr) < 0) {
            closeContext();
            return icErrBadFormat;
        }
        in_ = in;
        inputBytes_.assign(bytes, bytes + inputSize);
        return icErrOk;
    }

    bool offersYuy2() const
    {
        if (context_->pix_fmt == AV_PIX_FMT_NONE) {
            const AVCodecDescriptor* d = avcodec_descriptor_get(context_->codec_id);
            return d && !(d->props & AV_CODEC_PROP_LOSSLESS);
        }
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(context_->pix_fmt);
        return d && !(d->flags & (AV_PIX_FMT_FLAG_ALPHA | AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL));
    }

    void closeContext()
    {
        if (context_) avcodec_free_context(&context_);
        if (frame_) av_frame_free(&frame_);
        if (packet_) av_packet_free(&packet_);
        if (scaler_) sws_freeContext(scaler_);
        scaler_ = nullptr;
        inputBytes_.clear();
        begun_ = false;
    }

    int32_t decode(const DecompressFrame& frame)
    {
        if (!begun_ || !context_) return icErrError;
        // An empty frame repeats the last picture, as a dropped frame does.
        if (frame.inputSize == 0) return icErrOk;
        if (!frame.input) return icErrError;
        packetBytes_.resize(static_cast<size_t>(frame.inputSize) + AV_INPUT_BUFFER_PADDING_SIZE);
        std::memcpy(packetBytes_.data(), frame.input, frame.inputSize);
        std::memset(packetBytes_.data() + frame.inputSize, 0, AV_INPUT_BUFFER_PADDING_SIZE);
        av_packet_unref(packet_);
        packet_->data = packetBytes_.data();
        packet_->size = static_cast<int>(frame.inputSize);
        packet_->flags = (frame.flags & decompressNotKeyFrame) ? 0 : AV_PKT_FLAG_KEY;
        const int sent = avcodec_send_packet(context_, packet_);
        bool got = false;
        for (;;) {
            const int r = avcodec_receive_frame(context_, frame_);
            if (r < 0) break;
            got = true;
            if (!convert(frame)) {
                av_frame_unref(frame_);
                return icErrError;
            }
            av_frame_unref(frame_);
        }
        packet_->data = nullptr;
        packet_->size = 0;
        if (got) return icErrOk;
        return sent < 0 && sent != AVERROR(EAGAIN) ? icErrError : icErrOk;
    }

    bool convert(const DecompressFrame& target)
    {
        const int width = out_.width;
        const int height = std::abs(out_.height);
        const int stride = ((width * (out_.bitCount / 8)) + 3) & ~3;
        if (!target.output || static_cast<uint64_t>(stride) * height > target.outputSize) return false;
        bool fullRange = frame_->color_range == AVCOL_RANGE_JPEG;
        const AVPixelFormat source = withoutFullRange(static_cast<AVPixelFormat>(frame_->format), fullRange);
        const AVPixelFormat destination = out_.compression == compressionYuy2 ? AV_PIX_FMT_YUYV422
                                          : out_.bitCount == 32               ? AV_PIX_FMT_BGRA
                                                                              : AV_PIX_FMT_BGR24;
        SwsContext* scaler = sws_getCachedContext(scaler_, frame_->width, frame_->height, source, width, height,
                                                  destination, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler) return false;
        const int colorspace = frame_->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601;
        if (scaler != scaler_ || fullRange != fullRange_ || colorspace != colorspace_) {
            const int* coefficients = sws_getCoefficients(colorspace);
            // YUY2 keeps video range; RGB spans the full range.
            const int destinationRange = destination == AV_PIX_FMT_YUYV422 ? 0 : 1;
            sws_setColorspaceDetails(scaler, coefficients, fullRange ? 1 : 0, coefficients, destinationRange, 0,
                                     1 << 16, 1 << 16);
            fullRange_ = fullRange;
            colorspace_ = colorspace;
        }
        scaler_ = scaler;
        auto* rows = static_cast<uint8_t*>(target.output);
        uint8_t* planes[4] = {rows, nullptr, nullptr, nullptr};
        int pitches[4] = {stride, 0, 0, 0};
        if (destination != AV_PIX_FMT_YUYV422 && out_.height > 0) {
            // RGB bitmaps with a positive height are stored bottom row first.
            planes[0] = rows + static_cast<size_t>(stride) * (height - 1);
            pitches[0] = -stride;
        }
        return sws_scale(scaler_, frame_->data, frame_->linesize, 0, frame_->height, planes, pitches) == height;
    }

    uint32_t handler_;
    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* scaler_ = nullptr;
    bool fullRange_ = false;
    int colorspace_ = -1;
    bool begun_ = false;
    PictureFormat in_;
    PictureFormat out_;
    std::vector<uint8_t> inputBytes_;
    std::vector<uint8_t> packetBytes_;
};

}  // namespace

std::unique_ptr<VideoCodec> openLibavVideoCodec(uint32_t handler)
{
    if (!decoderForTag(handler)) return nullptr;
    return std::make_unique<LibavVideoCodec>(handler);
}

std::unique_ptr<VideoCodec> locateLibavVideoCodec(const void* input, size_t inputSize)
{
    PictureFormat in;
    if (!readPictureFormat(input, inputSize, in)) return nullptr;
    auto codec = std::make_unique<LibavVideoCodec>(in.compression);
    if (codec->decompressQuery(input, inputSize, nullptr) != icErrOk) return nullptr;
    return codec;
}

}  // namespace Platform::Codec
