#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "media/Color.h"

using namespace Media;

namespace {

std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(Color, FromFloatRoundsHalvesAwayAndGivesZeroForWhatCannotRound)
{
    EXPECT_EQ(RGB8::fromFloat(1.0f, 0.5f, -0.2f), (RGB8{255, 128, 0}));
    EXPECT_EQ(RGB8::fromFloat(2.0f, 0.002f, 0.001f), (RGB8{255, 1, 0}));
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(RGB8::fromFloat(nan, inf, 1e10f), (RGB8{0, 0, 0}));
    EXPECT_EQ(RGB8::fromFloat(-inf, 1e6f, 1e7f), (RGB8{0, 255, 0}));  // 1e7 × 255 is past 32 bits
}

TEST(Color, TextFormIsSixLowerCaseDigits)
{
    EXPECT_EQ((RGB8{10, 200, 255}).toString(), "0ac8ff");
    EXPECT_EQ((RGB8{0, 0, 0}).toWString(), L"000000");
    RGB8 c{1, 2, 3};
    c.fromString("  a0b0c0");
    EXPECT_EQ(c, (RGB8{160, 176, 192}));
    c.fromString(L"A0B0C1 ");
    EXPECT_EQ(c, (RGB8{160, 176, 193}));
    c.fromString("a0b0c");  // another length changes nothing
    c.fromString("a0b0c0ff");
    EXPECT_EQ(c, (RGB8{160, 176, 193}));
    EXPECT_EQ(errorOf([&] { c.fromString(""); }), "RGB argument is invalid.");
    EXPECT_EQ(errorOf([&] { c.fromString(L"   "); }), "RGB argument is invalid.");
    EXPECT_EQ(errorOf([&] { c.fromString("a0zz00"); }), "invalid stoi argument");
    EXPECT_EQ(c, (RGB8{160, 176, 193}));  // a failed parse writes nothing
}

TEST(Color, ParseRgbaTakesSixOrEightDigits)
{
    const struct {
        const char* text;
        float r, g, b, a;
        const char* error;
    } cases[] = {
        {" FF8000 ", 1.0f, 128 / 255.0f, 0.0f, 1.0f, nullptr},
        {"ff000080", 1.0f, 0.0f, 0.0f, 128 / 255.0f, nullptr},
        {"0a0b0c", 10 / 255.0f, 11 / 255.0f, 12 / 255.0f, 1.0f, nullptr},
        // A pair whose second character is no digit takes the first digit's value.
        {"f 0g00", 15 / 255.0f, 0.0f, 0.0f, 1.0f, nullptr},
        {"fff", 0, 0, 0, 0, "RGB argument is invalid."},
        {"ff80001", 0, 0, 0, 0, "RGB argument is invalid."},
        {"", 0, 0, 0, 0, "RGB argument is invalid."},
        {"    ", 0, 0, 0, 0, "RGB argument is invalid."},
        {"\tff8000", 0, 0, 0, 0, "RGB argument is invalid."},  // a tab is text
        {"gg8000", 0, 0, 0, 0, "invalid stoi argument"},
        {"ff80zz", 0, 0, 0, 0, "invalid stoi argument"},
    };
    for (const auto& c : cases) {
        for (int wide = 0; wide < 2; ++wide) {
            const std::string narrow = c.text;
            const std::wstring w(narrow.begin(), narrow.end());
            if (c.error) {
                EXPECT_EQ(errorOf([&] { wide ? parseRGBA(w) : parseRGBA(narrow); }), c.error) << c.text;
                continue;
            }
            const ColorF f = wide ? parseRGBA(w) : parseRGBA(narrow);
            EXPECT_FLOAT_EQ(f.r, c.r) << c.text;
            EXPECT_FLOAT_EQ(f.g, c.g) << c.text;
            EXPECT_FLOAT_EQ(f.b, c.b) << c.text;
            EXPECT_FLOAT_EQ(f.a, c.a) << c.text;
        }
    }
    EXPECT_NEAR(parseRGBA(" FF8000 ").g, 0.50196f, 1e-5f);
}

TEST(Color, HsvConversions)
{
    auto hsv = convertRgbToHsv(0.5f, 0.5f, 0.5f);
    EXPECT_EQ(hsv, (std::array<float, 3>{0.0f, 0.0f, 0.5f}));
    EXPECT_FLOAT_EQ(convertRgbToHsv(0, 0, 1)[0], 4.0f / 6);
    EXPECT_FLOAT_EQ(convertRgbToHsv(1, 0, 0.5f)[0], 1 - 1.0f / 12);
    EXPECT_EQ(convertRgbToHsv(0, 0, 0), (std::array<float, 3>{0.0f, 0.0f, 0.0f}));

    const auto same = [](ColorF a, ColorF b) {
        return std::fabs(a.r - b.r) < 1e-6f && std::fabs(a.g - b.g) < 1e-6f && std::fabs(a.b - b.b) < 1e-6f &&
               a.a == 1.0f && b.a == 1.0f;
    };
    EXPECT_TRUE(same(convertHsvToRgb(-0.25f, 0.8f, 0.6f), convertHsvToRgb(0.75f, 0.8f, 0.6f)));
    EXPECT_TRUE(same(convertHsvToRgb(1.0f, 0.8f, 0.6f), convertHsvToRgb(0.0f, 0.8f, 0.6f)));
    EXPECT_TRUE(same(convertHsvToRgb(0.0f, 1.0f, 1.0f), ColorF{1, 0, 0, 1}));
    EXPECT_TRUE(same(convertHsvToRgb(0.5f, 1.0f, 1.0f), ColorF{0, 1, 1, 1}));
    const ColorF nanHue = convertHsvToRgb(std::numeric_limits<float>::quiet_NaN(), 0.5f, 0.5f);
    EXPECT_EQ(nanHue.a, 1.0f);

    // Every sector comes back to the colour it started from.
    for (float h = 0; h < 1; h += 1.0f / 48)
        for (float s : {0.25f, 0.5f, 1.0f})
            for (float v : {0.2f, 1.0f}) {
                const ColorF rgb = convertHsvToRgb(h, s, v);
                const auto back = convertRgbToHsv(rgb.r, rgb.g, rgb.b);
                EXPECT_NEAR(back[0], h, 1e-5f) << h << " " << s << " " << v;
                EXPECT_NEAR(back[1], s, 1e-5f);
                EXPECT_NEAR(back[2], v, 1e-6f);
            }
}
