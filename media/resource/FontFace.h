#pragma once
// The font face a text drawer measures and paints with: a registered font
// name at an em size in pixels, with the metrics text layout needs.
#include <memory>
#include <string>

#include "platform/text/FontFace.h"

namespace Resource {

class FontFace {
public:
    // The font comes from the process's font manager (Media::FontManager).
    // Throws the program's exception when there is none or the face cannot
    // be opened.
    void setFont(const std::wstring& name, float size, bool bold, bool italic, bool strikethrough, bool vertical);

    std::shared_ptr<Platform::Text::FontFace> face;
    float size = 0;  // em size, pixels
    bool vertical = false;
    float lineAdvance = 0;             // (ascent + descent + line gap) × scale; the size when vertical
    float ascentOffset = 0;            // ascent × scale; half the size when vertical
    float strikethroughThickness = 0;  // 0 unless strikethrough was asked for
    float strikethroughPosition = 0;   // above the baseline
    float scale = 0;                   // size / design units per em
};

}  // namespace Resource
