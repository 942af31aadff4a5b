#pragma once
// Decoding ahead of reads that go frame after frame, for streams whose every
// picture decodes alone: the next frames are decoded on threads of their own,
// each with its own decoder and file handle, while the reader's caller
// composes, so that an export or a playback finds its next picture ready.
// The pictures are the ones the reader's own decoder gives. Used under the
// reader's video lock; the helpers never take it.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/ImageBuffer.h"
#include "media/WinTypes.h"
#include "plugin/AviFileReader.h"

namespace Plugin {

class VideoReadAhead {
public:
    // What a helper needs to decode a frame on its own; the index outlives
    // the read-ahead and does not change.
    struct Stream {
        std::wstring path;
        const std::vector<AviFileInput::VideoEntry>* index = nullptr;
        int32_t frameCount = 0;
        std::vector<uint8_t> inputFormat;  // the bitmap header and any codec data
        uint32_t codec = 0;
        BITMAPINFOHEADER output{};
        int32_t pixelFormat = 0;
        uint32_t width = 0;
        uint32_t height = 0;
    };

    static constexpr int helperCount = 2;
    static constexpr int depth = 4;  // frames decoded or in flight at most

    // Throws when a helper cannot open the file or the codec.
    explicit VideoReadAhead(Stream stream);
    ~VideoReadAhead();
    VideoReadAhead(const VideoReadAhead&) = delete;
    VideoReadAhead& operator=(const VideoReadAhead&) = delete;

    // Decodes from the frame on, as far as the depth goes; frames queued
    // from elsewhere are forgotten.
    void scheduleFrom(int32_t first);
    // The picture of a queued frame, waited for, and the next frame queued in
    // its place; empty when the frame was not queued or did not decode
    // (failed() then says so).
    std::shared_ptr<Media::ImageBuffer> take(int32_t frame);
    bool failed() const { return failed_; }

private:
    class Helper;
    enum class State { free, pending, ready, failed };
    struct Slot {
        int32_t frame = -1;
        State state = State::free;
        std::shared_ptr<Media::ImageBuffer> image;
    };

    // Under the mutex.
    void fill();
    // Whether a helper decodes the frame: a key frame with bytes.
    bool decodable(int32_t frame) const;
    void finished(int32_t frame, uint64_t generation, std::shared_ptr<Media::ImageBuffer> image);

    Stream stream_;
    std::mutex mutex_;
    std::condition_variable done_;
    std::array<Slot, depth> slots_;
    int32_t next_ = -1;  // the next frame to queue
    uint64_t generation_ = 0;
    bool failed_ = false;
    std::vector<std::unique_ptr<Helper>> helpers_;
};

}  // namespace Plugin
