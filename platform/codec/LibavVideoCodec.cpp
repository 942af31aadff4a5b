// The built-in video driver: libavcodec decoders found through libavformat's
// RIFF tag table, converted to the asked bitmap format with libswscale.
//
// Frame threading is off, so that a codec that does not reorder gives the
// picture of input k for input k, as a Video for Windows codec does. A codec
// that reorders (B-frames) holds pictures back: each input's answer is the
// next picture in display order, if any, tagged with the number of the input
// it was coded in; a null frame at the end of the stream gives back the held
// ones. Pictures come out one per call; the rest of what one input yields waits.
//
// "YUY2" output is offered only for decoders whose pictures are YUV without
// alpha: an RGB or alpha-carrying codec (and a lossless-only codec whose
// picture format is known only from its first frame) refuses it, so that the reader's
// next choice, 32-bit RGB, keeps the colours and the alpha. YUY2 is always
// video range, RGB full range, whatever range the decoder's pictures have;
// full-range 4:2:0 (Motion-JPEG) goes to YUY2 through our own conversion,
// with libswscale's bytes.
#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "platform/codec/VideoCodec.h"
#include "platform/codec/Yuy2Convert.h"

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

int32_t matrixOf(AVColorSpace space)
{
    switch (space) {
        case AVCOL_SPC_BT709:
            return 709;
        case AVCOL_SPC_BT470BG:
        case AVCOL_SPC_SMPTE170M:
        case AVCOL_SPC_FCC:
            return 601;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL:
            return 2020;
        default:
            return 0;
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
        packet_ = av_packet_alloc();
        if (!context_ || !packet_) {
            closeContext();
            return icErrMemory;
        }
        context_->width = in.width;
        context_->height = std::abs(in.height);
        context_->codec_tag = in.compression;
        context_->bits_per_coded_sample = in.bitCount;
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
            // A codec with lossy modes (H.264) carries YUV pictures in practice.
            const AVCodecDescriptor* d = avcodec_descriptor_get(context_->codec_id);
            return d && ((d->props & AV_CODEC_PROP_LOSSY) || !(d->props & AV_CODEC_PROP_LOSSLESS));
        }
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(context_->pix_fmt);
        return d && !(d->flags & (AV_PIX_FMT_FLAG_ALPHA | AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL));
    }

    void closeContext()
    {
        dropPictures();
        if (held_) release(held_);
        held_ = nullptr;
        for (AVFrame* f : spare_) av_frame_free(&f);
        spare_.clear();
        if (context_) avcodec_free_context(&context_);
        if (packet_) av_packet_free(&packet_);
        if (scaler_) sws_freeContext(scaler_);
        scaler_ = nullptr;
        scalerKey_ = ScalerKey{};
        inputBytes_.clear();
        begun_ = false;
        draining_ = false;
    }

    void dropPictures()
    {
        for (AVFrame* f : waiting_) release(f);
        waiting_.clear();
    }

    // Frame records are reused: their pictures' buffers are libavcodec's own pool.
    void release(AVFrame* f)
    {
        av_frame_unref(f);
        spare_.push_back(f);
    }

    // Everything the decoder has ready joins the pictures waiting to come out.
    void receiveAll()
    {
        for (;;) {
            AVFrame* f = nullptr;
            if (!spare_.empty()) {
                f = spare_.back();
                spare_.pop_back();
            } else if (!(f = av_frame_alloc())) {
                return;
            }
            if (avcodec_receive_frame(context_, f) < 0) {
                spare_.push_back(f);
                return;
            }
            waiting_.push_back(f);
        }
    }

public:
    bool mayReorder() const override
    {
        if (!context_) return false;
        const AVCodecDescriptor* d = avcodec_descriptor_get(context_->codec_id);
        return d && (d->props & AV_CODEC_PROP_REORDER);
    }

    bool intraOnly() const override
    {
        if (!context_) return false;
        const AVCodecDescriptor* d = avcodec_descriptor_get(context_->codec_id);
        return d && (d->props & AV_CODEC_PROP_INTRA_ONLY) && !(d->props & AV_CODEC_PROP_REORDER);
    }

    int32_t decompressFlush() override
    {
        if (!context_) return icErrError;
        avcodec_flush_buffers(context_);
        dropPictures();
        draining_ = false;
        return icErrOk;
    }

    int32_t drawPicture(void* output, uint32_t outputSize) override
    {
        if (!begun_ || !held_) return icErrError;
        return convert(output, outputSize) ? icErrOk : icErrError;
    }

    int32_t pictureMatrix() const override { return held_ ? matrixOf(held_->colorspace) : 0; }

