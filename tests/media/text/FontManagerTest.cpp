// The font registry over the test fonts (Noto Sans CJK JP regular and bold,
// IPAGothic, Noto Color Emoji, the COLR font and the name and weight fonts).
#include <gtest/gtest.h>

#include "core/GlobalTables.h"
#include "core/StringConvert.h"
#include "effect/EffectItemSelect.h"
#include "media/resource/FontFace.h"
#include "media/resource/FontGlyph.h"
#include "tests/media/text/TextFixture.h"

using Media::FontDefine;
using Platform::Text::FontStyle;

namespace {

class RegistryJa : public TextTest::TextFixture {
protected:
    RegistryJa() : TextFixture("ja-JP") {}
};

class RegistryEn : public TextTest::TextFixture {
protected:
    RegistryEn() : TextFixture("en-US") {}
};

const FontDefine* entry(const Media::FontManager& fonts, const std::wstring& name)
{
    for (const FontDefine* define : fonts.getFontDefineListByName())
        if (define->getName() == name) return define;
    return nullptr;
}

}  // namespace

TEST(FontRegistryLog, EntriesAreLoggedWithTheirLocalisedMark)
{
    TestSupport::LogCapture log;
    struct Fixture : TextTest::TextFixture {
        void TestBody() override {}
    } fixture;
    auto logged = [&](const wchar_t* text) {
        return log.contains("INFO", "Media::FontManager::registerFont", System::String::toAnsi(text));
    };
    EXPECT_TRUE(logged(L"register font [Noto Sans CJK JP]*"));
    EXPECT_TRUE(logged(L"register font [IPAゴシック]*"));
    EXPECT_TRUE(logged(L"register font [Noto Sans CJK KR] "));
    // The bold face shares the regular's name: one entry, one line.
    size_t notoLines = 0;
    for (const auto& line : log.lines) notoLines += line.text == "register font [Noto Sans CJK JP]*";
    EXPECT_EQ(notoLines, 1u);
}

TEST_F(RegistryJa, OneEntryPerWin32NameWithTheFirstFaceAndLocalisedVisibility)
{
    const FontDefine* noto = entry(fonts, L"Noto Sans CJK JP");
    ASSERT_NE(noto, nullptr);
    EXPECT_EQ(noto->getFont().weight(), 400) << "the regular face came first";
    EXPECT_EQ(noto->hide, 0);
    EXPECT_EQ(noto->getKey(), "Font.Noto Sans CJK JP");

    const FontDefine* ipa = entry(fonts, L"IPAゴシック");
    ASSERT_NE(ipa, nullptr);
    EXPECT_EQ(ipa->hide, 0);
    EXPECT_EQ(entry(fonts, L"IPAGothic"), nullptr);

    ASSERT_NE(entry(fonts, L"Noto Sans CJK KR"), nullptr);
    EXPECT_EQ(entry(fonts, L"Noto Sans CJK KR")->hide, 1);
    EXPECT_EQ(entry(fonts, L"Noto Color Emoji")->hide, 1);

    // A black face with a Win32 family of its own gets its own entry.
    ASSERT_NE(entry(fonts, L"Toriva Weight Test"), nullptr);
    ASSERT_NE(entry(fonts, L"Toriva Weight Test Black"), nullptr);
    EXPECT_EQ(entry(fonts, L"Toriva Weight Test Black")->getFont().weight(), 900);
}

TEST_F(RegistryEn, EnglishNamesAreShownUnderEnglish)
{
    ASSERT_NE(entry(fonts, L"IPAGothic"), nullptr);
    EXPECT_EQ(entry(fonts, L"IPAGothic")->hide, 0);
    EXPECT_EQ(entry(fonts, L"IPAゴシック"), nullptr);
    EXPECT_EQ(entry(fonts, L"Noto Sans CJK KR")->hide, 0);
}

