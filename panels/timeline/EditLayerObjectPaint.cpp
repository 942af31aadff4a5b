// Painting of the object area: rows, objects, waveforms, marks and the cursor.
#include <algorithm>
#include <cmath>

#include "edit/EditService.h"
#include "edit/LayerEntry.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "media/resource/StrokeStyleList.h"
#include "panels/timeline/EditComponent.h"
#include "panels/timeline/EditLayerObjectControl.h"
#include "panels/timeline/TextLayoutCache.h"
#include "panels/timeline/TimelineBrushes.h"
#include "render/ObjectContext.h"
#include "window/controls/ControlPaint.h"

namespace Component {

using namespace TimelineBrush;
using Platform::Draw::LinearGradientBrush;

namespace {

int32_t boundary(const Edit::Object& o, int32_t k)
{
    if (k <= 0) return o.start;
    if (k > o.midPointCount()) return o.end + 1;
    return o.start + o.midPoints[k - 1];
}

// The unselected gradient and the selected solid colour of each object type.
void typeBrushes(int32_t type, int& gradient, int& solid)
{
    switch (type) {
        case 2:
            gradient = ObjectAudio, solid = ObjectAudioSelect;
            return;
        case 4:
        case 6:
            gradient = ObjectVideoFilter, solid = ObjectVideoFilterSelect;
            return;
        case 5:
            gradient = ObjectAudioFilter, solid = ObjectAudioFilterSelect;
            return;
        case 7:
            gradient = ObjectControl, solid = ObjectControlSelect;
            return;
        default:
            gradient = ObjectVideo, solid = ObjectVideoSelect;
    }
}

// A video-and-audio source whose output also carries both and whose media has sound.
bool carriesSeparableAudio(const Edit::Object& o)
{
    if (o.effects.size() < 2) return false;
    Effect::EffectBase& first = *o.effects[0];
    return first.kind == Effect::EffectBase::kindInput && (first.media & 3) == 3 && (o.effects[1]->media & 3) == 3 &&
           first.hasAudio(0) != 0;
}

bool showsWaveform(const Edit::Object& o)
{
    Effect::EffectBase& first = *o.effects[0];
    if (first.kind != Effect::EffectBase::kindInput) return false;
    if ((first.media & 3) == 2) return true;
    return (first.media & 3) == 3 && o.effects.size() > 1 && (o.effects[1]->media & 2) != 0 && first.hasAudio(0) != 0;
}

bool objectDisabled(const Edit::Object& o, int32_t type)
{
    if (type >= 4 && type <= 6) {
        for (const auto& e : o.effects)
            if (!e->disable) return false;
        return true;
    }
    return o.effects[0]->disable;
}

}  // namespace

void EditLayerObjectControl::paint()
{
    owner->ensureLayerSlots();
    if (Control::nothingVisible(*this)) return;
    Control::PaintSection section(*this);
    const Edit::Scene& s = scene();
    for (int32_t i = 0; i < owner->visibleLayers; ++i) paintLayerRow(s.displayLayer + i);
    names_.endRound();
    if (rubberBand.width != 0 && rubberBand.height != 0) {
        origin = {controlRect.x, controlRect.y};
        drawRectangle(static_cast<float>(rubberBand.left), static_cast<float>(rubberBand.top),
                      static_cast<float>(rubberBand.right), static_cast<float>(rubberBand.bottom),
                      *brushes->brush(BorderSelect), 2, strokeStyles ? strokeStyles->get(1).get() : nullptr);
    }
}

void EditLayerObjectControl::paintLayerRow(int32_t layer)
{
    const Edit::Scene& s = scene();
    if (layer < s.displayLayer || layer >= s.displayLayer + owner->visibleLayers) return;
    if (Control::nothingVisible(*this)) return;
    const int32_t rowTop = controlRect.y + (layer - s.displayLayer) * rowHeight;
    const Window::MouseRect& v = visibleRect;
    const int32_t top = std::clamp(rowTop, v.y, v.y + v.height);
    const int32_t bottom = std::clamp(rowTop + rowHeight, v.y, v.y + v.height);
    if (bottom <= top) return;
    DrawSection section(*this, v.x, top, v.x + v.width, bottom);
    origin = {controlRect.x, rowTop};
    paintRow(layer);
    overlayHeld_ = false;
}

void EditLayerObjectControl::paintRow(int32_t layer)
{
    const Edit::Scene& s = scene();
    const TimelineSettings& options = owner->settings;
    const int32_t z = owner->zoomValue();
    const int32_t w = controlRect.width;
    const int32_t h = rowHeight;
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    rowWidth_ = w;
    const int32_t f0 = s.displayFrame;
    const int32_t f1 = static_cast<int32_t>(f0 + int64_t{w} * 10000 / z + 1);
    spanEnd_ = f1;
    const Edit::LayerEntry& entry = s.getLayer(layer);
    const bool hidden = entry.layer && entry.layer->hide;

    const int background = owner->header.hoverLayer == layer ? LayerHover : hidden ? LayerDisable : Layer;
    fillRectangle(0, 0, fw, fh, *brushes->brush(background));
    if (options.displayLayerRange) {
        s.forEachLayerRangeObject(
            layer, f0, f1, [this, f1](int32_t start, int32_t end, bool isLast) { drawLayerRange(start, end, isLast); });
    }
    if (options.tempoGrid) drawTempoGrid(f0, f1);
    const int32_t endX = xOf(int64_t{s.lastFrame} + 1);
    if (endX <= w) {
        fillRectangle(static_cast<float>(endX), 0, fw, fh, *brushes->brush(LayerDisable));
        drawLine(static_cast<float>(endX), 1, static_cast<float>(endX), fh, *brushes->brush(GuideLine));
    }
    drawLine(-1, 0, fw + 1, 0, *brushes->brush(Border));
    paintObjects(s, layer, f0, f1, hidden);

    auto overlaps = [f0, f1](const Edit::Object& o) { return o.end >= f0 && o.start <= f1; };
    if (hover.object && hover.object->layer == layer && overlaps(*hover.object)) {
        const Edit::Object& o = *hover.object;
        const int32_t left = xOf(o.start), right = xOf(int64_t{o.end} + 1);
        const int32_t right1 = right == left ? right + 1 : right;
        const auto& select = *brushes->brush(BorderSelect);
        if (o.selected) {
            if (drag.mode == TrimStart)
                drawLine(static_cast<float>(left), 6, static_cast<float>(left), fh, select, 2);
            else if (drag.mode == TrimEnd)
                drawLine(static_cast<float>(std::max(left, right - 1)), 6,
                         static_cast<float>(std::max(left, right - 1)), fh, select, 2);
        } else {
            drawRectangle(static_cast<float>(left), 6, static_cast<float>(right1), fh, *brushes->brush(ObjectHover), 2);
        }
        if (hover.part == SectionPoint) {
            const float m = static_cast<float>((int64_t{boundary(o, hover.index) - f0} * 2 + 1) * z / 20000);
            if (right1 - left > 3)
                drawSectionMark(m, static_cast<float>(left), static_cast<float>(right1), BorderSelect);
            if (drag.mode == MoveSectionPoint && o.selected) drawLine(m, 6, m, fh, select, 2);
        }
    }
    if (focus.object && focus.object->layer == layer && !focus.object->selected && overlaps(*focus.object)) {
        const Edit::Object& o = *focus.object;
        const int32_t left = xOf(o.start), right = xOf(int64_t{o.end} + 1);
        drawRectangle(static_cast<float>(left), 6, static_cast<float>(right + (right == left ? 1 : 0)), fh,
                      *brushes->brush(BorderSelect), 2, strokeStyles ? strokeStyles->get(0).get() : nullptr);
    }
    const int32_t cur = s.cursorFrame;
    if (cur >= f0 && cur <= f1) {
        const int32_t x0 = xOf(cur), x1 = xOf(int64_t{cur} + 1);
        if (x1 - x0 < 2)
            drawLine(static_cast<float>(x0), 1, static_cast<float>(x0), fh, *brushes->brush(FrameCursor));
        else
            fillRectangle(static_cast<float>(x0), 1, static_cast<float>(x1), fh, *brushes->brush(FrameCursorWide));
    }
}

void EditLayerObjectControl::paintObjects(const Edit::Scene& s, int32_t layer, int32_t f0, int32_t f1, bool hidden)
{
    const TimelineSettings& options = owner->settings;
    const int32_t z = owner->zoomValue();
    const int32_t h = rowHeight;
    const float fh = static_cast<float>(h);
    const Edit::LayerEntry& entry = s.getLayer(layer);
    int32_t pushed = -100000;
    for (auto it = entry.lowerBoundByEnd(f0); it != entry.objects.end() && (*it)->start <= f1; ++it) {
        const std::shared_ptr<Edit::Object>& held = *it;
        const Edit::Object& o = *held;
        if (o.end < f0 || o.effects.empty()) continue;
        int32_t left = xOf(o.start), right = xOf(int64_t{o.end} + 1);
        if (left < pushed) {
            if (pushed >= right) continue;
            left = pushed;
        }
        if (right == left) {
            right = left + 1;
            pushed = right;
        }
        const float fl = static_cast<float>(left), fr = static_cast<float>(right);
        const int32_t type = Edit::EffectManager::getObjectType(o);
        int gradient = 0, solid = 0;
        typeBrushes(type, gradient, solid);
        if (o.selected) {
            fillRectangle(fl, 6, fr, fh, *brushes->brush(solid));
        } else {
            fillGradientRectangle(fl, 6, fr, fh, static_cast<LinearGradientBrush&>(*brushes->brush(gradient)));
            auto fade = [&](int brush, int32_t bandTop) {
                auto& b = static_cast<LinearGradientBrush&>(*brushes->brush(brush));
                const float ox = static_cast<float>(origin.x), oy = static_cast<float>(origin.y);
                const float t = static_cast<float>(bandTop);
                b.setStartPoint({fl + ox, t + oy});
                b.setEndPoint({fl + ox, (t + fh) * 0.5f + oy});
                target->fillRectangle({fl + ox, t + oy, fr + ox, fh + oy}, b);
            };
            if (carriesSeparableAudio(o)) fade(ObjectAudioFade, (h + 5) / 2 + 1);
            if (o.clipping) fade(ClippingObjectFade, (3 * h + 15) / 4 + 1);
        }
        if (right - left < 6) continue;
        Effect::EffectBase& first = *o.effects[0];
        bool hideName = false;
        if (options.displayWaveform && showsWaveform(o) && !hidden && !first.disable)
            hideName = drawWaveform(held, f0, f1, left, right);
        int32_t x0 = left + 4;
        if (options.displayObjectNameFromHead) x0 = std::max(x0, 1);
        if (right - x0 > 0 && !hideName) {
            const int brush = hidden || objectDisabled(o, type) ? TextDisable : Text;
            std::wstring& name = nameText_;
            first.writeDisplayName(name);
            if (!name.empty()) {
                const auto& layout = names_.get(reinterpret_cast<uintptr_t>(&first), name, nameFont.uiFormat());
                TextLayoutCache::draw(*this, layout, *brushes->brush(brush), static_cast<float>(x0),
                                      static_cast<float>(nameTop), static_cast<float>(right - x0),
                                      static_cast<float>(h - nameTop));
            }
        }
        for (int32_t j = 1; j <= o.midPointCount(); ++j) {
            const int64_t m = (int64_t{boundary(o, j) - f0} * 2 + 1) * z / 20000;
            drawSectionMark(static_cast<float>(m), fl, fr, ObjectSection);
        }
    }
}

void EditLayerObjectControl::drawLayerRange(int32_t start, int32_t end, bool isLast)
{
    const float h = static_cast<float>(rowHeight);
    const float x0 = static_cast<float>(xOf(start));
    const float x1 = static_cast<float>(xOf(std::min<int64_t>(int64_t{end} + 1, spanEnd_)));
    fillRectangle(x0, 0, x1, h, *brushes->brush(LayerRange));
    const auto& frame = *brushes->brush(LayerRangeFrame);
    drawLine(x0 + 1, 0, x0 + 1, h, frame, 2);
    drawLine(x1 - 1, 0, x1 - 1, h, frame, 2);
    if (isLast) drawLine(x0 + 2, h - 1, x1 - 2, h - 1, frame, 2);
}

void EditLayerObjectControl::drawTempoGrid(int32_t f0, int32_t f1)
{
    const Edit::Scene& s = scene();
    const double r = s.videoRate, c = s.videoScale, b = s.tempoBeatPerMinute;
    if (!(c * b > 0)) return;
    const double p = r * 60 / (c * b);
    const double q = r * s.tempoOffset / c;
    const int32_t n = s.tempoBeatTime;
    auto apart = [this, q](double length) {
        return xOf(static_cast<int64_t>(length + q)) - xOf(static_cast<int64_t>(q)) >= 6;
    };
    bool beats = p > 0 && apart(p);
    double u = p;
    if (!beats) {
        if (n < 2 || !(n * p > 0) || !apart(n * p)) return;
        u = n * p;
    }
    const float h = static_cast<float>(rowHeight);
    const auto& bar = *brushes->brush(Border);
    const auto& beat = *brushes->brush(GuideLine);
    const int64_t last = static_cast<int64_t>((f1 - q) / u);
    for (int64_t i = static_cast<int64_t>((f0 - q) / u); i <= last; ++i) {
        const float x = static_cast<float>(xOf(static_cast<int64_t>(static_cast<double>(i) * u + q)));
        const bool isBar = !beats || (n != 0 && i % n == 0);
        drawLine(x, 1, x, h, isBar ? bar : beat);
    }
}

void EditLayerObjectControl::drawSectionMark(float x, float left, float right, int brush)
{
    const Platform::Draw::Point points[3] = {{std::max(x - 4, left), 2}, {std::min(x + 5, right), 2}, {x + 0.5f, 6}};
    fillPath(points, *brushes->brush(brush));
}

bool EditLayerObjectControl::drawWaveform(const std::shared_ptr<Edit::Object>& object, int32_t f0, int32_t,
                                          int32_t left, int32_t right)
{
    const Edit::Object& o = *object;
    const int32_t c0 = std::max(left, 0);
    const int32_t c1 = std::min(right, rowWidth_) - 1;
    if (c1 < c0) return false;
    Effect::EffectBase& first = *o.effects[0];
    const Effect::EffectBase::Waveform wave = first.getWaveform();
    if (!wave || wave->size() < 2) return false;
    const uint8_t* bytes = wave->as<const uint8_t>();
    const int64_t lastEntry = wave->size() / 2 - 1;
    const bool hideName = owner->settings.hideObjectNameWaveform || hover.object.get() == &o;
    const auto& brush = *brushes->brush(hideName ? ObjectWaveformFirst : ObjectWaveformSecond);
    const double t = (rowHeight - 6) / 256.0;
    const double bottom = rowHeight;
    const int32_t z = owner->zoomValue();
    const double step = 10000.0 / z;
    double g = f0 + c0 * step;
    if (drag.mode == TrimStart && o.selected && scene().selection.objects.size() == 1) g += o.start - footprint.start;

    Edit::Scene& s = scene();
    Render::ObjectContextBase& ctx = *waveContext_;
    ctx.scene = &s;
    ctx.layer = o.layer;
    ctx.object = object;
    auto position = [&](double frame) {
        ctx.frame = static_cast<int32_t>(std::floor(frame));
        ctx.time = frame;
        ctx.sectionTime = Render::computeSectionTime(o, ctx.frame, frame);
        return first.getWaveformPosition(ctx);
    };
    auto high = [bytes](int64_t e) { return static_cast<double>(bytes[e * 2 + 1]); };
    auto low = [bytes](int64_t e) { return static_cast<double>(bytes[e * 2]); };
    const bool absolute = owner->settings.displayAbsoluteWaveform != 0;
    double v = position(g);
    for (int32_t x = c0; x <= c1; ++x) {
        g += step;
        const double w = position(g);
        const int64_t d = static_cast<int64_t>(v), e = static_cast<int64_t>(w);
        if (d < 0 || e < 0 || d > lastEntry || e > lastEntry) {
            v = w;
            continue;
        }
        double maximum, minimum;
        if (std::fabs(v - w) < 1) {
            const double f = v - static_cast<double>(d);
            const double nextHigh = d + 1 <= lastEntry ? high(d + 1) : 128;
            const double nextLow = d + 1 <= lastEntry ? low(d + 1) : 128;
            maximum = high(d) + (nextHigh - high(d)) * f;
            minimum = low(d) + (nextLow - low(d)) * f;
        } else {
            const double k = static_cast<double>(e - d) / 4;
            maximum = 0, minimum = 255;
            for (int i = 0; i < 4; ++i) {
                const int64_t at = std::min(lastEntry, d + static_cast<int64_t>(std::round(i * k)));
                maximum = std::max(maximum, high(at));
                minimum = std::min(minimum, low(at));
            }
        }
        if (absolute) {
            maximum = 2 * std::max(std::fabs(maximum - 128), std::fabs(minimum - 128));
            minimum = 0;
        }
        fillRectangle(static_cast<float>(x), static_cast<float>(bottom - t * maximum), static_cast<float>(x + 1),
                      static_cast<float>(bottom - t * minimum), brush);
        v = w;
    }
    ctx.object.reset();
    return hideName;
}

}  // namespace Component
