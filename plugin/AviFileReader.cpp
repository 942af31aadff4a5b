#include "plugin/AviFileReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/Failure.h"
#include "core/Log.h"
#include "media/PixelConvert.h"
#include "media/PixelFormat.h"
#include "media/RiffFile.h"
#include "platform/os/MappedRead.h"
#include "plugin/AudioStreamFormat.h"
#include "plugin/ScratchBuffers.h"
#include "plugin/VideoReadAhead.h"

namespace Plugin {

using namespace std::string_literals;

namespace {

constexpr uint32_t fcc(const char (&s)[5])
{
    return TORIVA_FOURCC(s[0], s[1], s[2], s[3]);
}

constexpr uint32_t yuy2 = fcc("YUY2");
constexpr uint32_t pa64 = fcc("PA64");
constexpr uint32_t hf64 = fcc("HF64");
constexpr int32_t maximumSide = 16384;
// 8192 × 8192: a picture of a few hundred megabytes at most, whatever a header claims.
constexpr int64_t maximumPixels = int64_t{1} << 26;
constexpr uint32_t maximumChannels = 8;
constexpr uint32_t maximumRate = 768000;
// Reservations from header counts never go beyond this; the index grows past
// it only with entries actually read.
constexpr uint64_t reservationLimit = 1u << 20;
// Inputs a reordering decoder may take before the picture of a frame comes
// out (H.264 holds at most 16 pictures back).
constexpr int32_t maximumPictureDelay = 32;
// Index entries are read this many bytes at a time.
constexpr uint32_t indexBlockBytes = 64 * 1024;

uint32_t le32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint64_t le64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// The two-character chunk prefix of stream n, first character in the low byte.
uint16_t streamPrefix(int n)
{
    return static_cast<uint16_t>('0' | (static_cast<uint8_t>('0' + n) << 8));
}

// Sample frames of an audio stream length counted in the header's units of
// scale / rate seconds, exact in 128 bits; -1 past what 64 bits count.
int64_t sampleFrames(uint64_t length, uint32_t rate, uint32_t scale, uint32_t samplesPerSecond)
{
    if (static_cast<uint64_t>(rate) == static_cast<uint64_t>(scale) * samplesPerSecond)
        return static_cast<int64_t>(length);
    const unsigned __int128 frames = static_cast<unsigned __int128>(length) * scale * samplesPerSecond / rate;
    return frames > INT64_MAX ? -1 : static_cast<int64_t>(frames);
}

struct StreamHeader {
    uint32_t type = 0;
    uint32_t handler = 0;
    uint32_t scale = 0;
    uint32_t rate = 0;
    uint32_t length = 0;
    uint32_t sampleSize = 0;
};

}  // namespace

// ---------------------------------------------------------------------------
// Parsing

class AviFileInput::FileParse {
public:
    explicit FileParse(AviFileInput& target) : target_(target), riff_(file_) {}

    void open(const std::wstring& path)
    {
        const char* place = "Plugin::AviFileInput::FileParse::open";
        file_.open(path, 0);
        fileSize_ = static_cast<uint64_t>(std::max<int64_t>(0, file_.size()));
        if (!riff_.getRiffChunk(fcc("AVI "), riffChunk_))
            throw System::makeMessageException(place, "AVI chunk not found.");
        if (!riff_.findChunk(fcc("hdrl"), hdrl_, riffChunk_))
            throw System::makeMessageException(place, "hdrl chunk not found.");
        Media::RiffFile::Chunk odml;
        openDml_ = riff_.findChunk(fcc("odml"), odml, hdrl_);
        hdrl_.reset();
        for (int n = 0; riff_.findChunk(fcc("strl"), strl_, hdrl_); ++n) readStreamList(n);

        if (videoSuper_.empty() && audioSuper_.empty()) {
            riffChunk_.reset();
            if (!riff_.findChunk(fcc("movi"), movi_, riffChunk_))
                throw System::makeMessageException(place, "movi chunk not found.");
            riffChunk_.reset();
            Media::RiffFile::Chunk idx1;
            if (riff_.findChunk(fcc("idx1"), idx1, riffChunk_)) {
                readLegacyIndex(idx1);
            } else {
                scanMovi();
            }
        } else {
            readOpenDmlIndexes();
        }
        finishAudioBlocks();

        if (target_.hasVideo() && target_.videoIndex.size() < static_cast<uint64_t>(target_.frameCount)) {
            System::Log::info(place, "invalid video frame num info.");
            target_.frameCount = static_cast<int32_t>(target_.videoIndex.size());
        }
        // A cut file holds less sound than its header says: the count follows
        // the index, as the frame count does.
        if (target_.hasAudio() && target_.indexAudioBlocks < target_.audioHeaderLength) {
            System::Log::info(place, "invalid audio sample num info.");
            target_.audioHeaderLength = target_.indexAudioBlocks;
            target_.audioSampleCount =
                sampleFrames(target_.indexAudioBlocks, target_.audioHeaderRate, target_.audioHeaderScale,
                             static_cast<uint32_t>(target_.samplingRate));
        }
    }

private:
    void readAt(uint64_t position, void* buffer, uint32_t n)
    {
        file_.seek(static_cast<int64_t>(position));
        file_.readBlock(buffer, n);
    }

