#include "panels/preview/LevelMeterControl.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "window/controls/ControlPaint.h"

namespace Component {

namespace {

int32_t roundHalfAway(double v)
{
    return static_cast<int32_t>(std::lround(v));
}

const std::wstring& labelText(size_t i)
{
    static const std::array<std::wstring, 12> texts = [] {
        std::array<std::wstring, 12> t;
        for (size_t k = 0; k < t.size(); ++k) t[k] = std::to_wstring(-5 * static_cast<int>(k));
        return t;
    }();
    return texts[i];
}

}  // namespace

int32_t LevelMeterControl::heightOf(float decibels, int32_t length)
{
    // A NaN level reads as the floor.
    const double f = std::clamp((static_cast<double>(decibels) + 60.0) / 60.0, 0.0, 1.0);
    return roundHalfAway(length * (std::isnan(f) ? 0.0 : f));
}

LevelMeterControl::Geometry LevelMeterControl::layout(int32_t w, int32_t h, int32_t thresholdRed,
                                                      int32_t thresholdYellow)
{
    Geometry g;
    g.bottom = h;
    g.length = std::max(h, 1);
    g.barWidth = std::max((w - 6) / 2, 1);
    g.left1 = 2;
    g.left2 = g.barWidth + 4;
    g.marker = h / 200 > 3 ? h / 200 : 3;
    const auto zone = [&](int32_t t) { return roundHalfAway(g.length * (std::clamp(t, -60, 0) + 60) / 60.0); };
    g.yellow = zone(thresholdYellow);
    g.red = zone(thresholdRed);
    return g;
}

void LevelMeterControl::resize()
{
    geometry = layout(controlRect.width, controlRect.height, thresholdRed, thresholdYellow);
}

void LevelMeterControl::reset()
{
    values.levels.fill(Render::LevelMeter::floor);
    paint();
}

void LevelMeterControl::setValues(const LevelMeterValues& levels)
{
    values = levels;
    paint();
}

void LevelMeterControl::paint()
{
    if (Control::nothingVisible(*this) || controlRect.width <= 0 || controlRect.height <= 0) return;
    Control::PaintSection section(*this);
    fillRectangle(0, 0, static_cast<float>(controlRect.width), static_cast<float>(controlRect.height),
                  *brushes->brush(Control::brushBackground));
    drawChannel(geometry.left1, values.levels.data());
    drawChannel(geometry.left2, values.levels.data() + 4);
    if (hovered && playing && playing()) drawLabels();
}

void LevelMeterControl::drawChannel(int32_t left, const float* levels)
{
    const Geometry& g = geometry;
    const float x0 = static_cast<float>(left), x1 = static_cast<float>(left + g.barWidth);
    // A band between two heights above the bottom.
    const auto band = [&](int32_t from, int32_t to, int brush) {
        if (to <= from) return;
        fillRectangle(x0, static_cast<float>(g.bottom - to), x1, static_cast<float>(g.bottom - from),
                      *brushes->brush(brush));
    };
    const int32_t lv = heightOf(levels[0], g.length), Y = g.yellow, R = g.red, top = g.length;
    if (lv < Y) {
        band(0, lv, brushGreenLit);
        band(lv, Y, brushGreenUnlit);
        band(Y, R, brushYellowUnlit);
        band(R, top, brushRedUnlit);
    } else if (lv < R) {
        band(0, Y, brushGreenLit);
        band(Y, lv, brushYellowLit);
        band(lv, R, brushYellowUnlit);
        band(R, top, brushRedUnlit);
    } else {
        band(0, Y, brushGreenLit);
        band(Y, R, brushYellowLit);
        band(R, lv, brushRedLit);
        band(lv, top, brushRedUnlit);
    }
    const auto& background = *brushes->brush(Control::brushBackground);
    for (int n = -5; n >= -55; n -= 5) {
        const float y = static_cast<float>(g.bottom - heightOf(static_cast<float>(n), g.length));
        fillRectangle(x0, y, x1, y + 1, background);
    }
    const int32_t hold = heightOf(levels[2], g.length);
    band(std::max(hold - g.marker, 0), hold, hold < Y ? brushGreenLit : hold < R ? brushYellowLit : brushRedLit);
    const int32_t mark = heightOf(levels[1], g.length);
    band(std::max(mark - g.marker, 0), mark, Control::brushBackground);
}

void LevelMeterControl::drawLabels()
{
    const auto& background = *brushes->brush(Control::brushBackground);
    const auto& text = *brushes->brush(Control::brushText);
    for (size_t i = 0; i < labels_.size(); ++i) {
        const auto& layout = labels_[i].get(font_.uiFormat(), labelText(i));
        if (!layout) continue;
        const float x = static_cast<float>(controlRect.width - labels_[i].width - 1);
        const float y = static_cast<float>(geometry.bottom - heightOf(-5.0f * static_cast<float>(i), geometry.length));
        drawTextLayout(*layout, x, y - 1, background);
        drawTextLayout(*layout, x - 1, y, background);
        drawTextLayout(*layout, x + 1, y, background);
        drawTextLayout(*layout, x, y + 1, background);
        drawTextLayout(*layout, x, y, text);
    }
}

}  // namespace Component
