#include "media/resource/RenderTarget.h"

#include <exception>

#include "core/Failure.h"
#include "media/resource/ResourceService.h"
#include "media/resource/TextFormatList.h"

namespace Media {

using namespace Platform::Draw;

RenderTarget::RenderTarget(std::shared_ptr<DeviceContext> target_, int32_t* counter)
    : target(std::move(target_)), drawCounter(counter)
{
}

void RenderTarget::fillBackground(const Brush& brush)
{
    target->fillRectangle({static_cast<float>(area.x), static_cast<float>(area.y),
                           static_cast<float>(area.x + area.width), static_cast<float>(area.y + area.height)},
                          brush);
}

void RenderTarget::fillRectangle(float left, float top, float right, float bottom, const Brush& brush)
{
    const float ox = static_cast<float>(origin.x), oy = static_cast<float>(origin.y);
    target->fillRectangle({left + ox, top + oy, right + ox, bottom + oy}, brush);
}

void RenderTarget::drawRectangle(float left, float top, float right, float bottom, const Brush& brush,
                                 float strokeWidth, const StrokeStyle* style)
{
    const float ox = static_cast<float>(origin.x) + 0.5f, oy = static_cast<float>(origin.y) + 0.5f;
    target->drawRectangle({left + ox, top + oy, right + ox - 1, bottom + oy - 1}, brush, strokeWidth, style);
}

void RenderTarget::drawLine(float x0, float y0, float x1, float y1, const Brush& brush, float strokeWidth,
                            const StrokeStyle* style)
{
    const float ox = static_cast<float>(origin.x) + 0.5f, oy = static_cast<float>(origin.y) + 0.5f;
    target->drawLine({x0 + ox, y0 + oy}, {x1 + ox, y1 + oy}, brush, strokeWidth, style);
}

void RenderTarget::drawText(const std::wstring& text, Resource::TextFormat& format, const Brush& brush, float x,
                            float y, float width, float height)
{
    const float ox = static_cast<float>(origin.x), oy = static_cast<float>(origin.y);
    const float areaRight = static_cast<float>(area.x + area.width) - ox;
    const float areaBottom = static_cast<float>(area.y + area.height) - oy;
    if (width == 0) width = areaRight - x;
    if (height == 0) height = areaBottom - y;
    if (!(width > 0) || !(height > 0) || text.empty()) return;
    const auto layout = Resource::TextLayout::create(text.c_str(), text.size(), format.get());
    target->pushAxisAlignedClip({x + ox, y + oy, x + ox + width, y + oy + height}, AntialiasMode::aliased);
    target->drawTextLayout({x + ox, y + oy}, *layout, brush);
    target->popAxisAlignedClip();
}

void RenderTarget::drawTextLayout(const Platform::Text::TextLayout& layout, float x, float y, const Brush& brush)
{
    target->drawTextLayout({x + static_cast<float>(origin.x), y + static_cast<float>(origin.y)}, layout, brush);
}

void RenderTarget::fillGradientRectangle(float left, float top, float right, float bottom, LinearGradientBrush& brush)
{
    const float ox = static_cast<float>(origin.x), oy = static_cast<float>(origin.y);
    const float middle = (top + bottom) * 0.5f + oy;
    brush.setStartPoint({left + ox, middle});
    brush.setEndPoint({right + ox, middle});
    target->fillRectangle({left + ox, top + oy, right + ox, bottom + oy}, brush);
}

void RenderTarget::drawBitmap(const Bitmap& bitmap, float left, float top, float right, float bottom, float opacity,
                              InterpolationMode mode)
{
    const float ox = static_cast<float>(origin.x), oy = static_cast<float>(origin.y);
    const Rect destination{left + ox, top + oy, right + ox, bottom + oy};
    target->drawBitmap(bitmap, &destination, opacity, mode);
}

std::shared_ptr<PathGeometry> RenderTarget::polygon(const Point* points, int32_t count, const char* place)
{
    std::shared_ptr<PathGeometry> path;
    HRESULT hr = Direct2D.factory->createPathGeometry(path);
    if (failed(hr)) throw System::makeHResultException("Direct2D.factory->CreatePathGeometry", place, hr);
    std::shared_ptr<GeometrySink> sink;
    hr = path->open(sink);
    if (failed(hr)) throw System::makeHResultException("path->Open", place, hr);
    const float ox = static_cast<float>(origin.x), oy = static_cast<float>(origin.y);
    sink->beginFigure({points[0].x + ox, points[0].y + oy}, FigureBegin::filled);
    for (int32_t i = 1; i < count; ++i) sink->addLine({points[i].x + ox, points[i].y + oy});
    sink->endFigure(FigureEnd::closed);
    hr = sink->close();
    if (failed(hr)) throw System::makeHResultException("slink->Close", place, hr);
    return path;
}

void RenderTarget::drawPath(const Point* points, int32_t count, const Brush& brush, float strokeWidth,
                            const StrokeStyle* style)
{
    if (count < 1) return;
    const auto path = polygon(points, count, "Media::RenderTarget::drawPath");
    target->drawGeometry(*path, brush, strokeWidth, style);
}

void RenderTarget::fillPath(const Point points[3], const Brush& brush)
{
    const float ox = static_cast<float>(origin.x), oy = static_cast<float>(origin.y);
    const Point placed[3] = {{points[0].x + ox, points[0].y + oy},
                             {points[1].x + ox, points[1].y + oy},
                             {points[2].x + ox, points[2].y + oy}};
    target->fillTriangle(placed, brush);
}

void RenderTarget::drawBeziers(Point start, const Platform::Draw::BezierSegment* segments, int32_t count,
                               const Brush& brush, float strokeWidth, const StrokeStyle* style)
{
    if (count < 1) return;
    const float ox = static_cast<float>(origin.x), oy = static_cast<float>(origin.y);
    const Matrix saved = target->getTransform();
    target->setTransform({saved.m11, saved.m12, saved.m21, saved.m22, saved.dx + ox, saved.dy + oy});
    target->drawBeziers(start, segments, static_cast<uint32_t>(count), brush, strokeWidth, style);
    target->setTransform(saved);
}

void RenderTarget::drawPolygon(const Point* points, int32_t count, const Brush& brush, float strokeWidth,
                               const StrokeStyle* style)
{
    if (count < 1) return;
    const float ox = static_cast<float>(origin.x), oy = static_cast<float>(origin.y);
    const Matrix saved = target->getTransform();
    target->setTransform({saved.m11, saved.m12, saved.m21, saved.m22, saved.dx + ox, saved.dy + oy});
    target->drawPolygon(points, static_cast<uint32_t>(count), brush, strokeWidth, style);
    target->setTransform(saved);
}

void RenderTarget::drawCircle(float x, float y, float radius, const Brush& brush, float strokeWidth,
                              const StrokeStyle* style)
{
    const float ox = static_cast<float>(origin.x), oy = static_cast<float>(origin.y);
    target->drawEllipse({x + ox, y + oy}, radius, radius, brush, strokeWidth, style);
}

void RenderTarget::fillCircle(float x, float y, float radius, const Brush& brush)
{
    const float ox = static_cast<float>(origin.x), oy = static_cast<float>(origin.y);
    target->fillEllipse({x + ox, y + oy}, radius, radius, brush);
}

void RenderTarget::drawIcon(const Icon& icon, float x, float y, float scaleX, float scaleY, const Brush& brush)
{
    auto place = [&](float px, float py) { return Point{scaleX * px + x, scaleY * py + y}; };
    const float ox = static_cast<float>(origin.x), oy = static_cast<float>(origin.y);
    if (icon.triangle) {
        const Point placed[3] = {place(icon.triangle[0].x, icon.triangle[0].y),
                                 place(icon.triangle[1].x, icon.triangle[1].y),
                                 place(icon.triangle[2].x, icon.triangle[2].y)};
        fillPath(placed, brush);
    }
    if (icon.rectangle) {
        const Point a = place(icon.rectangle->left, icon.rectangle->top);
        const Point b = place(icon.rectangle->right, icon.rectangle->bottom);
        target->fillRectangle({a.x + ox, a.y + oy, b.x + ox, b.y + oy}, brush);
    }
    if (icon.lines && icon.lineCount > 0) {
        const StrokeStyle* round = nullptr;
        if (auto* resources = Resource::ResourceService::instance()) round = resources->strokeStyles.get(2).get();
        for (int32_t i = 0; i < icon.lineCount; ++i) {
            const Icon::Line& line = icon.lines[i];
            const Point a = place(line.x1, line.y1), b = place(line.x2, line.y2);
            target->drawLine({a.x + ox, a.y + oy}, {b.x + ox, b.y + oy}, brush, line.width * scaleY, round);
        }
    }
}

void RenderTarget::beginDraw()
{
    if ((*drawCounter)++ == 0) target->beginDraw();
}

void RenderTarget::endDraw()
{
    if (--*drawCounter == 0) {
        const HRESULT hr = target->endDraw();
        if (owner) owner->drawEnded();
        if (failed(hr)) throw System::makeHResultException("target->EndDraw", "Media::RenderTarget::endDraw", hr);
    }
}

RenderTarget::DrawSection::DrawSection(RenderTarget& target, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                       bool absolute)
    : target_(target), savedArea_(target.area), savedOrigin_(target.origin), exceptions_(std::uncaught_exceptions())
{
    target.beginDraw();
    Area& a = target.area;
    if (absolute) {
        a = {left, top, right - left, bottom - top};
        target.origin = {left, top};
        if (a.x == savedArea_.x && a.y == savedArea_.y && a.width == savedArea_.width && a.height == savedArea_.height)
            return;
    } else {
        a.x += left;
        a.y += top;
        a.width = right - left;
        a.height = bottom - top;
        target.origin = {a.x, a.y};
    }
    target.target->pushAxisAlignedClip({static_cast<float>(a.x), static_cast<float>(a.y),
                                        static_cast<float>(a.x + a.width), static_cast<float>(a.y + a.height)},
                                       AntialiasMode::aliased);
    clipPushed_ = true;
}

RenderTarget::DrawSection::~DrawSection() noexcept(false)
{
    if (clipPushed_) target_.target->popAxisAlignedClip();
    target_.area = savedArea_;
    target_.origin = savedOrigin_;
    // While another exception unwinds the frame still ends, quietly.
    if (std::uncaught_exceptions() > exceptions_) {
        try {
            target_.endDraw();
        } catch (...) {
        }
        return;
    }
    target_.endDraw();
}

}  // namespace Media
