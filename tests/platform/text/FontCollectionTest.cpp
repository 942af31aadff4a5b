// The installed-font collection and faces at glyph level, on the test fonts
// only (Noto Sans CJK, IPAGothic, Noto Color Emoji, the COLR test font).
#include <gtest/gtest.h>

#include "platform/text/FontCollection.h"
#include "platform/text/FontFace.h"
#include "platform/text/LocaleName.h"
#include "tests/platform/text/TestFonts.h"

using namespace Platform::Text;

namespace {

const FontFamily& familyNamed(const FontCollection& collection, const wchar_t* name)
{
    const int64_t index = collection.findFamilyName(name);
    if (index < 0) throw std::runtime_error("missing test family");
    return collection.family(static_cast<size_t>(index));
}

std::shared_ptr<FontFace> faceOf(const wchar_t* family, int32_t weight = 400)
{
    auto collection = FontCollection::system();
    const FontRecord* record =
        familyNamed(*collection, family).firstMatchingFont(weight, 5, FontStyle::normal, nullptr);
    return collection->font(*record).createFontFace();
}

}  // namespace

TEST(FontCollection, FamiliesSortedWithUprightFacesByWeightAndEachFileOnce)
{
    auto collection = FontCollection::system();
    ASSERT_GE(collection->familyCount(), 4u);
    std::vector<std::wstring> names;
    for (size_t i = 0; i < collection->familyCount(); ++i)
        names.push_back(*collection->family(i).familyNames().find("en-US"));
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << "families by name";

    const FontFamily& noto = familyNamed(*collection, L"Noto Sans CJK JP");
    ASSERT_EQ(noto.fontCount(), 2u);
    EXPECT_EQ(noto.font(0).weight, 400);
    EXPECT_EQ(noto.font(1).weight, 700);
    EXPECT_EQ(noto.font(0).faceIndex, noto.font(1).faceIndex);

    // ipag.ttf is reached directly and through the alternative's link.
    const FontFamily& ipa = familyNamed(*collection, L"IPAGothic");
    ASSERT_EQ(ipa.fontCount(), 1u);
    EXPECT_NE(ipa.font(0).file.find("ipag.ttf"), std::string::npos);
}

TEST(FontCollection, NamesPerLanguageFromTheNameTable)
{
    auto collection = FontCollection::system();
    const FontFamily& ipa = familyNamed(*collection, L"IPAゴシック");
    ASSERT_NE(ipa.familyNames().find("ja-JP"), nullptr);
    EXPECT_EQ(*ipa.familyNames().find("ja-jp"), L"IPAゴシック");
    EXPECT_EQ(*ipa.familyNames().find("en-US"), L"IPAGothic");
    EXPECT_EQ(*ipa.font(0).win32FamilyNames.find("ja-JP"), L"IPAゴシック");

    // Equal names in two languages stay two entries.
    const FontFamily& noto = familyNamed(*collection, L"noto sans cjk jp");
    EXPECT_NE(noto.familyNames().find("ja-JP"), nullptr);
    EXPECT_EQ(familyNamed(*collection, L"Noto Sans CJK KR").familyNames().find("ja-JP"), nullptr);
    EXPECT_EQ(familyNamed(*collection, L"Noto Color Emoji").familyNames().find("ja-JP"), nullptr);
    EXPECT_EQ(collection->findFamilyName(L"No Such Family"), -1);
}

TEST(FontCollection, MatchingPrefersNearWeightsAndSimulatesWhatIsMissing)
{
    auto collection = FontCollection::system();
    const FontFamily& noto = familyNamed(*collection, L"Noto Sans CJK JP");
    const FontFamily& ipa = familyNamed(*collection, L"IPAGothic");
    struct Case {
        const FontFamily* family;
        int32_t weight;
        FontStyle style;
        int32_t matched;
        uint32_t simulations;
    } cases[] = {
        {&noto, 400, FontStyle::normal, 400, 0},
        {&noto, 600, FontStyle::normal, 700, 0},
        {&noto, 999, FontStyle::normal, 700, 0},
        {&noto, 500, FontStyle::normal, 400, 0},
        {&noto, 300, FontStyle::normal, 400, 0},
        {&ipa, 600, FontStyle::normal, 400, simulationBold},
        {&ipa, 400, FontStyle::italic, 400, simulationOblique},
    };
    for (const Case& c : cases) {
        uint32_t simulations = 99;
        const FontRecord* record = c.family->firstMatchingFont(c.weight, 5, c.style, &simulations);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->weight, c.matched) << "asked " << c.weight;
        EXPECT_EQ(simulations, c.simulations) << "asked " << c.weight;
    }
}

