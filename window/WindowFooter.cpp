#include "window/WindowFooter.h"

#include <algorithm>
#include <cmath>

#include "core/TranslateService.h"
#include "media/resource/RenderTargetWindow.h"
#include "media/resource/TextFormatList.h"
#include "window/WindowMouse.h"

namespace Window {

namespace {

// Theme brushes.
constexpr int footerBrush = 10, progressBrush = 11, barBrush = 12, textBrush = 14;

}  // namespace

WindowFooter::WindowFooter(Media::RenderTargetWindow& window, Resource::TextFormat& format, WindowMouseService* mouse,
                           int height)
    : RenderTarget(window.target, window.drawCounter),
      window_(window),
      format_(format),
      mouse_(mouse),
      height_(std::max(height, 0))
{
    owner = &window;
}

void WindowFooter::setText(const wchar_t* left, const wchar_t* right)
{
    bool changed = false;
    if (left && leftText_ != left) {
        leftText_ = left;
        changed = true;
    }
    if (right && rightText_ != right) {
        rightText_ = right;
        changed = true;
    }
    if (changed) draw();
}

void WindowFooter::setProgress(const std::wstring& message, const wchar_t* detail, float progress)
{
    std::wstring text = Translate::translateMessage(message);
    if (detail) text += std::wstring(L" ") + detail;
    if (text == progressMessage_) {
        // NaN never equals: it counts as a change.
        if (progress == progress_) return;
        progress_ = progress;
        draw();
        return;
    }
    const bool wasBusy = !progressMessage_.empty();
    progressMessage_ = std::move(text);
    const bool busy = !progressMessage_.empty();
    if (mouse_ && busy != wasBusy) {
        mouse_->cursor.wanted = busy ? &WindowMouseService::wait : &WindowMouseService::arrow;
        mouse_->cursor.updateWindowCursor();
    }
    progress_ = progress;
    draw();
}

void WindowFooter::draw()
{
    target = window_.target;
    if (!target) return;
    ++draws_;
    const int clientWidth = window_.area.width, clientHeight = window_.area.height;
    const int top = clientHeight - height_;
    DrawSection strip(*this, 0, top, clientWidth, clientHeight);
    const int w = area.width, h = area.height;
    const bool busy = !progressMessage_.empty();
    if (busy) {
        fillBackground(*window_.brush(progressBrush));
        if (progress_ > 0)
            fillRectangle(0, 0, std::trunc(static_cast<float>(w) * std::min(progress_, 1.0f)), static_cast<float>(h),
                          *window_.brush(barBrush));
    } else {
        fillBackground(*window_.brush(footerBrush));
    }
    const int pad = h / 3;
    const std::wstring& leftText = busy ? progressMessage_ : leftText_;
    const auto& text = *window_.brush(textBrush);
    const auto right = Resource::TextLayout::create(rightText_.c_str(), rightText_.size(), format_.get());
    const auto rightSize = Resource::TextLayout::getSize(*right);
    const int rightX = w - static_cast<int>(std::ceil(rightSize.width)) - pad;
    const int rightY = (h - static_cast<int>(std::ceil(rightSize.height))) / 2;
    drawTextLayout(*right, static_cast<float>(rightX), static_cast<float>(rightY), text);
    // The left item ends where the right text begins; a right text wider
    // than the strip leaves it no room at all.
    const int leftEdge = std::clamp(rightX - pad, 0, clientWidth);
    DrawSection leftPart(*this, 0, top, leftEdge, clientHeight);
    if (leftEdge > 0) {
        const auto left = Resource::TextLayout::create(leftText.c_str(), leftText.size(), format_.get());
        const auto leftSize = Resource::TextLayout::getSize(*left);
        drawTextLayout(*left, static_cast<float>(pad),
                       static_cast<float>((h - static_cast<int>(std::ceil(leftSize.height))) / 2), text);
    }
}

}  // namespace Window