private:
    int32_t decode(const DecompressFrame& frame)
    {
        if (!begun_ || !context_) return icErrError;
        if (frame.flags & decompressNullFrame) {
            if (!draining_) {
                avcodec_send_packet(context_, nullptr);
                draining_ = true;
            }
            receiveAll();
        } else if (frame.inputSize == 0) {
            // An empty frame repeats the last picture, as a dropped frame does.
            if (frame.pictureTime) *frame.pictureTime = frame.time;
            if (!held_ || (frame.flags & decompressPreroll)) return icErrOk;
            return convert(frame.output, frame.outputSize) ? icErrOk : icErrError;
        } else {
            if (!frame.input) return icErrError;
            if (draining_) decompressFlush();
            packetBytes_.resize(static_cast<size_t>(frame.inputSize) + AV_INPUT_BUFFER_PADDING_SIZE);
            std::memcpy(packetBytes_.data(), frame.input, frame.inputSize);
            std::memset(packetBytes_.data() + frame.inputSize, 0, AV_INPUT_BUFFER_PADDING_SIZE);
            av_packet_unref(packet_);
            packet_->data = packetBytes_.data();
            packet_->size = static_cast<int>(frame.inputSize);
            packet_->pts = frame.time;
            packet_->dts = AV_NOPTS_VALUE;
            packet_->flags = (frame.flags & decompressNotKeyFrame) ? 0 : AV_PKT_FLAG_KEY;
            int sent = avcodec_send_packet(context_, packet_);
            if (sent == AVERROR(EAGAIN)) {
                receiveAll();
                sent = avcodec_send_packet(context_, packet_);
            }
            packet_->data = nullptr;
            packet_->size = 0;
            receiveAll();
            // A damaged frame is an error only when nothing at all comes of it.
            if (sent < 0 && sent != AVERROR(EAGAIN) && waiting_.empty()) return icErrError;
        }
        if (waiting_.empty()) return icErrDontDraw;
        if (held_) release(held_);
        held_ = waiting_.front();
        waiting_.pop_front();
        if (frame.pictureTime) *frame.pictureTime = held_->pts != AV_NOPTS_VALUE ? held_->pts : frame.time;
        if (frame.flags & decompressPreroll) return icErrOk;
        return convert(frame.output, frame.outputSize) ? icErrOk : icErrError;
    }

    struct ScalerKey {
        int width = 0;
        int height = 0;
        int source = AV_PIX_FMT_NONE;
        int destination = AV_PIX_FMT_NONE;
        int sourceRange = 0;
        int colorspace = 0;
        bool operator==(const ScalerKey&) const = default;
    };

    // The ranges are options of the context before it is initialised: set
    // afterwards, libswscale ignores them on its unscaled paths (4:2:2 to YUY2).
    SwsContext* makeScaler(const ScalerKey& key, int destinationRange)
    {
        SwsContext* c = sws_alloc_context();
        if (!c) return nullptr;
        av_opt_set_int(c, "srcw", key.width, 0);
        av_opt_set_int(c, "srch", key.height, 0);
        av_opt_set_int(c, "src_format", key.source, 0);
        av_opt_set_int(c, "dstw", out_.width, 0);
        av_opt_set_int(c, "dsth", std::abs(out_.height), 0);
        av_opt_set_int(c, "dst_format", key.destination, 0);
        av_opt_set_int(c, "sws_flags", SWS_BILINEAR, 0);
        av_opt_set_int(c, "src_range", key.sourceRange, 0);
        av_opt_set_int(c, "dst_range", destinationRange, 0);
        if (sws_init_context(c, nullptr, nullptr) < 0) {
            sws_freeContext(c);
            return nullptr;
        }
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(key.destination));
        if (d && (d->flags & AV_PIX_FMT_FLAG_RGB)) {
            const int* coefficients = sws_getCoefficients(key.colorspace);
            sws_setColorspaceDetails(c, coefficients, key.sourceRange, coefficients, destinationRange, 0, 1 << 16,
                                     1 << 16);
        }
        return c;
    }

    bool convert(void* output, uint32_t outputSize)
    {
        const int width = out_.width;
        const int height = std::abs(out_.height);
        const int stride = ((width * (out_.bitCount / 8)) + 3) & ~3;
        if (!output || static_cast<uint64_t>(stride) * height > outputSize) return false;
        bool fullRange = held_->color_range == AVCOL_RANGE_JPEG;
        ScalerKey key;
        key.width = held_->width;
        key.height = held_->height;
        key.source = withoutFullRange(static_cast<AVPixelFormat>(held_->format), fullRange);
        const bool yuy2 = out_.compression == compressionYuy2;
        key.destination = yuy2 ? AV_PIX_FMT_YUYV422 : out_.bitCount == 32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
        key.sourceRange = fullRange ? 1 : 0;
        key.colorspace = held_->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601;
        if (yuy2 && fullRange && key.source == AV_PIX_FMT_YUV420P && key.width == width && key.height == height &&
            fullRange420ToYuy2Exact(width, height)) {
            const uint8_t* const planes[3] = {held_->data[0], held_->data[1], held_->data[2]};
            fullRange420ToYuy2(planes, held_->linesize, width, height, static_cast<uint8_t*>(output), stride);
            return true;
        }
        if (!scaler_ || !(key == scalerKey_)) {
            if (scaler_) sws_freeContext(scaler_);
            scalerKey_ = ScalerKey{};
            scaler_ = makeScaler(key, yuy2 ? 0 : 1);
            if (!scaler_) return false;
            scalerKey_ = key;
        }
        auto* rows = static_cast<uint8_t*>(output);
        uint8_t* planes[4] = {rows, nullptr, nullptr, nullptr};
        int pitches[4] = {stride, 0, 0, 0};
        if (!yuy2 && out_.height > 0) {
            // RGB bitmaps with a positive height are stored bottom row first.
            planes[0] = rows + static_cast<size_t>(stride) * (height - 1);
            pitches[0] = -stride;
        }
        return sws_scale(scaler_, held_->data, held_->linesize, 0, held_->height, planes, pitches) == height;
    }

    uint32_t handler_;
    AVCodecContext* context_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* held_ = nullptr;       // the last picture that came out
    std::deque<AVFrame*> waiting_;  // decoded, not yet come out
    std::vector<AVFrame*> spare_;
    bool draining_ = false;
    SwsContext* scaler_ = nullptr;
    ScalerKey scalerKey_;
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
