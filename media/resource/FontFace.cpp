#include "media/resource/FontFace.h"

#include "core/Failure.h"
#include "media/FontManager.h"

namespace Resource {

void FontFace::setFont(const std::wstring& name, float size, bool bold, bool italic, bool strikethrough, bool vertical)
{
    constexpr const char* place = "Resource::FontFace::setFont";
    Media::FontManager* manager = Media::FontManager::instance();
    if (!manager) throw System::makeMessageException(place, "font manager not created.");
    const Platform::Text::CollectionFont font = manager->getFont(name, bold, italic);
    try {
        face = font.createFontFace();
    } catch (const std::runtime_error&) {
        throw System::makeHResultException("font->CreateFontFace", place, static_cast<int32_t>(0x80004005));
    }
    this->size = size;
    this->vertical = vertical;
    const Platform::Text::FontMetrics& m = face->metrics();
    scale = size / m.designUnitsPerEm;
    lineAdvance = vertical ? size : (m.ascent + m.lineGap + m.descent) * scale;
    ascentOffset = vertical ? size / 2 : m.ascent * scale;
    strikethroughThickness = strikethrough ? m.strikethroughThickness * scale : 0;
    strikethroughPosition = m.strikethroughPosition * scale;
}

}  // namespace Resource
