#pragma once
// One font face at glyph level: design metrics, glyph indices and metrics,
// vertical variants, outlines and colour glyphs. Everything is read once per
// glyph and kept, so every text drawer that uses the face shares the work.
// Thread-safe.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/text/GlyphPath.h"

namespace Platform::Text {

// Design units. Ascent, descent and line gap follow one rule for every font:
// the OS/2 typographic values when the font asks for them (USE_TYPO_METRICS),
// otherwise the OS/2 Windows ascent and descent with the line gap that makes
// up the hhea line spacing; the hhea values for a font without OS/2.
struct FontMetrics {
    uint16_t designUnitsPerEm = 1000;
    uint16_t ascent = 0;
    uint16_t descent = 0;
    int16_t lineGap = 0;
    uint16_t capHeight = 0;
    uint16_t xHeight = 0;
    int16_t underlinePosition = 0;
    uint16_t underlineThickness = 0;
    int16_t strikethroughPosition = 0;  // above the baseline
    uint16_t strikethroughThickness = 0;
};

// Design units. Bearings are from the advance box to the ink, positive inwards.
// The vertical origin comes from VORG, else the top bearing of vmtx plus the
// glyph top, else the ascent.
struct GlyphMetrics {
    int32_t leftSideBearing = 0;
    uint32_t advanceWidth = 0;
    int32_t rightSideBearing = 0;
    int32_t topSideBearing = 0;
    uint32_t advanceHeight = 0;
    int32_t bottomSideBearing = 0;
    int32_t verticalOriginY = 0;
};

struct ColorLayer {
    uint16_t glyph = 0;
    bool foreground = false;  // drawn in the text colour
    float r = 0, g = 0, b = 0, a = 0;
};

// A bitmap glyph (CBDT, sbix): premultiplied BGRA at the strike's size.
struct ColorBitmap {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;  // width × 4 bytes per row
    float left = 0;               // from the pen to the left edge, strike pixels
    float top = 0;                // from the baseline up to the top edge, strike pixels
    float pixelsPerEm = 0;        // the strike's size
};

class FontFace {
public:
    // Opens the face; throws std::runtime_error when the file cannot be read.
    FontFace(const std::string& file, int32_t faceIndex, uint32_t simulations);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const FontMetrics& metrics() const { return metrics_; }
    uint32_t simulations() const { return simulations_; }
    bool hasVerticalMetrics() const { return hasVertical_; }

    // 0 (the missing-glyph box) for a code point the font lacks.
    uint16_t glyphIndex(char32_t codePoint) const;
    GlyphMetrics glyphMetrics(uint16_t glyph) const;
    // The 'vert' or 'vrt2' form of the glyph, or the glyph itself.
    uint16_t verticalVariant(uint16_t glyph) const;
    // Design units, y down; empty for a blank or bitmap-only glyph.
    std::shared_ptr<const GlyphPath> outline(uint16_t glyph) const;

    // COLR layers in palette 0, bottom first; false when the glyph has none.
    bool colorLayers(uint16_t glyph, std::vector<ColorLayer>& layers) const;
    // The largest strike's bitmap; null when the glyph has none.
    std::shared_ptr<const ColorBitmap> colorBitmap(uint16_t glyph) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    FontMetrics metrics_;
    uint32_t simulations_ = 0;
    bool hasVertical_ = false;
};

}  // namespace Platform::Text
