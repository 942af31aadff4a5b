// Text layout with the control tags, checked through what the drawer paints
// (a recording target) and what the measuring pass reports. Font: Noto Sans
// CJK JP at 40 pixels unless a case says otherwise.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "core/FileName.h"
#include "effect/PaletteManager.h"
#include "tests/media/text/RecordingTarget.h"
#include "tests/media/text/TextFixture.h"

using Media::ColorF;
using Media::TextDraw;
using TextTest::RecordingTarget;

namespace {

const ColorF white{1, 1, 1, 1};
const ColorF black{0, 0, 0, 1};

struct Options {
    float size = 40;
    float edgeRatio = 0;
    float shadowAmount = 0;
    bool roundJoins = true;
    bool vertical = false;
    float lineAlign = 0;
    float characterSpacing = 0;
    float lineSpacing = 0;
    double elapsed = 1e9;
    double speed = 0;
    const wchar_t* font = L"Noto Sans CJK JP";
};

struct Drawn {
    std::u16string text;
    std::unique_ptr<TextDraw> draw;
    RecordingTarget target;

    std::u32string shown(const std::u32string& alphabet) const { return target.characters(*draw, alphabet); }
    // The pen position of the k-th painted outline, relative to the content area.
    float x(size_t k) const { return target.outlines.at(k).x - draw->marginLeft; }
    float y(size_t k) const { return target.outlines.at(k).y - draw->marginTop; }
};

class TextLayout : public TextTest::TextFixture {
protected:
    std::unique_ptr<Drawn> layout(const std::u16string& text, const Options& o = {}, bool paint = true)
    {
        auto drawn = std::make_unique<Drawn>();
        drawn->text = text;
        drawn->draw = std::make_unique<TextDraw>(drawn->text.c_str(), o.font, o.size, o.edgeRatio, o.shadowAmount,
                                                 o.roundJoins, false, false, o.vertical, o.lineAlign,
                                                 o.characterSpacing, o.lineSpacing, o.elapsed, o.speed, white, black);
        drawn->draw->palettes = &palettes;
        drawn->draw->drawText(nullptr);
        if (paint) drawn->draw->drawText(&drawn->target);
        return drawn;
    }

    float advance(char32_t c, float size = 40)
    {
        Resource::FontFace face;
        face.setFont(L"Noto Sans CJK JP", size, false, false, false, false);
        Resource::FontGlyph glyph;
        glyph.setGlyph(face, c);
        return glyph.advanceWidth;
    }

    Effect::PaletteManager palettes;
};

}  // namespace

TEST_F(TextLayout, EmptyTextIsOneLineHighAndHasNoCharacters)
{
    auto d = layout(u"");
    EXPECT_EQ(d->draw->characterCount(), 0);
    EXPECT_EQ(d->draw->pictureWidth(), 0);
    EXPECT_EQ(d->draw->pictureHeight(), static_cast<int32_t>(std::ceil((1160 + 288) * 0.04f)));
    EXPECT_TRUE(d->target.outlines.empty());
}

TEST_F(TextLayout, MalformedTagsAreDrawnAsWritten)
{
    struct Case {
        const char16_t* text;
        std::u32string shown;
    } cases[] = {
        {u"a<b", U"a<b"},
        {u"<x5>", U"<x5>"},
        {u"<p10>", U"<p10>"},        // the position tag needs x and y
        {u"<s.>a", U"<s.>a"},        // "." is no number: the conversion fails
        {u"<w>a", U"<w>a"},          // the wait needs its number
        {u"<#ff0000", U"<#ff0000"},  // no closing '>'
        {u"<s99999999999999999999999999999999999999999>a", U"<s99999999999999999999999999999999999999999>a"},
    };
    for (const Case& c : cases) {
        auto d = layout(c.text);
        EXPECT_EQ(d->shown(U"abpswx<>.0123456789#f"), c.shown) << testing::PrintToString(std::u16string(c.text));
        EXPECT_EQ(d->draw->characterCount(), static_cast<int32_t>(c.shown.size()));
    }
}

