#include <gtest/gtest.h>

#include "effect/MovementParamsFile.h"
#include "effect/Palette.h"

using Effect::Palette;
using Effect::PaletteColor;
namespace ParamsFile = Effect::MovementParamsFile;

TEST(PaletteText, DefaultPaletteWritesItsSixtyFourLines)
{
    const std::string text = Palette::formatText(Palette::defaultColors());
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    ASSERT_EQ(lines.size(), 64u);
    EXPECT_EQ(lines[0], "0=ffffff|white");
    EXPECT_EQ(lines[1], "1=dfdfdf");
    EXPECT_EQ(lines[8], "8=ff0000|red");
    EXPECT_EQ(lines[56], "56=000000|black");
    for (size_t i = 56; i < 64; ++i) EXPECT_EQ(lines[i].substr(lines[i].find('=') + 1, 6), "000000");
    // Read back: same colours as bytes, same names.
    const auto slots = Palette::parseText(text);
    EXPECT_EQ(Palette::formatText(slots), text);
}

TEST(PaletteText, MalformedLinesChangeNothing)
{
    const auto slots = Palette::parseText(
        "5=102030\n"
        "5=ff00zz\n"   // a pair without hex digits: skipped
        "64=ffffff\n"  // index out of range
        "-1=ffffff\n"
        "x=ffffff\n"   // no index
        "7=1|2=3\n"    // two "="
        ";9=ffffff\n"  // comment
        "\r\n"
        " 3=00ff00 | Grün\r\n"
        "4=abc\n"         // not six characters: skipped
        "6=0z0Z0F|a|b\n"  // leading digits only, extra pieces ignored
        "2=ffffff|first\n2=000000\n");
    ASSERT_EQ(slots.size(), 64u);
    EXPECT_FLOAT_EQ(slots[5].color[0], 0x10 / 255.0f);
    EXPECT_FLOAT_EQ(slots[5].color[2], 0x30 / 255.0f);
    EXPECT_EQ(slots[3].color, (std::array<float, 4>{0, 1, 0, 1}));
    EXPECT_EQ(slots[3].name, L" Grün");
    EXPECT_EQ(slots[4], PaletteColor());
    EXPECT_EQ(slots[7], PaletteColor());
    EXPECT_EQ(slots[9], PaletteColor());
    EXPECT_FLOAT_EQ(slots[6].color[2], 15 / 255.0f);
    EXPECT_EQ(slots[6].name, L"a");
    EXPECT_EQ(slots[2].name, L"");  // the later line replaces the earlier one
    EXPECT_EQ(slots[2].color[0], 0.0f);
}

TEST(PaletteText, ComponentsRoundAndClamp)
{
    std::vector<PaletteColor> colors(3);
    colors[0].color = {0.5f, 1.5f, -0.2f, 1};
    colors[1].color = {0.875f, 0.125f, 0.0f, 1};
    colors[2].name = L"名前";
    EXPECT_EQ(Palette::formatText(colors), "0=80ff00\r\n1=df2000\r\n2=000000|名前\r\n");
}

TEST(MovementParamsText, EntriesSkipCommentsAndLinesWithoutOneEquals)
{
    const auto entries = ParamsFile::readEntries("x=1,2\r\n;c=3\n\nk=1=2\nnone\ny=\r\n");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "x");
    EXPECT_EQ(entries[0].values, "1,2");
    EXPECT_EQ(entries[1].name, "y");
    EXPECT_EQ(entries[1].values, "");
}

TEST(MovementParamsText, ValuesFromLeadingNumbers)
{
    EXPECT_EQ(ParamsFile::parseValues(""), std::vector<double>());
    EXPECT_EQ(ParamsFile::parseValues(" 1.5x, -2,+3,4e1"), (std::vector<double>{1.5, -2, 3, 40}));
    EXPECT_THROW(ParamsFile::parseValues("1,a"), std::invalid_argument);
    EXPECT_THROW(ParamsFile::parseValues("1,"), std::invalid_argument);
    EXPECT_THROW(ParamsFile::parseValues("1e999"), std::out_of_range);
    try {
        ParamsFile::parseValues("q");
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid stod argument");
    }
}

TEST(MovementParamsText, WrittenLine)
{
    EXPECT_EQ(ParamsFile::formatFile({0.5, 2}), "params=0.5,2\r\n");
    EXPECT_EQ(ParamsFile::formatFile({}), "params=\r\n");
    EXPECT_EQ(ParamsFile::formatFile({-1.25, 100, 0.1234567}), "params=-1.25,100,0.123457\r\n");
}

TEST(PaletteText, NamesReadAsTheyCanBeWrittenBack)
{
    // A name never ends in the CR a written line would lose, and the text
    // ends at a NUL as every text file does.
    const std::string text = std::string("0=ff0000|ab\r|cd\r\n1=00ff00|x\0y\r\n2=0000ff|z\r\n", 35);
    const auto colors = Effect::Palette::parseText(text);
    EXPECT_EQ(colors[0].name, L"ab");
    EXPECT_EQ(colors[1].name, L"x");
    EXPECT_EQ(colors[2].name, L"");
    const std::string written = Effect::Palette::formatText(colors);
    EXPECT_EQ(Effect::Palette::formatText(Effect::Palette::parseText(written)), written);
}
