#pragma once
// The built-in figure shapes: path commands written in a design box of their
// own, mapped onto any rectangle when a geometry is made from them.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/draw/Geometry.h"

namespace Resource {

// What a command is applied through: the sink and the mapping of the
// design box, in double precision.
struct PathTransform {
    Platform::Draw::GeometrySink* sink;
    double offsetX, offsetY, scaleX, scaleY;
    Platform::Draw::Point map(float x, float y) const
    {
        return {static_cast<float>(x * scaleX + offsetX), static_cast<float>(y * scaleY + offsetY)};
    }
};

class PathCommand {
public:
    virtual ~PathCommand() = default;
    virtual void apply(const PathTransform& transform) const = 0;
};

class PathCommandMoveTo : public PathCommand {
public:
    PathCommandMoveTo(float x_, float y_) : x(x_), y(y_) {}
    void apply(const PathTransform& t) const override;
    float x, y;
};

class PathCommandLineTo : public PathCommand {
public:
    PathCommandLineTo(float x_, float y_) : x(x_), y(y_) {}
    void apply(const PathTransform& t) const override;
    float x, y;
};

class PathCommandArcTo : public PathCommand {
public:
    void apply(const PathTransform& t) const override;
    float x = 0, y = 0, width = 0, height = 0, rotation = 0;
    uint8_t largeArc = 0;
    uint8_t clockwise = 1;
};

class PathCommandBezier2To : public PathCommand {
public:
    void apply(const PathTransform& t) const override;
    float x = 0, y = 0, controlX = 0, controlY = 0;
};

class PathCommandClosePath : public PathCommand {
public:
    void apply(const PathTransform& t) const override;
};

class PathData {
public:
    void moveTo(float x, float y);
    void lineTo(float x, float y);
    void arcTo(float radiusX, float radiusY, float rotation, bool largeArc, float x, float y);
    void bezier2To(float controlX, float controlY, float x, float y);
    void closePath();
    // The design box mapped onto the rectangle; alternate fill.
    std::shared_ptr<Platform::Draw::PathGeometry> createPathGeometry(float x, float y, float width, float height) const;

    float left = 0, top = 0, width = 1, height = 1;
    float strokeRatio = 1;
    std::vector<std::unique_ptr<PathCommand>> commands;
};

// The eight built-in shapes, in this order.
class PathDataList {
public:
    enum Shape { circle, square, triangle, pentagon, hexagon, star, heart, diamond, count };
    PathDataList();
    PathData& operator[](int shape) { return shapes[shape]; }

    std::array<PathData, count> shapes;
};

}  // namespace Resource
