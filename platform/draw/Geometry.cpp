#include "platform/draw/Geometry.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace Platform::Draw {

namespace {

constexpr double pi = 3.14159265358979323846;

inline void mapPoint(const Matrix& m, double x, double y, double& ox, double& oy)
{
    ox = x * m.m11 + y * m.m21 + m.dx;
    oy = x * m.m12 + y * m.m22 + m.dy;
}

double angleBetween(double ux, double uy, double vx, double vy)
{
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
}

}  // namespace

Matrix multiply(const Matrix& a, const Matrix& b)
{
    Matrix r;
    r.m11 = a.m11 * b.m11 + a.m12 * b.m21;
    r.m12 = a.m11 * b.m12 + a.m12 * b.m22;
    r.m21 = a.m21 * b.m11 + a.m22 * b.m21;
    r.m22 = a.m21 * b.m12 + a.m22 * b.m22;
    r.dx = a.dx * b.m11 + a.dy * b.m21 + b.dx;
    r.dy = a.dx * b.m12 + a.dy * b.m22 + b.dy;
    return r;
}

// ----------------------------------------------------------------- sink

void GeometrySink::setFillMode(FillMode mode)
{
    if (closed_ || inFigure_) return;
    path_->fillMode_ = mode;
}

void GeometrySink::beginFigure(Point start, FigureBegin begin)
{
    if (closed_) return;
    if (inFigure_) {
        faulted_ = true;
        return;
    }
    inFigure_ = true;
    path_->figures_.push_back({path_->ops_.size(), begin == FigureBegin::filled});
    path_->ops_.push_back(PathGeometry::move);
    path_->points_.push_back(start.x);
    path_->points_.push_back(start.y);
    x_ = start.x;
    y_ = start.y;
}

void GeometrySink::lineTo(double x, double y)
{
    path_->ops_.push_back(PathGeometry::line);
    path_->points_.push_back(static_cast<float>(x));
    path_->points_.push_back(static_cast<float>(y));
    x_ = x;
    y_ = y;
}

void GeometrySink::cubicTo(double x1, double y1, double x2, double y2, double x3, double y3)
{
    path_->ops_.push_back(PathGeometry::cubic);
    for (double v : {x1, y1, x2, y2, x3, y3}) path_->points_.push_back(static_cast<float>(v));
    x_ = x3;
    y_ = y3;
}

void GeometrySink::addLine(Point point)
{
    if (closed_) return;
    if (!inFigure_) {
        faulted_ = true;
        return;
    }
    lineTo(point.x, point.y);
    ++path_->segments_;
}

void GeometrySink::addLines(const Point* points, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) addLine(points[i]);
}

void GeometrySink::addQuadraticBezier(const QuadraticBezierSegment& bezier)
{
    if (closed_) return;
    if (!inFigure_) {
        faulted_ = true;
        return;
    }
    const double qx = bezier.point1.x, qy = bezier.point1.y, ex = bezier.point2.x, ey = bezier.point2.y;
    cubicTo(x_ + 2.0 / 3.0 * (qx - x_), y_ + 2.0 / 3.0 * (qy - y_), ex + 2.0 / 3.0 * (qx - ex),
            ey + 2.0 / 3.0 * (qy - ey), ex, ey);
    ++path_->segments_;
}

void GeometrySink::addBezier(const BezierSegment& bezier)
{
    if (closed_) return;
    if (!inFigure_) {
        faulted_ = true;
        return;
    }
    cubicTo(bezier.point1.x, bezier.point1.y, bezier.point2.x, bezier.point2.y, bezier.point3.x, bezier.point3.y);
    ++path_->segments_;
}

