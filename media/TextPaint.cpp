// Painting of the drawing pass: colour glyphs in their own colours, other
// glyphs as outlines with edge and shadow, and strikethroughs as joined runs.
#include <algorithm>

#include "media/TextDraw.h"

namespace Media {

void TextDraw::drawGlyph(float x, float y)
{
    if (!context) return;
    const float originX = x + glyph.offsetX;
    const float originY = y + glyph.offsetY;
    if (drawColorGlyph(originX, originY)) return;

    const std::shared_ptr<const Platform::Text::GlyphPath> outline = face.face->outline(glyph.glyphIndex);
    if (!outline->empty()) {
        const float scale = face.scale;
        if (shadowOffset > 0) {
            context->drawOutline(outline, scale, originX + shadowOffset, originY + shadowOffset, &shadowBrush,
                                 edgeWidth, roundStroke, shadowBrush);
            context->drawOutline(outline, scale, originX, originY, &textBrush, edgeWidth, roundStroke, textBrush);
        } else {
            context->drawOutline(outline, scale, originX, originY, &shadowBrush, edgeWidth, roundStroke, textBrush);
        }
    }

    if (face.strikethroughThickness <= 0 || recordCharacters) return;
    float position, start, end;
    if (vertical) {
        position = x - lineHeight * 0.5f;
        start = y;
        end = y + glyph.advanceHeight;
    } else {
        position = originY - face.strikethroughPosition;
        start = originX;
        end = originX + glyph.advanceWidth;
    }
    if (strike.pending && strike.position == position && strike.thickness == face.strikethroughThickness) {
        strike.start = std::min(strike.start, start);
        strike.end = std::max(strike.end, end);
        return;
    }
    flushStrikethrough();
    strike = {position, face.strikethroughThickness, start, end, true};
}

bool TextDraw::drawColorGlyph(float x, float y)
{
    const Platform::Text::FontFace& fontFace = *face.face;
    if (fontFace.colorLayers(glyph.glyphIndex, layers_)) {
        for (const Platform::Text::ColorLayer& layer : layers_) {
            const std::shared_ptr<const Platform::Text::GlyphPath> outline = fontFace.outline(layer.glyph);
            if (outline->empty()) continue;
            const ColorF color = layer.foreground ? textBrush : ColorF{layer.r, layer.g, layer.b, layer.a};
            context->drawOutline(outline, face.scale, x, y, nullptr, 0, false, color);
        }
        return true;
    }
    if (const std::shared_ptr<const Platform::Text::ColorBitmap> bitmap = fontFace.colorBitmap(glyph.glyphIndex)) {
        const float scale = fontSize / bitmap->pixelsPerEm;
        context->drawBitmap(*bitmap, x + bitmap->left * scale, y - bitmap->top * scale, scale);
        return true;
    }
    return false;
}

void TextDraw::flushStrikethrough()
{
    if (!strike.pending) return;
    strike.pending = false;
    if (!context) return;
    float x0, y0, x1, y1;
    if (vertical) {
        x0 = x1 = strike.position;
        y0 = strike.start + edgeWidth / 2;
        y1 = strike.end - edgeWidth / 2;
    } else {
        y0 = y1 = strike.position + strike.thickness / 2;
        x0 = strike.start + edgeWidth / 2;
        x1 = strike.end - edgeWidth / 2;
    }
    if (shadowOffset > 0)
        context->drawLine(x0 + shadowOffset, y0 + shadowOffset, x1 + shadowOffset, y1 + shadowOffset, shadowBrush,
                          edgeWidth + strike.thickness, roundStroke);
    if (edgeWidth > 0) context->drawLine(x0, y0, x1, y1, shadowBrush, edgeWidth + strike.thickness, roundStroke);
    context->drawLine(x0, y0, x1, y1, textBrush, strike.thickness, roundStroke);
}

}  // namespace Media
