// Presses, drag modes and the selection of the object area. A selection made
// by clicking lasts while Ctrl is held or for one drag; one object-editing
// drag is one undo step, opened at the press and committed when it ends.
#include <algorithm>

#include "edit/EditService.h"
#include "edit/EditSettings.h"
#include "edit/Group.h"
#include "edit/LayerEntry.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "panels/timeline/EditComponent.h"
#include "panels/timeline/EditLayerObjectControl.h"
#include "panels/timeline/ObjectBoundary.h"
#include "platform/ui/KeyState.h"
#include "window/ToolTips.h"

namespace Component {

namespace {

constexpr uint32_t vkLeft = 0x25;
constexpr uint32_t vkRight = 0x27;
constexpr uint32_t vkControl = 17;

bool editingMode(int32_t mode)
{
    return mode >= MoveObjects && mode <= MoveSectionPoint;
}

bool ctrlDown()
{
    return Platform::Ui::isKeyDown(Platform::Ui::KeyControl);
}

bool shiftDown()
{
    return Platform::Ui::isKeyDown(Platform::Ui::KeyShift);
}

}  // namespace

void EditLayerObjectControl::leftDown(int x, int y)
{
    Edit::Scene& s = scene();
    Event::EventService* events = get();
    const std::shared_ptr<Edit::Object> o = hover.object;
    if (o && o->layer >= 0) {
        const bool ctrl = ctrlDown();
        const bool dbl = service->isDoubleClick();
        const Edit::EditSettings& settings = editService->getSettings();
        if (!ctrl) {
            if (dbl && o == s.focusObject) {
                if (events) events->focusObjectChanged.notify(s.focusObject);
            } else if ((settings.singleClickFocusLayerObject != 0) != dbl) {
                editService->setFocusObject(o);
            }
        } else if (dbl) {
            const Edit::LayerEntry& entry = s.getLayer(o->layer);
            for (const std::shared_ptr<Edit::Object>& other : entry.objects) {
                const bool take = hover.part == Body        ? true
                                  : hover.part == StartEdge ? other->start < o->start
                                  : hover.part == EndEdge   ? other->end > o->end
                                                            : false;
                if (take && !other->selected) s.selectObjectWithGroup(other);
            }
            if (!s.selection.objects.empty()) {
                if (!service->getHeld()) service->holdKey(*this, vkControl);
                if (events) events->selectionChanged.notify();
            }
        }
        if (hover.part != Body && !ctrl) {
            service->beginDrag(0, 0, &Window::WindowMouseService::sizeWE);
            int32_t mode = MoveSectionPoint;
            if (hover.part == StartEdge || hover.part == EndEdge) {
                selectEdgeGroup();
                mode = hover.part == StartEdge ? TrimStart : TrimEnd;
            } else {
                editService->selectObject(o, true);
            }
            startEditDrag(mode, x, y);
            paintLayerRow(o->layer);
            return;
        }
        service->beginDrag(0, 0, &Window::WindowMouseService::arrow);
        editService->clickSelectObject(tracking, o, settings.clickLayerObjectSelectGroup != 0);
        startEditDrag(MoveObjects, x, y);
        return;
    }
    if (ctrlDown()) {
        service->beginDrag(0, 0, &Window::WindowMouseService::arrow);
        if (!service->getHeld()) service->holdKey(*this, vkControl);
        rubberBand = {x, y, x, y, x, y, 0, 0};
        startDragMode(SelectRange, x, y);
        return;
    }
    if (y < 0 && s.frameRangeStart >= 0 && s.frameRangeEnd >= 0 && service->isDoubleClick() && !shiftDown()) {
        s.frameRangeStart = s.frameRangeEnd = -1;
        owner->ruler.paint();
        if (events) events->selectedRangeChanged.notify(-1, -1);
        return;
    }
    service->beginDrag(0, 0, &Window::WindowMouseService::arrow);
    startDragMode(MoveCursor, x, y);
    owner->moveCursorToPixel(x);
}

void EditLayerObjectControl::rightDown(int x, int y)
{
    service->beginDrag(x, y, &Window::WindowMouseService::sizeAll);
    startDragMode(ScrollView, x, y);
}

void EditLayerObjectControl::startDragMode(int32_t mode, int32_t x, int32_t y)
{
    const Edit::Scene& s = scene();
    drag.mode = mode;
    drag.subMode = 0;
    drag.startDisplayLayer = s.displayLayer;
    drag.startDisplayFrame = s.displayFrame;
    if (hover.object) drag.grabbedStart = hover.object->start;
    if (mode == TrimStart || mode == TrimEnd || mode == MoveSectionPoint) showMoveTimeTip();
    drag.startLayer = drag.currentLayer = layerAt(y);
    drag.startFrame = drag.currentFrame = frameAt(x);
}

void EditLayerObjectControl::startEditDrag(int32_t mode, int32_t x, int32_t y)
{
    startDragMode(mode, x, y);
    const std::vector<std::shared_ptr<Edit::Object>>& selection = scene().selection.objects;
    if (Undo::UndoService* undo = editService->getUndoService()) {
        undo->beginRecording();
        for (const std::shared_ptr<Edit::Object>& o : selection) undo->pushObjectUpdate(o);
    }
    footprint = Edit::getObjectListExtent(selection);
    if (mode == MoveSectionPoint && shiftDown() && hover.part == SectionPoint && hover.object)
        drag.subMode = x < xOf(boundaryFrame(*hover.object, hover.index)) ? 1 : 2;
    drag.savedEdges.clear();
    if (mode == TrimStart || mode == TrimEnd)
        for (const std::shared_ptr<Edit::Object>& o : selection)
            drag.savedEdges.push_back(mode == TrimStart ? o->start : o->end);
}

void EditLayerObjectControl::selectEdgeGroup()
{
    Edit::Scene& s = scene();
    if (!s.selection.objects.empty() || !hover.object) return;
    const std::shared_ptr<Edit::Object> o = hover.object;
    editService->selectObject(o, false);
    if (o->group) {
        const bool shift = shiftDown();
        for (const std::shared_ptr<Edit::Object>& member : o->group->getObjectList(s)) {
            if (member->selected || isLayerLocked(s, member->layer)) continue;
            if (!shift && (hover.part == StartEdge ? member->start != o->start : member->end != o->end)) continue;
            s.addSelection(member);
        }
    }
    if (!s.selection.objects.empty())
        if (Event::EventService* events = get()) events->selectionChanged.notify();
}

void EditLayerObjectControl::selectInRange()
{
    Edit::Scene& s = scene();
    const int32_t h = rowHeight;
    const int32_t l0 = s.displayLayer + std::max(rubberBand.top, 0) / h;
    const int32_t l1 =
        std::min(s.displayLayer + std::min(rubberBand.bottom, controlRect.height) / h, s.layerCount() - 1);
    const int32_t f0 = frameAt(std::max(rubberBand.left, 0));
    const int32_t f1 = frameAt(std::min(rubberBand.right, controlRect.width));
    for (int32_t l = std::max(l0, 0); l <= l1; ++l) {
        const Edit::LayerEntry& entry = s.getLayer(l);
        for (auto it = entry.lowerBoundByEnd(f0); it != entry.objects.end() && (*it)->start <= f1; ++it)
            if (!(*it)->selected) editService->selectObject(*it, false);
    }
    if (Event::EventService* events = get()) events->selectionChanged.notify();
}

void EditLayerObjectControl::mouseDrag(int x, int y)
{
    Edit::Scene& s = scene();
    switch (drag.mode) {
        case MoveObjects:
            if (s.selection.objects.empty()) {
                service->cursor.wanted = &Window::WindowMouseService::no;
                return;
            }
            dragMove(x, y);
            return;
        case TrimStart:
        case TrimEnd:
        case MoveSectionPoint: {
            int32_t delta = frameAt(x) - drag.currentFrame;
            snapDelta(delta);
            if (drag.mode == TrimStart)
                trimStart(delta);
            else if (drag.mode == TrimEnd)
                trimEnd(delta);
            else
                moveSectionPoint(delta);
            drag.currentFrame += delta;
            return;
        }
        case MoveCursor:
            owner->moveCursorToPixel(x);
            return;
        case SelectRange: {
            const int32_t sx = rubberBand.startX, sy = rubberBand.startY;
            rubberBand.width = x - sx;
            rubberBand.height = y - sy;
            rubberBand.left = std::min(x, sx);
            rubberBand.top = std::min(y, sy);
            rubberBand.right = std::max(x, sx);
            rubberBand.bottom = std::max(y, sy);
            selectInRange();
            paint();
            return;
        }
        case ScrollView: {
            const int64_t z = owner->zoomValue();
            const int32_t layerLimit = std::max(owner->layerRange - owner->visibleLayers, 0);
            const int32_t frameLimit = std::max(owner->frameRange - owner->visibleFrames, 0);
            const int64_t layer = int64_t{drag.startDisplayLayer} - y / rowHeight;
            const int64_t frame = int64_t{drag.startDisplayFrame} - int64_t{x} * 10000 / z;
            owner->setView(static_cast<int32_t>(std::clamp<int64_t>(layer, 0, layerLimit)),
                           static_cast<int32_t>(std::clamp<int64_t>(frame, 0, frameLimit)), s.cursorFrame);
            return;
        }
        default:
            return;
    }
}

bool EditLayerObjectControl::dragKeyDown(uint32_t virtualKey)
{
    int32_t delta;
    if (virtualKey == vkLeft)
        delta = -1;
    else if (virtualKey == vkRight)
        delta = 1;
    else
        return false;
    int32_t dLayer = 0;
    switch (drag.mode) {
        case MoveObjects:
            moveSelection(dLayer, delta);
            drag.currentLayer += dLayer;
            break;
        case TrimStart:
            trimStart(delta);
            break;
        case TrimEnd:
            trimEnd(delta);
            break;
        case MoveSectionPoint:
            moveSectionPoint(delta);
            break;
        default:
            return false;
    }
    drag.currentFrame += delta;
    return true;
}

void EditLayerObjectControl::wheel(int x, int, int delta)
{
    Edit::Scene& s = scene();
    if (ctrlDown()) {
        owner->setFrameZoom(Edit::FrameZoom::step(s.zoom, delta >= 1 ? 1 : -1), frameAt(x));
        return;
    }
    if (owner->settings.layerWheelMode) {
        const int32_t limit = std::max(owner->layerRange - owner->visibleLayers, 0);
        owner->setView(std::clamp(s.displayLayer + (delta < 1 ? 1 : -1), 0, limit), s.displayFrame, s.cursorFrame);
        return;
    }
    const int64_t step = 1000000 / owner->zoomValue();
    const int32_t limit = std::max(owner->frameRange - owner->visibleFrames, 0);
    const int64_t frame = s.displayFrame + (delta < 1 ? step : -step);
    owner->setView(s.displayLayer, static_cast<int32_t>(std::clamp<int64_t>(frame, 0, limit)), s.cursorFrame);
}

void EditLayerObjectControl::keyUp()
{
    endDrag(true);
}

void EditLayerObjectControl::cancelDrag()
{
    endDrag(false);
    finishDrag();
}

void EditLayerObjectControl::pressCancel()
{
    endDrag(true);
    finishDrag();
}

void EditLayerObjectControl::endDrag(bool releaseSelection)
{
    Edit::Scene& s = scene();
    bool repaint = false;
    if (rubberBand.width != 0 && rubberBand.height != 0) {
        rubberBand = {};
        repaint = true;
    }
    bool dragged = false;
    if (editingMode(drag.mode)) {
        dragged = service->isDragStarted();
        if (!dragged) {
            repaint = false;
            Edit::Object* candidate = s.selection.lastHit;
            if (candidate && candidate->selected) {
                s.selection.lastHit = nullptr;
                candidate->selected = false;
                s.selection.objects.erase(std::remove_if(s.selection.objects.begin(), s.selection.objects.end(),
                                                         [&](const auto& o) { return o.get() == candidate; }),
                                          s.selection.objects.end());
                repaint = true;
            }
        }
        finishDrag();
    }
    if (releaseSelection) editService->clearSelectionOnClick(tracking);
    if (dragged) {
        if (Event::EventService* events = get()) events->objectChanged.notify({});
    } else if (repaint) {
        owner->refreshAfterChange(-1);
    }
}

void EditLayerObjectControl::finishDrag()
{
    notifyTrimmedSources();
    if (editingMode(drag.mode))
        if (Undo::UndoService* undo = editService->getUndoService()) undo->commitStep();
    drag.mode = None;
    footprint.layers.clear();
    drag.savedEdges.clear();
    if (Window::ToolTips::shown() && Window::ToolTips::timeOut() == 0) Window::ToolTips::dismiss();
}

void EditLayerObjectControl::notifyTrimmedSources()
{
    if (drag.mode != TrimStart && drag.mode != TrimEnd) return;
    const std::vector<std::shared_ptr<Edit::Object>> selection = scene().selection.objects;
    if (selection.size() != drag.savedEdges.size()) return;
    Edit::UpdateSection section(*editService);
    for (size_t i = 0; i < selection.size(); ++i) {
        const std::shared_ptr<Edit::Object>& o = selection[i];
        if (o->effects.empty() || o->effects[0]->kind != Effect::EffectBase::kindInput) continue;
        Effect::EffectBase::NotifyParam param;
        param.code = drag.mode == TrimStart ? 4 : 5;
        param.scope = &section;
        param.object = o;
        param.effect = o->effects[0];
        param.frame = drag.savedEdges[i];
        o->effects[0]->command(param);
    }
}

}  // namespace Component
