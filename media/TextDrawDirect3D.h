#pragma once
// The text drawer's painting into a GPU image through the 2D drawing scope:
// glyph outlines as path geometries (made once per outline and em size and
// shared by every drawer), strikethrough lines, and bitmap glyphs.
#include <memory>

#include "media/TextDrawTarget.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Geometry.h"

namespace Media {

class RenderTargetDirect3D;

class TextDrawDirect3D final : public TextDrawTarget {
public:
    // Inside the target's drawing scope.
    explicit TextDrawDirect3D(RenderTargetDirect3D& target);

    void drawOutline(const std::shared_ptr<const Platform::Text::GlyphPath>& path, float scale, float x, float y,
                     const ColorF* stroke, float strokeWidth, bool round, const ColorF& fill) override;
    void drawLine(float x0, float y0, float x1, float y1, const ColorF& color, float width, bool round) override;
    void drawBitmap(const Platform::Text::ColorBitmap& bitmap, float x, float y, float scale) override;

    // The outline in pixels at that scale (non-zero fill); cached.
    static std::shared_ptr<const Platform::Draw::PathGeometry> geometry(
        const std::shared_ptr<const Platform::Text::GlyphPath>& path, float scale);

private:
    RenderTargetDirect3D& target_;
    Platform::Draw::SolidColorBrush fill_{Platform::Draw::Color{}};
    Platform::Draw::SolidColorBrush stroke_{Platform::Draw::Color{}};
    const Platform::Draw::StrokeStyle* round_ = nullptr;
};

}  // namespace Media