TEST_F(TextLayout, ControlCharactersTakeNoRoomAndSurrogatePairsAreOneCharacter)
{
    auto plain = layout(u"ab");
    auto controls = layout(u"a\r\tb");
    ASSERT_EQ(controls->target.outlines.size(), 2u);
    EXPECT_EQ(controls->x(1), plain->x(1));
    EXPECT_EQ(controls->draw->characterCount(), 2);

    Options timed;
    timed.speed = 1;
    timed.characterSpacing = 3;
    auto pair = layout(u"a\U0001F600b", timed, false);
    EXPECT_EQ(pair->draw->characterCount(), 3);
    EXPECT_DOUBLE_EQ(pair->draw->totalTime(), 3.0);
    timed.elapsed = 1.5;
    pair = layout(u"a\U0001F600b", timed);
    // a at 0 and the emoji (the missing-glyph box of this font) at 1; b at 2 is not yet shown.
    EXPECT_EQ(pair->target.outlines.size(), 2u);
}

TEST_F(TextLayout, LinesAlignWithinTheLongestLine)
{
    Options centred;
    centred.lineAlign = 0.5f;
    auto d = layout(u"ab\ncdef", centred);
    ASSERT_EQ(d->target.outlines.size(), 6u);
    const float ab = advance(U'a') + advance(U'b');
    const float cdef = advance(U'c') + advance(U'd') + advance(U'e') + advance(U'f');
    EXPECT_NEAR(d->x(0) - d->x(2), (cdef - ab) / 2, 0.01);
    EXPECT_FLOAT_EQ(d->draw->contentWidth, cdef);
    EXPECT_FLOAT_EQ(d->y(2) - d->y(0), (1160 + 288) * 0.04f) << "one line height down";

    Options right = centred;
    right.lineAlign = 1;
    right.lineSpacing = 5;
    d = layout(u"ab\ncdef", right);
    EXPECT_NEAR(d->x(1) + advance(U'b'), d->x(5) + advance(U'f'), 0.01);
    EXPECT_FLOAT_EQ(d->y(2) - d->y(0), (1160 + 288) * 0.04f + 5);
}

TEST_F(TextLayout, CharactersAppearOverTimeWithWaitsAndClears)
{
    struct Case {
        const char16_t* text;
        double speed, elapsed;
        std::u32string shown;
        double total;
    } cases[] = {
        {u"abcd", 2, 1.0, U"abc", 2.0},     {u"abcd", 0, 0, U"abcd", 0},
        {u"ab<w1>cd", 2, 1.2, U"ab", 3.0},  {u"ab<w*2>cd", 1, 4.5, U"ab", 8.0},  // twice the two characters so far
        {u"ab<c>cd", 1, 1.5, U"ab", 4.0},                                        // the clear's moment (2) has not come
        {u"ab<c>cd", 1, 2.5, U"c", 4.0},    {u"ab<c1>cd", 0, 0.5, U"ab", 1.0},
        {u"ab<r1>cd", 0, 0.5, U"abc", 2.0},  // the speed tag from c on
        {u"ab<r>cd", 4, 0.6, U"abc", 1.0},   // back to the object's speed
    };
    for (const Case& c : cases) {
        Options o;
        o.speed = c.speed;
        o.elapsed = c.elapsed;
        auto d = layout(c.text, o);
        EXPECT_EQ(d->shown(U"abcd"), c.shown) << testing::PrintToString(std::u16string(c.text)) << " at " << c.elapsed;
        // The measuring pass has gone through the whole text.
        auto m = layout(c.text, o, false);
        EXPECT_DOUBLE_EQ(m->draw->totalTime(), c.total) << testing::PrintToString(std::u16string(c.text));
        EXPECT_EQ(m->draw->characterCount(), 4);
    }
}

TEST_F(TextLayout, AClearStartsAgainAtTheOrigin)
{
    auto d = layout(u"ab\nx<c>\ncd");
    auto alone = layout(u"cd");
    ASSERT_EQ(d->shown(U"abcdx"), U"cd");
    EXPECT_FLOAT_EQ(d->x(0), alone->x(0));
    EXPECT_FLOAT_EQ(d->y(0), alone->y(0)) << "cd takes the first line's place; the line feed after the tag is skipped";
}

