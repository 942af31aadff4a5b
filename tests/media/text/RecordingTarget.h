#pragma once
// A drawing target that records what the text drawer paints, so that layout
// and painting decisions can be checked without pixels.
#include <string>
#include <vector>

#include "media/TextDraw.h"

namespace TextTest {

struct Outline {
    const Platform::Text::GlyphPath* path;
    float x, y;
    bool stroked;
    Media::ColorF stroke;
    float width;
    bool round;
    Media::ColorF fill;
};
struct Line {
    float x0, y0, x1, y1;
    Media::ColorF color;
    float width;
    bool round;
};
struct Bitmap {
    float x, y, scale;
};

class RecordingTarget : public Media::TextDrawTarget {
public:
    void drawOutline(const std::shared_ptr<const Platform::Text::GlyphPath>& path, float, float x, float y,
                     const Media::ColorF* stroke, float width, bool round, const Media::ColorF& fill) override
    {
        outlines.push_back(
            {path.get(), x, y, stroke && width > 0, stroke ? *stroke : Media::ColorF{}, width, round, fill});
    }
    void drawLine(float x0, float y0, float x1, float y1, const Media::ColorF& color, float width, bool round) override
    {
        lines.push_back({x0, y0, x1, y1, color, width, round});
    }
    void drawBitmap(const Platform::Text::ColorBitmap&, float x, float y, float scale) override
    {
        bitmaps.push_back({x, y, scale});
    }

    // The characters whose outlines were filled, in order, named by the face
    // (shadow copies included).
    std::u32string characters(const Media::TextDraw& draw, const std::u32string& alphabet) const
    {
        std::u32string out;
        for (const Outline& outline : outlines)
            for (char32_t c : alphabet)
                if (draw.face.face->outline(draw.face.face->glyphIndex(c)).get() == outline.path) {
                    out += c;
                    break;
                }
        return out;
    }

    std::vector<Outline> outlines;
    std::vector<Line> lines;
    std::vector<Bitmap> bitmaps;
};

}  // namespace TextTest