TEST_F(RegistryJa, GetFontResolvesBoldAndItalicWishes)
{
    struct Case {
        const wchar_t* name;
        bool bold, italic;
        int32_t weight;
        uint32_t simulations;
        const wchar_t* family;
    } cases[] = {
        // An unknown name: the default family at 600 or 400.
        {L"No Such Font", true, false, 700, 0, L"Noto Sans CJK JP"},
        {L"No Such Font", false, false, 400, 0, L"Noto Sans CJK JP"},
        {L"No Such Font", false, true, 400, Platform::Text::simulationOblique, L"Noto Sans CJK JP"},
        {L"Noto Sans CJK JP", false, false, 400, 0, L"Noto Sans CJK JP"},
        {L"Noto Sans CJK JP", true, false, 700, 0, L"Noto Sans CJK JP"},
        // 900 + 200 asks 999: the black face itself, no simulation.
        {L"Toriva Weight Test Black", true, false, 900, 0, L"Toriva Weight Test"},
        // IPAGothic has no bold face: it is simulated.
        {L"IPAゴシック", true, false, 400, Platform::Text::simulationBold, L"IPAGothic"},
    };
    for (const Case& c : cases) {
        const Platform::Text::CollectionFont font = fonts.getFont(c.name, c.bold, c.italic);
        ASSERT_TRUE(font);
        EXPECT_EQ(font.weight(), c.weight) << System::String::wideToUtf8(c.name) << c.bold << c.italic;
        EXPECT_EQ(font.simulations(), c.simulations) << System::String::wideToUtf8(c.name) << c.bold << c.italic;
        EXPECT_EQ(*font.family().familyNames().find("en-US"), c.family);
    }
}

TEST_F(RegistryJa, ListsInNaturalOrderAndInMenuOrderWithStableTies)
{
    std::vector<std::wstring> names;
    for (const FontDefine* define : fonts.getFontDefineListByName()) names.push_back(define->getName());
    const auto a2 = std::find(names.begin(), names.end(), L"Toriva a2");
    const auto a10 = std::find(names.begin(), names.end(), L"Toriva A10");
    ASSERT_NE(a2, names.end());
    ASSERT_NE(a10, names.end());
    EXPECT_LT(a2, a10) << "a2 before A10";

    // Equal orders come by name in UTF-16 order, every time.
    std::vector<FontDefine*> all = fonts.getFontDefineList();
    for (size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1]->order, all[i]->order);
    for (FontDefine* define : all) define->order = 5;
    all = fonts.getFontDefineList();
    for (size_t i = 1; i < all.size(); ++i)
        EXPECT_LT(System::String::toUtf16(all[i - 1]->getName()), System::String::toUtf16(all[i]->getName()));

    // The font item of text objects lists the names in natural order.
    auto list = Effect::EffectItemFontSelect::getFontList();
    ASSERT_EQ(list->entries.size(), names.size());
    EXPECT_EQ(list->getLabel(0), names[0]);
    EXPECT_EQ(Effect::EffectItemFontSelect::getDefaultFontIndex(),
              std::find(names.begin(), names.end(), L"Noto Sans CJK JP") - names.begin());
}

TEST_F(RegistryJa, FontFaceAndGlyphMetricsInPixels)
{
    Resource::FontFace face;
    face.setFont(L"Noto Sans CJK JP", 40, false, false, true, false);
    EXPECT_FLOAT_EQ(face.scale, 0.04f);
    EXPECT_FLOAT_EQ(face.lineAdvance, (1160 + 288) * 0.04f);
    EXPECT_FLOAT_EQ(face.ascentOffset, 1160 * 0.04f);
    EXPECT_GT(face.strikethroughThickness, 0);
    Resource::FontFace vertical;
    vertical.setFont(L"Noto Sans CJK JP", 40, false, false, false, true);
    EXPECT_FLOAT_EQ(vertical.lineAdvance, 40);
    EXPECT_FLOAT_EQ(vertical.ascentOffset, 20);
    EXPECT_EQ(vertical.strikethroughThickness, 0);

    Resource::FontGlyph glyph;
    glyph.setGlyph(face, U'字');
    EXPECT_FLOAT_EQ(glyph.advanceWidth, 40);
    EXPECT_EQ(glyph.offsetX, 0);
    EXPECT_EQ(glyph.overhangLeft, std::max(-glyph.leftBearing, 0.0f));
    glyph.setGlyph(face, 0x10FFFD);
    EXPECT_EQ(glyph.glyphIndex, 0) << "a missing character is the missing-glyph box";

    Resource::FontGlyph upright, column;
    upright.setGlyph(vertical, U'、');
    column.setGlyphVertical(vertical, U'、');
    EXPECT_NE(column.glyphIndex, upright.glyphIndex);
    EXPECT_FLOAT_EQ(column.offsetX, -column.advanceWidth / 2);
    EXPECT_FLOAT_EQ(column.offsetY, 880 * 0.04f);
    EXPECT_FLOAT_EQ(column.advanceHeight, 40);
}
