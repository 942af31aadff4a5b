#pragma once
// The easing curve of a time-controlled number as the curve editor holds it:
// points with one symmetric handle each, joined by cubic segments, and the
// flat list of doubles the item, the clipboard and preset files store. Plain
// arithmetic, kept apart from the control so that it can be tested alone.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Platform::Draw {
struct Point;
struct BezierSegment;
}  // namespace Platform::Draw

namespace Component {

// The outgoing handle end lies at (x + hx, y + hy), the incoming one at
// (x - hx, y - hy).
struct ControlAnchor {
    double x = 0, y = 0, hx = 0, hy = 0;
    bool operator==(const ControlAnchor&) const = default;
};

namespace TimeCurve {

// The nearest a middle point comes to its neighbours.
constexpr double pointGap = 1e-7;

// Fewer than 4 values or a count not a multiple of 4: the straight line's two
// points; 4 values: the two end points' handles; else x, y, hx, hy a point.
void readPoints(const std::vector<double>& list, std::vector<ControlAnchor>& points);
// The inverse: the straight line is the empty list, two corner points only
// their handles. Reuses the list's storage.
void writePoints(const std::vector<ControlAnchor>& points, std::vector<double>& list);

// The limits a dragged point i keeps: end points at x 0 and 1, a middle one
// strictly between its neighbours, y in [0, 1], hx not negative, and the
// handle short enough that one of its ends stays inside the unit square.
void limitPoint(std::vector<ControlAnchor>& points, size_t i);

// Where a new point at x goes: inside (0, 1), moved off the x of an
// existing point by pointGap steps (right, then left).
double freeX(const std::vector<ControlAnchor>& points, double x);
// Adds the point with the handle (1 / (n + 3), 0) and keeps the order by x.
void addPoint(std::vector<ControlAnchor>& points, double x, double y);

// The curve's value at x, as the movement computes it.
double valueAt(const std::vector<ControlAnchor>& points, double x);

// The segments in pixels (on pixel centres) for a graph of w by h with a
// 10-pixel margin; the
// inner x controls are clamped into their segment as the movement does, so
// that the drawn curve is the one that plays. Returns the segment count
// (points - 1, at most the room given).
int32_t pixelSegments(const std::vector<ControlAnchor>& points, int32_t w, int32_t h, Platform::Draw::Point& start,
                      Platform::Draw::BezierSegment* segments, int32_t room);

}  // namespace TimeCurve
}  // namespace Component