// The end-point form of an elliptical arc turned into its centre form, the
// radii grown when they cannot reach the end point, then cut into quarter
// turns, each one cubic.
void GeometrySink::addArc(const ArcSegment& arc)
{
    if (closed_) return;
    if (!inFigure_) {
        faulted_ = true;
        return;
    }
    ++path_->segments_;
    const double x1 = x_, y1 = y_, x2 = arc.point.x, y2 = arc.point.y;
    if (x1 == x2 && y1 == y2) return;
    double rx = std::fabs(arc.size.width), ry = std::fabs(arc.size.height);
    if (!(rx > 0) || !(ry > 0) || !std::isfinite(rx) || !std::isfinite(ry)) {
        lineTo(x2, y2);
        return;
    }
    const double phi = arc.rotation * pi / 180.0;
    const double c = std::cos(phi), s = std::sin(phi);
    const double hx = (x1 - x2) / 2, hy = (y1 - y2) / 2;
    const double x1p = c * hx + s * hy, y1p = -s * hx + c * hy;
    const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
    if (lambda > 1) {
        const double grow = std::sqrt(lambda);
        rx *= grow;
        ry *= grow;
    }
    const double rx2 = rx * rx, ry2 = ry * ry;
    const double denominator = rx2 * y1p * y1p + ry2 * x1p * x1p;
    double factor = denominator > 0 ? std::sqrt(std::max(0.0, (rx2 * ry2 - denominator) / denominator)) : 0;
    const bool large = arc.arcSize == ArcSize::large, clockwise = arc.sweep == SweepDirection::clockwise;
    if (large == clockwise) factor = -factor;
    const double cxp = factor * rx * y1p / ry, cyp = -factor * ry * x1p / rx;
    const double cx = c * cxp - s * cyp + (x1 + x2) / 2, cy = s * cxp + c * cyp + (y1 + y2) / 2;
    const double ux = (x1p - cxp) / rx, uy = (y1p - cyp) / ry, vx = (-x1p - cxp) / rx, vy = (-y1p - cyp) / ry;
    const double theta1 = angleBetween(1, 0, ux, uy);
    double delta = angleBetween(ux, uy, vx, vy);
    if (!clockwise && delta > 0) delta -= 2 * pi;
    if (clockwise && delta < 0) delta += 2 * pi;
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / (pi / 2) - 1e-9)));
    const double step = delta / pieces;
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    auto pointAt = [&](double t, double& px, double& py) {
        px = cx + rx * c * std::cos(t) - ry * s * std::sin(t);
        py = cy + rx * s * std::cos(t) + ry * c * std::sin(t);
    };
    auto slopeAt = [&](double t, double& dx, double& dy) {
        dx = -rx * c * std::sin(t) - ry * s * std::cos(t);
        dy = -rx * s * std::sin(t) + ry * c * std::cos(t);
    };
    double t = theta1;
    double px = x1, py = y1;
    for (int i = 0; i < pieces; ++i) {
        const double t2 = t + step;
        double d1x, d1y, d2x, d2y, ex, ey;
        slopeAt(t, d1x, d1y);
        slopeAt(t2, d2x, d2y);
        if (i == pieces - 1) {
            ex = x2;
            ey = y2;
        } else {
            pointAt(t2, ex, ey);
        }
        cubicTo(px + k * d1x, py + k * d1y, ex - k * d2x, ey - k * d2y, ex, ey);
        px = ex;
        py = ey;
        t = t2;
    }
}

void GeometrySink::endFigure(FigureEnd end)
{
    if (closed_) return;
    if (!inFigure_) {
        faulted_ = true;
        return;
    }
    inFigure_ = false;
    if (end == FigureEnd::closed) path_->ops_.push_back(PathGeometry::close);
}

HRESULT GeometrySink::close()
{
    if (closed_) return D2DERR_WRONG_STATE;
    closed_ = true;
    if (faulted_ || inFigure_) {
        path_->ops_.clear();
        path_->points_.clear();
        path_->figures_.clear();
        path_->segments_ = 0;
        return D2DERR_WRONG_STATE;
    }
    path_->ready_ = true;
    return S_OK;
}

// ----------------------------------------------------------------- path

HRESULT PathGeometry::open(std::shared_ptr<GeometrySink>& sink)
{
    sink.reset();
    if (opened_) return D2DERR_WRONG_STATE;
    opened_ = true;
    sink.reset(new GeometrySink(*this));
    return S_OK;
}

void PathGeometry::appendTo(cairo_t* cr, const Matrix& m, bool forFill) const
{
    if (!ready_) return;
    size_t p = 0;
    bool skip = false;
    size_t figure = 0;
    for (size_t i = 0; i < ops_.size(); ++i) {
        double x, y, xa, ya, xb, yb;
        switch (ops_[i]) {
            case move:
                skip = forFill && !figures_[figure].filled;
                ++figure;
                mapPoint(m, points_[p], points_[p + 1], x, y);
                p += 2;
                if (!skip) cairo_move_to(cr, x, y);
                break;
            case line:
                mapPoint(m, points_[p], points_[p + 1], x, y);
                p += 2;
                if (!skip) cairo_line_to(cr, x, y);
                break;
            case cubic:
                mapPoint(m, points_[p], points_[p + 1], xa, ya);
                mapPoint(m, points_[p + 2], points_[p + 3], xb, yb);
                mapPoint(m, points_[p + 4], points_[p + 5], x, y);
                p += 6;
                if (!skip) cairo_curve_to(cr, xa, ya, xb, yb, x, y);
                break;
            case close:
                if (!skip) cairo_close_path(cr);
                break;
        }
    }
}

bool PathGeometry::bounds(const Matrix& m, Rect& box) const
{
    if (!ready_ || points_.empty()) return false;
    double l = INFINITY, t = INFINITY, r = -INFINITY, b = -INFINITY;
    for (size_t p = 0; p + 1 < points_.size(); p += 2) {
        double x, y;
        mapPoint(m, points_[p], points_[p + 1], x, y);
        l = std::min(l, x);
        t = std::min(t, y);
        r = std::max(r, x);
        b = std::max(b, y);
    }
    box = {static_cast<float>(l), static_cast<float>(t), static_cast<float>(r), static_cast<float>(b)};
    return true;
}

// ----------------------------------------------------------- transformed

void TransformedGeometry::appendTo(cairo_t* cr, const Matrix& transform, bool forFill) const
{
    source_->appendTo(cr, multiply(matrix_, transform), forFill);
}

bool TransformedGeometry::bounds(const Matrix& transform, Rect& box) const
{
    return source_->bounds(multiply(matrix_, transform), box);
}

}  // namespace Platform::Draw
