#include "panels/settings/EffectTimeSettingControl.h"

#include <algorithm>
#include <cmath>

#include "core/Singleton.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/MovementBase.h"
#include "media/resource/ResourceService.h"
#include "panels/settings/SettingText.h"
#include "platform/ui/KeyState.h"
#include "window/controls/ControlPaint.h"

namespace Component {

namespace {

// Theme colours of the window's list beyond the controls' own.
enum CurveBrush : int {
    brushBorderHalf = 9,
    brushFrameCursor = 53,
    brushAnchor = 58,
    brushAnchorIn = 60,
    brushAnchorOut = 61,
    brushAnchorSelect = 62,
};

constexpr int graphMargin = 10;
constexpr int hitRadius = 12;
constexpr double snapPixels = 8;

double objectFraction(const Edit::Object& object, int64_t offset)
{
    const int64_t length = int64_t{object.end} - object.start;
    return static_cast<double>(offset) / static_cast<double>(length < 2 ? 1 : length);
}

const Platform::Draw::StrokeStyle* dashStyle()
{
    Resource::ResourceService* resources = Resource::ResourceService::instance();
    return resources ? resources->strokeStyles.get(0).get() : nullptr;
}

}  // namespace

EffectTimeSettingControl::EffectTimeSettingControl(Window::WindowControlHost& host, const TimeSettingView& view,
                                                   int32_t x, int32_t y, int32_t width, int32_t height)
    : WindowControlRenderTarget(host, x, y, width, height),
      view_(view),
      editService_(System::getInstance<Edit::EditService>())
{
    contextMenuFlag = true;
    rightButton = true;
    segments_.resize(segmentRoom);
}

EffectTimeSettingControl::~EffectTimeSettingControl()
{
    // A drag cut short by the panel's rebuild still ends as one step.
    if (dragKind_ != partNone && editService_ && editService_->getUndoService())
        editService_->getUndoService()->commitStep();
}

Platform::Draw::Point EffectTimeSettingControl::screenOf(const ControlAnchor& p) const
{
    return {static_cast<float>(w_ * p.x + graphMargin), static_cast<float>((1 - p.y) * h_ + graphMargin)};
}

bool EffectTimeSettingControl::setTarget(const std::shared_ptr<Edit::Object>& object,
                                         const std::shared_ptr<Effect::EffectBase>& effect,
                                         Effect::EffectItemNumber* item)
{
    if (object == object_ && effect == effect_ && item == item_) return false;
    object_ = object;
    effect_ = effect;
    item_ = item;
    setControlPoints(item ? item->curveParams : std::vector<double>{});
    if (!item) points_.clear();
    paint();
    return true;
}

bool EffectTimeSettingControl::clearTarget()
{
    if (!item_) return false;
    object_.reset();
    effect_.reset();
    item_ = nullptr;
    hoverKind = partNone;
    hoverIndex = -1;
    points_.clear();
    keyPositions_.clear();
    paint();
    return true;
}

void EffectTimeSettingControl::setControlPoints(const std::vector<double>& list)
{
    TimeCurve::readPoints(list, points_);
    if (hoverIndex >= static_cast<int32_t>(points_.size())) {
        hoverKind = partNone;
        hoverIndex = -1;
    }
}

std::vector<double> EffectTimeSettingControl::getControlPointParams() const
{
    std::vector<double> list;
    TimeCurve::writePoints(points_, list);
    return list;
}

template <class Change>
void EffectTimeSettingControl::edit(bool ownStep, Change change)
{
    if (!editService_ || !item_) return;
    struct Editing {
        bool& flag;
        explicit Editing(bool& f) : flag(f) { flag = true; }
        ~Editing() { flag = false; }
    };
    {
        Editing guard(editing_);
        Edit::UpdateSection scope(*editService_);
        scope.notifyObjectChanged = true;
        scope.refreshTimeSetting = true;
        scope.targetObject = object_;
        if (ownStep) {
            scope.openUndoStep();
            if (Undo::UndoService* undo = editService_->getUndoService()) undo->pushEffectUpdate(effect_);
        }
        change();
    }
    paint();
}

void EffectTimeSettingControl::writeCurveParams(const std::vector<double>& list)
{
    if (!item_) return;
    Effect::EffectItemNumberGroup* group = item_->group;
    if (group && group->grouped) {
        for (Effect::EffectItemNumber* member : group->members) member->curveParams = list;
    } else {
        item_->curveParams = list;
    }
}

void EffectTimeSettingControl::writePoints()
{
    TimeCurve::writePoints(points_, flat_);
    writeCurveParams(flat_);
}

void EffectTimeSettingControl::updateControlPoints(const std::vector<double>& list)
{
    // The list may be the clipboard or a preset's, both outlive the scope.
    edit(true, [&] {
        setControlPoints(list);
        writeCurveParams(list);
    });
}

void EffectTimeSettingControl::addControlPoint(double x, double y)
{
    if (!item_) return;
    edit(true, [&] {
        TimeCurve::addPoint(points_, x, y);
        writePoints();
    });
}

void EffectTimeSettingControl::deleteControlPoint(int32_t index)
{
    if (!item_ || index <= 0 || index >= static_cast<int32_t>(points_.size()) - 1) return;
    edit(true, [&] {
        points_.erase(points_.begin() + index);
        if (hoverIndex >= static_cast<int32_t>(points_.size())) {
            hoverKind = partNone;
            hoverIndex = -1;
        }
        writePoints();
    });
}

void EffectTimeSettingControl::copyCurve()
{
    if (item_) TimeCurve::writePoints(points_, clipboard_);
}

void EffectTimeSettingControl::pasteCurve()
{
    if (!item_) return;
    const std::vector<double> list = clipboard_;
    updateControlPoints(list);
}

void EffectTimeSettingControl::setTimePosition(int32_t frame)
{
    if (item_ && object_ && object_->start <= frame && frame <= object_->end) {
        timePosition_ = static_cast<float>(objectFraction(*object_, int64_t{frame} - object_->start));
        paint();
        return;
    }
    const bool shown = timePosition_ >= 0;
    timePosition_ = -1;
    if (shown) paint();
}

void EffectTimeSettingControl::refreshKeyPositions()
{
    keyPositions_.clear();
    if (!view_.displaySectionPosition || !item_ || !item_->movement || !object_) return;
    Effect::KeyFrames frames;
    frames.start = object_->start;
    frames.end = object_->end;
    frames.midPoints = object_->midPoints;
    keyPositions_ = item_->movement->getKeyPositions(frames, *item_);
}

void EffectTimeSettingControl::hitTest(int x, int y)
{
    int32_t kind = partNone, index = -1;
    if (item_ && points_.size() >= 2 && w_ > 0 && h_ > 0) {
        int best = hitRadius;
        const size_t last = points_.size() - 1;
        auto consider = [&](float px, float py, int32_t k, size_t i) {
            const int d = static_cast<int>(std::hypot(px - x, py - y));
            if (d < best) {
                best = d;
                kind = k;
                index = static_cast<int32_t>(i);
            }
        };
        for (size_t i = 0; i <= last; ++i) {
            const Platform::Draw::Point p = screenOf(points_[i]);
            const float ox = static_cast<float>(w_ * points_[i].hx), oy = static_cast<float>(-(h_ * points_[i].hy));
            if (i != last) consider(p.x + ox, p.y + oy, partOutgoing, i);
            if (i != 0) consider(p.x - ox, p.y - oy, partIncoming, i);
            consider(p.x, p.y, i == 0 || i == last ? partEnd : partMiddle, i);
        }
    }
    if (kind == hoverKind && index == hoverIndex) return;
    hoverKind = kind;
    hoverIndex = index;
    paint();
}

void EffectTimeSettingControl::mouseMove(int x, int y)
{
    // Graph sizes of 0 or less would divide by zero in a drag.
    if (w_ <= 0 || h_ <= 0) return;
    hitTest(x, y);
}

void EffectTimeSettingControl::leftDown(int x, int y)
{
    if (w_ <= 0 || h_ <= 0 || !item_) return;
    hitTest(x, y);
    if (hoverKind != partNone && dragKind_ == partNone) {
        dragKind_ = hoverKind;
        dragIndex_ = hoverIndex;
        dragStart_ = points_[static_cast<size_t>(dragIndex_)];
        refreshKeyPositions();
        if (service) service->beginDrag(x, y, &Window::WindowMouseService::sizeAll);
        if (Undo::UndoService* undo = editService_ ? editService_->getUndoService() : nullptr) {
            undo->beginRecording();
            undo->pushEffectUpdate(effect_);
        }
        return;
    }
    seeking_ = true;
    if (service) service->beginDrag(0, 0, service->cursor.wanted);
    seekFrame(x);
}

void EffectTimeSettingControl::mouseDrag(int dx, int dy)
{
    if (w_ <= 0 || h_ <= 0) return;
    if (dragKind_ != partNone) {
        dragPart(dx, dy, Platform::Ui::isKeyDown(Platform::Ui::KeyShift));
    } else if (seeking_) {
        seekFrame(dx);
    }
}

void EffectTimeSettingControl::seekFrame(int x)
{
    if (!item_ || !object_ || !editService_ || w_ <= 0) return;
    const int64_t start = object_->start, end = object_->end;
    const double offset = std::round(static_cast<double>(x - graphMargin) * static_cast<double>(end - start) /
                                     static_cast<double>(std::max(w_, 1)));
    const int64_t frame = std::clamp(start + static_cast<int64_t>(std::clamp(offset, -4e9, 4e9)), start, end);
    editService_->setCursorFrame(static_cast<int32_t>(frame));
}

double EffectTimeSettingControl::snapTime(double x) const
{
    double best = x, distance = 0;
    bool found = false;
    auto consider = [&](double candidate) {
        const double d = std::abs(candidate - x);
        if (!found || d < distance) {
            best = candidate;
            distance = d;
            found = true;
        }
    };
    if (timePosition_ >= 0) consider(timePosition_);
    if (view_.displaySectionTime && object_)
        for (int32_t m : object_->midPoints) consider(objectFraction(*object_, m));
    return found && w_ * distance < snapPixels ? best : x;
}

double EffectTimeSettingControl::snapPosition(double y) const
{
    if (!view_.displaySectionPosition || keyPositions_.empty()) return y;
    double best = y < 0.5 ? 0 : 1, distance = std::abs(best - y);
    for (double k : keyPositions_) {
        const double d = std::abs(k - y);
        if (d < distance) {
            best = k;
            distance = d;
        }
    }
    return h_ * distance < snapPixels ? best : y;
}

void EffectTimeSettingControl::dragPart(int dx, int dy, bool shift)
{
    if (dragKind_ == partNone || points_.size() < 2 || w_ <= 0 || h_ <= 0) return;
    const size_t i = static_cast<size_t>(std::clamp<int32_t>(dragIndex_, 0, static_cast<int32_t>(points_.size()) - 1));
    ControlAnchor& p = points_[i];
    const double w = w_, h = h_;
    switch (dragKind_) {
        case partEnd:
            p.y = dragStart_.y - dy / h;
            p.x = snapTime(p.x);
            p.y = snapPosition(p.y);
            break;
        case partMiddle:
            if (shift) (std::abs(dx) < std::abs(dy) ? dx : dy) = 0;
            p.x = dragStart_.x + dx / w;
            p.y = dragStart_.y - dy / h;
            p.x = snapTime(p.x);
            p.y = snapPosition(p.y);
            break;
        case partIncoming:
        case partOutgoing: {
            const double sign = dragKind_ == partOutgoing ? 1 : -1;
            p.hx = dragStart_.hx + sign * dx / w;
            p.hy = dragStart_.hy - sign * dy / h;
            if (shift) (std::abs(h * p.hy) > std::abs(w * p.hx) ? p.hx : p.hy) = 0;
            break;
        }
        default:
            return;
    }
    TimeCurve::limitPoint(points_, i);
    edit(false, [&] { writePoints(); });
}

void EffectTimeSettingControl::endDrag()
{
    seeking_ = false;
    if (dragKind_ == partNone) return;
    dragKind_ = partNone;
    dragIndex_ = -1;
    if (Undo::UndoService* undo = editService_ ? editService_->getUndoService() : nullptr) undo->commitStep();
    if (service) {
        const Platform::Ui::ScreenPoint at = service->lastPointer();
        hitTest(at.x - rect->x, at.y - rect->y);
    }
}

void EffectTimeSettingControl::keyUp()
{
    endDrag();
}

void EffectTimeSettingControl::pressCancel()
{
    endDrag();
}

void EffectTimeSettingControl::contextMenu(int x, int y)
{
    const int32_t index = hoverIndex;
    const bool middle = hoverKind == partMiddle;
    const double px = w_ > 0 ? static_cast<double>(x - graphMargin) / w_ : 0;
    const double py = h_ > 0 ? 1 - static_cast<double>(y - graphMargin) / h_ : 0;
    const bool target = item_ != nullptr;
    Window::PopupMenu menu;
    menu.insertItem(menuText(L"制御点を追加"), [this, px, py] { addControlPoint(px, py); }).enable(target && w_ > 0);
    menu.insertItem(menuText(L"制御点を削除"), [this, index] { deleteControlPoint(index); }).enable(target && middle);
    menu.insertSeparator();
    menu.insertItem(menuText(L"コピー"), [this] { copyCurve(); }).enable(target);
    menu.insertItem(menuText(L"貼り付け"), [this] { pasteCurve(); }).enable(target);
    menu.insertSeparator();
    if (optionMenu) optionMenu(menu);
    menu.show();
}

void EffectTimeSettingControl::resize()
{
    w_ = controlRect.width - 2 * graphMargin;
    h_ = controlRect.height - 2 * graphMargin;
}

void EffectTimeSettingControl::drawControlPoint(const ControlAnchor& point, bool incoming, bool outgoing,
                                                int32_t highlight)
{
    const Platform::Draw::Point p = screenOf(point);
    const float ox = static_cast<float>(w_ * point.hx), oy = static_cast<float>(-(h_ * point.hy));
    fillCircle(p.x, p.y, 4, *brushes->brush(brushAnchor));
    const auto& line = *brushes->brush(highlight != partNone ? brushAnchorSelect : brushAnchor);
    auto handle = [&](float ex, float ey, int ring) {
        const float length = std::hypot(ex - p.x, ey - p.y);
        if (length >= 4) {
            const float k = (length - 4) / length;
            drawLine(p.x, p.y, p.x + (ex - p.x) * k, p.y + (ey - p.y) * k, line, 2);
        }
        drawCircle(ex, ey, 3.5f, *brushes->brush(ring), 2);
    };
    if (incoming) handle(p.x - ox, p.y - oy, brushAnchorOut);
    if (outgoing) handle(p.x + ox, p.y + oy, brushAnchorIn);
    if (highlight == partOutgoing) fillCircle(p.x + ox, p.y + oy, 4.5f, *brushes->brush(brushAnchorIn));
    if (highlight == partIncoming) fillCircle(p.x - ox, p.y - oy, 4.5f, *brushes->brush(brushAnchorOut));
    if (highlight == partEnd || highlight == partMiddle) fillCircle(p.x, p.y, 5, *brushes->brush(brushAnchorSelect));
}

void EffectTimeSettingControl::paint()
{
    if (Control::nothingVisible(*this) || controlRect.width <= 0 || controlRect.height <= 0) return;
    Control::PaintSection section(*this);
    const float width = static_cast<float>(controlRect.width), height = static_cast<float>(controlRect.height);
    fillRectangle(0, 0, width, height, *brushes->brush(Control::brushBackground));
    if (w_ <= 0 || h_ <= 0) return;
    const float left = graphMargin, top = graphMargin, right = static_cast<float>(w_ + graphMargin),
                bottom = static_cast<float>(h_ + graphMargin);
    fillRectangle(left, top, right + 1, bottom + 1, *brushes->brush(Control::brushGrouping));
    drawRectangle(left, top, right + 1, bottom + 1, *brushes->brush(Control::brushBorder));
    const auto& half = *brushes->brush(brushBorderHalf);
    const float midY = static_cast<float>((h_ + 2 * graphMargin) / 2),
                midX = static_cast<float>((w_ + 2 * graphMargin) / 2);
    drawLine(left, midY, right, midY, half, 1, dashStyle());
    drawLine(midX, top, midX, bottom, half, 1, dashStyle());
    const bool curve = points_.size() >= 2;
    if (curve && item_ && object_) {
        if (view_.displaySectionTime)
            for (int32_t m : object_->midPoints) {
                const float x = static_cast<float>(std::round(w_ * objectFraction(*object_, m)) + graphMargin);
                drawLine(x, top, x, bottom, half);
            }
        if (view_.displaySectionPosition) {
            refreshKeyPositions();
            for (double k : keyPositions_) {
                const float y = static_cast<float>(std::round((1 - k) * h_ + graphMargin));
                drawLine(left, y, right, y, half);
            }
        }
    }
    if (!curve) return;
    if (timePosition_ >= 0) {
        const float x = static_cast<float>(std::round(w_ * timePosition_) + graphMargin);
        drawLine(x, 0, x, height, *brushes->brush(brushFrameCursor));
    }
    Platform::Draw::Point start;
    const int32_t count = TimeCurve::pixelSegments(points_, w_, h_, start, segments_.data(), segmentRoom);
    drawBeziers(start, segments_.data(), count, *brushes->brush(brushAnchor), 1);
    const size_t last = points_.size() - 1;
    for (size_t i = 0; i <= last; ++i) drawControlPoint(points_[i], i != 0, i != last, partNone);
    if (hoverIndex >= 0 && static_cast<size_t>(hoverIndex) <= last)
        drawControlPoint(points_[static_cast<size_t>(hoverIndex)], hoverIndex != 0,
                         static_cast<size_t>(hoverIndex) != last, hoverKind);
}

}  // namespace Component
