#include "platform/draw/Brush.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <span>

namespace Platform::Draw {

namespace {

cairo_line_cap_t capOf(CapStyle cap)
{
    switch (cap) {
        case CapStyle::square:
            return CAIRO_LINE_CAP_SQUARE;
        case CapStyle::round:
        case CapStyle::triangle:  // Cairo has no triangle; round reaches as far
            return CAIRO_LINE_CAP_ROUND;
        case CapStyle::flat:
            break;
    }
    return CAIRO_LINE_CAP_BUTT;
}

cairo_line_join_t joinOf(LineJoin join)
{
    switch (join) {
        case LineJoin::bevel:
            return CAIRO_LINE_JOIN_BEVEL;
        case LineJoin::round:
            return CAIRO_LINE_JOIN_ROUND;
        case LineJoin::miter:
        case LineJoin::miterOrBevel:
            break;
    }
    return CAIRO_LINE_JOIN_MITER;
}

// Direct2D's fixed dash patterns, in stroke widths.
// The dash pattern in stroke widths; a stroke drawn per frame takes it
// without allocating (longer custom patterns than the buffer go to spill).
std::span<double> patternOf(const StrokeStyle& style, std::array<double, 8>& buffer, std::vector<double>& spill)
{
    auto fixed = [&buffer](std::initializer_list<double> values) {
        std::copy(values.begin(), values.end(), buffer.begin());
        return std::span<double>(buffer.data(), values.size());
    };
    switch (style.properties().dashStyle) {
        case DashStyle::dash:
            return fixed({2, 2});
        case DashStyle::dot:
            return fixed({0, 2});
        case DashStyle::dashDot:
            return fixed({2, 2, 0, 2});
        case DashStyle::dashDotDot:
            return fixed({2, 2, 0, 2, 0, 2});
        case DashStyle::custom: {
            const auto& d = style.dashes();
            if (d.size() <= buffer.size()) {
                std::copy(d.begin(), d.end(), buffer.begin());
                return {buffer.data(), d.size()};
            }
            spill.assign(d.begin(), d.end());
            return spill;
        }
        case DashStyle::solid:
            break;
    }
    return {};
}

}  // namespace

void StrokeStyle::apply(cairo_t* cr, const StrokeStyle* style, float width)
{
    cairo_set_line_width(cr, width);
    if (!style) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        cairo_set_miter_limit(cr, 10.0 / 2);
        cairo_set_dash(cr, nullptr, 0, 0);
        return;
    }
    const StrokeStyleProperties& p = style->properties_;
    std::array<double, 8> buffer;
    std::vector<double> spill;
    const std::span<double> dashes = patternOf(*style, buffer, spill);
    bool visible = false;
    for (double& d : dashes) {
        d = std::max(0.0, d) * width;
        visible = visible || d > 0;
    }
    // Cairo has one cap for both ends and the dashes: a dashed line takes
    // the dash cap, a solid one the start cap.
    cairo_set_line_cap(cr, capOf(dashes.empty() ? p.startCap : p.dashCap));
    cairo_set_line_join(cr, joinOf(p.lineJoin));
    // Direct2D counts the limit in half widths, Cairo in whole widths.
    cairo_set_miter_limit(cr, std::max(1.0f, p.miterLimit) / 2);
    if (dashes.empty() || !visible)
        cairo_set_dash(cr, nullptr, 0, 0);
    else
        cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), p.dashOffset * width);
}

double StrokeStyle::reach(const StrokeStyle* style, float width)
{
    const double limit = style ? std::max(1.0f, style->properties_.miterLimit) : 10.0;
    return width / 2.0 * std::max(limit, std::sqrt(2.0)) + 1;
}

void SolidColorBrush::applyTo(cairo_t* cr) const
{
    cairo_set_source_rgba(cr, color_.r, color_.g, color_.b, color_.a * opacity_);
}

void LinearGradientBrush::applyTo(cairo_t* cr) const
{
    cairo_pattern_t* pattern = cairo_pattern_create_linear(properties_.startPoint.x, properties_.startPoint.y,
                                                           properties_.endPoint.x, properties_.endPoint.y);
    for (const GradientStop& stop : stops_->stops())
        cairo_pattern_add_color_stop_rgba(pattern, std::clamp(stop.position, 0.0f, 1.0f), stop.color.r, stop.color.g,
                                          stop.color.b, stop.color.a * opacity_);
    switch (stops_->extendMode()) {
        case ExtendMode::wrap:
            cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
            break;
        case ExtendMode::mirror:
            cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REFLECT);
            break;
        case ExtendMode::clamp:
            cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
            break;
    }
    cairo_set_source(cr, pattern);
    cairo_pattern_destroy(pattern);
}

}  // namespace Platform::Draw