    // Reads a chunk's payload, which the walker has already bounded by its parent.
    std::vector<uint8_t> readPayload(const Media::RiffFile::Chunk& chunk)
    {
        std::vector<uint8_t> bytes(static_cast<size_t>(chunk.size));
        if (!bytes.empty()) readAt(chunk.start, bytes.data(), static_cast<uint32_t>(bytes.size()));
        return bytes;
    }

    // A format chunk of 64 KiB or more is not taken; nor is one shorter than its record.
    bool readFormat(const char* place, size_t minimum, std::vector<uint8_t>& bytes)
    {
        strl_.reset();
        Media::RiffFile::Chunk strf;
        if (!riff_.findChunk(fcc("strf"), strf, strl_)) return false;
        if (strf.size >= 65536) {
            System::Log::info(place, "invalid stream format size.");
            return false;
        }
        if (strf.size < minimum) return false;
        bytes = readPayload(strf);
        return true;
    }

    void readStreamList(int n)
    {
        strl_.reset();
        Media::RiffFile::Chunk strh;
        if (!riff_.findChunk(fcc("strh"), strh, strl_) || strh.size < 56) return;
        uint8_t h[56];
        readAt(strh.start, h, sizeof h);
        StreamHeader header;
        header.type = le32(h);
        header.handler = le32(h + 4);
        header.scale = le32(h + 20);
        header.rate = le32(h + 24);
        header.length = le32(h + 32);
        header.sampleSize = le32(h + 44);
        if (Media::compareFourCC(header.type, fcc("vids"))) {
            getVideoStreamHeader(n, header);
        } else if (Media::compareFourCC(header.type, fcc("auds"))) {
            getAudioStreamHeader(n, header);
        }
    }

    // A later video stream replaces an earlier one only when it is usable itself.
    void getVideoStreamHeader(int n, const StreamHeader& header)
    {
        std::vector<uint8_t> format;
        if (!readFormat("Plugin::AviFileInput::FileParse::getVideoStreamHeader", sizeof(BITMAPINFOHEADER), format))
            return;
        BITMAPINFOHEADER bi;
        std::memcpy(&bi, format.data(), sizeof bi);
        if (bi.biWidth <= 0 || bi.biWidth > maximumSide || bi.biHeight == 0 || bi.biHeight < -maximumSide ||
            bi.biHeight > maximumSide ||
            static_cast<int64_t>(bi.biWidth) * std::abs(static_cast<int64_t>(bi.biHeight)) > maximumPixels)
            return;
        System::DataBuffer& input = target_.videoDecoder.inputFormat;
        input.allocMemory(static_cast<uint32_t>(format.size()));
        std::memcpy(input.data(), format.data(), format.size());
        target_.width = bi.biWidth;
        target_.height = bi.biHeight < 0 ? -bi.biHeight : bi.biHeight;
        target_.rate = header.rate;
        target_.scale = header.scale;
        target_.frameCount = static_cast<int32_t>(std::min<uint32_t>(header.length, INT32_MAX));
        if (header.handler != 0) {
            target_.codec = header.handler;
        } else if (Media::normalizeFourCC(bi.biCompression) != 0) {
            target_.codec = bi.biCompression;
        } else {
            target_.codec = 0;
        }
        target_.flags |= HasVideo;
        videoPrefix_ = streamPrefix(n);
        videoSuper_.clear();
        videoEstimate_ = 0;
        if (openDml_) readSuperIndex(videoSuper_, videoEstimate_);
    }

