// Text painted into GPU images: shadows, edges and their corners, colour
// glyphs, strikethroughs and per-character images. Exact checks use the
// square 'B' of the COLR test font (an 800 x 800 unit square, 100 units from
// the pen, on a 1000-unit em); pictures of real text are small goldens.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "core/SettingService.h"
#include "media/TextDraw.h"
#include "tests/media/resource/DrawingFixture.h"
#include "tests/media/text/Golden.h"
#include "tests/platform/text/TestFonts.h"
#include "tests/support/TestSupport.h"

using DrawingTest::Px;
using Media::ColorF;
using Media::TextDraw;

namespace {

using Decoration = Media::TextDecoration;
// The decorations by their value in the text source's list.
const Decoration& standard = Media::textDecoration(0);     // 標準文字
const Decoration& shadow = Media::textDecoration(1);       // 影付き文字
const Decoration& lightShadow = Media::textDecoration(2);  // 影付き文字(薄)
const Decoration& edge = Media::textDecoration(3);         // 縁取り文字
const Decoration& squareEdge = Media::textDecoration(6);   // 縁取り文字(角)

const ColorF white{1, 1, 1, 1};
const ColorF red{1, 0, 0, 1};
const ColorF blue{0, 0, 1, 1};

class TextPaint : public DrawingTest::Drawing {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(dir.file("data"));
        std::filesystem::create_directories(dir.file("install"));
        TestSupport::writeFile(dir.file("install/style.conf"),
                               "[Layout]\nSettingItemHeight=20\nExplorerHeaderHeight=24\nListItemHeight=18\n"
                               "[Font]\nDefaultFamily=Noto Sans CJK JP\n");
        folders.data = dir.wfile(L"data");
        folders.install = dir.wfile(L"install");
        folders.measure = [] { return Platform::Os::SystemMetrics(); };
        settings = std::make_unique<Setting::SettingService>(folders);
        Drawing::SetUp();  // the 2D service registers the fonts
    }
    void TearDown() override
    {
        Drawing::TearDown();
        settings.reset();
    }

    struct Painted {
        std::u16string text;
        std::unique_ptr<TextDraw> draw;
        std::unique_ptr<Media::ResourceBuffer> image;
        std::vector<Px> px;
        Px at(int x, int y) const { return px.at(static_cast<size_t>(y) * image->width + static_cast<size_t>(x)); }
    };

    std::unique_ptr<Painted> paint(const std::u16string& text, const Decoration& d, float size = 40,
                                   const wchar_t* font = L"Toriva Colr Test", ColorF color = white,
                                   ColorF shadowColor = blue, bool vertical = false)
    {
        auto p = std::make_unique<Painted>();
        p->text = text;
        p->draw = std::make_unique<TextDraw>(p->text.c_str(), font, size, d.edgeRatio, d.shadowAmount, d.roundJoins,
                                             false, false, vertical, 0.0f, 0.0f, 0.0f, 1e9, 0.0, color, shadowColor);
        p->draw->drawText(nullptr);
        const int w = std::max(p->draw->pictureWidth(), 1), h = std::max(p->draw->pictureHeight(), 1);
        p->image = image(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
        p->draw->drawToBuffer(*p->image);
        p->px = pixels(*p->image);
        return p;
    }

    static Golden::Picture picture(const Painted& p)
    {
        Golden::Picture g{static_cast<int>(p.image->width), static_cast<int>(p.image->height), {}};
        for (const Px& x : p.px) g.rgba.insert(g.rgba.end(), {x.r, x.g, x.b, x.a});
        return g;
    }

    // The square of 'B' at size 40: 32 pixels wide from 4 pixels after the
    // pen, its top 32 pixels above the baseline.
    static float squareLeft(const Painted& p) { return p.draw->marginLeft + 4; }
    static float squareTop(const Painted& p) { return p.draw->marginTop; }

    TestSupport::TempDir dir;
    Setting::SettingFolders folders;
    std::unique_ptr<Setting::SettingService> settings;
};

bool near(const Px& a, const Px& b, float tolerance = 0.02f)
{
    for (int c = 0; c < 4; ++c)
        if (std::fabs(a[c] - b[c]) > tolerance) return false;
    return true;
}

std::string show(const Px& p)
{
    return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ", " +
           std::to_string(p.a) + ")";
}

}  // namespace

