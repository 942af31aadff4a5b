#include "media/resource/FontGlyph.h"

#include <algorithm>

namespace Resource {

namespace {

void setScaled(FontGlyph& glyph, const FontFace& face)
{
    const Platform::Text::GlyphMetrics& m = glyph.metrics;
    const float scale = face.scale;
    glyph.advanceWidth = m.advanceWidth * scale;
    glyph.advanceHeight = m.advanceHeight * scale;
    glyph.leftBearing = m.leftSideBearing * scale;
    glyph.rightBearing = m.rightSideBearing * scale;
    glyph.topBearing = m.topSideBearing * scale;
    glyph.bottomBearing = m.bottomSideBearing * scale;
}

}  // namespace

void FontGlyph::setGlyph(const FontFace& face, uint32_t codePoint)
{
    this->codePoint = codePoint;
    glyphIndex = face.face->glyphIndex(codePoint);
    metrics = face.face->glyphMetrics(glyphIndex);
    setScaled(*this, face);
    overhangLeft = std::max(-leftBearing, 0.0f);
    overhangRight = std::max(-rightBearing, 0.0f);
    overhangTop = std::max(-topBearing, 0.0f);
    overhangBottom = std::max(-bottomBearing, 0.0f);
    offsetX = 0;
    offsetY = 0;
}

void FontGlyph::setGlyphVertical(const FontFace& face, uint32_t codePoint)
{
    this->codePoint = codePoint;
    glyphIndex = face.face->verticalVariant(face.face->glyphIndex(codePoint));
    metrics = face.face->glyphMetrics(glyphIndex);
    setScaled(*this, face);
    offsetX = -advanceWidth / 2;
    offsetY = metrics.verticalOriginY * face.scale;
}

}  // namespace Resource
