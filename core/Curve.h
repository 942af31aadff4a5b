#pragma once
// Curve math of the number items' movements and of the script API.
namespace System::Curve {

struct Point {
    double x = 0, y = 0, z = 0;
};

// The parameter t at which the cubic Bezier with the x control values
// x0..x3 reaches x (Newton steps from t = X, at most 64; not clamped).
double solveCubicBezier(double x0, double x1, double x2, double x3, double x, double tolerance);

// The point at t (0..1) on the segment from p1 to p2 of the spline whose
// inner tangents are the chord-length weighted means of the chords around
// them; p0 comes before and p3 after the segment.
void interpolateSpline(double t, const Point& p0, const Point& p1, const Point& p2, const Point& p3, Point& out);

// The smoothing value of the random movement.
double smoothPoint(double a, double b, double c);

}  // namespace System::Curve