TEST_F(TextLayout, SizeTagsAndFontTags)
{
    struct Case {
        const char16_t* text;
        float size;
    } cases[] = {
        {u"a<s*2>b", 80}, {u"a<s+5>b", 45},    {u"a<s-5>b", 35},      {u"a<s2000>b", 1000},
        {u"a<s0>b", 1},   {u"a<s*2><s>b", 40}, {u"a<s1.2.3>b", 1.2f}, {u"a<s60,,B,3>b", 60},
    };
    for (const Case& c : cases) {
        auto d = layout(c.text, {}, false);
        EXPECT_FLOAT_EQ(d->draw->fontSize, c.size) << testing::PrintToString(std::u16string(c.text));
    }
    // <s> brings back size, style and edge but keeps the font of the font tag.
    auto d = layout(u"<@IPAゴシック><s20,,BS,2>a<s>b", {}, false);
    Resource::FontFace ipa;
    ipa.setFont(L"IPAゴシック", 40, false, false, false, false);
    EXPECT_EQ(d->draw->face.face, ipa.face);
    EXPECT_EQ(d->draw->edgeWidth, 0);
    EXPECT_EQ(d->draw->face.strikethroughThickness, 0);
    EXPECT_EQ(d->draw->fontName, L"IPAゴシック");
    // An empty style group keeps the object's style, as an absent one does.
    std::u16string boldText = u"<s50,,>a";
    TextDraw boldDraw(boldText.c_str(), L"Noto Sans CJK JP", 40, 0, 0, true, true, false, false, 0, 0, 0, 1e9, 0, white,
                      black);
    boldDraw.drawText(nullptr);
    Resource::FontFace bold;
    bold.setFont(L"Noto Sans CJK JP", 50, true, false, false, false);
    EXPECT_EQ(boldDraw.face.face, bold.face);
    // The edge width of a size tag is limited to the size.
    d = layout(u"<s10,,,30>a", {}, false);
    EXPECT_FLOAT_EQ(d->draw->edgeWidth, 10);

    // A larger size in the middle makes the whole line that tall, from its
    // first character on.
    d = layout(u"a<s80>b\nc");
    ASSERT_EQ(d->target.outlines.size(), 3u);
    EXPECT_FLOAT_EQ(d->draw->lines[0].height, (1160 + 288) * 0.08f);
    EXPECT_FLOAT_EQ(d->y(2) - d->y(0), (1160 + 288) * 0.08f);
    EXPECT_FLOAT_EQ(d->target.outlines[0].y, d->target.outlines[1].y) << "one baseline";
}

TEST_F(TextLayout, ColourTags)
{
    const std::string folder = System::FileName::toNative(System::FileName::expanded(L"%Default%"));
    std::filesystem::create_directories(folder);
    TestSupport::writeFile(folder + "/test.palette", "0=00ff00|leaf\n");
    palettes.reloadPalette();

    struct Case {
        const char16_t* text;
        ColorF fill, edge;
    } cases[] = {
        {u"<#ff0000>a", {1, 0, 0, 1}, black},
        {u"<#ff0000><#>a", white, black},
        {u"<#ff0000><#,0000ff>a", white, {0, 0, 1, 1}},  // both start from the object's colours
        {u"<#leaf>a", {0, 1, 0, 1}, black},
        {u"<#nothing>a", white, black},
        {u"<#12\nx>a", white, black},  // the tag runs across the line feed
    };
    for (const Case& c : cases) {
        Options edged;
        edged.edgeRatio = 0.1f;
        auto d = layout(c.text, edged);
        ASSERT_EQ(d->target.outlines.size(), 1u) << testing::PrintToString(std::u16string(c.text));
        const auto& o = d->target.outlines[0];
        auto same = [](const ColorF& a, const ColorF& b) {
            return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
        };
        EXPECT_TRUE(same(o.fill, c.fill)) << testing::PrintToString(std::u16string(c.text));
        EXPECT_TRUE(same(o.stroke, c.edge)) << testing::PrintToString(std::u16string(c.text));
        EXPECT_EQ(d->draw->characterCount(), 1);
    }
}