TEST_F(TextPaint, ShadowLiesTwoPixelsRightAndDownAtSize40)
{
    for (const Decoration* d : {&shadow, &lightShadow}) {
        auto p = paint(u"B", *d);
        const int left = static_cast<int>(squareLeft(*p)), top = static_cast<int>(squareTop(*p));
        const float alpha = d->shadowAmount;
        EXPECT_TRUE(near(p->at(left + 10, top + 10), {1, 1, 1, 1})) << show(p->at(left + 10, top + 10));
        // Right of and below the square only the shadow shows: the square moved by (2, 2).
        EXPECT_TRUE(near(p->at(left + 32, top + 10), {0, 0, alpha, alpha})) << show(p->at(left + 32, top + 10));
        EXPECT_TRUE(near(p->at(left + 33, top + 33), {0, 0, alpha, alpha})) << show(p->at(left + 33, top + 33));
        EXPECT_TRUE(near(p->at(left + 34, top + 10), {0, 0, 0, 0})) << show(p->at(left + 34, top + 10));
        EXPECT_TRUE(near(p->at(left + 1, top + 1), {1, 1, 1, 1}));
        EXPECT_TRUE(near(p->at(left - 1, top + 10), {0, 0, 0, 0})) << "no shadow to the left";
        EXPECT_TRUE(near(p->at(left + 1, top + 33), {0, 0, 0, 0})) << "the shadow starts 2 pixels right";
    }
    auto text = paint(u"影付き文字", shadow, 40, L"Noto Sans CJK JP", white, {0, 0, 0, 1});
    EXPECT_EQ(Golden::compare("shadow", picture(*text)), "");
    text = paint(u"影付き文字", lightShadow, 40, L"Noto Sans CJK JP", white, {0, 0, 0, 1});
    EXPECT_EQ(Golden::compare("shadow-light", picture(*text)), "");
}

TEST_F(TextPaint, EdgeIsAStrokeCentredOnTheOutlineWithRoundOrMitredCorners)
{
    auto p = paint(u"B", edge);
    ASSERT_FLOAT_EQ(p->draw->edgeWidth, 6);
    const int left = static_cast<int>(squareLeft(*p)), top = static_cast<int>(squareTop(*p));
    EXPECT_TRUE(near(p->at(left + 16, top + 16), {1, 1, 1, 1}));
    EXPECT_TRUE(near(p->at(left + 1, top + 16), {1, 1, 1, 1})) << "the inner half of the stroke is filled over";
    for (int d = 1; d <= 3; ++d)
        EXPECT_TRUE(near(p->at(left - d, top + 16), {0, 0, 1, 1})) << d << " " << show(p->at(left - d, top + 16));
    EXPECT_TRUE(near(p->at(left - 4, top + 16), {0, 0, 0, 0}));
    // The pixel 2.5 pixels out on both axes lies 3.5 from the corner: outside a round join.
    EXPECT_LT(p->at(left - 3, top - 3).a, 0.5f) << show(p->at(left - 3, top - 3));

    auto mitred = paint(u"B", squareEdge, 80);
    ASSERT_FLOAT_EQ(mitred->draw->edgeWidth, 6);
    const int l = static_cast<int>(mitred->draw->marginLeft + 8), t = static_cast<int>(mitred->draw->marginTop);
    EXPECT_TRUE(near(mitred->at(l - 3, t - 3), {0, 0, 1, 1})) << show(mitred->at(l - 3, t - 3));

    auto text = paint(u"縁取り文字", edge, 40, L"Noto Sans CJK JP", white, {0, 0, 0, 1});
    EXPECT_EQ(Golden::compare("edge", picture(*text)), "");
    text = paint(u"縁取り文字", squareEdge, 40, L"Noto Sans CJK JP", white, {0, 0, 0, 1});
    EXPECT_EQ(Golden::compare("edge-mitred", picture(*text)), "");
}

