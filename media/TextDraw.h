#pragma once
// The text of a text object laid out line by line and character by
// character on font faces, with the inline control tags (colour, font, size,
// position, speed, wait, clear), characters appearing over time, lines
// aligned or set in vertical columns. One layout per frame: construct (or
// reset a drawer kept from an earlier frame), measure (drawText with no
// target), then draw or only query.
//
// The text is UTF-16 code units, so that surrogate pairs and counts come out
// the same whatever the width of wchar_t.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "media/Color.h"
#include "media/TextDrawTarget.h"
#include "media/resource/FontFace.h"
#include "media/resource/FontGlyph.h"

namespace Effect {
class PaletteManager;
}

namespace Media {

class ResourceBuffer;

// What the text source and scripts feed into a drawer, by the value of the
// decoration and alignment choice lists.
struct TextDecoration {
    float edgeRatio, shadowAmount;
    bool roundJoins;
};
struct TextAlignment {
    float anchorX, anchorY;  // the picture's place relative to the object
    float lineAlign;
    bool vertical;
};
inline constexpr TextDecoration textDecorations[7] = {
    {0, 0, true},      {0, 1.0f, true},   {0, 0.5f, true},    {0.15f, 0, true},
    {0.075f, 0, true}, {0.225f, 0, true}, {0.075f, 0, false},
};
inline constexpr TextAlignment textAlignments[18] = {
    {-0.5f, -0.5f, 0, false}, {0, -0.5f, 0.5f, false}, {0.5f, -0.5f, 1, false}, {-0.5f, 0, 0, false},
    {0, 0, 0.5f, false},      {0.5f, 0, 1, false},     {-0.5f, 0.5f, 0, false}, {0, 0.5f, 0.5f, false},
    {0.5f, 0.5f, 1, false},   {0.5f, -0.5f, 0, true},  {0.5f, 0, 0.5f, true},   {0.5f, 0.5f, 1, true},
    {0, -0.5f, 0, true},      {0, 0, 0.5f, true},      {0, 0.5f, 1, true},      {-0.5f, -0.5f, 0, true},
    {-0.5f, 0, 0.5f, true},   {-0.5f, 0.5f, 1, true},
};
// Out-of-range values (the script API's decoration index) are clamped.
inline const TextDecoration& textDecoration(int32_t value)
{
    return textDecorations[value < 0 ? 0 : value > 6 ? 6 : value];
}
inline const TextAlignment& textAlignment(int32_t value)
{
    return textAlignments[value < 0 ? 0 : value > 17 ? 17 : value];
}

class TextDraw {
public:
    struct LineRecord {
        float height, ascent, start, length;
    };
    struct CharacterRect {
        int32_t index;
        float time;
        int32_t cellX, cellY, cellWidth, cellHeight;
        float x, y;  // the cell's centre in content coordinates
        float z;
    };
    // Receives one character image (ownership), its index, time, position and z.
    using CharacterCallback = std::function<void(std::unique_ptr<ResourceBuffer> image, int32_t index, float time,
                                                 float x, float y, float z)>;

    // The atlas of per-character cells starts a new row before a cell would
    // pass this width, the largest GPU image side.
    static constexpr float atlasLimit = 16384;

    // An empty font name stands for the default family. speed: characters
    // per second; 0 or less shows everything at once.
    TextDraw(const char16_t* text, std::wstring_view fontName, float size, float edgeRatio, float shadowAmount,
             bool roundJoins, bool bold, bool italic, bool vertical, float lineAlign, float characterSpacing,
             float lineSpacing, double elapsed, double speed, const ColorF& textColor, const ColorF& shadowColor);
    // Back to the state the constructor gives with these values, keeping the
    // capacity of the names and records, so that a drawer kept across
    // frames lays out without allocating.
    void reset(const char16_t* text, std::wstring_view fontName, float size, float edgeRatio, float shadowAmount,
               bool roundJoins, bool bold, bool italic, bool vertical, float lineAlign, float characterSpacing,
               float lineSpacing, double elapsed, double speed, const ColorF& textColor, const ColorF& shadowColor);
    ~TextDraw();
    TextDraw(const TextDraw&) = delete;
    TextDraw& operator=(const TextDraw&) = delete;

