#pragma once
// The base of every export job: the target file, the frames and samples it
// exports, the abort flag and the progress the footer shows, and the reads
// of the rendered scene through the output service's two read-ahead caches.
// Reading frame k queues the renders of the frames after it, so that the
// render workers work ahead of the writer.
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/WorkerThread.h"
#include "media/AudioBuffer.h"
#include "media/ImageBuffer.h"
#include "media/resource/RenderBuffer.h"
#include "output/OutputFrameCache.h"

namespace Edit {
class EditService;
class Scene;
}  // namespace Edit
namespace Render {
class RenderService;
}

namespace Plugin {

// Values handed round between the render callbacks, the caches and the
// writer; one whose only holder is the pool is free to be filled again.
template <class T>
class ValuePool {
public:
    std::shared_ptr<T> take()
    {
        std::lock_guard lock(mutex_);
        for (auto& v : values_)
            if (v.use_count() == 1) return v;
        values_.push_back(std::make_shared<T>());
        return values_.back();
    }
    size_t size() const
    {
        std::lock_guard lock(mutex_);
        return values_.size();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<T>> values_;
};

// A frame whose read-back the render callback begins and the caches' read
// thread finishes (or the writer, when it comes first), so that the transfer
// of one frame overlaps the render of the next and the writing of the last.
struct PooledImage : Media::ImageBuffer {
    PooledImage() : ImageBuffer(0) {}
    // Waits for a read under way on another thread; the time of a read made
    // here goes to spent. A failure is kept for takeFailure.
    void finishRead(std::atomic<int64_t>& spent);
    // Throws what the read of this frame failed with, on whichever thread.
    void takeFailure();

    std::mutex readMutex;
    Media::FrameRead read;
    bool reading = false;
    std::exception_ptr failure;
    // Nonzero when the read makes the rows of a bottom-up DIB of this many
    // bytes a pixel instead of the image's own rows (OutputFile::dibRows).
    uint32_t dibBytes = 0;
};

// Where an export's time goes, summed over its frames in performance-counter
// ticks: the render of the frame, beginning its read-back (with the GPU pass
// into the requested format where one is needed) and the writer's conversion
// into the file's layout, the read-back itself (the wait for the frame's
// drawing, the transfer and the CPU conversion of 8-bit formats, on the
// thread that made it), and the writer's file writes.
struct ExportCosts {
    std::atomic<int64_t> composition{0};
    std::atomic<int64_t> conversion{0};
    std::atomic<int64_t> readBack{0};
    std::atomic<int64_t> writing{0};
    void reset()
    {
        composition = 0;
        conversion = 0;
        readBack = 0;
        writing = 0;
    }
};

// The two caches of the output service and what their loads need.
class OutputCaches {
public:
    OutputCaches(Edit::EditService& edit, Render::RenderService& render);
    ~OutputCaches();

    // Stops both workers (the audio one first).
    void stop();

    Edit::EditService& edit;
    Render::RenderService& render;
    OutputFrameCache<Media::ImageBuffer> video;
    OutputFrameCache<Media::RawAudioBuffer> audio;
    ValuePool<PooledImage> images;
    ValuePool<Media::RawAudioBuffer> blocks;
    ExportCosts costs;
    // Finishes each frame's read as soon as its render has begun it, in
    // frame order, while the writer is busy with the frame before.
    Worker::WorkerThread reads{"OutputFrameRead"};

    static int32_t videoParameter(int32_t format, bool straightAlpha, bool dib = false)
    {
        return format | (straightAlpha ? 0x10000 : 0) | (dib ? 0x20000 : 0);
    }

private:
    static void loadVideo(void* context, int32_t frame, int32_t parameter);
    static void loadAudio(void* context, int32_t frame, int32_t format);
};

class OutputFile {
public:
    // UI thread: empties both caches and takes the range from the current scene.
    OutputFile(OutputCaches& caches, std::wstring fileName, bool notifyComplete);
    virtual ~OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Writes the whole file on the output worker; true when it ran to its end.
    virtual bool save() = 0;

    // The rendered frame (clamped to the scene) as a CPU image of the format;
    // empty when none was produced.
    std::shared_ptr<Media::ImageBuffer> getVideoFrame(int32_t frame, int32_t format, bool straightAlpha);
    // The same for a writer of DIB rows: where the frame is converted on the
    // CPU into 8-bit BGRX or BGRA, the read makes the rows of the bottom-up
    // DIB of the format (24 or 32 bits) at once, which dibRows then gives.
    std::shared_ptr<Media::ImageBuffer> getVideoFrameForDib(int32_t frame, int32_t format, bool straightAlpha);
    // The rows of a frame either read gave, as the bottom-up DIB of bitCount
    // bits a pixel, when its read made them so; else null (the image holds
    // its own rows).
    static const uint8_t* dibRows(const Media::ImageBuffer& image, uint16_t bitCount);
    // The frame's audio, interleaved stereo: format 1 16-bit PCM, 3 float.
    std::shared_ptr<Media::RawAudioBuffer> getAudioFrame(int32_t frame, int32_t format);
    // length samples of the scene from start, assembled from frame blocks;
    // fewer when the scene ends first.
    void readAudio(Media::RawAudioBuffer& buffer, int64_t start, uint32_t length, int32_t format);
    void setVideoBufferSize(int32_t n);
    void setAudioBufferSize(int32_t n);

    // The first sample of a frame's audio block.
    int64_t frameSample(int64_t frame) const;

    OutputCaches& caches;
    Edit::EditService& editService;
    std::wstring fileName;
    int32_t startFrame = 0;
    int32_t frameCount = 0;
    int64_t startSample = 0;
    int64_t sampleCount = 0;
    std::atomic<bool> abort{false};
    // Set by the output worker when save threw or returned false.
    std::atomic<bool> failed{false};
    bool notifyComplete;
    std::atomic<uint32_t> progressFrame{0};
    std::atomic<uint32_t> progressTotal{0};
    uint64_t startTick = 0;
    int32_t lastFrame = 0;
    int32_t videoBufferSize = 1;
    int32_t audioBufferSize = 1;

    // The scene's format when the job was made.
    std::shared_ptr<Edit::Scene> scene;
    int32_t width = 0;
    int32_t height = 0;
    int32_t videoRate = 30;
    int32_t videoScale = 1;
    int32_t audioRate = 48000;

private:
    std::shared_ptr<Media::ImageBuffer> readVideoFrame(int32_t frame, int32_t parameter);
};

}  // namespace Plugin