    void getAudioStreamHeader(int n, const StreamHeader& header)
    {
        std::vector<uint8_t> format;
        // A plain PCM format may stop before cbSize.
        if (!readFormat("Plugin::AviFileInput::FileParse::getAudioStreamHeader", 16, format)) return;
        // Variable-size samples are not taken as audio; a zero rate or scale has no position.
        if (header.sampleSize == 0 || header.rate == 0 || header.scale == 0) return;
        if (format.size() < sizeof(WAVEFORMATEX)) format.resize(sizeof(WAVEFORMATEX), 0);
        WAVEFORMATEX wf;
        std::memcpy(&wf, format.data(), sizeof wf);
        if (wf.nChannels == 0 || wf.nChannels > maximumChannels || wf.nSamplesPerSec == 0 ||
            wf.nSamplesPerSec > maximumRate)
            return;
        const uint32_t blockAlign = wf.nBlockAlign != 0 ? wf.nBlockAlign : wf.nChannels * wf.wBitsPerSample / 8u;
        if (blockAlign == 0) return;
        // A hostile header may name more samples than 64 bits count: no audio then.
        const int64_t frames = sampleFrames(header.length, header.rate, header.scale, wf.nSamplesPerSec);
        if (frames < 0) {
            System::Log::info("Plugin::AviFileInput::FileParse::getAudioStreamHeader",
                              "invalid audio sample num info.");
            return;
        }
        System::DataBuffer& input = target_.audioDecoder.inputFormat;
        input.allocMemory(static_cast<uint32_t>(format.size()));
        std::memcpy(input.data(), format.data(), format.size());
        target_.bitsPerSample = wf.wBitsPerSample;
        target_.samplingRate = static_cast<int32_t>(wf.nSamplesPerSec);
        target_.channels = wf.nChannels;
        target_.audioSampleCount = frames;
        target_.audioHeaderLength = header.length;
        target_.audioHeaderRate = header.rate;
        target_.audioHeaderScale = header.scale;
        target_.audioBlockAlign = blockAlign;
        target_.flags |= HasAudio;
        audioPrefix_ = streamPrefix(n);
        audioSuper_.clear();
        audioEstimate_ = 0;
        if (openDml_) readSuperIndex(audioSuper_, audioEstimate_);
    }

    void readSuperIndex(std::vector<uint64_t>& offsets, uint64_t& estimate)
    {
        strl_.reset();
        Media::RiffFile::Chunk indx;
        if (!riff_.findChunk(fcc("indx"), indx, strl_) || indx.size < 24) return;
        uint8_t head[24];
        readAt(indx.start, head, sizeof head);
        const uint64_t entries = std::min<uint64_t>(le32(head + 4), (indx.size - 24) / 16);
        std::vector<uint8_t> block;
        for (uint64_t done = 0; done < entries;) {
            const uint64_t n = std::min<uint64_t>(entries - done, indexBlockBytes / 16);
            block.resize(static_cast<size_t>(n * 16));
            readAt(indx.start + 24 + done * 16, block.data(), static_cast<uint32_t>(block.size()));
            for (uint64_t i = 0; i < n; ++i) {
                const uint8_t* e = block.data() + i * 16;
                offsets.push_back(le64(e));
                const uint32_t size = le32(e + 8);
                if (size > 24) estimate += (size - 24) / 8;
            }
            done += n;
        }
    }

    // A position or size past the file is cut to what the file holds.
    void clampToFile(int64_t& position, uint32_t& size) const
    {
        if (position < 0 || static_cast<uint64_t>(position) >= fileSize_) {
            size = 0;
            return;
        }
        size = static_cast<uint32_t>(std::min<uint64_t>(size, fileSize_ - static_cast<uint64_t>(position)));
    }

    void addVideo(uint64_t position, uint32_t size, bool delta)
    {
        VideoEntry e;
        e.position = position > INT64_MAX ? -1 : static_cast<int64_t>(position);
        e.size = size;
        e.delta = delta;
        clampToFile(e.position, e.size);
        target_.videoIndex.push_back(e);
    }

    void addAudio(uint64_t position, uint32_t size)
    {
        AudioEntry e;
        e.position = position > INT64_MAX ? -1 : static_cast<int64_t>(position);
        e.size = size;
        clampToFile(e.position, e.size);
        e.streamPosition = audioTotal_;
        audioTotal_ += e.size;
        target_.audioIndex.push_back(e);
    }

    void reserve(uint64_t video, uint64_t audio)
    {
        target_.videoIndex.reserve(static_cast<size_t>(std::min(video, reservationLimit)));
        target_.audioIndex.reserve(static_cast<size_t>(std::min(audio, reservationLimit)));
    }

