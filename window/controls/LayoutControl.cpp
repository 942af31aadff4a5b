#include "window/controls/LayoutControl.h"

#include <algorithm>
#include <cmath>

#include "core/GlobalTables.h"
#include "core/TranslateService.h"
#include "window/WindowClient.h"

namespace Control {

void LayoutControl::leaveMouseService(Window::WindowMouse& control)
{
    if (control.service) control.service->unregisterMouse(control);
}

void LayoutControl::updateLayout()
{
    WindowControl::updateLayout();
    const Window::MouseRect r = controlRect;
    const float w = static_cast<float>(r.width), h = static_cast<float>(r.height);
    setRect(r.x + static_cast<int32_t>(w * leftRatio), r.y + static_cast<int32_t>(h * topRatio),
            r.x + static_cast<int32_t>(w * rightRatio), r.y + static_cast<int32_t>(h * bottomRatio));
}

void RectControl::paint()
{
    if (nothingVisible(*this)) return;
    PaintSection section(*this);
    if (fillBrush >= 0) fillBackground(*brushes->brush(fillBrush));
    if (onPaint) onPaint(*this);
}

void TextControl::paint()
{
    if (nothingVisible(*this)) return;
    PaintSection section(*this);
    const int32_t pad = borderBrush >= 0 ? 2 : 0;
    const int32_t w = controlRect.width, h = controlRect.height;
    if (backgroundBrush >= 0) fillBackground(*brushes->brush(backgroundBrush));
    if (const auto& layout = layout_.get(format(), text)) {
        const int32_t tw = layout_.width, th = layout_.height;
        int32_t x = pad, y = pad;
        if (alignment >= 0 && alignment <= 2) y = pad + (h - th) / 2;
        if (alignment == 1) x = pad + (w - tw) / 2;
        if (alignment == 2)
            Resource::TextLayout::setTrimming(*layout, static_cast<float>(w - 4), format().getTrimmingSign().get());
        drawTextLayout(*layout, static_cast<float>(x), static_cast<float>(y), *brushes->brush(textBrush));
    }
    if (borderBrush >= 0)
        drawRectangle(0, 0, static_cast<float>(w), static_cast<float>(h), *brushes->brush(borderBrush), 2);
}

int32_t titleHeaderHeight()
{
    return Global::titleHeaderHeight > 0 ? Global::titleHeaderHeight : 22;
}

TitleHeaderControl::TitleHeaderControl(Window::WindowControlHost& host_, std::wstring title_)
    : WindowControlRenderTarget(host_, 0, 0, 0, titleHeaderHeight() + 2), title(std::move(title_))
{
    LayoutControl::leaveMouseService(*this);
    TitleHeaderControl::updateLayout();
}

void TitleHeaderControl::updateLayout()
{
    if (host->owner && host->owner->isFloating()) {
        visible = false;
        setRect(0, 0, 0, 0);
        return;
    }
    visible = true;
    WindowControl::updateLayout();
}

void TitleHeaderControl::paint()
{
    if (nothingVisible(*this)) return;
    PaintSection section(*this);
    const float t = static_cast<float>(titleHeaderHeight());
    const float w = static_cast<float>(controlRect.width), h = static_cast<float>(controlRect.height);
    fillRectangle(0, 0, w, t, *brushes->brush(brushTitleHeader));
    fillRectangle(0, t, w, h, *brushes->brush(brushBackground));
    std::wstring shown = title;
    if (Translate::translationActive)
        if (const Translate::TranslateService* s = Translate::translateService()) shown = s->translateMenu(title);
    const auto& text = *brushes->brush(brushText);
    if (const auto& layout = titleLayout_.get(uiFormat(), shown))
        drawTextLayout(*layout, 3, std::floor((t - static_cast<float>(titleLayout_.height)) / 2) + 1, text);
    if (!secondText.empty())
        if (const auto& second = secondLayout_.get(uiFormat(), secondText))
            drawTextLayout(*second, static_cast<float>(titleLayout_.width + 9),
                           std::floor((t - static_cast<float>(secondLayout_.height)) / 2) + 1, text);
}

}  // namespace Control