TEST_F(TextPaint, ColourGlyphsKeepTheirColoursWithoutEdge)
{
    // 'A' of the COLR font: a red square with a blue one inside (palette 0).
    auto p = paint(u"A", edge, 40, L"Toriva Colr Test", white, {0, 1, 0, 1});
    const int left = static_cast<int>(squareLeft(*p)), top = static_cast<int>(squareTop(*p));
    EXPECT_TRUE(near(p->at(left + 4, top + 4), {1, 0, 0, 1})) << show(p->at(left + 4, top + 4));
    EXPECT_TRUE(near(p->at(left + 16, top + 16), {0, 0, 1, 1})) << show(p->at(left + 16, top + 16));
    EXPECT_TRUE(near(p->at(left - 2, top + 16), {0, 0, 0, 0})) << "no edge";
    // 'C' takes the text colour.
    p = paint(u"C", standard, 40, L"Toriva Colr Test", {1, 1, 0, 1});
    EXPECT_TRUE(near(p->at(static_cast<int>(squareLeft(*p)) + 16, 16), {1, 1, 0, 1}));

    auto emoji = paint(u"\U0001F600", edge, 40, L"Noto Color Emoji", white, {0, 1, 0, 1});
    bool green = false;
    for (const Px& x : emoji->px) green |= x.g > 0.9f && x.r < 0.1f && x.b < 0.1f;
    EXPECT_FALSE(green) << "no edge around the emoji";
    EXPECT_EQ(Golden::compare("emoji", picture(*emoji)), "");
}

TEST_F(TextPaint, StrikethroughRunsJoinAndSplit)
{
    auto joined = paint(u"<s40,,S>BBB", edge, 40, L"Toriva Colr Test", red, blue);
    // One red line over the three squares' gaps (y of the strike: 300 units up, 50 thick).
    const int y = static_cast<int>(joined->draw->marginTop + 32 - 12 + 1);
    const int gap = static_cast<int>(squareLeft(*joined) + 32 + 4);  // between the first two squares
    EXPECT_TRUE(near(joined->at(gap, y), {1, 0, 0, 1})) << show(joined->at(gap, y));
    EXPECT_EQ(Golden::compare("strike-joined", picture(*joined)), "");
    auto split = paint(u"<s40,,S>BB<s30,,S>BB", standard, 40, L"Toriva Colr Test", red, blue);
    EXPECT_EQ(Golden::compare("strike-split", picture(*split)), "");
}

TEST_F(TextPaint, VerticalColumnsWithVerticalFormsAndStrikethrough)
{
    auto text = paint(u"縦書き、\n<s40,,S>「テスト」", edge, 40, L"Noto Sans CJK JP", white, {0, 0, 0.6f, 1}, true);
    EXPECT_EQ(text->draw->pictureWidth(),
              static_cast<int32_t>(std::ceil(text->draw->marginLeft + 80 + text->draw->marginRight)));
    EXPECT_EQ(Golden::compare("vertical", picture(*text)), "");
}

