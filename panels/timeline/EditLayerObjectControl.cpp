#include "panels/timeline/EditLayerObjectControl.h"

#include <cmath>
#include <cstdlib>

#include "core/Format.h"
#include "core/StringUtil.h"
#include "core/TranslateService.h"
#include "edit/EditService.h"
#include "edit/LayerEntry.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "panels/timeline/EditComponent.h"
#include "panels/timeline/ObjectBoundary.h"
#include "panels/timeline/TimelineBrushes.h"
#include "panels/timeline/TimelineMapping.h"
#include "platform/os/SystemMetrics.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/Window.h"
#include "render/ObjectContext.h"
#include "window/ToolTips.h"
#include "window/controls/ControlPaint.h"

namespace Component {

namespace {

constexpr int32_t grace = 8;

}  // namespace

EditLayerObjectControl::EditLayerObjectControl(EditComponent& owner_, Window::WindowControl& parent, int32_t left)
    : WindowControlRenderTarget(parent, left, 0, 0, 0),
      editService(owner_.editService),
      owner(&owner_),
      rowHeight(owner_.layerHeight),
      waveContext_(std::make_unique<Render::ObjectContextBase>())
{
    contextMenuFlag = true;
    rightButton = true;
    wheelFlag = true;
    dropFlag = true;
    hover.rowChanged = [this](int32_t layer) { paintLayerRow(layer); };
    focus.rowChanged = [this](int32_t layer) { paintLayerRow(layer); };
    Event::EventService* events = get();
    if (!events) return;
    add(events->focusObjectChanged, [this](Event::ObjectRef& object) { setFocusTarget(object); });
    add(events->currentSceneChanged, [this](int32_t&) {
        focus.object.reset();
        setFocusTarget(scene().focusObject);
    });
    add(events->selectionChanged, [this] { paint(); });
    add(events->waveformLoaded, [this] { paint(); });
}

EditLayerObjectControl::~EditLayerObjectControl() = default;

Edit::Scene& EditLayerObjectControl::scene() const
{
    return owner->scene();
}

int32_t EditLayerObjectControl::frameAt(int64_t x) const
{
    return pixelToFrame(x, scene().displayFrame, owner->zoomValue());
}

int32_t EditLayerObjectControl::xOf(int64_t frame) const
{
    return frameToPixel(frame, scene().displayFrame, owner->zoomValue());
}

int32_t EditLayerObjectControl::layerAt(int32_t y) const
{
    return y / rowHeight + scene().displayLayer;
}

std::shared_ptr<Edit::Object> EditLayerObjectControl::hitTestObject(int32_t x, int32_t y) const
{
    const Edit::Scene& s = scene();
    const int32_t l = layerAt(y);
    if (l < 0 || l >= s.layerCount()) return {};
    return s.getLayer(l).findNearestObject(frameAt(int64_t{x} - grace), frameAt(int64_t{x} + grace));
}

int32_t EditLayerObjectControl::hitTestSectionPoint(const Edit::Object& o, int32_t x) const
{
    const int32_t n = o.midPointCount();
    if (n == 0) return -1;
    const int32_t f = frameAt(x);
    int32_t k = o.getSectionIndex(f);
    if (k == 0)
        k = 1;
    else if (k < n && std::llabs(int64_t{f} - boundaryFrame(o, k + 1)) < std::llabs(int64_t{f} - boundaryFrame(o, k)))
        ++k;
    const int32_t b = boundaryFrame(o, k);
    return frameAt(int64_t{x} - grace) <= b && b <= frameAt(int64_t{x} + grace) ? k : -1;
}

EditLayerObjectControl::HitPart EditLayerObjectControl::hitTestPart(const Edit::Object& o, int32_t x) const
{
    if (isLayerLocked(scene(), o.layer)) return {Body, -1};
    const int32_t k = hitTestSectionPoint(o, x);
    const int32_t dl = x - xOf(o.start);
    const int32_t dr = xOf(int64_t{o.end} + 1) - x;
    if (dl <= grace || dr <= grace) {
        if (k == -1) return {dl < dr ? StartEdge : EndEdge, -1};
        const int32_t d = std::abs(xOf(boundaryFrame(o, k)) - x);
        if (dl < dr) return dl < d ? HitPart{StartEdge, -1} : HitPart{SectionPoint, k};
        return dr < d ? HitPart{EndEdge, -1} : HitPart{SectionPoint, k};
    }
    return k == -1 ? HitPart{Body, -1} : HitPart{SectionPoint, k};
}

void EditLayerObjectControl::mouseMove(int x, int y)
{
    owner->mouseX = controlRect.x + x;
    owner->mouseY = controlRect.y + y;
    const std::shared_ptr<Edit::Object> o = hitTestObject(x, y);
    if (!o) {
        clearHover();
        return;
    }
    setHover(o, hitTestPart(*o, x));
    if (hover.part != Body && !Platform::Ui::isKeyDown(Platform::Ui::KeyControl) && service)
        service->cursor.wanted = &Window::WindowMouseService::sizeWE;
}

void EditLayerObjectControl::setHover(const std::shared_ptr<Edit::Object>& o, HitPart part)
{
    if (o == hover.object && part.part == hover.part && part.index == hover.index) return;
    if (hover.object && hover.object != o && hover.object->layer != o->layer) clearHover();
    hover.object = o;
    hover.part = part.part;
    hover.index = part.index;
    if (hover.rowChanged) hover.rowChanged(o->layer);
    if (service) restartHoverTracking();
}

void EditLayerObjectControl::clearHover()
{
    if (!hover.object) return;
    const int32_t layer = hover.object->layer;
    hover.object.reset();
    hover.part = Body;
    hover.index = -1;
    // An object taken out of the scene has no row left to repaint.
    if (layer != -1 && hover.rowChanged) hover.rowChanged(layer);
}

void EditLayerObjectControl::mouseLeave()
{
    owner->mouseX = owner->mouseY = -1;
    clearHover();
}

void EditLayerObjectControl::setFocusTarget(const std::shared_ptr<Edit::Object>& o)
{
    auto drop = [this] {
        const int32_t layer = focus.object->layer;
        focus.object.reset();
        if (focus.rowChanged) focus.rowChanged(layer);
    };
    if (!o) {
        if (focus.object) drop();
        return;
    }
    if (o == focus.object) return;
    if (focus.object && focus.object->layer != o->layer) drop();
    focus.object = o;
    if (focus.rowChanged) focus.rowChanged(o->layer);
}

std::wstring EditLayerObjectControl::hoverText() const
{
    if (!hover.object || hover.object->layer < 0 || hover.object->effects.empty()) return {};
    Effect::EffectBase& first = *hover.object->effects.front();
    std::wstring text = first.name;
    if (auto* translate = Translate::translateService())
        text = translate->translateText(Translate::Table::Effect, text);
    const std::wstring display = first.getDisplayName();
    if (display != text) text += L" : " + display;
    return text;
}

void EditLayerObjectControl::hoverTip()
{
    const std::wstring text = hoverText();
    if (text.empty()) return;
    static const int cursorHeight = Platform::Os::querySystemMetrics().cursorHeight;
    Platform::Ui::ScreenPoint p = Platform::Ui::getCursorPos();
    p.y += cursorHeight;
    Window::ToolTips::show(p, text, -1);
}

bool EditLayerObjectControl::grabbedFrame(const Edit::Object& o, int32_t& frame) const
{
    switch (hover.part) {
        case StartEdge:
            frame = o.start;
            return true;
        case EndEdge:
            frame = o.end + 1;
            return true;
        case SectionPoint:
            frame = boundaryFrame(o, hover.index);
            return true;
        default:
            return false;
    }
}

std::wstring EditLayerObjectControl::moveTimeText() const
{
    int32_t b = 0;
    if (!hover.object || !grabbedFrame(*hover.object, b)) return {};
    const Edit::Scene& s = scene();
    const bool editing = drag.mode >= TrimStart && drag.mode <= MoveSectionPoint;
    const int32_t start = editing ? drag.grabbedStart : hover.object->start;
    const double t = static_cast<double>(b) * s.videoScale / s.videoRate;
    const double u = static_cast<double>(int64_t{b} - start) * s.videoScale / s.videoRate;
    wchar_t absolute[16];
    System::String::formatTimeHundredths(absolute, t);
    const double a = std::fabs(u);
    const int64_t whole = static_cast<int64_t>(a);
    const std::wstring relative =
        System::String::formatWide(L"%s%02d:%02d.%02d", u < 0 ? L"-" : L"", static_cast<int>(whole / 60),
                                   static_cast<int>(whole % 60), static_cast<int>(static_cast<int64_t>(a * 100) % 100));
    return System::String::formatWide(L"%s ( %s )", static_cast<const wchar_t*>(absolute), relative);
}

void EditLayerObjectControl::showMoveTimeTip()
{
    if (!owner->settings.showMoveObjectTime || hover.part == Body || !hover.object) return;
    int32_t b = 0;
    grabbedFrame(*hover.object, b);
    const Edit::Scene& s = scene();
    Platform::Ui::ScreenPoint p{xOf(b) + controlRect.x,
                                controlRect.y + (hover.object->layer - s.displayLayer + 1) * rowHeight + 3};
    Window::ToolTips::show(Platform::Ui::clientToScreen(window, p), moveTimeText(), 0);
}

void EditLayerObjectControl::drawDropMarker(int32_t frame)
{
    removeOverlay();
    const Edit::Scene& s = scene();
    const int32_t z = owner->zoomValue();
    if (frame < s.displayFrame || frame > s.displayFrame + int64_t{controlRect.width} * 10000 / z + 1) return;
    if (Control::nothingVisible(*this)) return;
    const int32_t x = xOf(frame) + (xOf(int64_t{frame} + 1) - xOf(frame)) / 2;
    Control::PaintSection section(*this);
    overlay.pushImage(*this, x, 1, controlRect.height);
    overlayHeld_ = true;
    drawLine(static_cast<float>(x), 1, static_cast<float>(x), static_cast<float>(controlRect.height),
             *brushes->brush(TimelineBrush::GuideLine));
}

void EditLayerObjectControl::removeOverlay()
{
    if (!overlayHeld_) return;
    overlayHeld_ = false;
    Control::PaintSection section(*this);
    overlay.popImage();
}

void EditLayerObjectControl::drawPlayPosition(int32_t p)
{
    const Edit::Scene& s = scene();
    const int32_t z = owner->zoomValue();
    if (p < s.displayFrame || p > s.displayFrame + int64_t{controlRect.width} * 10000 / z + 1) return;
    if (Control::nothingVisible(*this)) return;
    const int32_t x0 = xOf(p), x1 = xOf(int64_t{p} + 1);
    Control::PaintSection section(*this);
    overlay.pushImage(*this, x0, x1 - x0 + 1, controlRect.height);
    overlayHeld_ = true;
    const auto& brush = *brushes->brush(TimelineBrush::PlayerCursor);
    const float bottom = static_cast<float>(controlRect.height);
    if (x1 - x0 < 2)
        drawLine(static_cast<float>(x0), 1, static_cast<float>(x0), bottom, brush);
    else
        fillRectangle(static_cast<float>(x0), 1, static_cast<float>(x1), bottom, brush);
}

int32_t EditLayerObjectControl::findTempoGridFrame(int32_t f) const
{
    const Edit::Scene& s = scene();
    const double r = s.videoRate, c = s.videoScale, b = s.tempoBeatPerMinute;
    if (!(r * 60 > 0) || !(c * b > 0)) return -1;
    const double p = r * 60 / (c * b);
    const double q = r * s.tempoOffset / c;
    auto apart = [this, q](double length) {
        return xOf(static_cast<int64_t>(length + q)) - xOf(static_cast<int64_t>(q)) > 5;
    };
    if (apart(p)) return static_cast<int32_t>(std::round((f - q) / p) * p + q);
    const double bar = s.tempoBeatTime * p;
    if (bar > 0 && apart(bar)) return static_cast<int32_t>(std::round((f - q) / bar) * bar + q);
    return -1;
}

}  // namespace Component
