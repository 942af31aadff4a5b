#pragma once
// A glyph outline kept as neutral path commands in design units (y down,
// non-zero fill), replayed scaled and moved into any geometry sink.
#include <cstdint>
#include <vector>

namespace Platform::Text {

// What a path geometry's sink takes: figures of lines and Bezier segments.
class PathSink {
public:
    virtual ~PathSink() = default;
    virtual void beginFigure(float x, float y) = 0;
    virtual void addLine(float x, float y) = 0;
    virtual void addQuadraticBezier(float x1, float y1, float x2, float y2) = 0;
    virtual void addBezier(float x1, float y1, float x2, float y2, float x3, float y3) = 0;
    virtual void endFigure(bool closed) = 0;
};

class GlyphPath {
public:
    enum class Command : uint8_t { begin, line, quadratic, cubic, end };

    void beginFigure(float x, float y);
    void addLine(float x, float y);
    void addQuadraticBezier(float x1, float y1, float x2, float y2);
    void addBezier(float x1, float y1, float x2, float y2, float x3, float y3);
    void endFigure();
    void clear();

    bool empty() const { return commands.empty(); }
    // Every point x scale + (dx, dy); an unfinished last figure is closed.
    void replay(PathSink& sink, float scale, float dx, float dy) const;
    // Bounds of every point (control points included), design units.
    bool bounds(float& left, float& top, float& right, float& bottom) const;

    std::vector<Command> commands;
    std::vector<float> points;  // x, y pairs, as many as the commands take
};

}  // namespace Platform::Text
