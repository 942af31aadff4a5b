#include "media/resource/PathData.h"

#include <cmath>

#include "core/Failure.h"
#include "media/Direct2DService.h"

namespace Resource {

using namespace Platform::Draw;

void PathCommandMoveTo::apply(const PathTransform& t) const
{
    t.sink->beginFigure(t.map(x, y), FigureBegin::filled);
}

void PathCommandLineTo::apply(const PathTransform& t) const
{
    t.sink->addLine(t.map(x, y));
}

void PathCommandArcTo::apply(const PathTransform& t) const
{
    ArcSegment arc;
    arc.point = t.map(x, y);
    arc.size = {static_cast<float>(width * t.scaleX), static_cast<float>(height * t.scaleY)};
    arc.rotation = rotation;
    arc.sweep = clockwise ? SweepDirection::clockwise : SweepDirection::counterClockwise;
    arc.arcSize = largeArc ? ArcSize::large : ArcSize::small;
    t.sink->addArc(arc);
}

void PathCommandBezier2To::apply(const PathTransform& t) const
{
    t.sink->addQuadraticBezier({t.map(controlX, controlY), t.map(x, y)});
}

void PathCommandClosePath::apply(const PathTransform& t) const
{
    t.sink->endFigure(FigureEnd::closed);
}

void PathData::moveTo(float x, float y)
{
    commands.push_back(std::make_unique<PathCommandMoveTo>(x, y));
}

void PathData::lineTo(float x, float y)
{
    commands.push_back(std::make_unique<PathCommandLineTo>(x, y));
}

void PathData::arcTo(float radiusX, float radiusY, float rotation, bool largeArc, float x, float y)
{
    auto arc = std::make_unique<PathCommandArcTo>();
    arc->x = x;
    arc->y = y;
    arc->width = radiusX;
    arc->height = radiusY;
    arc->rotation = rotation;
    arc->largeArc = largeArc ? 1 : 0;
    arc->clockwise = 1;
    commands.push_back(std::move(arc));
}

void PathData::bezier2To(float controlX, float controlY, float x, float y)
{
    auto curve = std::make_unique<PathCommandBezier2To>();
    curve->x = x;
    curve->y = y;
    curve->controlX = controlX;
    curve->controlY = controlY;
    commands.push_back(std::move(curve));
}

void PathData::closePath()
{
    commands.push_back(std::make_unique<PathCommandClosePath>());
}

std::shared_ptr<PathGeometry> PathData::createPathGeometry(float x, float y, float w, float h) const
{
    const char* place = "Resource::PathData::createPathGeometry";
    std::shared_ptr<PathGeometry> path;
    HRESULT hr = Media::Direct2DService::Get().factory->createPathGeometry(path);
    if (failed(hr)) throw System::makeHResultException("Direct2DService::Get().factory->CreatePathGeometry", place, hr);
    std::shared_ptr<GeometrySink> sink;
    hr = path->open(sink);
    if (failed(hr)) throw System::makeHResultException("path->Open", place, hr);
    const double scaleX = static_cast<double>(w) / width, scaleY = static_cast<double>(h) / height;
    const PathTransform transform{sink.get(), x - static_cast<double>(left) * w / width,
                                  y - static_cast<double>(top) * h / height, scaleX, scaleY};
    for (const auto& command : commands) command->apply(transform);
    hr = sink->close();
    if (failed(hr)) throw System::makeHResultException("slink->Close", place, hr);
    return path;
}

namespace {

constexpr double pi = 3.14159265358979323846;

float sinDeg(double degrees)
{
    return static_cast<float>(std::sin(degrees * pi / 180.0));
}

float cosDeg(double degrees)
{
    return static_cast<float>(std::cos(degrees * pi / 180.0));
}

void polygon(PathData& data, double step, int corners, double ratioRadians)
{
    data.left = data.top = -1;
    data.width = data.height = 2;
    data.strokeRatio = static_cast<float>(std::sin(ratioRadians));
    data.moveTo(0, -1);
    for (int i = 1; i < corners; ++i) data.lineTo(sinDeg(step * i), -cosDeg(step * i));
    data.closePath();
}

}  // namespace

PathDataList::PathDataList()
{
    PathData& c = shapes[circle];
    c.moveTo(1, 0.5f);
    c.arcTo(0.5f, 0.5f, 0, true, 0, 0.5f);
    c.arcTo(0.5f, 0.5f, 0, true, 1, 0.5f);
    c.closePath();

    PathData& s = shapes[square];
    s.moveTo(0, 0);
    s.lineTo(1, 0);
    s.lineTo(1, 1);
    s.lineTo(0, 1);
    s.closePath();

    polygon(shapes[triangle], 120, 3, pi / 6);
    polygon(shapes[pentagon], 72, 5, 3 * pi / 10);
    polygon(shapes[hexagon], 60, 6, pi / 3);

    PathData& st = shapes[star];
    st.left = st.top = -1;
    st.width = st.height = 2;
    st.strokeRatio = static_cast<float>(std::sin(pi / 10));
    const float k = static_cast<float>(-(std::cos(72 * pi / 180) / std::cos(36 * pi / 180)));
    for (int i = 0; i < 5; ++i) {
        const double theta = 72.0 * i;
        if (i == 0)
            st.moveTo(0, -1);
        else
            st.lineTo(sinDeg(theta), -cosDeg(theta));
        st.lineTo(sinDeg(theta + 216) * k, -cosDeg(theta + 216) * k);
    }
    st.closePath();

    PathData& h = shapes[heart];
    h.left = h.top = 0.09f;
    h.width = h.height = 0.82000005f;
    h.strokeRatio = 0.6666f;
    h.moveTo(0.1f, 0.35f);
    h.arcTo(0.2f, 0.2f, 0, false, 0.5f, 0.3f);
    h.arcTo(0.2f, 0.2f, 0, false, 0.9f, 0.35f);
    h.bezier2To(0.9f, 0.5f, 0.5f, 0.9f);
    h.bezier2To(0.1f, 0.5f, 0.1f, 0.35f);
    h.closePath();

    PathData& d = shapes[diamond];
    d.moveTo(0.5f, 0);
    d.lineTo(1, 0.5f);
    d.lineTo(0.5f, 1);
    d.lineTo(0, 0.5f);
    d.closePath();
}

}  // namespace Resource
