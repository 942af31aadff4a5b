#include "window/controls/ButtonControl.h"

#include <algorithm>
#include <cmath>

#include "core/SettingService.h"
#include "core/Singleton.h"
#include "window/ToolTips.h"

namespace Control {

using Platform::Draw::Point;

const std::shared_ptr<Platform::Text::TextLayout>& LabelLayout::get(Resource::TextFormat& format,
                                                                    const std::wstring& text)
{
    if (layout_ && text == text_ && &format == format_) return layout_;
    // The same format takes the new text into the layout it has: a changing
    // value's label allocates nothing once warm.
    const bool reuse = layout_ && &format == format_ && !text.empty();
    text_ = text;
    format_ = &format;
    width = height = 0;
    if (reuse) {
        Resource::TextLayout::setText(*layout_, text.c_str(), text.size());
    } else {
        layout_.reset();
        if (text.empty()) return layout_;
        layout_ = Resource::TextLayout::create(text.c_str(), text.size(), format.get());
    }
    const Resource::TextLayout::Size size = Resource::TextLayout::getSize(*layout_);
    width = static_cast<int32_t>(std::ceil(size.width));
    height = static_cast<int32_t>(std::ceil(size.height));
    return layout_;
}

// --- ButtonControl -------------------------------------------------------------

void ButtonControl::takeClick()
{
    if (service && service->getPressed() == this) service->beginClick();
}

void ButtonControl::leftDown(int, int)
{
    takeClick();
    paint();
    clicked();
}

void ButtonControl::clicked()
{
    // The callback may delete the button: nothing may follow it.
    if (onClick) onClick(*this);
}

void ButtonControl::mouseEnter()
{
    paint();
}

void ButtonControl::mouseLeave()
{
    paint();
}

void ButtonControl::pressCancel()
{
    paint();
}

void ButtonControl::hoverTip()
{
    if (!toolTip.empty()) Window::ToolTips::showAtCursor(toolTip, -1);
}

// --- BitmapButtonControl -------------------------------------------------------------

void BitmapButtonControl::paint()
{
    if (nothingVisible(*this)) return;
    PaintSection section(*this);
    const float w = static_cast<float>(controlRect.width), h = static_cast<float>(controlRect.height);
    if (backgroundBrush >= 0)
        fillRectangle(0, 0, w, h, themeBrush(selected || hovered || pressed ? stateColor() : backgroundBrush));
    if (bitmap) drawBitmap(*bitmap, 0, 0, w, h, 1.0f);
    if (selected) drawRectangle(0, 0, w, h, themeBrush(brushBorder), 2);
}

// --- IconButtonControl -------------------------------------------------------------

void IconButtonControl::paint()
{
    if (nothingVisible(*this)) return;
    PaintSection section(*this);
    const float w = static_cast<float>(controlRect.width), h = static_cast<float>(controlRect.height);
    if (selected || iconBrush >= 0) {
        const bool idle = backgroundBrush >= 0 && iconBrush >= 0 && !hovered && !pressed;
        fillRectangle(0, 0, w, h, themeBrush(idle ? backgroundBrush : stateColor()));
    } else if (backgroundBrush >= 0) {
        fillRectangle(0, 0, w, h, themeBrush(backgroundBrush));
    }
    const int colour = iconBrush >= 0 ? iconBrush : selected ? (enabled ? brushText : brushTextDisable) : stateColor();
    drawIcon(icon, 0, 0, w, h, themeBrush(colour));
    if (selected) drawRectangle(0, 0, w, h, themeBrush(brushBorder), 2);
}

// --- RepeatClickButtonControl -------------------------------------------------------------

namespace {

void repeatTimes(uint32_t& delay, uint32_t& interval)
{
    delay = 500;
    interval = 100;
    if (auto* settings = System::getInstance<Setting::SettingService>()) {
        delay = static_cast<uint32_t>(std::max(1, settings->keyRepeatDelay));
        interval = static_cast<uint32_t>(std::max(1, settings->keyRepeatInterval));
    }
}

}  // namespace

RepeatClickButtonControl::~RepeatClickButtonControl()
{
    try {
        timer_.clear();
    } catch (const std::exception&) {
        // A destructor lets nothing escape.
    }
}

void RepeatClickButtonControl::leftDown(int, int)
{
    if (onPress) onPress(*this);
    takeClick();
    paint();
    if (onClick) onClick(*this);
    uint32_t delay, interval;
    repeatTimes(delay, interval);
    period_ = delay;
    timer_.set(delay, [this] { tick(); });
}

void RepeatClickButtonControl::tick()
{
    uint32_t delay, interval;
    repeatTimes(delay, interval);
    if (period_ != interval) {
        period_ = interval;
        timer_.set(interval, [this] { tick(); });
    }
    if (onClick) onClick(*this);
}

void RepeatClickButtonControl::pressCancel()
{
    timer_.clear();
    period_ = 0;
    paint();
    if (onRelease) onRelease(*this);
}

// --- TextButtonControl -------------------------------------------------------------

void TextButtonControl::paint()
{
    if (nothingVisible(*this)) return;
    PaintSection section(*this);
    const int32_t w = controlRect.width, h = controlRect.height;
    fillRectangle(0, 0, static_cast<float>(w), static_cast<float>(h), themeBrush(stateColor()));
    const auto& layout = layout_.get(textFormat(), label);
    const int32_t tw = layout_.width, th = layout_.height;
    int32_t x = 0, y = 0;
    switch (labelStyle) {
        case 0:
        case 2:
            x = (w - tw) / 2;
            y = (h - th) / 2;
            break;
        case 1:
            x = th / 6;
            y = (h - th) / 2;
            break;
        default:
            break;
    }
    x = std::max(x, 3);
    y = std::max(y, 3);
    if (layout) {
        if (labelStyle == 2)
            Resource::TextLayout::setTrimming(*layout, static_cast<float>(w - 4), textFormat().getTrimmingSign().get());
        drawTextLayout(*layout, static_cast<float>(x), static_cast<float>(y),
                       themeBrush(enabled ? brushText : brushTextDisable));
    }
    if (labelStyle == 1) {
        // The drop-down mark keeps the text colour even when disabled.
        const float a = static_cast<float>(th) / 5, b = static_cast<float>(w) - static_cast<float>(th) / 4,
                    c = static_cast<float>(h) / 2;
        const Point triangle[3] = {{b, c - a}, {b - 3 * a, c - a}, {b - 1.5f * a, c + a}};
        fillPath(triangle, themeBrush(brushText));
    }
    drawRectangle(0, 0, static_cast<float>(w), static_cast<float>(h), themeBrush(brushBorder), 2);
}

// --- TextButtonWheelControl -------------------------------------------------------------

void TextButtonWheelControl::mouseEnter()
{
    if (onWheel) wheelFlag = true;
    paint();
}

void TextButtonWheelControl::mouseLeave()
{
    if (onWheel) wheelFlag = false;
    paint();
}

void TextButtonWheelControl::wheel(int, int, int delta)
{
    if (onWheel && hovered) onWheel(*this, delta);
}

bool TextButtonWheelControl::acceptWheel()
{
    if (!onWheel || !hovered) return false;
    return wheelAccept ? wheelAccept(*this) : true;
}

// --- CheckButtonControl -------------------------------------------------------------

void CheckButtonControl::setChecked(bool on)
{
    if (checked == on) return;
    checked = on;
    paint();
}

void CheckButtonControl::clicked()
{
    checked = !checked;
    paint();
    // Either callback may delete the button (a toggle whose edit rebuilds
    // its panel): nothing may follow the one that runs.
    if (onChange) {
        onChange(*this);
        return;
    }
    ButtonControl::clicked();
}

void CheckButtonControl::paint()
{
    if (nothingVisible(*this)) return;
    PaintSection section(*this);
    const float w = static_cast<float>(controlRect.width), h = static_cast<float>(controlRect.height);
    const int background = hovered || pressed || (framed && checked) ? stateColor()
                           : idleBrushChooser                        ? idleBrushChooser()
                                                                     : idleBrush;
    if (background >= 0) fillRectangle(0, 0, w, h, themeBrush(background));
    drawMark();
    if (framed) drawRectangle(0, 0, w, h, themeBrush(brushBorder), 2);
}

void CheckButtonControl::drawMark()
{
    if (!checked) return;
    const float m = static_cast<float>(std::min(controlRect.width, controlRect.height));
    const auto& text = themeBrush(brushText);
    drawLine(0.2f * m, 0.5f * m, 0.4f * m, 0.75f * m, text, 0.11f * m);
    drawLine(0.4f * m, 0.75f * m, 0.8f * m, 0.25f * m, text, 0.11f * m);
}

void CheckBitmapButtonControl::drawMark()
{
    const Bitmap& b = checked ? onBitmap : offBitmap;
    if (b) drawBitmap(*b, 0, 0, static_cast<float>(controlRect.width), static_cast<float>(controlRect.height), 1.0f);
}

void CheckTextButtonControl::drawMark()
{
    const auto& layout = layout_.get(textFormat(), label);
    if (!layout) return;
    const int32_t x = std::max(2, (controlRect.width - layout_.width) / 2);
    const int32_t y = std::max(2, (controlRect.height - layout_.height) / 2);
    drawTextLayout(*layout, static_cast<float>(x), static_cast<float>(y),
                   themeBrush(checked ? brushText : brushTextDisable));
}

// --- TextIconButtonControl -------------------------------------------------------------

TextIconButtonControl::IconControl::IconControl(TextIconButtonControl& owner_)
    : WindowMouse(owner_.window, &area, 300), owner(owner_)
{
    visible = false;
}

void TextIconButtonControl::IconControl::leftDown(int, int)
{
    if (owner.onIconClick) owner.onIconClick(owner);
}

void TextIconButtonControl::IconControl::mouseEnter()
{
    owner.paint();
}

void TextIconButtonControl::IconControl::mouseLeave()
{
    owner.paint();
}

void TextIconButtonControl::IconControl::pressCancel()
{
    owner.paint();
}

void TextIconButtonControl::IconControl::hoverTip()
{
    if (!owner.iconToolTip.empty()) Window::ToolTips::showAtCursor(owner.iconToolTip, -1);
}

void TextIconButtonControl::resize()
{
    iconControl.visible = hasIcon();
    const Window::MouseRect& v = visibleRect;
    iconControl.area = {v.x + v.width - v.height, v.y, v.height, v.height};
}

void TextIconButtonControl::paint()
{
    if (nothingVisible(*this)) return;
    PaintSection section(*this);
    const int32_t w = controlRect.width, h = controlRect.height;
    fillRectangle(0, 0, static_cast<float>(w), static_cast<float>(h), themeBrush(stateColor()));
    if (const auto& layout = layout_.get(textFormat(), label))
        drawTextLayout(*layout, static_cast<float>(std::max(3, (w - layout_.width) / 2)),
                       static_cast<float>(std::max(3, (h - layout_.height) / 2)),
                       themeBrush(enabled ? brushText : brushTextDisable));
    if (hasIcon()) {
        const Window::MouseRect& a = iconControl.area;
        const float l = static_cast<float>(a.x - controlRect.x), t = static_cast<float>(a.y - controlRect.y);
        const float r = l + static_cast<float>(a.width), b = t + static_cast<float>(a.height);
        const bool over = iconControl.hovered;
        if (over) {
            const int fill = !enabled              ? brushButtonBodyDisable
                             : iconControl.pressed ? brushButtonBodyPress
                                                   : brushButtonBodyHover;
            fillRectangle(l, t, r, b, themeBrush(fill));
        }
        const float opacity = over ? 1.0f : 0.7f;
        if (iconBitmap) {
            drawBitmap(*iconBitmap, l + 3, t + 3, r - 3, b - 3, opacity);
        } else {
            Platform::Draw::Brush& ink = *brushes->brush(enabled ? brushText : brushTextDisable);
            const float before = ink.opacity();
            ink.setOpacity(before * opacity);
            drawIcon(*vectorIcon, l, t, r - l, b - t, ink);
            ink.setOpacity(before);
        }
    }
    drawRectangle(0, 0, static_cast<float>(w), static_cast<float>(h), themeBrush(brushBorder), 2);
}

// --- TextClearButtonControl -------------------------------------------------------------

const Media::RenderTarget::Icon& TextClearButtonControl::crossIcon()
{
    static const Media::RenderTarget::Icon::Line lines[2] = {{0.3f, 0.3f, 0.7f, 0.7f, 0.15f},
                                                             {0.3f, 0.7f, 0.7f, 0.3f, 0.15f}};
    static const Media::RenderTarget::Icon icon{nullptr, nullptr, lines, 2};
    return icon;
}

void TextClearButtonControl::mouseEnter()
{
    if (onClear && (!clearAllowed || clearAllowed())) clearShown = true;
    paint();
}

void TextClearButtonControl::mouseLeave()
{
    if (onClear) clearShown = overClear = false;
    paint();
}

void TextClearButtonControl::mouseMove(int x, int)
{
    if (!clearShown) return;
    const bool over = x >= controlRect.width - controlRect.height + 2;
    if (over == overClear) return;
    overClear = over;
    paint();
}

void TextClearButtonControl::leftDown(int, int)
{
    if (!clearShown || !overClear) return;
    clearShown = overClear = false;
    paint();
    if (onClear) onClear(*this);
}

void TextClearButtonControl::hoverTip()
{
    if (onHover) onHover();
}

void TextClearButtonControl::paint()
{
    if (nothingVisible(*this)) return;
    PaintSection section(*this);
    const int32_t w = controlRect.width, h = controlRect.height;
    auto& b = *brushes;
    if (backgroundChooser) {
        const int background = backgroundChooser();
        if (background >= 0) fillRectangle(0, 0, static_cast<float>(w), static_cast<float>(h), *b.brush(background));
    }
    if (const auto& layout = layout_.get(textFormat(), text))
        drawTextLayout(*layout, 0, static_cast<float>((h - layout_.height) / 2), *b.brush(brushText));
    if (clearShown) {
        const float l = static_cast<float>(w - h + 4), side = static_cast<float>(h - 4);
        fillRectangle(l, 2, static_cast<float>(w), static_cast<float>(h - 2),
                      *b.brush(overClear ? brushButtonBodyHover : brushButtonBody));
        drawIcon(crossIcon(), l, 2, side, side, *b.brush(brushText));
        drawRectangle(l, 2, static_cast<float>(w), static_cast<float>(h - 2), *b.brush(brushBorder), 1);
    }
}

}  // namespace Control

namespace Component {

void SliderButtonControl::leftDown(int x, int y)
{
    if (service) service->beginDrag(x, y, &Window::WindowMouseService::cursor143);
    paint();
    showToolTip(getText());
    dragStartValue = getValue();
}

void SliderButtonControl::mouseDrag(int, int dy)
{
    setValue(dragStartValue, dy / -2);
    showToolTip(getText());
}

}  // namespace Component
