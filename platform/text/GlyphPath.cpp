#include "platform/text/GlyphPath.h"

#include <algorithm>

namespace Platform::Text {

void GlyphPath::beginFigure(float x, float y)
{
    if (!commands.empty() && commands.back() != Command::end) endFigure();
    commands.push_back(Command::begin);
    points.insert(points.end(), {x, y});
}

void GlyphPath::addLine(float x, float y)
{
    commands.push_back(Command::line);
    points.insert(points.end(), {x, y});
}

void GlyphPath::addQuadraticBezier(float x1, float y1, float x2, float y2)
{
    commands.push_back(Command::quadratic);
    points.insert(points.end(), {x1, y1, x2, y2});
}

void GlyphPath::addBezier(float x1, float y1, float x2, float y2, float x3, float y3)
{
    commands.push_back(Command::cubic);
    points.insert(points.end(), {x1, y1, x2, y2, x3, y3});
}

void GlyphPath::endFigure()
{
    if (!commands.empty() && commands.back() != Command::end) commands.push_back(Command::end);
}

void GlyphPath::clear()
{
    commands.clear();
    points.clear();
}

void GlyphPath::replay(PathSink& sink, float scale, float dx, float dy) const
{
    const float* p = points.data();
    auto x = [&](int i) { return p[2 * i] * scale + dx; };
    auto y = [&](int i) { return p[2 * i + 1] * scale + dy; };
    bool open = false;
    for (Command command : commands) {
        switch (command) {
            case Command::begin:
                if (open) sink.endFigure(true);
                sink.beginFigure(x(0), y(0));
                open = true;
                p += 2;
                break;
            case Command::line:
                sink.addLine(x(0), y(0));
                p += 2;
                break;
            case Command::quadratic:
                sink.addQuadraticBezier(x(0), y(0), x(1), y(1));
                p += 4;
                break;
            case Command::cubic:
                sink.addBezier(x(0), y(0), x(1), y(1), x(2), y(2));
                p += 6;
                break;
            case Command::end:
                if (open) sink.endFigure(true);
                open = false;
                break;
        }
    }
    if (open) sink.endFigure(true);
}

bool GlyphPath::bounds(float& left, float& top, float& right, float& bottom) const
{
    if (points.empty()) return false;
    left = right = points[0];
    top = bottom = points[1];
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
        left = std::min(left, points[i]);
        right = std::max(right, points[i]);
        top = std::min(top, points[i + 1]);
        bottom = std::max(bottom, points[i + 1]);
    }
    return true;
}

}  // namespace Platform::Text
