#pragma once
// One character of one font face as the text drawer lays it out: its glyph
// and pixel metrics at the face's em size.
#include <cstdint>

#include "media/resource/FontFace.h"

namespace Resource {

struct FontGlyph {
    float advanceWidth = 0, advanceHeight = 0;
    // The glyph origin relative to the pen.
    float offsetX = 0, offsetY = 0;
    float leftBearing = 0, rightBearing = 0, topBearing = 0, bottomBearing = 0;
    // Ink outside the advance box: max(-bearing, 0) per side.
    float overhangLeft = 0, overhangRight = 0, overhangTop = 0, overhangBottom = 0;
    uint32_t codePoint = 0;
    uint16_t glyphIndex = 0;
    Platform::Text::GlyphMetrics metrics;  // design units

    // Horizontal writing; a character the font lacks gets glyph 0.
    void setGlyph(const FontFace& face, uint32_t codePoint);
    // Vertical writing: the vertical form where the font has one, centred on
    // the column (offsetX = -advanceWidth / 2) and hung from the vertical
    // origin. The overhangs are left as they were.
    void setGlyphVertical(const FontFace& face, uint32_t codePoint);
};

}  // namespace Resource
