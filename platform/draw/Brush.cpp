#include "platform/draw/Brush.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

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
std::vector<double> patternOf(const StrokeStyle& style)
{
    switch (style.properties().dashStyle) {
        case DashStyle::dash:
            return {2, 2};
        case DashStyle::dot:
            return {0, 2};
        case DashStyle::dashDot:
            return {2, 2, 0, 2};
        case DashStyle::dashDotDot:
            return {2, 2, 0, 2, 0, 2};
        case DashStyle::custom:
            return {style.dashes().begin(), style.dashes().end()};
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
    std::vector<double> dashes = patternOf(*style);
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