    void readOpenDmlIndexes()
    {
        reserve(videoEstimate_, audioEstimate_);
        // Every entry is 8 bytes of the file: more than the file holds means
        // index chunks listed twice or overlapping, which are not read again.
        uint64_t budget = fileSize_ / 8;
        std::vector<uint8_t> block;
        for (const std::vector<uint64_t>* list : {&videoSuper_, &audioSuper_}) {
            for (uint64_t offset : *list) {
                if (offset >= fileSize_ || fileSize_ - offset < 32) continue;
                uint8_t head[32];
                readAt(offset, head, sizeof head);
                const uint64_t held = std::min<uint64_t>(le32(head + 4), fileSize_ - offset - 8);
                const uint64_t entries = std::min<uint64_t>({le32(head + 12), (held - 24) / 8, budget});
                budget -= entries;
                const uint16_t prefix = static_cast<uint16_t>(le32(head + 16) & 0xFFFF);
                const uint64_t base = le64(head + 20);
                const bool video = target_.hasVideo() && prefix == videoPrefix_;
                const bool audio = target_.hasAudio() && prefix == audioPrefix_;
                if (!video && !audio) continue;
                for (uint64_t done = 0; done < entries;) {
                    const uint64_t n = std::min<uint64_t>(entries - done, indexBlockBytes / 8);
                    block.resize(static_cast<size_t>(n * 8));
                    readAt(offset + 32 + done * 8, block.data(), static_cast<uint32_t>(block.size()));
                    for (uint64_t i = 0; i < n; ++i) {
                        const uint32_t at = le32(block.data() + i * 8);
                        const uint32_t size = le32(block.data() + i * 8 + 4);
                        const uint64_t position = base + at < base ? UINT64_MAX : base + at;
                        if (video) {
                            addVideo(position, size & 0x7FFFFFFFu, (size & 0x80000000u) != 0);
                        } else {
                            addAudio(position, size & 0x7FFFFFFFu);
                        }
                    }
                    done += n;
                }
            }
        }
    }

    void readLegacyIndex(const Media::RiffFile::Chunk& idx1)
    {
        const uint64_t entries = idx1.size / 16;
        const uint64_t frames = static_cast<uint64_t>(std::max(0, target_.frameCount));
        reserve(std::min(frames, entries), entries > frames ? entries - frames : 0);
        uint64_t base = 0;
        std::vector<uint8_t> block;
        for (uint64_t done = 0; done < entries;) {
            const uint64_t n = std::min<uint64_t>(entries - done, indexBlockBytes / 16);
            block.resize(static_cast<size_t>(n * 16));
            readAt(idx1.start + done * 16, block.data(), static_cast<uint32_t>(block.size()));
            for (uint64_t i = 0; i < n; ++i) {
                const uint8_t* e = block.data() + i * 16;
                const uint32_t id = le32(e);
                const uint32_t flags = le32(e + 4);
                const uint32_t offset = le32(e + 8);
                const uint32_t size = le32(e + 12);
                // The first entry tells whether offsets count from the "movi" list type or from the file's start.
                if (done == 0 && i == 0) base = offset < movi_.start ? movi_.start + 4 : 8;
                const uint16_t prefix = static_cast<uint16_t>(id & 0xFFFF);
                if (target_.hasVideo() && prefix == videoPrefix_) {
                    addVideo(base + offset, size, (flags & 0x10) == 0);
                } else if (target_.hasAudio() && prefix == audioPrefix_) {
                    addAudio(base + offset, size);
                }
            }
            done += n;
        }
    }

    void scanMovi()
    {
        const uint32_t key = static_cast<uint32_t>(videoPrefix_) | (static_cast<uint32_t>(fcc("..db") >> 16) << 16);
        const uint32_t delta = static_cast<uint32_t>(videoPrefix_) | (static_cast<uint32_t>(fcc("..dc") >> 16) << 16);
        const uint32_t sound = static_cast<uint32_t>(audioPrefix_) | (static_cast<uint32_t>(fcc("..wb") >> 16) << 16);
        movi_.reset();
        uint32_t id = 0;
        Media::RiffFile::Chunk chunk;
        while (riff_.nextChunk(movi_, id, chunk)) {
            const auto size = static_cast<uint32_t>(chunk.size);
            if (target_.hasVideo() && Media::compareFourCC(id, key)) {
                addVideo(chunk.start, size, false);
            } else if (target_.hasVideo() && Media::compareFourCC(id, delta)) {
                addVideo(chunk.start, size, true);
            } else if (target_.hasAudio() && Media::compareFourCC(id, sound)) {
                addAudio(chunk.start, size);
            }
        }
    }

    void finishAudioBlocks()
    {
        if (audioTotal_ != 0 && target_.audioBlockAlign != 0)
            target_.indexAudioBlocks =
                static_cast<uint32_t>(std::min<int64_t>(audioTotal_ / target_.audioBlockAlign, UINT32_MAX));
    }