TEST_F(TextPaint, OneImagePerCharacterWithItsEdge)
{
    std::u16string text = u"BBB";
    TextDraw draw(text.c_str(), L"Toriva Colr Test", 40, edge.edgeRatio, 0, true, false, false, false, 0, 0, 0, 1e9, 0,
                  white, blue);
    draw.drawText(nullptr);
    draw.recordCharacters = true;
    draw.characters.reserve(static_cast<size_t>(draw.characterCount()));
    auto atlas = image(static_cast<uint32_t>(draw.atlasPixelWidth()), static_cast<uint32_t>(draw.atlasPixelHeight()));
    draw.drawToBuffer(*atlas);
    std::vector<std::unique_ptr<Media::ResourceBuffer>> images;
    std::vector<int32_t> indices;
    draw.splitCharacters(*atlas,
                         [&](std::unique_ptr<Media::ResourceBuffer> image, int32_t index, float, float, float, float) {
                             images.push_back(std::move(image));
                             indices.push_back(index);
                         });
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(indices, (std::vector<int32_t>{0, 1, 2}));
    for (const auto& one : images) {
        const auto px = pixels(*one);
        // Exactly one square with its 3-pixel edge: the inked box is 38 pixels wide.
        int minX = 1 << 30, maxX = -1;
        for (uint32_t y = 0; y < one->height; ++y)
            for (uint32_t x = 0; x < one->width; ++x)
                if (px[y * one->width + x].a > 0.5f) {
                    minX = std::min<int>(minX, static_cast<int>(x));
                    maxX = std::max<int>(maxX, static_cast<int>(x));
                }
        EXPECT_EQ(maxX - minX + 1, 38);
        EXPECT_GE(minX, 0);
    }

    // A cell outside the atlas is not delivered, and that is logged.
    TestSupport::LogCapture log;
    auto small = image(static_cast<uint32_t>(draw.characters[1].cellX + draw.characters[1].cellWidth),
                       static_cast<uint32_t>(draw.atlasPixelHeight()));
    int delivered = 0;
    draw.splitCharacters(
        *small, [&](std::unique_ptr<Media::ResourceBuffer>, int32_t, float, float, float, float) { ++delivered; });
    EXPECT_EQ(delivered, 2);
    EXPECT_TRUE(log.contains("WARN", "Media::TextDraw::splitCharacters",
                             "1 characters outside the character atlas not delivered"));
}

TEST_F(TextPaint, FiftyCharactersAtSize400AreAllDelivered)
{
    const std::u16string text(50, u'B');
    TextDraw draw(text.c_str(), L"Toriva Colr Test", 400, 0, 0, true, false, false, false, 0, 0, 0, 1e9, 0, white,
                  blue);
    draw.drawText(nullptr);
    draw.recordCharacters = true;
    draw.characters.reserve(50);
    ASSERT_LE(draw.atlasPixelWidth(), 16384);
    auto atlas = image(static_cast<uint32_t>(draw.atlasPixelWidth()), static_cast<uint32_t>(draw.atlasPixelHeight()));
    draw.drawToBuffer(*atlas);
    int delivered = 0;
    draw.splitCharacters(*atlas,
                         [&](std::unique_ptr<Media::ResourceBuffer> image, int32_t index, float, float, float, float) {
                             EXPECT_EQ(index, delivered);
                             // The middle of each square is inked.
                             const auto px = pixels(*image);
                             EXPECT_GT(px[(image->height / 2) * image->width + image->width / 2].a, 0.99f) << index;
                             ++delivered;
                         });
    EXPECT_EQ(delivered, 50);
}

TEST_F(TextPaint, NoCharactersLeaveTheImageUntouched)
{
    std::u16string text = u"<#ff0000>";
    TextDraw draw(text.c_str(), L"Toriva Colr Test", 40, 0, 0, true, false, false, false, 0, 0, 0, 1e9, 0, white, blue);
    draw.drawText(nullptr);
    EXPECT_EQ(draw.characterCount(), 0);
    auto target = image(8, 8);
    {
        Platform::Gpu::GpuLock lock;
        const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
        target->clear(grey);
    }
    draw.drawToBuffer(*target);
    for (const Px& p : pixels(*target)) ASSERT_TRUE(near(p, {0.5f, 0.5f, 0.5f, 1}, 0.001f));
}