TEST_F(TextLayout, PositionTags)
{
    auto d = layout(u"a<p+10,-5>b<p10,20>c<p1.2.3,0,7>d");
    ASSERT_EQ(d->target.outlines.size(), 4u);
    EXPECT_FLOAT_EQ(d->x(1), advance(U'a') + 10);
    EXPECT_FLOAT_EQ(d->y(1) - d->y(0), -5);
    EXPECT_FLOAT_EQ(d->x(2), 10);
    EXPECT_FLOAT_EQ(d->y(2) - d->y(0), 20);
    EXPECT_FLOAT_EQ(d->x(3), 1.2f);
    EXPECT_FLOAT_EQ(d->draw->penZ, 7);
}

TEST_F(TextLayout, VerticalColumnsRunRightToLeft)
{
    Options v;
    v.vertical = true;
    auto d = layout(u"字字、\n字", v);
    ASSERT_EQ(d->target.outlines.size(), 4u);
    const TextDraw& draw = *d->draw;
    EXPECT_FLOAT_EQ(draw.contentWidth, 80) << "two columns of one em";
    EXPECT_FLOAT_EQ(draw.contentHeight, 120);
    // First column on the right, glyphs centred on it and hung from their origin.
    EXPECT_GT(d->x(0), d->x(3));
    EXPECT_FLOAT_EQ(d->x(0) - d->x(3), 40);
    EXPECT_FLOAT_EQ(d->y(1) - d->y(0), 40);
    Resource::FontFace face;
    face.setFont(L"Noto Sans CJK JP", 40, false, false, false, true);
    Resource::FontGlyph comma;
    comma.setGlyphVertical(face, U'、');
    EXPECT_EQ(d->target.outlines[2].path, face.face->outline(comma.glyphIndex).get()) << "the vertical form";
}

TEST_F(TextLayout, StrikethroughRunsJoinAndSplit)
{
    auto d = layout(u"<s40,,S>abcd");
    ASSERT_EQ(d->target.lines.size(), 1u) << "one size on one line: one run";
    const auto& line = d->target.lines[0];
    EXPECT_NEAR(line.x0, d->target.outlines[0].x, 0.01);
    EXPECT_NEAR(line.x1, d->target.outlines[3].x + advance(U'd'), 0.01);

    d = layout(u"<s40,,S>ab<s60,,S>cd");
    EXPECT_EQ(d->target.lines.size(), 2u) << "a size change starts a new run";
    d = layout(u"<s40,,S>ab\ncd");
    EXPECT_EQ(d->target.lines.size(), 2u) << "each line its own run";

    // With an edge: the run stops half the edge short at each end, and the
    // edge line is wider by the edge width.
    Options edged;
    edged.edgeRatio = 0.15f;
    d = layout(u"<s40,,S>ab", edged);
    ASSERT_EQ(d->target.lines.size(), 2u);
    EXPECT_NEAR(d->target.lines[0].x0, d->target.outlines[0].x + 3, 0.01);
    EXPECT_NEAR(d->target.lines[0].width - d->target.lines[1].width, 6, 0.01);
}

TEST_F(TextLayout, PerCharacterCellsStayInsideTheAtlas)
{
    // Fifty characters at 400 pixels pass the largest image side in one line.
    std::u16string text(50, u'字');
    Options big;
    big.size = 400;
    big.edgeRatio = 0.15f;
    auto d = layout(text, big, false);
    TextDraw& draw = *d->draw;
    draw.recordCharacters = true;
    draw.characters.reserve(static_cast<size_t>(draw.characterCount()));
    draw.drawText(&d->target);
    ASSERT_EQ(draw.characters.size(), 50u);
    EXPECT_LE(draw.atlasPixelWidth(), 16384);
    EXPECT_GT(draw.atlasPixelHeight(), draw.characters[0].cellHeight) << "a second row";
    for (const TextDraw::CharacterRect& cell : draw.characters) {
        EXPECT_LE(cell.cellX + cell.cellWidth, draw.atlasPixelWidth());
        EXPECT_LE(cell.cellY + cell.cellHeight, draw.atlasPixelHeight());
    }
    EXPECT_TRUE(d->target.lines.empty());
    EXPECT_EQ(d->target.outlines.size(), 50u);
}

