#include "panels/preview/PreviewControl.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "core/GlobalTables.h"
#include "core/Log.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "media/PixelFormat.h"
#include "media/resource/PreviewFrameImage.h"
#include "panels/preview/PreviewFrameExchange.h"
#include "window/Menu.h"
#include "window/controls/ControlPaint.h"

namespace Component {

namespace {
constexpr int brushOutsideDisplay = 71;
}

PreviewVideoControl::PreviewVideoControl(Window::WindowControl& parent, PreviewControl& owner_)
    : AnchorWindowControl(parent, 0, 0, 0, 0), owner(owner_)
{
}

void PreviewVideoControl::procPaint()
{
    if (!visible || controlRect.width <= 0 || controlRect.height <= 0) return;
    const Platform::Draw::Rect r = owner.getDisplayRect();
    {
        Control::PaintSection section(*this);
        fillBackground(*brushes->brush(brushOutsideDisplay));
        const auto& bitmap = owner.getBitmap();
        if (bitmap && bitmap->pixelSize().width != 0 && bitmap->pixelSize().height != 0) {
            // Enlarged pictures keep their pixels; reduced ones are averaged.
            const auto mode = *owner.zoom >= 100 ? Platform::Draw::InterpolationMode::nearestNeighbor
                                                 : Platform::Draw::InterpolationMode::multiSampleLinear;
            drawBitmap(*bitmap, r.left, r.top, r.right, r.bottom, 1.0f, mode);
        }
        if (r.left != videoRect.left || r.top != videoRect.top || r.right != videoRect.right ||
            r.bottom != videoRect.bottom) {
            videoRect = {r.left, r.top, r.right, r.bottom};
            layoutAnchors();
        }
        drawAnchors();
    }
}

PreviewControl::PreviewControl(Window::WindowControlHost& host, int32_t* zoom_, int32_t x, int32_t y, int32_t width,
                               int32_t height)
    : WindowControlRenderTarget(host, x, y, width, height),
      zoom(zoom_),
      scrollBarSize(Global::scrollBarSize > 0 ? Global::scrollBarSize : 20),
      layout(*this, 0, 0, 0, 0),
      video(layout, *this),
      horizontal(*this, 0, -scrollBarSize, -scrollBarSize, scrollBarSize),
      vertical(*this, -scrollBarSize, 0, scrollBarSize, 0)
{
    Control::LayoutControl::leaveMouseService(*this);
    // Built as in scroll mode; the first display rectangle settles it.
    video.setPlacement(0, 0, -scrollBarSize, -scrollBarSize);
    horizontal.onScroll = [this](Control::ScrollBarControl&, int32_t wanted) { scrollTo(wanted, vertical.viewStart); };
    vertical.onScroll = [this](Control::ScrollBarControl&, int32_t wanted) { scrollTo(horizontal.viewStart, wanted); };
}

PreviewControl::~PreviewControl() = default;

void PreviewControl::relayout()
{
    layout.updateLayout();
    video.updateLayout();
    horizontal.updateLayout();
    vertical.updateLayout();
}

float PreviewControl::centreFraction(const Control::ScrollBarControl& bar)
{
    const double n = static_cast<double>(int64_t{bar.maximum} - bar.minimum + 1);
    return static_cast<float>(((static_cast<double>(bar.viewStart) + bar.viewEnd + 1) * 0.5 - bar.minimum) / n);
}

void PreviewControl::setView(Control::ScrollBarControl& bar, int32_t visibleSize, float fraction)
{
    bar.setViewRange(0, visibleSize);
    bar.setRatioPosition(fraction);
}

void PreviewControl::setScrollMode(bool on, int32_t cw, int32_t ch)
{
    if (!on) {
        if (!scrolling) return;
        scrolling = false;
        horizontal.setPlacement(-1, -1, -1, -1);
        vertical.setPlacement(-1, -1, -1, -1);
        horizontal.visible = vertical.visible = false;
        video.setPlacement(0, 0, 0, 0);
        relayout();
        return;
    }
    float fx = 0.5f, fy = 0.5f;
    if (scrolling) {
        if (horizontal.maximum == cw && vertical.maximum == ch) return;
        fx = centreFraction(horizontal);
        fy = centreFraction(vertical);
    } else {
        scrolling = true;
        const int32_t t = scrollBarSize;
        horizontal.setPlacement(0, -t, -t, t);
        vertical.setPlacement(-t, 0, t, 0);
        horizontal.visible = vertical.visible = true;
        video.setPlacement(0, 0, -t, -t);
        relayout();
    }
    horizontal.minimum = std::min(cw, 0);
    horizontal.maximum = std::max(cw, 0);
    vertical.minimum = std::min(ch, 0);
    vertical.maximum = std::max(ch, 0);
    horizontal.setViewRange(horizontal.viewStart, horizontal.viewEnd);
    vertical.setViewRange(vertical.viewStart, vertical.viewEnd);
    setView(horizontal, video.controlRect.width, fx);
    setView(vertical, video.controlRect.height, fy);
    horizontal.paint();
    vertical.paint();
}

void PreviewControl::resize()
{
    relayout();
    if (!scrolling) return;
    const float fx = centreFraction(horizontal), fy = centreFraction(vertical);
    setView(horizontal, video.controlRect.width, fx);
    setView(vertical, video.controlRect.height, fy);
}

void PreviewControl::scrollTo(int32_t x, int32_t y)
{
    for (auto [bar, wanted] : {std::pair{&horizontal, x}, std::pair{&vertical, y}}) {
        if (wanted == bar->viewStart) continue;
        const int32_t length = bar->viewEnd - bar->viewStart;
        const int32_t start = std::clamp(wanted, bar->minimum, std::max(bar->minimum, bar->maximum - length));
        bar->setViewRange(start, start + length);
        bar->paint();
        video.paint();
    }
}

Platform::Draw::Rect PreviewControl::getDisplayRect()
{
    const int32_t aw = areaWidth(), ah = areaHeight();
    if (!bitmap_) {
        setScrollMode(false, 0, 0);
        return {0, 0, 0, 0};
    }
    const uint32_t iw = bitmap_->pixelSize().width, ih = bitmap_->pixelSize().height;
    const int32_t z = *zoom;
    if (z < 1) {
        setScrollMode(false, 0, 0);
        const float faw = static_cast<float>(aw), fah = static_cast<float>(ah);
        if (iw == 0 || ih == 0) return {0, 0, 0, 0};
        const uint64_t uaw = static_cast<uint32_t>(std::max(aw, 0)), uah = static_cast<uint32_t>(std::max(ah, 0));
        if (uint64_t{iw} * uah > uint64_t{ih} * uaw) {
            const float h = static_cast<float>(ih) * faw / static_cast<float>(iw);
            const float y = (fah - h) * 0.5f;
            return {0, y, faw, y + h};
        }
        const float w = static_cast<float>(iw) * fah / static_cast<float>(ih);
        const float x = (faw - w) * 0.5f;
        return {x, 0, x + w, fah};
    }
    const float w = static_cast<float>(iw) * static_cast<float>(z) * 0.01f;
    const float h = static_cast<float>(ih) * static_cast<float>(z) * 0.01f;
    int32_t x = (aw - static_cast<int32_t>(w)) / 2;
    int32_t y = (ah - static_cast<int32_t>(h)) / 2;
    if (x >= 0 && y >= 0) {
        setScrollMode(false, 0, 0);
    } else {
        setScrollMode(true, static_cast<int32_t>(std::lround(w)), static_cast<int32_t>(std::lround(h)));
        if (x < 0) x = -horizontal.viewStart;
        if (y < 0) y = -vertical.viewStart;
    }
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    return {fx, fy, fx + w, fy + h};
}

int32_t PreviewControl::getFitZoom() const
{
    if (!bitmap_ || bitmap_->pixelSize().width == 0 || bitmap_->pixelSize().height == 0) return 100;
    const uint32_t aw = static_cast<uint32_t>(std::max(areaWidth(), 0));
    const uint32_t ah = static_cast<uint32_t>(std::max(areaHeight(), 0));
    return static_cast<int32_t>(
        std::min(ah * 100u / bitmap_->pixelSize().height, aw * 100u / bitmap_->pixelSize().width));
}

void PreviewControl::makeBitmap(Media::PreviewFrameImage& image)
{
    std::lock_guard lock(image.mutex);
    if (image.image.width == 0 || image.image.height == 0) {
        bitmap_.reset();
        return;
    }
    // The same size again (every frame of a scene): its pixels into the bitmap
    // nobody else holds.
    const Media::ImageBuffer& i = image.image;
    if (bitmap_ && bitmap_.use_count() == 1 && i.format == Media::PixelFormat::R8G8B8A8_UNORM &&
        bitmap_->pixelSize().width == i.width && bitmap_->pixelSize().height == i.height &&
        bitmap_->pixelFormat().format == Media::PixelFormat::R8G8B8A8_UNORM &&
        !Platform::Draw::failed(bitmap_->copyFromMemory(i.data.data(), i.pitch)))
        return;
    auto made = i.createRenderTargetBitmap(*target, Platform::Draw::AlphaMode::ignore);
    bitmap_ = made.get();
}

void PreviewControl::updateFrame(Media::PreviewFrameImage& image, PreviewFrameExchange& exchange)
{
    makeBitmap(image);
    exchange.take(video.anchors);
    video.layoutAnchors();
    video.paint();
}

void PreviewControl::showPlaybackFrame(Media::PreviewFrameImage& image)
{
    makeBitmap(image);
    video.anchors.clear();
    video.layoutAnchors();
    video.paint();
}

void PreviewControl::paint()
{
    if (!visible || controlRect.width <= 0 || controlRect.height <= 0) return;
    Control::PaintSection section(*this);
    video.paint();
    if (horizontal.visible) horizontal.paint();
    if (vertical.visible) vertical.paint();
}

std::vector<int32_t> PreviewControl::zoomLevels(const std::wstring& text)
{
    std::vector<int32_t> levels;
    size_t from = 0;
    while (from <= text.size()) {
        size_t to = text.find(L',', from);
        if (to == std::wstring::npos) to = text.size();
        const std::wstring piece = text.substr(from, to - from);
        from = to + 1;
        size_t i = 0;
        while (i < piece.size() && (piece[i] == L' ' || piece[i] == L'\t')) ++i;
        if (i == piece.size()) continue;  // empty
        // A number with its sign, what follows it ignored.
        size_t j = i;
        if (j < piece.size() && (piece[j] == L'-' || piece[j] == L'+')) ++j;
        const size_t digits = j;
        while (j < piece.size() && piece[j] >= L'0' && piece[j] <= L'9' && j - digits < 9) ++j;
        if (j == digits) {
            System::Log::warnW("Component::PreviewControl::fillZoomMenu", L"invalid preview zoom. [%s]", piece);
            continue;
        }
        const int32_t value = std::stoi(piece.substr(i, j - i));
        if (value >= 0) levels.push_back(value);
    }
    return levels;
}

void PreviewControl::fillZoomMenu(Window::BaseMenu& menu)
{
    std::wstring list;
    if (auto* settings = System::getInstance<Setting::SettingService>())
        list = System::String::utf8ToWide(settings->config.getValue("PreviewZoom").text);
    for (const int32_t level : zoomLevels(list)) {
        menu.insertItem(level == 0 ? std::wstring(L"WindowSize") : std::to_wstring(level) + L"%",
                        [this, level] {
                            *zoom = level;
                            paint();
                        })
            .setRadioCheck()
            .check(level == *zoom);
    }
}

}  // namespace Component