TEST(LocaleName, FromTheEnvironmentForm)
{
    EXPECT_EQ(localeNameOf("ja_JP.UTF-8").value(), "ja-JP");
    EXPECT_EQ(localeNameOf("en_us@euro").value(), "en-US");
    EXPECT_EQ(localeNameOf("de").value(), "de");
    EXPECT_FALSE(localeNameOf("C.UTF-8"));
    EXPECT_FALSE(localeNameOf("POSIX"));
    EXPECT_FALSE(localeNameOf(""));
    EXPECT_EQ(localeNameOfLanguageId(0x411), "ja-JP");
    EXPECT_EQ(localeNameOfLanguageId(0x1234), "");
    EXPECT_TRUE(sameLocaleName("en-us", "EN-US"));
}

TEST(FontFace, DesignMetricsByTheFixedRule)
{
    // Noto Sans CJK: OS/2 Windows ascent 1160 and descent 288, hhea gap 0.
    const FontMetrics& noto = faceOf(L"Noto Sans CJK JP")->metrics();
    EXPECT_EQ(noto.designUnitsPerEm, 1000);
    EXPECT_EQ(noto.ascent, 1160);
    EXPECT_EQ(noto.descent, 288);
    EXPECT_EQ(noto.lineGap, 0);
    EXPECT_GT(noto.strikethroughThickness, 0);
    EXPECT_GT(noto.strikethroughPosition, 0);
    // The COLR test font asks for its typographic values.
    const FontMetrics& colr = faceOf(L"Toriva Colr Test")->metrics();
    EXPECT_EQ(colr.ascent, 800);
    EXPECT_EQ(colr.descent, 200);
    EXPECT_EQ(colr.strikethroughPosition, 300);
    EXPECT_EQ(colr.strikethroughThickness, 50);
}

TEST(FontFace, GlyphMetricsAndOutlinesAgree)
{
    auto face = faceOf(L"Toriva Colr Test");
    const uint16_t b = face->glyphIndex(U'B');
    ASSERT_NE(b, 0);
    EXPECT_EQ(face->glyphIndex(U'Z'), 0) << "missing characters give the missing-glyph box";
    const GlyphMetrics m = face->glyphMetrics(b);
    EXPECT_EQ(m.advanceWidth, 1000u);
    EXPECT_EQ(m.leftSideBearing, 100);
    EXPECT_EQ(m.rightSideBearing, 100);
    // No vmtx: the advance height is ascent + descent and the origin the ascent.
    EXPECT_EQ(m.advanceHeight, 1000u);
    EXPECT_EQ(m.verticalOriginY, 800);
    EXPECT_EQ(m.topSideBearing, 0);
    EXPECT_EQ(m.bottomSideBearing, 200);

    auto path = face->outline(b);
    float left, top, right, bottom;
    ASSERT_TRUE(path->bounds(left, top, right, bottom));
    EXPECT_FLOAT_EQ(left, 100);
    EXPECT_FLOAT_EQ(right, 900);
    EXPECT_FLOAT_EQ(top, -800) << "y grows downwards";
    EXPECT_FLOAT_EQ(bottom, 0);
    EXPECT_TRUE(face->outline(face->glyphIndex(U' '))->empty());
}

TEST(FontFace, VerticalVariantsAndOrigins)
{
    auto face = faceOf(L"Noto Sans CJK JP");
    // The ideographic comma and the bracket have vertical forms; a kanji has none.
    for (char32_t c : {U'、', U'（', U'ー'}) {
        const uint16_t glyph = face->glyphIndex(c);
        EXPECT_NE(face->verticalVariant(glyph), glyph) << static_cast<uint32_t>(c);
    }
    const uint16_t kanji = face->glyphIndex(U'字');
    EXPECT_EQ(face->verticalVariant(kanji), kanji);
    // Noto Sans CJK carries VORG with the default origin 880 and vmtx advances of one em.
    const GlyphMetrics m = face->glyphMetrics(kanji);
    EXPECT_EQ(m.verticalOriginY, 880);
    EXPECT_EQ(m.advanceHeight, 1000u);
    EXPECT_GT(m.topSideBearing, 0);
    EXPECT_GT(m.bottomSideBearing, 0);
}

