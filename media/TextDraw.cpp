#include "media/TextDraw.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <regex>
#include <stdexcept>

#include "core/GlobalTables.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "effect/EffectService.h"
#include "effect/PaletteManager.h"

namespace Media {

namespace {

// The tag patterns, matched from the tag's letter to its '>'.
struct TagPatterns {
    std::wregex color{L"^#([^,>]*)?(?:,([^,>]*))?>", std::regex::ECMAScript};
    std::wregex font{L"^@([^>]*)?>", std::regex::ECMAScript};
    std::wregex size{L"^s([*+-]?[0-9.]+)?(?:,([^,>]*))?(?:,([BIS]*))?(?:,([0-9.]+))?>", std::regex::ECMAScript};
    std::wregex position{L"^p([+-]?[0-9.]+)?(?:,([+-]?[0-9.]+))?(?:,([+-]?[0-9.]+))?>", std::regex::ECMAScript};
    std::wregex speed{L"^r([0-9.]+)?>", std::regex::ECMAScript};
    std::wregex wait{L"^w([*]?[0-9.]+)>", std::regex::ECMAScript};
    std::wregex clear{L"^c([*]?[0-9.]+)?>", std::regex::ECMAScript};
    std::wregex hex{L"^[0-9a-fA-F]{6}$", std::regex::ECMAScript};
};

const TagPatterns& patterns()
{
    static const TagPatterns compiled;
    return compiled;
}

// The standard conversions' reading: leading blanks and one sign, then the
// longest number; nothing readable or a value out of range throws, with
// our own texts.
template <class T>
T convertNumber(const std::wstring& text, const char* invalid, const char* range)
{
    std::string narrow;
    for (wchar_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
    size_t i = 0;
    while (i < narrow.size() && (narrow[i] == ' ' || (narrow[i] >= '\t' && narrow[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < narrow.size() && (narrow[i] == '+' || narrow[i] == '-')) negative = narrow[i++] == '-';
    T value{};
    const auto [end, error] = std::from_chars(narrow.data() + i, narrow.data() + narrow.size(), value);
    if (error == std::errc::invalid_argument || end == narrow.data() + i) throw std::invalid_argument(invalid);
    if (error == std::errc::result_out_of_range) throw std::out_of_range(range);
    return negative ? -value : value;
}

float toFloat(const std::wstring& text)
{
    return convertNumber<float>(text, "invalid stof argument", "stof argument out of range");
}

double toDouble(const std::wstring& text)
{
    return convertNumber<double>(text, "invalid stod argument", "stod argument out of range");
}

bool present(const std::wsmatch& match, size_t group)
{
    return match[group].matched && match[group].length() > 0;
}

}  // namespace

TextDraw::TextDraw(const char16_t* text, std::wstring_view fontName, float size, float edgeRatio, float shadowAmount,
                   bool roundJoins, bool bold, bool italic, bool vertical, float lineAlign, float characterSpacing,
                   float lineSpacing, double elapsed, double speed, const ColorF& textColor, const ColorF& shadowColor)
{
    reset(text, fontName, size, edgeRatio, shadowAmount, roundJoins, bold, italic, vertical, lineAlign,
          characterSpacing, lineSpacing, elapsed, speed, textColor, shadowColor);
}

void TextDraw::reset(const char16_t* text, std::wstring_view fontName, float size, float edgeRatio, float shadowAmount,
                     bool roundJoins, bool bold, bool italic, bool vertical, float lineAlign, float characterSpacing,
                     float lineSpacing, double elapsed, double speed, const ColorF& textColor,
                     const ColorF& shadowColor)
{
    this->text = text ? text : u"";
    this->elapsed = elapsed;
    this->vertical = vertical;
    this->lineAlign = lineAlign;
    initialFontName.assign(fontName.empty() ? std::wstring_view(Global::defaultFontFamily) : fontName);
    initialSize = size;
    this->edgeRatio = edgeRatio;
    this->shadowAmount = shadowAmount;
    this->roundJoins = roundJoins;
    this->bold = bold;
    this->italic = italic;
    initialTextColor = textColor;
    initialShadowColor = shadowColor;
    this->characterSpacing = characterSpacing;
    this->lineSpacing = lineSpacing;
    initialSpeed = speed;

    // Everything else as a new drawer has it; containers are only emptied.
    palettes = nullptr;
    lineHeight = lineAscent = lineStart = lineLength = 0;
    lines.clear();
    cursor = nullptr;
    penX = penY = penZ = 0;
    face = {};
    fontSize = edgeWidth = shadowOffset = margin = marginWithShadow = 0;
    roundStroke = false;
    this->textColor = {};
    this->shadowColor = {};
    secondsPerCharacter = 0;
    time = 0;
    charactersSinceWait = characterIndex = lineIndex = charactersInLine = 0;
    this->fontName.clear();
    contentWidth = contentHeight = 0;
    marginLeft = marginRight = marginTop = marginBottom = 0;
    firstVisible = 0;
    glyph = {};
    context = nullptr;
    textBrush = {};
    shadowBrush = {};
    measured = false;
    recordCharacters = false;
    atlasRowX = atlasRowY = atlasRowHeight = atlasWidth = atlasHeight = 0;
    cellX = cellY = cellWidth = cellHeight = 0;
    characters.clear();
    strike = {};
    layers_.clear();
}

TextDraw::~TextDraw() = default;

void TextDraw::setFont(const std::wstring& name, float size, float edge, bool bold, bool italic, bool strikethrough)
{
    fontSize = std::clamp(size, 1.0f, 1000.0f);
    face.setFont(name, fontSize, bold, italic, strikethrough, vertical);
    edgeWidth = std::max(edge, 0.0f);
    roundStroke = roundJoins;
    shadowOffset = shadowAmount > 0 ? fontSize * 0.05f : 0;
    margin = edgeWidth / 2 + 1;
    marginWithShadow = margin + shadowOffset;
}

void TextDraw::setColor(const ColorF& text, const ColorF& shadow)
{
    if (!context) return;
    textColor = text;
    shadowColor = shadow;
    textBrush = text;
    shadowBrush = shadow;
    if (shadowAmount > 0) shadowBrush.a *= shadowAmount;
}

void TextDraw::beginText()
{
    setFont(initialFontName, initialSize, initialSize * edgeRatio, bold, italic, strikethrough);
    setColor(initialTextColor, initialShadowColor);
    secondsPerCharacter = initialSpeed > 0 ? 1.0 / initialSpeed : 0;
    cursor = text;
    fontName = initialFontName;
    penX = penY = penZ = 0;
    if (!measured) {
        contentWidth = contentHeight = 0;
        marginLeft = marginRight = marginTop = marginBottom = 0;
        firstVisible = 0;
    }
    if (vertical) penX = measured ? contentWidth : 0;
    charactersSinceWait = characterIndex = lineIndex = 0;
    time = 0;
    atlasRowY = atlasWidth = atlasHeight = 0;
    strike.pending = false;
}

void TextDraw::drawText(TextDrawTarget* target)
{
    context = target;
    beginText();
    for (;;) {
        const bool more = drawLine();
        newLine();
        nextLine();
        flushStrikethrough();
        // Every later character would appear after the moment shown.
        if (measured && time > elapsed) return;
        if (!more) break;
    }
    measured = true;
}

void TextDraw::nextLine()
{
    if (vertical) {
        contentWidth = std::max(contentWidth, lineHeight - penX);
        penX -= lineHeight + lineSpacing;
    } else {
        contentHeight = std::max(contentHeight, penY + lineHeight);
        penY += lineHeight + lineSpacing;
    }
}

void TextDraw::beginLine()
{
    if (static_cast<size_t>(lineIndex) < lines.size()) {
        const LineRecord& record = lines[static_cast<size_t>(lineIndex)];
        lineHeight = record.height;
        lineAscent = record.ascent;
        lineStart = record.start;
        lineLength = record.length;
    } else {
        lineHeight = face.lineAdvance;
        lineAscent = face.ascentOffset;
        lineStart = 0;
        lineLength = 0;
    }
    float& along = vertical ? penY : penX;
    const float extent = vertical ? contentHeight : contentWidth;
    along = lineLength > 0 ? (extent - lineLength) * lineAlign + lineStart : lineStart;
    charactersInLine = 0;
    atlasRowX = 0;
    atlasRowHeight = 0;
}

void TextDraw::newLine()
{
    if (static_cast<size_t>(lineIndex) >= lines.size())
        lines.push_back({lineHeight, lineAscent, lineStart, vertical ? penY : penX});
    ++lineIndex;
    atlasWidth = std::max(atlasWidth, atlasRowX);
    atlasRowY += atlasRowHeight;
    atlasHeight = std::max(atlasHeight, atlasRowY);
}

bool TextDraw::drawLine()
{
    beginLine();
    for (;;) {
        const char16_t unit = *cursor;
        if (unit == 0) return false;  // the cursor stays on the end
        ++cursor;
        if (unit == u'\n') return true;
        if (unit == u'<') {
            if (parseControlTag()) continue;
        } else if (unit < 32) {
            continue;
        }
        char32_t codePoint = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF && *cursor >= 0xDC00 && *cursor <= 0xDFFF) {
            codePoint = (static_cast<char32_t>(unit) - 0xD800) * 0x400 + (*cursor - 0xDC00) + 0x10000;
            ++cursor;
        }
        if (charactersInLine > 0) (vertical ? penY : penX) += characterSpacing;
        measureGlyph(codePoint);
        if (characterIndex >= firstVisible && time <= elapsed && context) drawCharacter();
        if (vertical) {
            penY += glyph.advanceHeight;
            contentHeight = std::max(contentHeight, penY);
            contentWidth = std::max(contentWidth, lineHeight - penX);
        } else {
            penX += glyph.advanceWidth;
            contentWidth = std::max(contentWidth, penX);
            contentHeight = std::max(contentHeight, penY + lineHeight);
        }
        ++charactersInLine;
        ++characterIndex;
        ++charactersSinceWait;
        time += secondsPerCharacter;
    }
}

void TextDraw::measureGlyph(char32_t codePoint)
{
    float w, h;
    if (vertical) {
        glyph.setGlyphVertical(face, codePoint);
        glyph.offsetX -= lineAscent;
        if (!measured) {
            if (glyph.topBearing + penY < 0) {
                penY += -glyph.topBearing;
                lineStart += -glyph.topBearing;
            }
            marginTop = std::max(marginTop, margin - glyph.topBearing - penY);
            marginBottom = std::max(marginBottom, marginWithShadow - glyph.bottomBearing);
            marginRight = std::max(marginRight, marginWithShadow + penX - glyph.rightBearing);
            marginLeft = std::max(marginLeft, margin - glyph.leftBearing);
        }
        w = face.lineAdvance;
        h = glyph.advanceHeight;
    } else {
        glyph.setGlyph(face, codePoint);
        glyph.offsetY += lineAscent;
        if (!measured) {
            if (glyph.leftBearing + penX < 0) {
                penX += -glyph.leftBearing;
                lineStart += -glyph.leftBearing;
            }
            marginLeft = std::max(marginLeft, margin - glyph.leftBearing - penX);
            marginRight = std::max(marginRight, marginWithShadow - glyph.rightBearing);
            marginTop = std::max(marginTop, margin - glyph.topBearing - penY);
            marginBottom = std::max(marginBottom, marginWithShadow - glyph.bottomBearing);
        }
        w = glyph.advanceWidth;
        h = face.lineAdvance;
    }
    cellWidth = std::ceil(glyph.overhangLeft + glyph.overhangRight + margin + marginWithShadow + w);
    cellHeight = std::ceil(glyph.overhangTop + glyph.overhangBottom + margin + marginWithShadow + h);
    // A row that would pass the largest image side goes on in a new row, so
    // that no cell falls outside the atlas.
    if (atlasRowX > 0 && std::ceil(atlasRowX) + cellWidth > atlasLimit) {
        atlasWidth = std::max(atlasWidth, atlasRowX);
        atlasRowY += atlasRowHeight;
        atlasHeight = std::max(atlasHeight, atlasRowY);
        atlasRowX = 0;
        atlasRowHeight = 0;
    }
    cellX = std::ceil(atlasRowX);
    cellY = std::ceil(atlasRowY);
    atlasRowX += cellWidth;
    atlasRowHeight = std::max(atlasRowHeight, cellHeight);
}

void TextDraw::drawCharacter()
{
    if (!recordCharacters) {
        drawGlyph(marginLeft + penX, marginTop + penY);
        return;
    }
    const float d = face.ascentOffset - lineAscent;
    float cx = glyph.overhangLeft + margin;
    float cy = glyph.overhangTop + marginWithShadow;
    if (vertical)
        cx += d + lineHeight;
    else
        cy += d;
    characters.push_back({characterIndex, static_cast<float>(time), static_cast<int32_t>(cellX),
                          static_cast<int32_t>(cellY), static_cast<int32_t>(cellWidth),
                          static_cast<int32_t>(cellHeight), cellWidth * 0.5f + penX - cx, cellHeight * 0.5f + penY - cy,
                          penZ});
    drawGlyph(cellX + cx, cellY + cy);
}

void TextDraw::growLineToFace()
{
    if (face.lineAdvance > lineHeight) {
        lineHeight = face.lineAdvance;
        lineAscent = face.ascentOffset;
    }
}

bool TextDraw::parseControlTag()
{
    // Every pattern ends at the first '>' after the letter.
    const char16_t* end = cursor;
    while (*end && *end != u'>') ++end;
    if (*end != u'>') return false;
    const std::wstring tag =
        System::String::fromUtf16(std::u16string_view(cursor, static_cast<size_t>(end + 1 - cursor)));
    const TagPatterns& p = patterns();
    std::wsmatch match;
    try {
        switch (*cursor) {
            case u'#': {
                if (!std::regex_match(tag, match, p.color)) return false;
                flushStrikethrough();
                ColorF textValue = initialTextColor, shadowValue = initialShadowColor;
                if (present(match, 1)) parseColor(match[1].str(), textValue);
                if (present(match, 2)) parseColor(match[2].str(), shadowValue);
                setColor(textValue, shadowValue);
                break;
            }
            case u'@': {
                if (!std::regex_match(tag, match, p.font)) return false;
                flushStrikethrough();
                fontName = present(match, 1) ? match[1].str() : initialFontName;
                setFont(fontName, fontSize, edgeWidth, bold, italic, strikethrough);
                growLineToFace();
                break;
            }
            case u's': {
                if (!std::regex_match(tag, match, p.size)) return false;
                float size = initialSize;
                if (present(match, 1)) {
                    const std::wstring value = match[1].str();
                    if (value[0] == L'*')
                        size = toFloat(value.substr(1)) * fontSize;
                    else if (value[0] == L'+' || value[0] == L'-')
                        size = fontSize + toFloat(value);
                    else
                        size = toFloat(value);
                }
                size = std::clamp(size, 1.0f, 1000.0f);
                const std::wstring name = present(match, 2) ? match[2].str() : fontName;
                bool tagBold = bold, tagItalic = italic, tagStrike = false;
                if (present(match, 3)) {
                    const std::wstring style = match[3].str();
                    tagBold = style.find(L'B') != std::wstring::npos;
                    tagItalic = style.find(L'I') != std::wstring::npos;
                    tagStrike = style.find(L'S') != std::wstring::npos;
                }
                float edge = edgeRatio * initialSize;
                if (present(match, 4)) edge = std::min(toFloat(match[4].str()), size);
                flushStrikethrough();
                setFont(name, size, edge, tagBold, tagItalic, tagStrike);
                growLineToFace();
                break;
            }
            case u'p': {
                if (!std::regex_match(tag, match, p.position) || !present(match, 1) || !present(match, 2)) return false;
                auto place = [](const std::wstring& value, float current) {
                    const float number = toFloat(value);
                    return value[0] == L'+' || value[0] == L'-' ? current + number : number;
                };
                const float x = place(match[1].str(), penX);
                const float y = place(match[2].str(), penY);
                const float z = present(match, 3) ? place(match[3].str(), penZ) : penZ;
                flushStrikethrough();
                penX = x;
                penY = y;
                penZ = z;
                break;
            }
            case u'r': {
                if (!std::regex_match(tag, match, p.speed)) return false;
                if (present(match, 1)) {
                    const double speed = toDouble(match[1].str());
                    secondsPerCharacter = speed > 0 ? 1.0 / speed : 0;
                } else {
                    secondsPerCharacter = initialSpeed > 0 ? 1.0 / initialSpeed : 0;
                }
                break;
            }
            case u'w':
            case u'c': {
                const bool clear = *cursor == u'c';
                if (!std::regex_match(tag, match, clear ? p.clear : p.wait)) return false;
                if (present(match, 1)) {
                    const std::wstring value = match[1].str();
                    if (value[0] == L'*')
                        time += toDouble(value.substr(1)) * charactersSinceWait;
                    else
                        time += toDouble(value);
                }
                charactersSinceWait = 0;
                if (clear) {
                    if (elapsed >= time) firstVisible = std::max(firstVisible, characterIndex);
                    newLine();
                    if (vertical)
                        penX = measured ? contentWidth : 0;
                    else
                        penY = 0;
                    cursor = end + 1;
                    beginLine();
                    atlasRowY = 0;
                    if (*cursor == u'\n') ++cursor;
                    return true;
                }
                break;
            }
            default:
                return false;
        }
    } catch (const std::invalid_argument&) {
        return false;
    } catch (const std::out_of_range&) {
        return false;
    }
    cursor = end + 1;
    return true;
}

void TextDraw::parseColor(const std::wstring& wide, ColorF& color) const
{
    if (std::regex_match(wide, patterns().hex)) {
        color = parseRGBA(wide);
        color.a = 1.0f;
        return;
    }
    const Effect::PaletteManager* manager = palettes;
    if (!manager) {
        if (auto* effects = System::getInstance<Effect::EffectService>()) manager = &effects->getPaletteManager();
    }
    if (!manager) return;
    if (const Effect::PresetColorDefine* preset = manager->findPresetColor(wide)) {
        const auto& c = preset->getColor();
        color = {c[0], c[1], c[2], c[3]};
    }
}

int32_t TextDraw::pictureWidth() const
{
    return static_cast<int32_t>(std::ceil(marginLeft + contentWidth + marginRight));
}

int32_t TextDraw::pictureHeight() const
{
    return static_cast<int32_t>(std::ceil(marginTop + contentHeight + marginBottom));
}

int32_t TextDraw::atlasPixelWidth() const
{
    return static_cast<int32_t>(std::ceil(atlasWidth));
}

int32_t TextDraw::atlasPixelHeight() const
{
    return static_cast<int32_t>(std::ceil(atlasHeight));
}

}  // namespace Media
