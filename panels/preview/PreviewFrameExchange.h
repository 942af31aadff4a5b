#pragma once
// How a preview frame crosses from the render thread to the interface: the
// CPU copy of the frame and the anchors it carries. The render thread adds
// the grid lines, refreshes the copy, swaps the anchors into the pending
// list and posts the frame-ready command; the interface thread takes the
// pending anchors once. The audio of the same frame leaves its levels here.
// Shared with the requests in flight, so that a frame
// arriving after its window was rebuilt lands nowhere harmful.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "render/AnchorList.h"
#include "render/LevelMeter.h"

namespace Media {
class PreviewFrameImage;
class RenderBuffer;
}  // namespace Media

namespace Component {

// The scene's grid as the request saw it: copied on the interface thread,
// because the grid dialog may change the scene's lists while a frame renders.
struct PreviewGrid {
    bool on = false;
    int32_t width = 0, height = 0;
    std::vector<int32_t> guidesX, guidesY;

    // Grid lines (type 13, their ends as snap points) for a frame of that size,
    // in normalised frame coordinates.
    void addLines(uint32_t frameWidth, uint32_t frameHeight, Anchor::AnchorList& anchors) const;
};

class PreviewFrameExchange {
public:
    // image: the CPU copy frames go into; null drops the pixels (no GPU).
    explicit PreviewFrameExchange(std::unique_ptr<Media::PreviewFrameImage> image);
    ~PreviewFrameExchange();
    PreviewFrameExchange(const PreviewFrameExchange&) = delete;
    PreviewFrameExchange& operator=(const PreviewFrameExchange&) = delete;

    // Interface thread, with a request: the grid its frame is drawn with
    // (the lists' room is kept, so a request allocates nothing).
    void setGrid(const PreviewGrid& grid, bool on);
    // Render thread: the rendered frame's grid lines, pixels and anchors.
    void deliver(int32_t frame, Media::RenderBuffer& rendered, Anchor::AnchorList& anchors);
    // Render thread, once the image holds the frame: the anchors become the
    // pending ones (those the interface never took are dropped) and the
    // frame-ready command goes to the interface thread.
    void publish(int32_t frame, Anchor::AnchorList& anchors);
    // Interface thread: the pending anchors into shown when a frame brought
    // new ones; shown's previous items are dropped. False when none came.
    bool take(Anchor::AnchorList& shown);

    Media::PreviewFrameImage* image() const { return image_.get(); }

    // Render thread: one channel's (0 or 1) peak and RMS amplitude become
    // its four levels in dB (peak, RMS, peak, RMS).
    void setChannelLevels(int channel, float peak, float rms);
    // Interface thread: the preview's own levels.
    void copyLevels(Render::LevelRecord& into);

private:
    std::unique_ptr<Media::PreviewFrameImage> image_;
    std::mutex mutex_;
    PreviewGrid grid_;
    Anchor::AnchorList pending_;
    bool fresh_ = false;
    std::mutex levelsMutex_;
    Render::LevelRecord levels_;
};

}  // namespace Component
