#include <gtest/gtest.h>

#include <cmath>

#include "core/Curve.h"

using namespace System::Curve;

namespace {
double bezier(double p1, double p2, double t)
{
    const double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}
}  // namespace

TEST(Curve, SolveCubicBezierEdgeCases)
{
    EXPECT_EQ(solveCubicBezier(5, 5, 5, 5, 5, 1e-6), 0.5);                // no width
    EXPECT_EQ(solveCubicBezier(5, 0, 0, 2, 3, 1e-6), 0.5);                // negative width
    EXPECT_EQ(solveCubicBezier(0, 1.0 / 3, 2.0 / 3, 1, 0.3, 1e-6), 0.3);  // a straight line: X at once
    EXPECT_EQ(solveCubicBezier(10, 20, 30, 40, 0, 1e-6), 0.0);            // below x0
    EXPECT_EQ(solveCubicBezier(10, 20, 30, 40, 99, 1e-6), 1.0);           // above x3
}

TEST(Curve, SolveCubicBezierInvertsAnEasingCurve)
{
    // Control x values 0.42 and 0.58 over the range 100..300.
    for (double X = 0.05; X < 1; X += 0.1) {
        const double t = solveCubicBezier(100, 184, 216, 300, 100 + 200 * X, 1e-6);
        EXPECT_NEAR(bezier(0.42, 0.58, t), X, 1e-6) << X;
    }
    // A flat start (both controls at 0) still converges from t = X.
    const double t = solveCubicBezier(0, 0, 0, 1, 0.001, 1e-9);
    EXPECT_NEAR(bezier(0, 0, t), 0.001, 1e-9);
}

TEST(Curve, InterpolateSpline)
{
    const Point p0{0, 0, 0}, p1{1, 1, 0}, p2{2, 0, 0}, p3{3, 1, 0};
    Point out;
    interpolateSpline(0, p0, p1, p2, p3, out);
    EXPECT_DOUBLE_EQ(out.x, 1);
    EXPECT_DOUBLE_EQ(out.y, 1);
    interpolateSpline(1, p0, p1, p2, p3, out);
    EXPECT_DOUBLE_EQ(out.x, 2);
    EXPECT_DOUBLE_EQ(out.y, 0);
    for (double t : {0.0, 0.3, 1.0}) {
        interpolateSpline(t, p0, p1, p1, p3, out);
        EXPECT_EQ(out.x, 1);
        EXPECT_EQ(out.y, 1);
    }
    // Evenly spaced points on a line stay on it, at uniform speed.
    interpolateSpline(0.5, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, out);
    EXPECT_DOUBLE_EQ(out.x, 1.5);
    // One-dimensional use with the other coordinates 0; a longer chord before
    // p1 pulls the first control point out: c1 = 1 + (1*2 + 2*1) / (2*3).
    interpolateSpline(0.5, {-1, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, out);
    const double c1 = 1 + 4.0 / 6, c2 = 2 - 2.0 / 4;
    EXPECT_DOUBLE_EQ(out.x, 0.125 * 1 + 0.375 * c1 + 0.375 * c2 + 0.125 * 2);
}

TEST(Curve, SmoothPoint)
{
    EXPECT_EQ(smoothPoint(0, 0.5, 0.2), 0.5);  // spread below 1
    EXPECT_DOUBLE_EQ(smoothPoint(0, 2, 4), 2 + 0.5 * 4 * 8 / 24);
    EXPECT_DOUBLE_EQ(smoothPoint(4, 2, 0), 2 - 0.5 * 4 * 8 / 24);
}
