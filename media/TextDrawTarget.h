#pragma once
// What the text drawer paints through: outlines stroked then filled, lines
// and colour bitmaps, in the pixel space of the image being drawn.
#include <memory>

#include "media/Color.h"
#include "platform/text/FontFace.h"
#include "platform/text/GlyphPath.h"

namespace Media {

class TextDrawTarget {
public:
    virtual ~TextDrawTarget() = default;

    // The outline (design units) scaled and moved to (x, y): stroked first
    // when a stroke colour is given and the width is above 0 (round or
    // mitred joins), then filled with the non-zero rule; so the visible edge
    // is the outer half of the stroke.
    virtual void drawOutline(const std::shared_ptr<const Platform::Text::GlyphPath>& path, float scale, float x,
                             float y, const ColorF* stroke, float strokeWidth, bool round, const ColorF& fill) = 0;
    // A line with round or flat caps.
    virtual void drawLine(float x0, float y0, float x1, float y1, const ColorF& color, float width, bool round) = 0;
    // A bitmap glyph with its top left at (x, y), scaled.
    virtual void drawBitmap(const Platform::Text::ColorBitmap& bitmap, float x, float y, float scale) = 0;
};

}  // namespace Media
