#pragma once
// The drawing state of a window or control on its window's shared target:
// the area, the origin added to drawn coordinates, the target, and the
// window's begin/end nesting counter. The window framework extends it.
#include <cstdint>
#include <memory>
#include <string>

#include "media/Direct2DService.h"
#include "platform/draw/DeviceContext.h"

namespace Resource {
class TextFormat;
}

namespace Media {

class RenderTarget : public Direct2DInstance {
public:
    struct Area {
        int32_t x = 0, y = 0, width = 0, height = 0;
    };
    struct Origin {
        int32_t x = 0, y = 0;
    };
    // An icon in its own unit box; each part null when absent.
    struct Icon {
        const Platform::Draw::Point* triangle = nullptr;  // three points
        const Platform::Draw::Rect* rectangle = nullptr;
        struct Line {
            float x1, y1, x2, y2, width;
        };
        const Line* lines = nullptr;
        int32_t lineCount = 0;
    };

    // counter: the window's shared nesting counter.
    RenderTarget(std::shared_ptr<Platform::Draw::DeviceContext> target, int32_t* counter);
    virtual ~RenderTarget() = default;

    // A drawing section: the outermost of a window begins its frame and the
    // last to close ends it; each sets the area and origin and clips to the
    // area (aliased), except an absolute section on the area already current.
    class DrawSection {
    public:
        DrawSection(RenderTarget& target, int32_t left, int32_t top, int32_t right, int32_t bottom,
                    bool absolute = true);
        ~DrawSection() noexcept(false);
        DrawSection(const DrawSection&) = delete;
        DrawSection& operator=(const DrawSection&) = delete;

    private:
        RenderTarget& target_;
        Area savedArea_;
        Origin savedOrigin_;
        bool clipPushed_ = false;
        int exceptions_;
    };

    // The area, the origin not added.
    void fillBackground(const Platform::Draw::Brush& brush);
    // Coordinates below are relative to the origin.
    void fillRectangle(float left, float top, float right, float bottom, const Platform::Draw::Brush& brush);
    // Stroked half a pixel inside, so a one-pixel frame covers whole pixels.
    void drawRectangle(float left, float top, float right, float bottom, const Platform::Draw::Brush& brush,
                       float strokeWidth = 1, const Platform::Draw::StrokeStyle* style = nullptr);
    // Both ends shifted by half a pixel onto pixel centres.
    void drawLine(float x0, float y0, float x1, float y1, const Platform::Draw::Brush& brush, float strokeWidth = 1,
                  const Platform::Draw::StrokeStyle* style = nullptr);
    // Clipped to the box; a width or height of 0 reaches the area's right or
    // bottom edge.
    void drawText(const std::wstring& text, Resource::TextFormat& format, const Platform::Draw::Brush& brush, float x,
                  float y, float width = 0, float height = 0);
    // A laid-out text with its top-left corner at (x, y), clipped to the area.
    void drawTextLayout(const Platform::Text::TextLayout& layout, float x, float y, const Platform::Draw::Brush& brush);
    // From the left middle to the right middle of the rectangle.
    void fillGradientRectangle(float left, float top, float right, float bottom,
                               Platform::Draw::LinearGradientBrush& brush);
    // The whole bitmap into the rectangle, linearly interpolated unless told otherwise.
    void drawBitmap(const Platform::Draw::Bitmap& bitmap, float left, float top, float right, float bottom,
                    float opacity = 1,
                    Platform::Draw::InterpolationMode mode = Platform::Draw::InterpolationMode::linear);
    // The closed polygon through at least one point.
    void drawPath(const Platform::Draw::Point* points, int32_t count, const Platform::Draw::Brush& brush,
                  float strokeWidth, const Platform::Draw::StrokeStyle* style);
    void fillPath(const Platform::Draw::Point points[3], const Platform::Draw::Brush& brush);
    // The same polygon stroked without a path object, for shapes drawn every frame.
    void drawPolygon(const Platform::Draw::Point* points, int32_t count, const Platform::Draw::Brush& brush,
                     float strokeWidth, const Platform::Draw::StrokeStyle* style);
    // An open chain of cubic segments from start, with the origin added.
    void drawBeziers(Platform::Draw::Point start, const Platform::Draw::BezierSegment* segments, int32_t count,
                     const Platform::Draw::Brush& brush, float strokeWidth,
                     const Platform::Draw::StrokeStyle* style = nullptr);
    void drawCircle(float x, float y, float radius, const Platform::Draw::Brush& brush, float strokeWidth,
                    const Platform::Draw::StrokeStyle* style = nullptr);
    void fillCircle(float x, float y, float radius, const Platform::Draw::Brush& brush);
    // Each icon point (px, py) at (scaleX px + x, scaleY py + y) plus the origin.
    void drawIcon(const Icon& icon, float x, float y, float scaleX, float scaleY, const Platform::Draw::Brush& brush);

    // One level of the window's drawing section: BeginDraw at the first.
    void beginDraw();
    // EndDraw when the last level closes; a failure throws "target->EndDraw".
    void endDraw();

    Area area;
    Origin origin;
    std::shared_ptr<Platform::Draw::DeviceContext> target;
    int32_t* drawCounter;
    // The window whose frame ends with the last level; told after EndDraw.
    RenderTarget* owner = nullptr;

protected:
    virtual void drawEnded() {}

private:
    std::shared_ptr<Platform::Draw::PathGeometry> polygon(const Platform::Draw::Point* points, int32_t count,
                                                          const char* place);
};

}  // namespace Media
