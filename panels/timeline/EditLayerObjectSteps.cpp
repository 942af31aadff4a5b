// The edit steps the drags and arrow keys apply: moves of the selection that
// never overlap other objects, edge trims up to the neighbours and section
// point moves, with the grabbed frame snapped to boundaries, the tempo grid
// and the cursor. Objects of one layer never overlap, so every search
// bisects a layer's frame order.
#include <algorithm>
#include <cstdlib>

#include "edit/EditService.h"
#include "edit/EditSettings.h"
#include "edit/LayerEntry.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "panels/timeline/EditComponent.h"
#include "panels/timeline/EditLayerObjectControl.h"
#include "panels/timeline/ObjectBoundary.h"
#include "platform/ui/KeyState.h"

namespace Component {

namespace {

int64_t distance(int64_t a, int64_t b)
{
    return a > b ? a - b : b - a;
}

// The last object of the layer starting before the frame, else null.
const Edit::Object* previousObject(const Edit::LayerEntry& entry, int32_t start)
{
    auto it = entry.upperBoundByStart(start - 1);
    return it == entry.objects.begin() ? nullptr : std::prev(it)->get();
}

// The first object of the layer ending after the frame, else null.
const Edit::Object* nextObject(const Edit::LayerEntry& entry, int32_t end)
{
    auto it = entry.lowerBoundByEnd(end + 1);
    return it == entry.objects.end() ? nullptr : it->get();
}

void flagLayer(Edit::Scene& scene, const Edit::Object& o)
{
    if (Edit::LayerEntry* entry = scene.findLayer(o.layer)) {
        entry->needsSort = true;
        if (o.actsOnLayersBelow) entry->needsRangeRebuild = true;
    }
}

void openStepScope(Edit::UpdateSection& section, bool layers)
{
    section.updateLayers = layers;
    section.resetSettingSection = true;
    section.refreshTimeSetting = true;
}

}  // namespace

void EditLayerObjectControl::dragMove(int32_t x, int32_t y)
{
    Edit::Scene& s = scene();
    const int64_t z = owner->zoomValue();
    const int32_t h = rowHeight;
    int32_t dLayer = (y - 3) / h + s.displayLayer - drag.currentLayer;
    int32_t dFrame = frameAt(x) - drag.currentFrame;
    snapDelta(dFrame);
    if (Platform::Ui::isKeyDown(Platform::Ui::KeyShift)) {
        const int64_t g = int64_t{drag.currentFrame} + dFrame - drag.startFrame;
        const int64_t v = int64_t{drag.currentLayer} + dLayer - drag.startLayer;
        if ((std::llabs(g) * z + 5000) / 10000 < std::llabs(v) * h)
            dFrame = drag.startFrame - drag.currentFrame;
        else
            dLayer = drag.startLayer - drag.currentLayer;
    }
    const int32_t layerLimit = std::max(owner->layerRange - owner->visibleLayers, 0);
    const int32_t frameLimit = std::max(owner->frameRange - owner->visibleFrames, 0);
    const int32_t height = controlRect.height, width = controlRect.width;
    if (y < 0)
        s.displayLayer = std::max(0, s.displayLayer + y / h);
    else if (y >= height - h)
        s.displayLayer = std::min(std::max(s.displayLayer, s.displayLayer + 1 + (y - h - height) / h),
                                  std::max(layerLimit, s.displayLayer));
    if (x < 0)
        s.displayFrame = static_cast<int32_t>(std::max<int64_t>(0, s.displayFrame - int64_t{-x} * 10000 / z));
    else if (x >= width)
        s.displayFrame = static_cast<int32_t>(std::min<int64_t>(s.displayFrame + int64_t{x - width + 1} * 10000 / z,
                                                                std::max(frameLimit, s.displayFrame)));
    moveSelection(dLayer, dFrame);
    drag.currentLayer += dLayer;
    drag.currentFrame += dFrame;
}

void EditLayerObjectControl::moveSelection(int32_t& dLayer, int32_t& dFrame)
{
    Edit::Scene& s = scene();
    const std::vector<std::shared_ptr<Edit::Object>>& selection = s.selection.objects;
    if (selection.empty()) {
        dLayer = dFrame = 0;
        return;
    }
    const int32_t last = drag.currentLayer + footprint.lastLayer - drag.startLayer;
    const int32_t first = drag.currentLayer + footprint.firstLayer - drag.startLayer;
    if (dLayer > 0 && last + dLayer > owner->layerRange - 1) dLayer = std::max(0, owner->layerRange - 1 - last);
    if (dLayer < 0 && first + dLayer < 0) dLayer = -first;
    if (dLayer == 0 && dFrame == 0) return;
    const int32_t earliest = drag.currentFrame + footprint.start - drag.startFrame;
    if (dFrame < 0 && earliest + dFrame < 0) dFrame = -earliest;
    const int32_t f0 = dFrame;
    while ((dLayer != 0 || dFrame != 0) && !resolveMoveCollision(dLayer, dFrame, f0)) {
    }
    if (dLayer == 0 && dFrame == 0) {
        // Only the automatic scrolling shows.
        owner->setView(s.displayLayer, s.displayFrame, s.cursorFrame);
        return;
    }
    const int32_t lastFrame = s.lastFrame;
    {
        Edit::UpdateSection section(*editService);
        openStepScope(section, true);
        for (const std::shared_ptr<Edit::Object>& o : selection) {
            if (dLayer != 0) s.moveObjectToLayer(o, o->layer + dLayer);
            o->start += dFrame;
            o->end += dFrame;
            flagLayer(s, *o);
        }
    }
    const bool all = dLayer != 0 || footprint.layers.size() > 1 || s.lastFrame != lastFrame || s.selection.holdsControl;
    owner->refreshAfterChange(all ? -1 : selection.front()->layer);
}

bool EditLayerObjectControl::resolveMoveCollision(int32_t& dLayer, int32_t& dFrame, int32_t f0)
{
    const Edit::Scene& s = scene();
    const int32_t applied = drag.currentFrame - drag.startFrame;
    const int32_t total = applied + dFrame;
    const int32_t layerOffset = drag.currentLayer - drag.startLayer + dLayer;
    const int32_t f = s.displayFrame, w = owner->visibleFrames;
    bool found = false;
    int32_t best = 0;
    auto search = [&](int32_t limit) {
        const int32_t base = total - limit;
        int32_t shift = limit;
        while (shift != 0) {
            if (probeFootprint(layerOffset, base, shift)) {
                const int32_t x = base + shift;
                // The rightward search runs second: it wins ties.
                if (!found || distance(x, total) <= distance(best, total)) best = x;
                found = true;
                return;
            }
        }
    };
    search(std::max(0, std::min(footprint.start + total, footprint.end + total - f)));
    search(std::min(0, footprint.start + total - (f + w)));
    if (!found) {
        if (dLayer != 0) {
            dLayer += dLayer > 0 ? -1 : 1;
            dFrame = f0;
        } else {
            dFrame = 0;
        }
        return false;
    }
    dFrame = best - applied;
    return true;
}

bool EditLayerObjectControl::probeFootprint(int32_t layerOffset, int32_t base, int32_t& shift) const
{
    const Edit::Scene& s = scene();
    if (shift == 0) return false;
    for (const Edit::ObjectListExtent::LayerSpan& span : footprint.layers) {
        const Edit::LayerEntry& entry = s.getLayer(span.layer + layerOffset);
        const int32_t from = base + span.start + shift;
        const int32_t to = base + span.end + shift;
        if (shift > 0) {
            for (auto it = entry.lowerBoundByEnd(from); it != entry.objects.end() && (*it)->start <= to; ++it) {
                if ((*it)->selected) continue;
                shift = std::max(0, (*it)->start - 1 - (base + span.end));
                return false;
            }
        } else {
            if (from < 0) {
                shift = -(base + span.start);
                return false;
            }
            for (auto it = entry.upperBoundByStart(to); it != entry.objects.begin();) {
                --it;
                if ((*it)->end < from) break;
                if ((*it)->selected) continue;
                shift = std::min(0, (*it)->end + 1 - (base + span.start));
                return false;
            }
        }
    }
    return true;
}

void EditLayerObjectControl::trimStart(int32_t& delta)
{
    Edit::Scene& s = scene();
    const std::vector<std::shared_ptr<Edit::Object>>& selection = s.selection.objects;
    if (selection.empty()) {
        delta = 0;
        return;
    }
    clampStartDelta(*selection.front(), delta);
    if (delta != 0) {
        {
            Edit::UpdateSection section(*editService);
            openStepScope(section, true);
            for (size_t i = 0; i < selection.size(); ++i) {
                Edit::Object& o = *selection[i];
                int32_t d = delta;
                if (i > 0) clampStartDelta(o, d);
                if (d == 0) continue;
                o.start += d;
                for (int32_t& m : o.midPoints) m -= d;
                flagLayer(s, o);
            }
        }
        const bool one = selection.size() == 1 && !s.selection.holdsControl;
        owner->refreshAfterChange(one ? selection.front()->layer : -1);
    }
    showMoveTimeTip();
}

void EditLayerObjectControl::trimEnd(int32_t& delta)
{
    Edit::Scene& s = scene();
    const std::vector<std::shared_ptr<Edit::Object>>& selection = s.selection.objects;
    if (selection.empty()) {
        delta = 0;
        return;
    }
    clampEndDelta(*selection.front(), delta);
    if (delta != 0) {
        const int32_t lastFrame = s.lastFrame;
        {
            Edit::UpdateSection section(*editService);
            openStepScope(section, true);
            for (size_t i = 0; i < selection.size(); ++i) {
                Edit::Object& o = *selection[i];
                int32_t d = delta;
                if (i > 0) clampEndDelta(o, d);
                if (d == 0) continue;
                o.end += d;
                flagLayer(s, o);
            }
        }
        const bool one = selection.size() == 1 && !s.selection.holdsControl && s.lastFrame == lastFrame;
        owner->refreshAfterChange(one ? selection.front()->layer : -1);
    }
    showMoveTimeTip();
}

void EditLayerObjectControl::moveSectionPoint(int32_t& delta)
{
    Edit::Scene& s = scene();
    const int32_t k = hover.index;
    if (s.selection.objects.size() != 1 || k < 1 || k > s.selection.objects.front()->midPointCount()) {
        delta = 0;
        return;
    }
    const std::shared_ptr<Edit::Object> object = s.selection.objects.front();
    Edit::Object& o = *object;
    const int32_t n = o.midPointCount();
    const std::vector<int32_t>& m = o.midPoints;
    const int32_t a = boundaryFrame(o, k);
    int32_t lo = k == 1 ? std::min(1 - m[0], 0) : std::min(m[k - 2] - m[k - 1] + 1, 0);
    const int32_t b = k < n ? m[k] - m[k - 1] : o.end - m[n - 1] - o.start;
    int32_t hi = b >= 2 ? b - 1 : 0;
    const Edit::LayerEntry& entry = s.getLayer(o.layer);
    if (drag.subMode == 1) {
        const Edit::Object* previous = previousObject(entry, o.start);
        lo = previous ? previous->end - o.start + 1 : -o.start;
    } else if (drag.subMode == 2) {
        const Edit::Object* next = nextObject(entry, o.end);
        hi = next ? next->start - o.end - 1 : 2000000000;
    }
    delta = delta > hi ? hi : std::max(delta, lo);
    if (delta != 0) {
        const int32_t lastFrame = s.lastFrame;
        {
            Edit::UpdateSection section(*editService);
            openStepScope(section, drag.subMode != 0);
            if (drag.subMode == 0) {
                o.midPoints[k - 1] = a + delta - o.start;
            } else if (drag.subMode == 1) {
                o.start += delta;
                for (int32_t j = k; j < n; ++j) o.midPoints[j] -= delta;
                flagLayer(s, o);
            } else {
                for (int32_t j = k - 1; j < n; ++j) o.midPoints[j] += delta;
                o.end += delta;
                flagLayer(s, o);
            }
        }
        const bool one = s.lastFrame == lastFrame && !s.selection.holdsControl;
        owner->refreshAfterChange(one ? o.layer : -1);
    }
    showMoveTimeTip();
}

void EditLayerObjectControl::clampStartDelta(const Edit::Object& o, int32_t& d) const
{
    if (d < 0) {
        const Edit::Object* previous = previousObject(scene().getLayer(o.layer), o.start);
        d = std::max(d, previous ? previous->end - o.start + 1 : -o.start);
    } else {
        d = std::min(d, o.midPoints.empty() ? o.end - o.start : o.midPoints.front() - 1);
    }
}

void EditLayerObjectControl::clampEndDelta(const Edit::Object& o, int32_t& d) const
{
    if (d > 0) {
        if (const Edit::Object* next = nextObject(scene().getLayer(o.layer), o.end))
            d = std::min(d, next->start - o.end - 1);
    } else if (o.midPoints.empty()) {
        d = std::max(d, o.start - o.end);
    } else {
        d = std::max(d, o.start + o.midPoints.back() - o.end + 1);
    }
}

void EditLayerObjectControl::snapDelta(int32_t& delta) const
{
    const std::shared_ptr<Edit::Object>& o = hover.object;
    if (!o || !editService->getSettings().layerObjectMoveSnap) return;
    const int32_t t = 80000 / owner->zoomValue() + 1;
    int32_t best = t;
    switch (drag.mode) {
        case MoveObjects:
            findSnapFrame(o->start + delta, best);
            findSnapFrame(o->end + 1 + delta, best);
            break;
        case TrimStart:
            findSnapFrame(o->start + delta, best);
            break;
        case TrimEnd:
            findSnapFrame(o->end + 1 + delta, best);
            break;
        case MoveSectionPoint:
            findSnapFrame(boundaryFrame(*o, hover.index) + delta, best);
            break;
        default:
            return;
    }
    if (std::abs(best) < t) delta += best;
}

void EditLayerObjectControl::findSnapFrame(int32_t f, int32_t& best) const
{
    const Edit::Scene& s = scene();
    int64_t c = std::llabs(int64_t{best});
    bool found = false;
    int64_t d = 0;
    for (int32_t l = 0; l <= s.lastUsedLayer && c > 0; ++l) {
        const Edit::LayerEntry& entry = s.getLayer(l);
        for (auto it = entry.lowerBoundByEnd(static_cast<int32_t>(f - c));
             it != entry.objects.end() && (*it)->start <= f + c; ++it) {
            const Edit::Object& o = **it;
            if (o.selected) continue;
            for (int32_t j = 0; j <= o.midPointCount() + 1; ++j) {
                const int64_t b = boundaryFrame(o, j);
                const int64_t h = distance(b, f);
                if (h < c) {
                    d = b;
                    c = h;
                    found = true;
                }
            }
        }
    }
    if (owner->settings.tempoGrid) {
        const int32_t g = findTempoGridFrame(f);
        if (g >= 0 && distance(g, f) < c) {
            d = g;
            c = distance(g, f);
            found = true;
        }
    }
    if (c > 0 && distance(s.cursorFrame, f) < c) {
        d = s.cursorFrame;
        found = true;
    }
    if (found) best = static_cast<int32_t>(d - f);
}

}  // namespace Component