    // One pass: measuring without a target (must come first), drawing with one.
    void drawText(TextDrawTarget* target);
    // The steps of a pass; a caller driving them calls nextLine after each
    // drawLine and newLine, as drawText does.
    void beginText();
    bool drawLine();
    void newLine();
    void nextLine();
    // With the cursor just after '<': true when a tag was recognised and
    // applied (the cursor is then past its '>').
    bool parseControlTag();
    // Six hexadecimal digits, else a preset colour of the palettes; an
    // unknown name leaves the colour unchanged.
    void parseColor(const std::wstring& text, ColorF& color) const;

    // Paints the measured text into the image (created with the picture
    // size, cleared to transparent); nothing for a text of no characters.
    void drawToBuffer(ResourceBuffer& image);
    // One new image per recorded character, cut out of the atlas.
    void splitCharacters(const ResourceBuffer& atlas, CharacterCallback callback);

    // Results of the measuring pass.
    int32_t pictureWidth() const;
    int32_t pictureHeight() const;
    int32_t characterCount() const { return characterIndex; }
    double totalTime() const { return time; }
    int32_t atlasPixelWidth() const;
    int32_t atlasPixelHeight() const;

    // Preset colours come from this manager (the effect service's when null).
    const Effect::PaletteManager* palettes = nullptr;

    // Line state.
    float lineHeight = 0, lineAscent = 0, lineStart = 0, lineLength = 0;
    std::vector<LineRecord> lines;
    // Pen and cursor.
    const char16_t* cursor = nullptr;
    float penX = 0, penY = 0, penZ = 0;
    // Font state.
    Resource::FontFace face;
    float fontSize = 0, edgeWidth = 0, shadowOffset = 0, margin = 0, marginWithShadow = 0;
    bool roundStroke = false;
    ColorF textColor, shadowColor;
    // Timing and counting.
    double secondsPerCharacter = 0;
    double time = 0;
    int32_t charactersSinceWait = 0, characterIndex = 0, lineIndex = 0, charactersInLine = 0;
    std::wstring fontName;
    // Extents.
    float contentWidth = 0, contentHeight = 0;
    float marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;
    int32_t firstVisible = 0;
    // Construction values (set again only by reset).
    const char16_t* text = u"";
    double elapsed = 0;
    bool vertical = false;
    float lineAlign = 0;
    std::wstring initialFontName;
    float initialSize = 0, edgeRatio = 0, shadowAmount = 0;
    bool roundJoins = false, bold = false, italic = false;
    static constexpr bool strikethrough = false;
    ColorF initialTextColor, initialShadowColor;
    float characterSpacing = 0, lineSpacing = 0;
    double initialSpeed = 0;
    // Glyph and drawing state.
    Resource::FontGlyph glyph;
    TextDrawTarget* context = nullptr;
    ColorF textBrush, shadowBrush;
    bool measured = false;
    bool recordCharacters = false;
    float atlasRowX = 0, atlasRowY = 0, atlasRowHeight = 0, atlasWidth = 0, atlasHeight = 0;
    float cellX = 0, cellY = 0, cellWidth = 0, cellHeight = 0;
    std::vector<CharacterRect> characters;
    struct Strikethrough {
        float position = 0, thickness = 0, start = 0, end = 0;
        bool pending = false;
    } strike;

    void setFont(const std::wstring& name, float size, float edge, bool bold, bool italic, bool strikethrough);
    void setColor(const ColorF& text, const ColorF& shadow);
    void beginLine();
    void measureGlyph(char32_t codePoint);
    void drawGlyph(float x, float y);
    bool drawColorGlyph(float x, float y);
    void flushStrikethrough();

private:
    void drawCharacter();
    void growLineToFace();
    std::vector<Platform::Text::ColorLayer> layers_;
};

}  // namespace Media
