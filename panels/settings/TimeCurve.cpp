#include "panels/settings/TimeCurve.h"

#include <algorithm>
#include <cmath>

#include "core/Curve.h"
#include "platform/draw/Types.h"

namespace Component::TimeCurve {

namespace {

constexpr ControlAnchor straightStart{0, 0, 0.25, 0.25};
constexpr ControlAnchor straightEnd{1, 1, 0.25, 0.25};

bool inUnit(double v)
{
    return v >= 0 && v <= 1;
}

// The handle a with its end c + a moved into [0, 1]; an end inside already
// keeps a exactly, so that a drag back to the start changes nothing.
double outgoingInside(double c, double a)
{
    return inUnit(c + a) ? a : std::clamp(c + a, 0.0, 1.0) - c;
}

double incomingInside(double c, double a)
{
    return inUnit(c - a) ? a : c - std::clamp(c - a, 0.0, 1.0);
}

// Of the two extents that keep one handle end inside [0, 1], the larger.
double handleExtent(double c, double a)
{
    const double a1 = outgoingInside(c, a);
    const double a2 = incomingInside(c, a);
    return std::abs(a2) < std::abs(a1) ? a1 : a2;
}

}  // namespace

void readPoints(const std::vector<double>& list, std::vector<ControlAnchor>& points)
{
    points.clear();
    const size_t n = list.size();
    if (n < 4 || n % 4 != 0) {
        points.push_back(straightStart);
        points.push_back(straightEnd);
    } else if (n == 4) {
        points.push_back({0, 0, list[0], list[1]});
        points.push_back({1, 1, list[2], list[3]});
    } else {
        for (size_t i = 0; i < n; i += 4) points.push_back({list[i], list[i + 1], list[i + 2], list[i + 3]});
    }
}

void writePoints(const std::vector<ControlAnchor>& points, std::vector<double>& list)
{
    list.clear();
    if (points.size() == 2 && points[0].x == 0 && points[0].y == 0 && points[1].x == 1 && points[1].y == 1) {
        if (points[0].hx == points[0].hy && points[1].hx == points[1].hy) return;
        list.insert(list.end(), {points[0].hx, points[0].hy, points[1].hx, points[1].hy});
        return;
    }
    for (const ControlAnchor& p : points) list.insert(list.end(), {p.x, p.y, p.hx, p.hy});
}

void limitPoint(std::vector<ControlAnchor>& points, size_t i)
{
    const size_t last = points.size() - 1;
    ControlAnchor& p = points[i];
    if (i == 0) {
        p.x = 0;
    } else if (i == last) {
        p.x = 1;
    } else {
        double low = points[i - 1].x + pointGap, high = points[i + 1].x - pointGap;
        if (low > high) low = high = (low + high) / 2;
        p.x = std::clamp(p.x, low, high);
    }
    p.y = std::clamp(p.y, 0.0, 1.0);
    if (p.hx < 0) p.hx = 0;
    if (i == 0) {
        p.hx = std::clamp(p.hx, 0.0, 1.0);
        p.hy = outgoingInside(p.y, p.hy);
    } else if (i == last) {
        p.hx = std::clamp(p.hx, 0.0, 1.0);
        p.hy = incomingInside(p.y, p.hy);
    } else {
        p.hx = handleExtent(p.x, p.hx);
        p.hy = handleExtent(p.y, p.hy);
    }
}

double freeX(const std::vector<ControlAnchor>& points, double x)
{
    const double clamped = std::clamp(x, pointGap, 1 - pointGap);
    auto taken = [&](double v) {
        return std::any_of(points.begin(), points.end(), [v](const ControlAnchor& p) { return p.x == v; });
    };
    for (double step : {pointGap, -pointGap}) {
        double v = clamped;
        while (taken(v)) v += step;
        if (v > 0 && v < 1) return v;
    }
    return clamped;
}

void addPoint(std::vector<ControlAnchor>& points, double x, double y)
{
    const double n = static_cast<double>(points.size());
    points.push_back({freeX(points, x), std::clamp(y, 0.0, 1.0), 1 / (n + 3), 0});
    std::stable_sort(points.begin(), points.end(),
                     [](const ControlAnchor& a, const ControlAnchor& b) { return a.x < b.x; });
}

double valueAt(const std::vector<ControlAnchor>& points, double x)
{
    if (points.empty()) return x;
    for (size_t k = 1; k < points.size(); ++k) {
        const ControlAnchor& a = points[k - 1];
        const ControlAnchor& b = points[k];
        if (b.x < x) continue;
        const double t = System::Curve::solveCubicBezier(a.x, a.x + a.hx, b.x - b.hx, b.x, x, 1e-6);
        const double u = 1 - t;
        return u * u * u * a.y + 3 * u * u * t * (a.y + a.hy) + 3 * u * t * t * (b.y - b.hy) + t * t * t * b.y;
    }
    return points.back().y;
}

int32_t pixelSegments(const std::vector<ControlAnchor>& points, int32_t w, int32_t h, Platform::Draw::Point& start,
                      Platform::Draw::BezierSegment* segments, int32_t room)
{
    if (points.size() < 2) return 0;
    const double fw = w, fh = h;
    // On pixel centres, as the graph's lines are.
    auto px = [fw](double x) { return static_cast<float>(fw * x + 10.5); };
    auto py = [fh](double y) { return static_cast<float>((1 - y) * fh + 10.5); };
    start = {px(points[0].x), py(points[0].y)};
    const int32_t count = std::min(static_cast<int32_t>(points.size()) - 1, room);
    for (int32_t k = 0; k < count; ++k) {
        const ControlAnchor& a = points[k];
        const ControlAnchor& b = points[k + 1];
        const double low = std::min(a.x, b.x), high = std::max(a.x, b.x);
        const double x1 = std::clamp(a.x + a.hx, low, high), x2 = std::clamp(b.x - b.hx, low, high);
        segments[k] = {{px(x1), py(a.y + a.hy)}, {px(x2), py(b.y - b.hy)}, {px(b.x), py(b.y)}};
    }
    return count;
}

}  // namespace Component::TimeCurve
