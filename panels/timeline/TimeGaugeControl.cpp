#include "panels/timeline/TimeGaugeControl.h"

#include <fmt/xchar.h>

#include <cmath>

#include "core/EventService.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/TranslateService.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "panels/timeline/EditComponent.h"
#include "panels/timeline/EditLayerObjectControl.h"
#include "panels/timeline/TimelineBrushes.h"
#include "panels/timeline/TimelineMapping.h"
#include "window/Menu.h"
#include "window/controls/ControlPaint.h"

namespace Component {

using namespace TimelineBrush;

TimeGaugeControl::TimeGaugeControl(EditComponent& owner_, Window::WindowControl& parent, int32_t left)
    : WindowControlRenderTarget(parent, left, 0, 0, 0), editService(owner_.editService), owner(&owner_)
{
    rightButton = true;
    wheelFlag = true;
    contextMenuFlag = true;
}

int TimeGaugeControl::toAreaX(int x) const
{
    return x + controlRect.x - objectArea->controlRect.x;
}

int TimeGaugeControl::toAreaY(int y) const
{
    return y + controlRect.y - objectArea->controlRect.y;
}

void TimeGaugeControl::leftDown(int x, int y)
{
    if (!objectArea || !service || service->getPressed() != this) return;
    service->passPress(*objectArea);
    objectArea->leftDown(toAreaX(x), toAreaY(y));
}

void TimeGaugeControl::rightDown(int x, int y)
{
    if (!objectArea || !service || service->getPressed() != this) return;
    service->passPress(*objectArea);
    objectArea->rightDown(toAreaX(x), toAreaY(y));
}

void TimeGaugeControl::wheel(int x, int y, int delta)
{
    if (objectArea) objectArea->wheel(toAreaX(x), toAreaY(y), delta);
}

bool TimeGaugeControl::clearFrameRange()
{
    Edit::Scene& scene = owner->scene();
    if (scene.frameRangeStart == -1 && scene.frameRangeEnd == -1) return false;
    scene.frameRangeStart = -1;
    scene.frameRangeEnd = -1;
    paint();
    if (Event::EventService* events = editService->getEventService()) events->selectedRangeChanged.notify(-1, -1);
    return true;
}

void TimeGaugeControl::contextMenu(int, int)
{
    const Edit::Scene& scene = owner->scene();
    const bool hasRange = scene.frameRangeStart >= 0 && scene.frameRangeEnd >= 0;
    std::wstring label = L"フレーム範囲選択を解除";
    if (auto* translate = Translate::translateService()) label = translate->translateMenu(label);
    Window::PopupMenu menu;
    menu.insertItem(label, [this] { clearFrameRange(); }).enable(hasRange);
    menu.insertSeparator();
    owner->createOptionMenu(menu);
    menu.show();
}

int32_t TimeGaugeControl::tickStep(float scaleFactor, int32_t zoom)
{
    const int64_t s = std::lround(10 * scaleFactor);
    // A scale factor below 0.95 at the largest zoom would give no frames per
    // tick and a label loop that never advances.
    return static_cast<int32_t>(std::max<int64_t>(1, s * 10000 / zoom));
}

void TimeGaugeControl::formatLabel(wchar_t (&out)[64], int64_t frame, int32_t rate, int32_t scale)
{
    const double t = static_cast<double>(scale) * static_cast<double>(frame) / rate;
    const int64_t whole = static_cast<int64_t>(t);
    const auto end = fmt::format_to_n(out, 63, L"{:02}:{:02}:{:02}.{:02}", whole / 3600, (whole % 3600) / 60,
                                      whole % 60, static_cast<int64_t>(t * 100) % 100);
    *end.out = 0;
}

void TimeGaugeControl::paint()
{
    const int32_t w = controlRect.width, h = controlRect.height;
    if (Control::nothingVisible(*this) || w <= 0 || h <= 0) return;
    Control::PaintSection section(*this);
    const Edit::Scene& scene = owner->scene();
    const int64_t first = scene.displayFrame;
    const int32_t z = owner->zoomValue();
    auto x = [first, z](int64_t f) { return frameToPixel(f, first, z); };
    Resource::TextFormat& format = fonts.uiFormat();
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const int32_t half = static_cast<int32_t>(h * 0.5);
    const int32_t threeQuarter = static_cast<int32_t>(h * 0.75);
    const int32_t labelTop = static_cast<int32_t>(std::round(h * 0.5 - format.getLineHeight())) + 1;

    fillRectangle(0, 0, fw, fh, *brushes->brush(Background));
    if (scene.frameRangeStart >= 0 && scene.frameRangeEnd >= 0) {
        fillRectangle(0, static_cast<float>(half + 1), fw, fh, *brushes->brush(FrameRangeOutside));
        fillRectangle(static_cast<float>(x(scene.frameRangeStart)), static_cast<float>(half + 1),
                      static_cast<float>(x(int64_t{scene.frameRangeEnd} + 1)), fh, *brushes->brush(FrameRangeSelect));
    }

    auto* settings = System::getInstance<Setting::SettingService>();
    const int64_t step = tickStep(settings ? settings->dpiScale : 1.0f, z);
    const int64_t major = step * 10;
    const auto& text = *brushes->brush(Text);
    const auto& border = *brushes->brush(Border);
    wchar_t label[64];
    for (int64_t a = first - first % major; x(a) < w; a += step) {
        const int32_t ax = x(a);
        const bool isMajor = a % major == 0;
        if (isMajor) {
            formatLabel(label, a, scene.videoRate, scene.videoScale);
            labelText_.assign(label);
            TextLayoutCache::draw(*this, labels_.get(static_cast<uint64_t>(a), labelText_, format), text,
                                  static_cast<float>(ax), static_cast<float>(labelTop), static_cast<float>(w - ax),
                                  static_cast<float>(h - labelTop));
        }
        if (ax >= 0)
            drawLine(static_cast<float>(ax), static_cast<float>(isMajor ? half : threeQuarter), static_cast<float>(ax),
                     fh, border);
    }

    labels_.endRound();
    const int64_t c = int64_t{scene.cursorFrame} - first;
    const int32_t x1 = static_cast<int32_t>((c * z + 5000) / 10000);
    const int32_t x2 = static_cast<int32_t>(((c + 1) * z + 5000) / 10000);
    if (x2 >= 0 && x1 < w) {
        if (x2 - x1 > 1)
            fillRectangle(static_cast<float>(x1), 0, static_cast<float>(x2), fh, *brushes->brush(FrameCursorWide));
        else
            drawLine(static_cast<float>(x1), 0, static_cast<float>(x1), fh, *brushes->brush(FrameCursor));
    }
}

}  // namespace Component
