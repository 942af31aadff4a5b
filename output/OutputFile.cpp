#include "output/OutputFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "edit/EditService.h"
#include "edit/Scene.h"
#include "media/PixelFormat.h"
#include "media/resource/RenderBuffer.h"
#include "platform/os/Clock.h"
#include "render/RenderService.h"

namespace Plugin {

OutputCaches::OutputCaches(Edit::EditService& edit, Render::RenderService& render) : edit(edit), render(render)
{
    video.setLoader(&OutputCaches::loadVideo, this);
    audio.setLoader(&OutputCaches::loadAudio, this);
}

OutputCaches::~OutputCaches()
{
    stop();
}

void OutputCaches::stop()
{
    audio.stop();
    video.stop();
    reads.stop();
}

void OutputCaches::loadVideo(void* context, int32_t frame, int32_t parameter)
{
    auto* self = static_cast<OutputCaches*>(context);
    auto& worker = self->render.video;
    // Two words of captures: the callback is held inside its function object.
    worker.requestRenderingFrame(Render::RenderTaskType::Other, frame,
                                 [self, parameter](int32_t f, Media::RenderBuffer& target, Anchor::AnchorList&) {
                                     const int32_t format = parameter & 0xFFFF;
                                     const bool straight = (parameter & 0x10000) != 0;
                                     const bool dib = (parameter & 0x20000) != 0;
                                     auto& worker = self->render.video;
                                     if (!target.texture) return;
                                     const int64_t rendered = Platform::Os::performanceCounter();
                                     self->costs.composition += rendered - worker.frameStartTime();
                                     std::shared_ptr<PooledImage> image = self->images.take();
                                     {
                                         std::lock_guard lock(image->readMutex);
                                         image->read = target.beginReadInPlace(format, straight);
                                         image->format = image->read.format;
                                         image->allocate(image->read.width, image->read.height, 0);
                                         image->reading = true;
                                         image->failure = nullptr;
                                         image->dibBytes = 0;
                                         if (dib && image->read.onCpu)
                                             image->dibBytes = image->format == Media::PixelFormat::B8G8R8X8_UNORM ? 3
                                                               : image->format == Media::PixelFormat::B8G8R8A8_UNORM
                                                                   ? 4
                                                                   : 0;
                                     }
                                     self->costs.conversion += Platform::Os::performanceCounter() - rendered;
                                     self->reads.post(0, [self, image] { image->finishRead(self->costs.readBack); });
                                     self->video.store(f, std::move(image));
                                 });
    worker.waitForRequests();
}

void OutputCaches::loadAudio(void* context, int32_t frame, int32_t format)
{
    auto* self = static_cast<OutputCaches*>(context);
    auto& worker = self->render.audio;
    worker.requestRenderingAudio(Render::RenderTaskType::Other, frame,
                                 [self, format](int32_t f, Media::AudioBuffer& block) {
                                     std::shared_ptr<Media::RawAudioBuffer> raw = self->blocks.take();
                                     raw->format = format;
                                     raw->channels = 2;
                                     raw->bitsPerSample = format == 1 ? 16 : 32;
                                     raw->blockAlign = format == 1 ? 4 : 8;
                                     block.convertTo(*raw);
                                     self->audio.store(f, std::move(raw));
                                 });
    worker.waitForRequests();
}

OutputFile::OutputFile(OutputCaches& caches, std::wstring fileName, bool notifyComplete)
    : caches(caches), editService(caches.edit), fileName(std::move(fileName)), notifyComplete(notifyComplete)
{
    scene = editService.getCurrentScene();
    if (scene) {
        lastFrame = scene->lastFrame;
        width = scene->width;
        height = scene->height;
        videoRate = scene->videoRate;
        videoScale = scene->videoScale;
        audioRate = scene->audioRate;
    }
    caches.video.clear();
    caches.audio.clear();
    caches.costs.reset();
    caches.video.setCapacity(videoBufferSize);
    caches.audio.setCapacity(audioBufferSize);

    startFrame = 0;
    frameCount = lastFrame + 1;
    if (scene && scene->frameRangeStart >= 0 && scene->frameRangeEnd >= 0) {
        startFrame = std::min(lastFrame, scene->frameRangeStart);
        frameCount = std::min(lastFrame, scene->frameRangeEnd) - startFrame + 1;
    }
    const double a = audioRate, r = videoRate, s = videoScale;
    startSample = std::llround(a * startFrame * s / r);
    sampleCount = std::llround(a * frameCount * s / r);
}

int64_t OutputFile::frameSample(int64_t frame) const
{
    return std::llround(static_cast<double>(audioRate) * static_cast<double>(frame) * videoScale / videoRate);
}

std::shared_ptr<Media::ImageBuffer> OutputFile::getVideoFrame(int32_t frame, int32_t format, bool straightAlpha)
{
    return readVideoFrame(frame, OutputCaches::videoParameter(format, straightAlpha));
}

std::shared_ptr<Media::ImageBuffer> OutputFile::getVideoFrameForDib(int32_t frame, int32_t format, bool straightAlpha)
{
    return readVideoFrame(frame, OutputCaches::videoParameter(format, straightAlpha, true));
}

const uint8_t* OutputFile::dibRows(const Media::ImageBuffer& image, uint16_t bitCount)
{
    const auto& pooled = static_cast<const PooledImage&>(image);
    return pooled.dibBytes != 0 && pooled.dibBytes * 8 == bitCount ? pooled.data.as<const uint8_t>() : nullptr;
}

std::shared_ptr<Media::ImageBuffer> OutputFile::readVideoFrame(int32_t frame, int32_t parameter)
{
    const int32_t c = std::clamp(frame, 0, std::max(lastFrame, 0));
    const int32_t end = std::min(lastFrame, std::max(c + videoBufferSize / 2, 0));
    for (int32_t k = c; k <= end; ++k) caches.video.preLoad(k, parameter);
    std::shared_ptr<Media::ImageBuffer> image = caches.video.get(c, parameter);
    if (image) {
        auto& pooled = static_cast<PooledImage&>(*image);
        pooled.finishRead(caches.costs.readBack);
        pooled.takeFailure();
    }
    return image;
}

void PooledImage::finishRead(std::atomic<int64_t>& spent)
{
    std::lock_guard lock(readMutex);
    if (!reading) return;
    reading = false;
    const int64_t before = Platform::Os::performanceCounter();
    Media::FrameRead done = std::move(read);
    try {
        if (dibBytes)
            done.finishAsDib(data.data(), (width * dibBytes + 3) & ~3u, dibBytes);
        else
            done.finish(data.data(), pitch);
    } catch (...) {
        failure = std::current_exception();
    }
    spent += Platform::Os::performanceCounter() - before;
}

void PooledImage::takeFailure()
{
    std::lock_guard lock(readMutex);
    if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
}

std::shared_ptr<Media::RawAudioBuffer> OutputFile::getAudioFrame(int32_t frame, int32_t format)
{
    const int32_t c = std::clamp(frame, 0, std::max(lastFrame, 0));
    const int32_t end = std::min(lastFrame, std::max(c + audioBufferSize / 2, 0));
    for (int32_t k = c; k <= end; ++k) caches.audio.preLoad(k, format);
    return caches.audio.get(c, format);
}

void OutputFile::readAudio(Media::RawAudioBuffer& buffer, int64_t start, uint32_t length, int32_t format)
{
    buffer.format = format;
    buffer.channels = 2;
    buffer.bitsPerSample = format == 1 ? 16 : 32;
    buffer.blockAlign = format == 1 ? 4 : 8;
    const uint64_t bytes = static_cast<uint64_t>(length) * buffer.blockAlign;
    buffer.data.allocMemory(static_cast<uint32_t>((bytes + 63) / 64 * 64));
    buffer.data.setSize(static_cast<uint32_t>(bytes));
    buffer.samples = static_cast<int>(length);
    if (length == 0) return;
    // The frame whose block holds the start.
    int64_t k = start * videoRate / (static_cast<int64_t>(videoScale) * audioRate);
    if (k < 0) k = 0;
    uint32_t done = 0;
    auto* out = buffer.data.as<uint8_t>();
    const size_t align = static_cast<size_t>(buffer.blockAlign);
    while (k <= lastFrame && done < length) {
        const int64_t first = frameSample(k);
        const int64_t next = frameSample(k + 1);
        const int64_t at = start + done;
        if (next > at) {
            const int64_t offset = at - first;
            const uint32_t want = static_cast<uint32_t>(std::min<int64_t>(next - at, int64_t{length} - done));
            auto block = getAudioFrame(static_cast<int32_t>(k), format);
            uint32_t copied = 0;
            if (block && block->blockAlign == buffer.blockAlign && block->samples > offset) {
                copied = static_cast<uint32_t>(std::min<int64_t>(block->samples - offset, want));
                std::memcpy(out + done * align, block->data.as<const uint8_t>() + offset * align, copied * align);
            }
            // A block that is missing or short is silence, so later samples stay in place.
            if (copied < want) std::memset(out + (done + copied) * align, 0, (want - copied) * align);
            done += want;
        }
        ++k;
    }
    if (done < length) {
        buffer.samples = static_cast<int>(done);
        buffer.data.setSize(done * static_cast<uint32_t>(buffer.blockAlign));
    }
}

void OutputFile::setVideoBufferSize(int32_t n)
{
    videoBufferSize = std::max(n, 1);
    caches.video.setCapacity(videoBufferSize);
}

void OutputFile::setAudioBufferSize(int32_t n)
{
    audioBufferSize = std::max(n, 1);
    caches.audio.setCapacity(audioBufferSize);
}

}  // namespace Plugin
