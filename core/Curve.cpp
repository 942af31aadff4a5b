#include "core/Curve.h"

#include <algorithm>
#include <cmath>

namespace System::Curve {

double solveCubicBezier(double x0, double x1, double x2, double x3, double x, double tolerance)
{
    const double w = x3 - x0;
    if (!(w > 0)) return 0.5;
    const double X = std::clamp((x - x0) / w, 0.0, 1.0);
    const double P1 = std::clamp((x1 - x0) / w, 0.0, 1.0);
    const double P2 = std::clamp((x2 - x0) / w, 0.0, 1.0);
    double t = X;
    for (int i = 0; i < 64; ++i) {
        const double u = 1 - t;
        const double B = 3 * u * u * t * P1 + 3 * u * t * t * P2 + t * t * t;
        const double F = B - X;
        if (std::fabs(F) < tolerance) break;
        const double d = (9 * t * t - 12 * t + 3) * P1 + (6 * t - 9 * t * t) * P2 + 3 * t * t;
        if (d == 0) break;
        t -= F / d;
    }
    return t;
}

void interpolateSpline(double t, const Point& p0, const Point& p1, const Point& p2, const Point& p3, Point& out)
{
    const auto length = [](const Point& a, const Point& b) {
        return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
    };
    const double r = length(p0, p1);
    const double u = length(p1, p2);
    const double w = length(p2, p3);
    if (u == 0) {
        out = p1;
        return;
    }
    const double s = 1 - t;
    const auto coordinate = [&](double a0, double a1, double a2, double a3) {
        const double c1 = a1 + ((a2 - a1) * r + (a1 - a0) * u) / (2 * (u + r));
        const double c2 = a2 - ((a3 - a2) * u + (a2 - a1) * w) / (2 * (w + u));
        return s * s * s * a1 + 3 * s * s * t * c1 + 3 * s * t * t * c2 + t * t * t * a2;
    };
    out.x = coordinate(p0.x, p1.x, p2.x, p3.x);
    out.y = coordinate(p0.y, p1.y, p2.y, p3.y);
    out.z = coordinate(p0.z, p1.z, p2.z, p3.z);
}

double smoothPoint(double a, double b, double c)
{
    const double d = (b - c) * (b - c) + (a - b) * (a - b);
    const double e = (c - a) * (c - a) + d;
    if (e < 1) return b;
    return b + 0.5 * (c - a) * d / e;
}

}  // namespace System::Curve
