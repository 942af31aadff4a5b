#include "plugin/VideoReadAhead.h"

#include <cstring>

#include "core/AlignedBuffer.h"
#include "core/File.h"
#include "core/Failure.h"
#include "core/WorkerThread.h"
#include "media/VideoDecompressor.h"

namespace Plugin {

namespace {
constexpr uint32_t yuy2 = TORIVA_FOURCC('Y', 'U', 'Y', '2');
}

// One thread with a decoder and a file handle of its own.
class VideoReadAhead::Helper {
public:
    explicit Helper(const Stream& stream) : stream_(stream)
    {
        file_.open(stream.path, 0);
        decoder_.inputFormat.allocMemory(static_cast<uint32_t>(stream.inputFormat.size()));
        std::memcpy(decoder_.inputFormat.data(), stream.inputFormat.data(), stream.inputFormat.size());
        if (!decoder_.open(stream.codec) || !decoder_.begin(stream.output.biCompression, stream.output.biBitCount) ||
            !decoder_.intraOnly())
            throw System::makeMessageException("Plugin::VideoReadAhead::Helper", "no decoder for reading ahead");
    }

    // The frame's picture, or empty when it does not decode to one.
    std::shared_ptr<Media::ImageBuffer> decode(const AviFileInput::VideoEntry& e)
    {
        bytes_.allocMemory((e.size + 31) / 32 * 32);
        bytes_.setSize(e.size);
        file_.seek(e.position);
        file_.readBlock(bytes_.data(), e.size);
        int64_t time = 0;
        // Only a picture that came out counts: a damaged frame is left to
        // the reader, whose decoder shows the picture before it.
        if (!decoder_.decodeAhead(bytes_.data(), e.size, false, 0, time)) return nullptr;
        auto image = Media::ImageBuffer::create(stream_.pixelFormat, stream_.width, stream_.height);
        const BITMAPINFOHEADER& out = decoder_.outputHeader;
        if (out.biCompression == yuy2 && image->pitch * static_cast<uint64_t>(image->height) == out.biSizeImage) {
            // Rows of the same layout: the picture goes straight into the image.
            decoder_.drawPicture(image->data.data(), image->data.size());
        } else {
            decoder_.drawPicture();
            image->convertFrom(out, decoder_.outputFrame.data());
        }
        image->matrix = decoder_.pictureMatrix();
        return image;
    }

    Worker::WorkerThread thread{"VideoReadAhead"};

private:
    const Stream& stream_;
    System::File file_;
    Media::VideoDecompressor decoder_;
    System::AlignedBuffer bytes_;
};

VideoReadAhead::VideoReadAhead(Stream stream) : stream_(std::move(stream))
{
    for (int i = 0; i < helperCount; ++i) helpers_.push_back(std::make_unique<Helper>(stream_));
}

VideoReadAhead::~VideoReadAhead()
{
    // Running decodes end before the slots they report to go.
    for (auto& helper : helpers_) helper->thread.stop();
}

bool VideoReadAhead::decodable(int32_t frame) const
{
    const auto& index = *stream_.index;
    return frame >= 0 && frame < stream_.frameCount && static_cast<size_t>(frame) < index.size() &&
           index[frame].size != 0 && !index[frame].delta;
}

void VideoReadAhead::scheduleFrom(int32_t first)
{
    std::lock_guard lock(mutex_);
    if (first != next_) {
        // Elsewhere in the stream: what is queued or decoded is not wanted.
        for (auto& helper : helpers_) helper->thread.cancel(static_cast<int32_t>(generation_ & 0x7fffffff));
        ++generation_;
        for (Slot& s : slots_) s = Slot{};
        next_ = first;
    }
    fill();
}

void VideoReadAhead::fill()
{
    while (decodable(next_)) {
        Slot& s = slots_[next_ % depth];
        if (s.state != State::free) return;
        s.frame = next_;
        s.state = State::pending;
        Helper& helper = *helpers_[next_ % helperCount];
        const int32_t frame = next_;
        const uint64_t generation = generation_;
        helper.thread.post(static_cast<int32_t>(generation & 0x7fffffff), [this, &helper, frame, generation] {
            std::shared_ptr<Media::ImageBuffer> image;
            try {
                image = helper.decode((*stream_.index)[frame]);
            } catch (...) {
                // Left to the reader, which reports what went wrong.
            }
            finished(frame, generation, std::move(image));
        });
        ++next_;
    }
}

void VideoReadAhead::finished(int32_t frame, uint64_t generation, std::shared_ptr<Media::ImageBuffer> image)
{
    std::lock_guard lock(mutex_);
    Slot& s = slots_[frame % depth];
    if (generation != generation_ || s.frame != frame) return;
    s.state = image ? State::ready : State::failed;
    s.image = std::move(image);
    done_.notify_all();
}

std::shared_ptr<Media::ImageBuffer> VideoReadAhead::take(int32_t frame)
{
    std::unique_lock lock(mutex_);
    if (frame < 0) return nullptr;
    Slot& s = slots_[frame % depth];
    if (s.frame != frame || s.state == State::free) return nullptr;
    done_.wait(lock, [&] { return s.state != State::pending; });
    std::shared_ptr<Media::ImageBuffer> image = std::move(s.image);
    if (s.state == State::failed) failed_ = true;
    s = Slot{};
    fill();
    return image;
}

}  // namespace Plugin