    AviFileInput& target_;
    System::File file_;
    Media::RiffFile riff_;
    uint64_t fileSize_ = 0;
    Media::RiffFile::Chunk riffChunk_;
    Media::RiffFile::Chunk hdrl_;
    Media::RiffFile::Chunk strl_;
    Media::RiffFile::Chunk movi_;
    std::vector<uint64_t> videoSuper_;
    std::vector<uint64_t> audioSuper_;
    uint64_t videoEstimate_ = 0;
    uint64_t audioEstimate_ = 0;
    uint16_t videoPrefix_ = 0;
    uint16_t audioPrefix_ = 0;
    bool openDml_ = false;
    int64_t audioTotal_ = 0;
};

// ---------------------------------------------------------------------------
// The reader

AviFileReader::AviFileReader()
    : InputPlugin(L"AVI/AVI2 File Reader", L"AviFile (*.avi)\0*.avi\0"s, L"", ReadsVideo | ReadsAudio)
{
}

std::shared_ptr<InputFile> AviFileReader::open(const std::wstring& path, int32_t)
{
    auto file = std::make_shared<AviFileInput>();
    if (!file->open(path)) return nullptr;
    return file;
}

AviFileInput::AviFileInput() = default;

AviFileInput::~AviFileInput()
{
    readAhead_.reset();
    audioDecoder.close();
    videoDecoder.close();
}

bool AviFileInput::open(const std::wstring& path)
{
    path_ = path;
    try {
        FileParse parse(*this);
        parse.open(path);
    } catch (const std::exception&) {
        return false;  // already logged by the error's builder
    }
    if (hasVideo()) {
        bool usable = false;
        try {
            usable = frameCount > 0 && openVideoDecoder();
        } catch (const std::exception&) {
        }
        if (!usable) flags &= ~HasVideo;
    }
    if (hasAudio()) setUpAudioStream(*this, audioDecoder, mixdown);
    try {
        if (hasVideo()) videoHandle.open(path, 0);
        if (hasAudio()) audioHandle.open(path, 0);
    } catch (const std::exception&) {
        return false;
    }
    return (flags & (HasVideo | HasAudio)) != 0;
}

bool AviFileInput::openVideoDecoder()
{
    if (videoDecoder.inputFormat.size() < sizeof(BITMAPINFOHEADER)) return false;
    const auto& in = *static_cast<const BITMAPINFOHEADER*>(videoDecoder.inputFormat.data());
    // The frames' own format decides: a stream whose handler names a codec
    // but whose bitmap is plain rows needs no decompressor.
    const uint32_t compression = Media::normalizeFourCC(in.biCompression);
    const bool raw = compression == 0 || compression == yuy2 || compression == pa64 || compression == hf64;
    BITMAPINFOHEADER& out = videoDecoder.outputHeader;
    if (raw) {
        out = BITMAPINFOHEADER{};
        out.biSize = sizeof(BITMAPINFOHEADER);
        out.biWidth = in.biWidth;
        out.biHeight = height;
        out.biPlanes = 1;
        out.biBitCount = in.biBitCount;
        out.biCompression = compression;
        const uint64_t size =
            static_cast<uint64_t>(height) * 4 * ((static_cast<uint64_t>(in.biWidth) * (in.biBitCount / 8) + 3) / 4);
        if (size == 0 || size > 0x7FFFFFFFu) return false;
        out.biSizeImage = static_cast<uint32_t>(size);
        decodesVideo = false;
    } else {
        if (!videoDecoder.open(codec)) return false;
        if (!videoDecoder.begin(yuy2, 16) && !videoDecoder.begin(0, 32) && !videoDecoder.begin(0, 24)) {
            videoDecoder.close();
            return false;
        }
        decodesVideo = true;
    }
    const uint32_t c = out.biCompression;
    if (c == 0 && out.biBitCount == 32) {
        pixelFormat = Media::PixelFormat::B8G8R8A8_UNORM;
    } else if (c == 0 && out.biBitCount == 24) {
        pixelFormat = Media::PixelFormat::B8G8R8X8_UNORM;
    } else if (c == yuy2 && out.biBitCount == 16) {
        pixelFormat = Media::PixelFormat::YUY2;
    } else if (c == pa64 && out.biBitCount == 64) {
        pixelFormat = Media::PixelFormat::R16G16B16A16_UNORM;
    } else if (c == hf64 && out.biBitCount == 64) {
        pixelFormat = Media::PixelFormat::R16G16B16A16_FLOAT;
    } else {
        videoDecoder.close();
        return false;
    }
    return true;
}

std::shared_ptr<Media::ImageBuffer> AviFileInput::readVideo(int32_t frame)
{
    if (!videoHandle.isOpen()) return nullptr;
    const int32_t target = std::clamp(frame, 0, frameCount - 1);
    ScratchBuffers& scratch = ScratchBuffers::get();
    std::lock_guard lock(scratch.videoReadMutex);
    if (auto ahead = takeReadAhead(target)) return ahead;
    auto image = Media::ImageBuffer::create(pixelFormat, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    try {
        if (decodesVideo) {
            const BITMAPINFOHEADER& out = videoDecoder.outputHeader;
            if (!videoDecoder.mayReorder()) {
                // A frame that shows the picture before it (an empty or
                // damaged one) finds that picture in the decoder.
                if (readAheadServed_ && target > 0 && target == lastRead_ + 1) readVideoFrames(target - 1);
                readVideoFrames(target);
                image->convertFrom(out, videoDecoder.outputFrame.data());
            } else if (readReorderedFrames(target);
                       out.biCompression == yuy2 && image->pitch * static_cast<uint64_t>(height) == out.biSizeImage) {
                // Rows of the same layout: the picture goes straight into the image.
                videoDecoder.drawPicture(image->data.data(), image->data.size());
            } else {
                videoDecoder.drawPicture();
                image->convertFrom(out, videoDecoder.outputFrame.data());
            }
            image->matrix = videoDecoder.pictureMatrix();
        } else {
            readUncompressedFrame(target, *image);
        }
    } catch (...) {
        // The decoder's state is unknown: the next read starts from a key frame.
        lastDecodedFrame = -256;
        reorder.valid = false;
        throw;
    }
    lastDecodedFrame = target;
    readAheadServed_ = false;
    noteSequentialRead(target);
    return image;
}

std::shared_ptr<Media::ImageBuffer> AviFileInput::takeReadAhead(int32_t target)
{
    if (!readAhead_) return nullptr;
    std::shared_ptr<Media::ImageBuffer> image = readAhead_->take(target);
    if (readAhead_->failed()) {
        readAhead_.reset();
        readAheadRefused_ = true;
    }
    if (!image) return nullptr;
    sequentialReads_ = target == lastRead_ + 1 ? sequentialReads_ + 1 : 0;
    lastRead_ = target;
    readAheadServed_ = true;
    return image;
}

void AviFileInput::noteSequentialRead(int32_t target)
{
    sequentialReads_ = target == lastRead_ + 1 ? sequentialReads_ + 1 : 0;
    lastRead_ = target;
    // Only codecs whose pictures decode alone; the third read in a row
    // starts it.
    if (sequentialReads_ < 2 || readAheadRefused_ || !decodesVideo || videoDecoder.mayReorder() ||
        !videoDecoder.intraOnly())
        return;
    try {
        if (!readAhead_) {
            VideoReadAhead::Stream stream;
            stream.path = path_;
            stream.index = &videoIndex;
            stream.frameCount = frameCount;
            const auto* format = static_cast<const uint8_t*>(videoDecoder.inputFormat.data());
            stream.inputFormat.assign(format, format + videoDecoder.inputFormat.size());
            stream.codec = codec;
            stream.output = videoDecoder.outputHeader;
            stream.pixelFormat = pixelFormat;
            stream.width = static_cast<uint32_t>(width);
            stream.height = static_cast<uint32_t>(height);
            readAhead_ = std::make_unique<VideoReadAhead>(std::move(stream));
        }
        readAhead_->scheduleFrom(target + 1);
    } catch (const std::exception&) {
        // Frames are then decoded as they are asked for.
        readAhead_.reset();
        readAheadRefused_ = true;
    }
}

void AviFileInput::readVideoEntry(int32_t index)
{
    const VideoEntry& e = videoIndex[index];
    if (e.size == 0) return;
    System::AlignedBuffer& bytes = ScratchBuffers::get().videoRead;
    videoHandle.seek(e.position);
    bytes.allocMemory((e.size + 31) / 32 * 32);
    bytes.setSize(e.size);
    videoHandle.readBlock(bytes.data(), e.size);
}

void AviFileInput::readVideoFrames(int32_t target)
{
    // The picture of the last decoded frame is still in the output.
    if (target == lastDecodedFrame && videoDecoder.outputFrame.size() != 0) return;
    int32_t start = target;
    while (start > 0 && videoIndex[start].delta && start != lastDecodedFrame + 1) --start;
    System::AlignedBuffer& bytes = ScratchBuffers::get().videoRead;
    for (int32_t f = start; f <= target; ++f) {
        readVideoEntry(f);
        // Empty entries reach the codec as empty frames.
        videoDecoder.decode(bytes.data(), videoIndex[f].size, videoIndex[f].delta);
    }
}

// Frame k is the k-th picture in display order. From a key frame the
// decoder is fed ahead until the picture of the asked frame comes out, and
// drained at the end of the stream. Pictures are numbered from an anchor key
// frame: every input before it gives one picture shown before it, so the
// first picture of an input at or after the anchor shows the anchor's frame.
// Where a key frame may be preceded in display order by pictures coded after
// it, decoding starts one key frame earlier so that those pictures exist.
void AviFileInput::readReorderedFrames(int32_t target)
{
    using Leading = ReorderState::Leading;
    // The picture of the last decoded frame is still held.
    if (target == lastDecodedFrame) return;
    int32_t key = target;
    while (key > 0 && videoIndex[key].delta) --key;
    ReorderState& r = reorder;
    const int32_t expected = r.anchored ? r.nextPicture : r.anchor;
    if (!r.valid || expected > target || r.nextInput < key) {
        int32_t start = key;
        if (key > 0 && r.leading != Leading::None) {
            start = key - 1;
            while (start > 0 && videoIndex[start].delta) --start;
        }
        videoDecoder.flush();
        r.valid = true;
        r.nextInput = start;
        r.anchor = key;
        r.anchored = false;
        r.nextPicture = key;
    }
    System::AlignedBuffer& bytes = ScratchBuffers::get().videoRead;
    const bool learns = r.nextInput < r.anchor;
    for (;;) {
        int64_t time = 0;
        // A picture comes out within a few inputs of its frame: a damaged
        // stream that gives none is not fed to its end for every read.
        if (r.nextInput > target + maximumPictureDelay) {
            r.valid = false;
            break;
        }
        if (r.nextInput < frameCount) {
            const int32_t index = r.nextInput++;
            readVideoEntry(index);
            const VideoEntry& e = videoIndex[index];
            if (!videoDecoder.decodeAhead(bytes.data(), e.size, e.delta, index, time)) continue;
        } else if (!videoDecoder.drain(time)) {
            // Fewer pictures than frames: the last one stays, and the next read starts again.
            r.valid = false;
            break;
        }
        if (!r.anchored) {
            if (time < r.anchor) continue;
            r.anchored = true;
            if (learns && r.leading == Leading::Unknown) r.leading = time == r.anchor ? Leading::None : Leading::Some;
            r.nextPicture = r.anchor;
        }
        if (r.nextPicture++ == target) break;
    }
}

// Rows straight from the file into the image, a cache-sized piece at a time
// so that the bytes are converted while they are still in the cache (24-bit
// ones from the file's mapped bytes, when it can be mapped). A frame
// chunk shorter than the picture leaves its missing rows black; an empty one
// repeats the nearest earlier frame (black when there is none).
void AviFileInput::readUncompressedFrame(int32_t target, Media::ImageBuffer& image)
{
    constexpr uint32_t pieceBytes = 256 * 1024;
    const BITMAPINFOHEADER& header = videoDecoder.outputHeader;
    const auto rows = static_cast<uint32_t>(height);
    const uint32_t stride = header.biSizeImage / rows;
    const uint32_t bytesPerPixel = header.biBitCount / 8;
    const auto& in = *static_cast<const BITMAPINFOHEADER*>(videoDecoder.inputFormat.data());
    // RGB rows are stored bottom row first unless the height is negative;
    // YUY2 and the 64-bit formats always top row first.
    const bool bottomUp = header.biCompression == 0 && in.biHeight > 0;
    auto convertRow = [&](const uint8_t* src, uint32_t fileRow) {
        uint8_t* dst = image.row(bottomUp ? rows - 1 - fileRow : fileRow);
        if (bytesPerPixel == 3) {
            Media::PixelConvert::bgrToBgrx(src, dst, image.width);
        } else {
            std::memcpy(dst, src, static_cast<size_t>(image.width) * bytesPerPixel);
        }
    };
    int32_t source = target;
    while (source >= 0 && videoIndex[source].size == 0) --source;
    const uint32_t got = source >= 0 ? std::min(videoIndex[source].size, header.biSizeImage) : 0;
    const uint32_t whole = got / stride;
    const uint32_t pieceRows = std::max(1u, pieceBytes / stride);
    System::AlignedBuffer& scratch = ScratchBuffers::get().videoRead;
    const uint32_t part = got - whole * stride;
    uint32_t row = 0;
    const uint32_t scratchBytes = std::min(pieceRows, std::max(whole, 1u)) * stride;
    scratch.allocMemory((scratchBytes + 31) / 32 * 32);
    scratch.setSize(scratchBytes);
    auto* bytes = scratch.as<uint8_t>();
    if (got > 0) videoHandle.seek(videoIndex[source].position);
    // 24-bit rows are widened from where the file's bytes lie: read into a
    // piece first, each byte would be touched twice.
    const int64_t first = got > 0 ? videoIndex[source].position : 0;
    if (bytesPerPixel == 3 && static_cast<uint64_t>(whole) * stride > pieceBytes &&
        Platform::Os::readMapped(videoHandle.descriptor(), first, static_cast<size_t>(whole) * stride,
                                 [&](const uint8_t* mapped) {
                                     for (uint32_t i = 0; i < whole; ++i)
                                         convertRow(mapped + static_cast<size_t>(i) * stride, i);
                                 })) {
        row = whole;
        if (part > 0) videoHandle.seek(first + static_cast<int64_t>(whole) * stride);
    }
    while (row < whole) {
        const uint32_t n = std::min(pieceRows, whole - row);
        videoHandle.readBlock(bytes, n * stride);
        for (uint32_t i = 0; i < n; ++i) convertRow(bytes + static_cast<size_t>(i) * stride, row + i);
        row += n;
    }
    if (part > 0) {
        videoHandle.readBlock(bytes, part);
        Media::fillBlack(bytes + part, stride - part, header.biCompression);
        convertRow(bytes, row++);
    }
    for (; row < rows; ++row)
        Media::fillBlack(image.row(bottomUp ? rows - 1 - row : row), image.pitch, header.biCompression);
}

std::shared_ptr<Media::AudioBlockBuffer> AviFileInput::readAudio(int32_t block)
{
    if (!audioHandle.isOpen()) return nullptr;
    AudioBlockRead read(*this, mixdown);
    const uint32_t bytes = read.sourceBytes();
    uint8_t* const dst = read.source();
    uint32_t filled = 0;
    const bool decoding = audioDecoder.isOpen();
    try {
        uint64_t offset = 0;
        if (decoding && block > 0 && block == static_cast<int64_t>(lastAudioBlock) + 1) {
            filled += audioDecoder.takeOutput(dst, bytes);
        } else if (block >= 0) {
            // Multiplied before dividing: an integer rate / scale would drift
            // for streams whose byte rate is not a multiple of their scale.
            // In 128 bits: rate, block align and block together exceed 64.
            const unsigned __int128 exact = static_cast<unsigned __int128>(audioHeaderRate) * audioBlockAlign *
                                            static_cast<uint64_t>(block) / audioHeaderScale;
            uint64_t position = exact > INT64_MAX ? INT64_MAX : static_cast<uint64_t>(exact);
            position -= position % audioBlockAlign;
            const auto after = std::upper_bound(audioIndex.begin(), audioIndex.end(), static_cast<int64_t>(position),
                                                [](int64_t p, const AudioEntry& e) { return p < e.streamPosition; });
            const size_t chunk = after == audioIndex.begin() ? 0 : static_cast<size_t>(after - audioIndex.begin()) - 1;
            currentAudioChunk = static_cast<uint32_t>(chunk);
            if (!audioIndex.empty()) offset = position - static_cast<uint64_t>(audioIndex[chunk].streamPosition);
            if (decoding) audioDecoder.clearSource();
        } else {
            currentAudioChunk = static_cast<uint32_t>(audioIndex.size());  // before the stream: silence
        }
        lastAudioBlock = block;
        while (filled < bytes && currentAudioChunk < audioIndex.size()) {
            const AudioEntry& e = audioIndex[currentAudioChunk++];
            if (offset >= e.size) {
                offset -= std::min<uint64_t>(offset, e.size);
                continue;
            }
            const auto remaining = static_cast<uint32_t>(e.size - offset);
            audioHandle.seek(e.position + static_cast<int64_t>(offset));
            if (!decoding) {
                const uint32_t n = std::min(bytes - filled, remaining);
                audioHandle.readBlock(dst + filled, n);
                filled += n;
            } else {
                audioDecoder.insertSourceData(audioHandle, remaining);
                audioDecoder.decode();
                filled += audioDecoder.takeOutput(dst + filled, bytes - filled);
            }
            offset = 0;
        }
    } catch (...) {
        lastAudioBlock = -256;
        throw;
    }
    // Past the end of the stream: silence.
    return read.finish(filled);
}

}  // namespace Plugin
