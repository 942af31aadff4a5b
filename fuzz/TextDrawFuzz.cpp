// The text of a text object, with its control tags, laid out and painted
// into a target that keeps nothing: the input is UTF-16 code units, lone
// surrogates and unfinished tags included.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/GlobalTables.h"
#include "media/FontManager.h"
#include "media/TextDraw.h"

namespace {

struct NullTarget final : Media::TextDrawTarget {
    void drawOutline(const std::shared_ptr<const Platform::Text::GlyphPath>& path, float, float, float,
                     const Media::ColorF*, float, bool, const Media::ColorF&) override
    {
        (void)path->empty();
    }
    void drawLine(float, float, float, float, const Media::ColorF&, float, bool) override {}
    void drawBitmap(const Platform::Text::ColorBitmap&, float, float, float) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // No settings: no font is registered, every name resolves to the default family.
    static Media::FontManager* fonts = [] {
        Global::defaultFontFamily = L"Noto Sans CJK JP";
        return new Media::FontManager();
    }();
    (void)fonts;
    if (size < 2) return 0;
    const uint8_t options = data[0];
    std::u16string text;
    for (size_t i = 1; i + 1 < size; i += 2) {
        const char16_t unit = static_cast<char16_t>(data[i] | data[i + 1] << 8);
        if (unit == 0) break;
        text += unit;
    }
    const Media::TextDecoration& decoration = Media::textDecoration(options & 7);
    Media::TextDraw draw(text.c_str(), L"", 10 + (options >> 4), decoration.edgeRatio, decoration.shadowAmount,
                         decoration.roundJoins, false, false, (options & 8) != 0, 0.5f, 1, 1, 2.5, options & 3,
                         {1, 1, 1, 1}, {0, 0, 0, 1});
    draw.drawText(nullptr);
    NullTarget target;
    draw.recordCharacters = (options & 0x10) != 0;
    draw.drawText(&target);
    return 0;
}
