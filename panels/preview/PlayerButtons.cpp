#include "panels/preview/PlayerButtons.h"

#include <algorithm>
#include <cmath>

#include "core/StringUtil.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "media/resource/TextFormatList.h"
#include "panels/preview/PreviewControl.h"
#include "panels/preview/PreviewEditComponent.h"
#include "platform/text/TextLayout.h"
#include "render/MoviePlayerService.h"
#include "window/Menu.h"
#include "window/ToolTips.h"
#include "window/controls/ControlPaint.h"

namespace Component {

// --- TimeCounterControl -------------------------------------------------------------

TimeCounterControl::TimeCounterControl(Window::WindowControl& parent, Edit::EditService& edit_, int32_t x, int32_t y,
                                       int32_t width, int32_t height)
    : WindowControlRenderTarget(parent, x, y, width, height), edit(edit_)
{
    Control::LayoutControl::leaveMouseService(*this);
}

TimeCounterControl::~TimeCounterControl() = default;

int32_t TimeCounterControl::counterWidth()
{
    Control::ControlFont font(4);
    return font.uiFormat().getTextWidth(L"00:00:00.00") + 2;
}

int32_t TimeCounterControl::shownFrame() const
{
    const std::shared_ptr<Edit::Scene>& scene = edit.getCurrentScene();
    if (!scene) return 0;
    return scene->playing ? scene->playStartFrame.load() : scene->cursorFrame;
}

void TimeCounterControl::paint()
{
    if (Control::nothingVisible(*this)) return;
    Control::PaintSection section(*this);
    const float w = static_cast<float>(controlRect.width), h = static_cast<float>(controlRect.height);
    fillRectangle(0, 0, w, h, *brushes->brush(Control::brushBackground));
    const std::shared_ptr<Edit::Scene>& scene = edit.getCurrentScene();
    if (!scene) return;
    const double seconds =
        scene->videoRate > 0 ? static_cast<double>(shownFrame()) * scene->videoScale / scene->videoRate : 0.0;
    wchar_t wide[16];
    System::String::formatTimeHundredths(wide, seconds);
    // Digits, signs and separators only: one byte each.
    size_t n = 0;
    for (; wide[n] != 0 && n + 1 < sizeof text_; ++n) text_[n] = static_cast<char>(wide[n]);
    text_[n] = 0;
    if (!layout_) {
        layout_ = Resource::TextLayout::create(L"00:00:00.00", 0, font_.uiFormat().get());
    }
    layout_->setText(std::string_view(text_, n));
    const Resource::TextLayout::Size size = Resource::TextLayout::getSize(*layout_);
    const int32_t tw = static_cast<int32_t>(std::ceil(size.width)), th = static_cast<int32_t>(std::ceil(size.height));
    const float x = static_cast<float>((controlRect.width - tw) / 2),
                y = static_cast<float>((controlRect.height - th) / 2);
    target->pushAxisAlignedClip(
        {static_cast<float>(origin.x), static_cast<float>(origin.y), origin.x + w, origin.y + h},
        Platform::Draw::AntialiasMode::aliased);
    drawTextLayout(*layout_, x, y, *brushes->brush(Control::brushText));
    target->popAxisAlignedClip();
}

// --- VolulmeButtonControl -------------------------------------------------------------

void VolulmeButtonControl::applyVolume(int32_t percent)
{
    if (Render::MoviePlayerService* player = PreviewEditComponent::player()) player->setVolume(percent);
}

int VolulmeButtonControl::getValue()
{
    const Render::MoviePlayerService* player = PreviewEditComponent::player();
    return player ? player->volume : 100;
}

std::wstring VolulmeButtonControl::getText()
{
    return std::to_wstring(getValue()) + L"%";
}

void VolulmeButtonControl::setValue(int startValue, int delta)
{
    applyVolume(std::clamp(startValue + delta, 0, 100));
}

void VolulmeButtonControl::pressCancel()
{
    paint();
    Window::ToolTips::dismiss();
}

void VolulmeButtonControl::contextMenu(int, int)
{
    Window::PopupMenu menu;
    const int32_t current = getValue();
    for (int32_t v = 0; v <= 100; v += 10) {
        wchar_t text[8];
        std::swprintf(text, 8, L"%d%%", v);
        menu.insertItem(text, [v] { applyVolume(v); }).setRadioCheck().check(v == current);
    }
    menu.show();
}

// --- ZoomButtonControl -------------------------------------------------------------

int32_t ZoomButtonControl::draggedZoom(int32_t z0, int32_t dy)
{
    const int32_t s = -(dy / 2);
    // Clamped as a double: a long drag would overflow the integer.
    const double scaled = std::clamp(static_cast<double>(z0) * std::pow(1.01, s), 10.0, 4000.0);
    auto z = static_cast<int32_t>(std::lround(scaled));
    if (z == z0 && s != 0) z = s > 0 ? z0 + 1 : z0 - 1;
    return std::clamp(z, 10, 4000);
}

std::wstring ZoomButtonControl::zoomText(int32_t zoom)
{
    return zoom == 0 ? std::wstring(L"WindowSize") : std::to_wstring(zoom) + L"%";
}

void ZoomButtonControl::leftDown(int x, int y)
{
    if (service) service->beginDrag(x, y, &Window::WindowMouseService::cursor143);
    pressZoom = *preview.zoom;
    mode = modeZoom;
    paint();
    showToolTip(zoomText(*preview.zoom));
}

void ZoomButtonControl::rightDown(int x, int y)
{
    if (service) service->beginDrag(x, y, &Window::WindowMouseService::sizeAll);
    scrollStartX = preview.horizontal.viewStart;
    scrollStartY = preview.vertical.viewStart;
    mode = modeScroll;
    paint();
}

void ZoomButtonControl::mouseDrag(int dx, int dy)
{
    if (mode == modeZoom) {
        if (pressZoom == 0) pressZoom = preview.getFitZoom();
        *preview.zoom = draggedZoom(pressZoom, dy);
        preview.paint();
        showToolTip(zoomText(*preview.zoom));
    } else if (mode == modeScroll) {
        preview.scrollTo(scrollStartX - dx, scrollStartY - dy);
    }
}

void ZoomButtonControl::pressCancel()
{
    mode = modeNone;
    paint();
    Window::ToolTips::dismiss();
}

void ZoomButtonControl::contextMenu(int, int)
{
    Window::PopupMenu menu;
    preview.fillZoomMenu(menu);
    menu.show();
}

}  // namespace Component
