#pragma once
// Path geometries filled in through a sink, and geometries moved by a
// matrix. A path keeps its figures as lines and cubic curves: arcs and
// quadratic curves become cubics as they are added, so drawing only replays
// the points.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/draw/Types.h"

typedef struct _cairo cairo_t;

namespace Platform::Draw {

class Geometry {
public:
    virtual ~Geometry() = default;
    // Adds the figures to the context's current path, each point taken
    // through the matrix. forFill leaves out the hollow figures.
    virtual void appendTo(cairo_t* cr, const Matrix& transform, bool forFill) const = 0;
    virtual FillMode fillMode() const = 0;
    // The box of every point, control points included, through the matrix;
    // false when there is no point.
    virtual bool bounds(const Matrix& transform, Rect& box) const = 0;
};

class PathGeometry;

// The writer of one path geometry; Direct2D's geometry sink.
class GeometrySink {
public:
    void setFillMode(FillMode mode);
    void beginFigure(Point start, FigureBegin begin);
    void addLine(Point point);
    void addLines(const Point* points, uint32_t count);
    void addArc(const ArcSegment& arc);
    void addQuadraticBezier(const QuadraticBezierSegment& bezier);
    void addBezier(const BezierSegment& bezier);
    void endFigure(FigureEnd end);
    // D2DERR_WRONG_STATE when a figure is still open, a segment came outside
    // a figure, or the sink was closed already; the path then stays empty.
    HRESULT close();

private:
    friend class PathGeometry;
    explicit GeometrySink(PathGeometry& path) : path_(&path) {}
    void lineTo(double x, double y);
    void cubicTo(double x1, double y1, double x2, double y2, double x3, double y3);

    PathGeometry* path_;
    bool inFigure_ = false;
    bool faulted_ = false;
    bool closed_ = false;
    double x_ = 0, y_ = 0;  // the current point
};

class PathGeometry : public Geometry {
public:
    // The sink that fills the path; a path opens once.
    HRESULT open(std::shared_ptr<GeometrySink>& sink);

    void appendTo(cairo_t* cr, const Matrix& transform, bool forFill) const override;
    FillMode fillMode() const override { return fillMode_; }
    bool bounds(const Matrix& transform, Rect& box) const override;
    uint32_t figureCount() const { return static_cast<uint32_t>(figures_.size()); }
    uint32_t segmentCount() const { return segments_; }

private:
    friend class GeometrySink;
    enum Op : uint8_t { move, line, cubic, close };
    struct Figure {
        size_t firstOp = 0;
        bool filled = true;
    };
    std::vector<uint8_t> ops_;
    std::vector<float> points_;  // two per move and line, six per cubic
    std::vector<Figure> figures_;
    FillMode fillMode_ = FillMode::alternate;
    uint32_t segments_ = 0;
    bool opened_ = false;
    bool ready_ = false;  // the sink closed without fault
};

class TransformedGeometry : public Geometry {
public:
    TransformedGeometry(std::shared_ptr<const Geometry> source, const Matrix& matrix)
        : source_(std::move(source)), matrix_(matrix)
    {
    }
    void appendTo(cairo_t* cr, const Matrix& transform, bool forFill) const override;
    FillMode fillMode() const override { return source_->fillMode(); }
    bool bounds(const Matrix& transform, Rect& box) const override;
    const Matrix& matrix() const { return matrix_; }

private:
    std::shared_ptr<const Geometry> source_;
    Matrix matrix_;
};

// a then b.
Matrix multiply(const Matrix& a, const Matrix& b);

}  // namespace Platform::Draw