TEST_F(TextLayout, AResetDrawerLaysOutAsANewOne)
{
    // The first text leaves every kind of state behind: more lines, a font
    // and size tag, a colour, a clear, strikethrough, per-character cells,
    // margins from a large edge, time from a speed.
    const std::u16string first = u"<@IPAゴシック><s80,,BS>長い<#ff0000>文章<w1>\nabc<c>def\n<p10,20,3>ghij";
    struct Case {
        const char16_t* text;
        bool vertical, perCharacter;
        double speed, elapsed;
        float edgeRatio, shadowAmount;
    } cases[] = {
        {u"ab", false, false, 0, 1e9, 0.15f, 0},
        {u"ab\ncd", true, false, 0, 1e9, 0.075f, 1},
        {u"abc", false, true, 2, 1.2, 0.15f, 0.5f},
        {u"", false, false, 0, 1e9, 0, 0},
    };
    for (const Case& c : cases) {
        const std::u16string second = c.text;
        const auto run = [&](TextDraw& draw, RecordingTarget& target) {
            draw.palettes = &palettes;
            draw.recordCharacters = c.perCharacter;
            draw.drawText(nullptr);
            draw.drawText(&target);
        };
        RecordingTarget freshTarget, keptTarget, firstTarget;
        TextDraw fresh(second.c_str(), L"Noto Sans CJK JP", 40, c.edgeRatio, c.shadowAmount, true, false, false,
                       c.vertical, 0.5f, 2, 3, c.elapsed, c.speed, white, black);
        run(fresh, freshTarget);

        TextDraw kept(first.c_str(), L"Noto Sans CJK JP", 30, 0.225f, 1, false, true, true, !c.vertical, 1, 7, 9, 1e9,
                      4, black, white);
        kept.recordCharacters = true;
        kept.drawText(nullptr);
        kept.drawText(&firstTarget);
        ASSERT_FALSE(kept.characters.empty());
        kept.reset(second.c_str(), L"Noto Sans CJK JP", 40, c.edgeRatio, c.shadowAmount, true, false, false, c.vertical,
                   0.5f, 2, 3, c.elapsed, c.speed, white, black);
        run(kept, keptTarget);

        const std::string label = testing::PrintToString(second);
        EXPECT_EQ(kept.pictureWidth(), fresh.pictureWidth()) << label;
        EXPECT_EQ(kept.pictureHeight(), fresh.pictureHeight()) << label;
        EXPECT_EQ(kept.characterCount(), fresh.characterCount()) << label;
        EXPECT_EQ(kept.totalTime(), fresh.totalTime()) << label;
        EXPECT_EQ(kept.atlasPixelWidth(), fresh.atlasPixelWidth()) << label;
        EXPECT_EQ(kept.atlasPixelHeight(), fresh.atlasPixelHeight()) << label;
        EXPECT_EQ(kept.lines.size(), fresh.lines.size()) << label;
        EXPECT_EQ(kept.characters.size(), fresh.characters.size()) << label;
        ASSERT_EQ(keptTarget.outlines.size(), freshTarget.outlines.size()) << label;
        for (size_t i = 0; i < freshTarget.outlines.size(); ++i) {
            const auto &a = keptTarget.outlines[i], &b = freshTarget.outlines[i];
            EXPECT_TRUE(a.path == b.path && a.x == b.x && a.y == b.y && a.stroked == b.stroked && a.width == b.width &&
                        a.round == b.round && a.fill.r == b.fill.r && a.fill.g == b.fill.g && a.fill.b == b.fill.b &&
                        a.fill.a == b.fill.a)
                << label << " outline " << i;
        }
        EXPECT_EQ(keptTarget.lines.size(), freshTarget.lines.size()) << label << ": no strikethrough carried over";
    }
}