TEST(FontFace, ColourLayersFromPaletteZero)
{
    auto face = faceOf(L"Toriva Colr Test");
    std::vector<ColorLayer> layers;
    ASSERT_TRUE(face->colorLayers(face->glyphIndex(U'A'), layers));
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_FALSE(layers[0].foreground);
    EXPECT_EQ(std::vector<float>({layers[0].r, layers[0].g, layers[0].b, layers[0].a}),
              std::vector<float>({1, 0, 0, 1}));
    EXPECT_EQ(std::vector<float>({layers[1].r, layers[1].g, layers[1].b}), std::vector<float>({0, 0, 1}));
    EXPECT_NE(layers[0].glyph, layers[1].glyph);

    ASSERT_TRUE(face->colorLayers(face->glyphIndex(U'C'), layers));
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_TRUE(layers[0].foreground);
    EXPECT_FALSE(face->colorLayers(face->glyphIndex(U'B'), layers));
    EXPECT_EQ(face->colorBitmap(face->glyphIndex(U'A')), nullptr);
}

TEST(FontFace, BitmapColourGlyphs)
{
    auto face = faceOf(L"Noto Color Emoji");
    const uint16_t glyph = face->glyphIndex(U'\U0001F600');
    ASSERT_NE(glyph, 0);
    auto bitmap = face->colorBitmap(glyph);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_GT(bitmap->width, 100);
    EXPECT_GT(bitmap->height, 100);
    EXPECT_EQ(bitmap->pixels.size(), static_cast<size_t>(bitmap->width * bitmap->height * 4));
    EXPECT_FLOAT_EQ(bitmap->pixelsPerEm, 109);
    // Metrics of a bitmap-only face come back in design units.
    const GlyphMetrics m = face->glyphMetrics(glyph);
    EXPECT_GT(m.advanceWidth, 2000u);
    EXPECT_LT(m.advanceWidth, 3000u);
    EXPECT_TRUE(face->outline(glyph)->empty());
    std::vector<ColorLayer> layers;
    EXPECT_FALSE(face->colorLayers(glyph, layers));
}

TEST(FontFace, SbixBitmapGlyphs)
{
    auto face = faceOf(L"Toriva Sbix Test");
    auto bitmap = face->colorBitmap(face->glyphIndex(U'A'));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->width, 16);
    EXPECT_EQ(bitmap->height, 16);
    EXPECT_FLOAT_EQ(bitmap->pixelsPerEm, 20);
    EXPECT_EQ(std::vector<uint8_t>(bitmap->pixels.begin(), bitmap->pixels.begin() + 4),
              (std::vector<uint8_t>{0, 255, 0, 255}))
        << "premultiplied BGRA";
    EXPECT_EQ(face->glyphMetrics(face->glyphIndex(U'A')).advanceWidth, 1000u);
}

TEST(FontFace, SimulatedBoldAndObliqueChangeTheOutline)
{
    auto collection = FontCollection::system();
    const FontFamily& colr = familyNamed(*collection, L"Toriva Colr Test");
    const FontRecord& record = colr.font(0);
    auto plain = collection->font(record).createFontFace();
    auto bold = collection->font(record, simulationBold).createFontFace();
    auto oblique = collection->font(record, simulationOblique).createFontFace();
    EXPECT_EQ(plain, collection->font(record).createFontFace()) << "one face per font, shared";
    const uint16_t b = plain->glyphIndex(U'B');
    EXPECT_GT(bold->glyphMetrics(b).advanceWidth, plain->glyphMetrics(b).advanceWidth);
    float l0, t0, r0, b0, l1, t1, r1, b1;
    plain->outline(b)->bounds(l0, t0, r0, b0);
    oblique->outline(b)->bounds(l1, t1, r1, b1);
    EXPECT_GT(r1, r0 + 100) << "the top leans right";
    EXPECT_FLOAT_EQ(b1, b0);
}
