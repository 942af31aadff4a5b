#include "panels/preview/PreviewFrameExchange.h"

#include "core/EventService.h"
#include "media/resource/PreviewFrameImage.h"
#include "media/resource/RenderBuffer.h"

namespace Component {

namespace {

void addLine(Anchor::AnchorList& anchors, Anchor::Point a, Anchor::Point b)
{
    const Anchor::Point ends[2] = {a, b};
    Anchor::AnchorItem& item = anchors.addItem(Anchor::AnchorItem::typeGridLine, ends);
    item.flags = Anchor::AnchorItem::flagSnapGuides;
    item.index = 0;
    item.planePoints[0] = a;
    item.planePoints[1] = b;
    item.planePointCount = 2;
}

// A guide's place: from the near edge when not negative, else from the far one.
float guidePosition(int32_t v, float half)
{
    return v >= 0 ? static_cast<float>(v) / half - 1 : static_cast<float>(v) / half + 1;
}

bool onFrame(float p)
{
    return p >= -1 && p <= 1;
}

}  // namespace

void PreviewGrid::addLines(uint32_t frameWidth, uint32_t frameHeight, Anchor::AnchorList& anchors) const
{
    if (!on) return;
    const float hw = static_cast<float>(frameWidth) * 0.5f, hh = static_cast<float>(frameHeight) * 0.5f;
    if (hw <= 0 || hh <= 0) return;
    if (width >= 8)
        for (int32_t k = 0;; ++k) {
            const float e = static_cast<float>(k) * static_cast<float>(width) / hw;
            if (!(e <= 1)) break;
            addLine(anchors, {e, -1}, {e, 1});
            if (k > 0) addLine(anchors, {-e, -1}, {-e, 1});
        }
    if (height >= 8)
        for (int32_t k = 0;; ++k) {
            const float e = static_cast<float>(k) * static_cast<float>(height) / hh;
            if (!(e <= 1)) break;
            addLine(anchors, {1, e}, {-1, e});
            if (k > 0) addLine(anchors, {1, -e}, {-1, -e});
        }
    for (int32_t v : guidesX) {
        const float m = guidePosition(v, hw);
        if (onFrame(m)) addLine(anchors, {m, 1}, {m, -1});
    }
    for (int32_t v : guidesY) {
        const float o = guidePosition(v, hh);
        if (onFrame(o)) addLine(anchors, {1, -o}, {-1, -o});
    }
}

PreviewFrameExchange::PreviewFrameExchange(std::unique_ptr<Media::PreviewFrameImage> image) : image_(std::move(image))
{
    pending_.reserve(256, 1024);
}

PreviewFrameExchange::~PreviewFrameExchange() = default;

void PreviewFrameExchange::setGrid(const PreviewGrid& grid, bool on)
{
    std::lock_guard lock(mutex_);
    grid_.on = on;
    grid_.width = grid.width;
    grid_.height = grid.height;
    grid_.guidesX.assign(grid.guidesX.begin(), grid.guidesX.end());
    grid_.guidesY.assign(grid.guidesY.begin(), grid.guidesY.end());
}

void PreviewFrameExchange::deliver(int32_t frame, Media::RenderBuffer& rendered, Anchor::AnchorList& anchors)
{
    {
        std::lock_guard lock(mutex_);
        grid_.addLines(rendered.width, rendered.height, anchors);
    }
    if (image_) image_->update(rendered);
    publish(frame, anchors);
}

void PreviewFrameExchange::publish(int32_t frame, Anchor::AnchorList& anchors)
{
    {
        std::lock_guard lock(mutex_);
        pending_.clear();
        if (&anchors != &pending_) pending_.swap(anchors);
        fresh_ = true;
    }
    Event::postEventCommand(Event::EventCommandType::VideoRendered, frame);
}

void PreviewFrameExchange::setChannelLevels(int channel, float peak, float rms)
{
    const float p = Render::LevelMeter::toDecibels(peak), r = Render::LevelMeter::toDecibels(rms);
    std::lock_guard lock(levelsMutex_);
    float* out = levels_.levels.data() + (channel == 0 ? 0 : 4);
    out[0] = p;
    out[1] = r;
    out[2] = p;
    out[3] = r;
}

void PreviewFrameExchange::copyLevels(Render::LevelRecord& into)
{
    std::lock_guard lock(levelsMutex_);
    into = levels_;
}

bool PreviewFrameExchange::take(Anchor::AnchorList& shown)
{
    std::lock_guard lock(mutex_);
    if (!fresh_) return false;
    pending_.swap(shown);
    pending_.clear();
    fresh_ = false;
    return true;
}

}  // namespace Component
