#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "core/IniFile.h"
#include "core/Singleton.h"
#include "media/Direct2DService.h"
#include "media/ImageService.h"
#include "media/resource/RenderTargetWindow.h"
#include "media/resource/TextFormatList.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "tests/media/text/Golden.h"

using namespace Platform::Ui;

namespace {

class RenderTargetWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setHeadless(true);
        System::acquireInstance<Media::Direct2DService>();
        style.loadMemory(
            "[Color]\nBackground=203040\nBorder=ff000080\nFooterProgress=00ff00\n"
            "ObjectWaveform=0000ff,ffff00\nText=ffffff\n");
        hwnd = createWindow(L"rt", {0, 0, 64, 48}, [](Hwnd, uint32_t, WParam, LParam) -> LResult { return 0; });
        showWindow(hwnd, SwShow);
        target = std::make_unique<Media::RenderTargetWindow>(&style);
        target->createRenderTarget(hwnd);
        takePresentCount(hwnd);
    }
    void TearDown() override
    {
        target.reset();
        destroyWindow(hwnd);
        System::releaseInstance<Media::Direct2DService>();
    }
    // B, G, R of the window image as 0xRRGGBB.
    uint32_t pixel(int x, int y) const
    {
        const auto& image = target->getImage();
        const uint8_t* p = image->data() + static_cast<size_t>(y) * image->pitch() + x * 4;
        return (p[2] << 16) | (p[1] << 8) | p[0];
    }
    void fill(int brush, float l, float t, float r, float b)
    {
        target->target->fillRectangle({l, t, r, b}, *target->brush(brush));
    }
    System::IniFile style;
    Hwnd hwnd = 0;
    std::unique_ptr<Media::RenderTargetWindow> target;
};

}  // namespace

TEST_F(RenderTargetWindowTest, OnlyTheOutermostSectionBeginsAndPresentsAndEachRestoresItsArea)
{
    using Section = Media::RenderTarget::DrawSection;
    {
        Section outer(*target, 0, 0, 64, 48);
        EXPECT_TRUE(target->target->drawing());
        {
            Section panel(*target, 10, 10, 50, 40);
            EXPECT_EQ(target->origin.x, 10);
            {
                Section part(*target, 5, 5, 15, 10, false);  // relative to the panel
                EXPECT_EQ(target->area.x, 15);
                EXPECT_EQ(target->area.width, 10);
                EXPECT_EQ(target->origin.y, 15);
                // Clipped to the part: the fill covers the window, the pixels change only inside.
                fill(0, 0, 0, 64, 48);
            }
            EXPECT_EQ(target->area.x, 10);
            EXPECT_EQ(target->area.width, 40);
            EXPECT_EQ(takePresentCount(hwnd), 0u);
        }
        EXPECT_EQ(target->area.width, 64);
        EXPECT_EQ(target->origin.x, 0);
    }
    EXPECT_FALSE(target->target->drawing());
    EXPECT_EQ(takePresentCount(hwnd), 1u);
    EXPECT_EQ(pixel(15, 15), 0x203040u);
    EXPECT_EQ(pixel(24, 19), 0x203040u);
    EXPECT_EQ(pixel(25, 15), 0xFFFFFFu);
    EXPECT_EQ(pixel(14, 15), 0xFFFFFFu);
    EXPECT_EQ(pixel(15, 20), 0xFFFFFFu);
}

TEST_F(RenderTargetWindowTest, AbsoluteSectionOnTheCurrentAreaPushesNoClip)
{
    using Section = Media::RenderTarget::DrawSection;
    {
        Section outer(*target, 4, 4, 20, 20);
        {
            Section same(*target, 4, 4, 20, 20);
            fill(14, 0, 0, 64, 48);
        }
        // Still clipped by the outer section only, and no clip left pushed.
        fill(0, 0, 0, 2, 2);
    }
    EXPECT_EQ(pixel(4, 4), 0xFFFFFFu);  // white text brush
    EXPECT_EQ(pixel(19, 19), 0xFFFFFFu);
    EXPECT_EQ(pixel(21, 21), 0xFFFFFFu);  // untouched window white as well
    EXPECT_EQ(pixel(1, 1), 0xFFFFFFu);
    {
        Section outer(*target, 0, 0, 64, 48);
        fill(0, 0, 0, 64, 48);
        Section same(*target, 0, 0, 64, 48);
        fill(14, 30, 30, 40, 40);
    }
    EXPECT_EQ(pixel(1, 1), 0x203040u);
    EXPECT_EQ(pixel(35, 35), 0xFFFFFFu);
}

TEST_F(RenderTargetWindowTest, BrushesByPixelProbes)
{
    struct Case {
        int brush;
        uint32_t expected;
    } cases[] = {
        {0, 0x203040},   // solid
        {6, 0xFF7F7F},   // red at alpha 128 over white
        {9, 0xFFBFBF},   // the same colour at half its alpha
        {11, 0x00FF00},  // one colour serves element 0
        {12, 0x00FF00},  // and element 1
        {49, 0x0000FF}, {50, 0xFFFF00},
    };
    for (const auto& c : cases) {
        {
            Media::RenderTarget::DrawSection s(*target, 0, 0, 64, 48);
            fill(14, 0, 0, 8, 8);  // white first
            fill(c.brush, 0, 0, 8, 8);
        }
        SCOPED_TRACE(c.brush);
        const uint32_t expected = c.expected;
        const uint32_t got = pixel(4, 4);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((expected >> shift) & 0xFF), 2);
    }
}

TEST_F(RenderTargetWindowTest, MissingColourKeyFailsAtFirstUseOnly)
{
    EXPECT_NO_THROW(target->brush(0));
    EXPECT_THROW(target->brush(1), std::exception);  // "WindowBorder" is not in this style file
    EXPECT_THROW(target->brush(1), std::exception);
    EXPECT_THROW(target->brush(78), std::out_of_range);
    EXPECT_EQ(Media::RenderTargetWindow::imageIds().front(), 136);
    EXPECT_EQ(Media::RenderTargetWindow::imageIds().back(), 160);
}

namespace {

// The drawing helpers, each probed at a pixel it must reach and one it must
// not, inside a section whose origin is not the window's.
class InterfaceDrawingTest : public RenderTargetWindowTest {
protected:
    void SetUp() override
    {
        // Read first, so these colours are the ones the brushes take.
        style.loadMemory("[Color]\nBackground=000000\nText=ffffff\nObjectVideo=ff0000,0000ff\nBorder=00ff00\n");
        RenderTargetWindowTest::SetUp();
        System::acquireInstance<Media::ImageService>();
        font.format.setGenerator([](std::shared_ptr<Platform::Text::TextFormat>* slot) {
            *slot = Resource::TextFormat::create(L"Noto Sans CJK JP", 16);
        });
    }
    void TearDown() override
    {
        System::releaseInstance<Media::ImageService>();
        RenderTargetWindowTest::TearDown();
    }
    // Clears the window to white and draws inside a section at (8, 8).
    template <class F>
    void draw(F&& f)
    {
        Media::RenderTarget::DrawSection window(*target, 0, 0, 64, 48);
        fill(14, 0, 0, 64, 48);
        Media::RenderTarget::DrawSection section(*target, 8, 8, 56, 40);
        f(*target);
    }
    bool inked(int x, int y) const { return pixel(x, y) != 0xFFFFFFu; }
    Resource::TextFormat font;
};

}  // namespace

TEST_F(InterfaceDrawingTest, RectanglesAndLinesCoverWholePixels)
{
    draw([&](Media::RenderTarget& t) {
        t.fillRectangle(0, 0, 4, 4, *target->brush(0));
        t.drawRectangle(10, 0, 20, 6, *target->brush(6));
        t.drawLine(0, 10, 10, 10, *target->brush(0));
    });
    struct Probe {
        int x, y;
        uint32_t colour;
    } probes[] = {
        {8, 8, 0x000000},   {11, 11, 0x000000}, {12, 12, 0xFFFFFF},  // fill at the origin, right edge exclusive
        {18, 8, 0x00FF00},  {27, 10, 0x00FF00}, {22, 13, 0x00FF00},  // frame on its outermost pixels
        {28, 10, 0xFFFFFF}, {22, 14, 0xFFFFFF}, {22, 10, 0xFFFFFF},  // nothing outside or inside it
        {12, 18, 0x000000}, {12, 17, 0xFFFFFF}, {12, 19, 0xFFFFFF},  // the line fills one row
    };
    for (const auto& p : probes) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(pixel(p.x, p.y), p.colour);
    }
}

TEST_F(InterfaceDrawingTest, GradientRunsFromTheLeftMiddleToTheRightMiddle)
{
    auto* gradient = dynamic_cast<Platform::Draw::LinearGradientBrush*>(target->brush(34).get());
    ASSERT_NE(gradient, nullptr);
    draw([&](Media::RenderTarget& t) { t.fillGradientRectangle(10, 0, 42, 8, *gradient); });
    const uint32_t left = pixel(18, 12), middle = pixel(34, 12), right = pixel(49, 12);
    EXPECT_GT(left >> 16, 0xE0u);
    EXPECT_LT(left & 0xFF, 0x20u);
    EXPECT_GT(right & 0xFF, 0xE0u);
    EXPECT_LT(right >> 16, 0x20u);
    EXPECT_NEAR(static_cast<int>(middle >> 16), static_cast<int>(middle & 0xFF), 24);
    EXPECT_FALSE(inked(17, 12));
    EXPECT_FALSE(inked(50, 12));
}

TEST_F(InterfaceDrawingTest, TextReachesTheSectionEdgeWhenItsBoxIsZero)
{
    const std::wstring text = L"WWWWWWWWWWWW";
    auto inkRight = [&] {
        int right = -1;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                if (inked(x, y)) right = std::max(right, x);
        return right;
    };
    draw([&](Media::RenderTarget& t) { t.drawText(text, font, *target->brush(0), 2, 2, 10, 0); });
    EXPECT_LE(inkRight(), 8 + 2 + 10 - 1);
    EXPECT_GE(inkRight(), 8 + 2);
    draw([&](Media::RenderTarget& t) { t.drawText(text, font, *target->brush(0), 2, 2); });
    EXPECT_EQ(inkRight(), 55);  // the section's last column
    int bottom = -1;
    for (int y = 0; y < 48; ++y)
        if (inked(20, y) || inked(30, y)) bottom = y;
    EXPECT_LE(bottom, 39);
}

TEST_F(InterfaceDrawingTest, EveryThemeImageLoadsAndDrawsScaled)
{
    for (int i = 0; i < Media::RenderTargetWindow::imageCount; ++i) {
        SCOPED_TRACE(Media::RenderTargetWindow::imageIds()[i]);
        const auto& image = target->image(i);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->pixelSize().width, 32u);
        EXPECT_EQ(image->pixelSize().height, 32u);
        EXPECT_EQ(&target->image(i), &image);  // made once
    }
    // Arrow up on black (133), halved: black corners, white shaft, nothing
    // outside the rectangle.
    draw([&](Media::RenderTarget& t) { t.drawBitmap(*target->image(3), 0, 0, 16, 16); });
    EXPECT_LT(pixel(8 + 2, 8 + 13), 0x202020u);
    EXPECT_GT(pixel(8 + 8, 8 + 11) & 0xFF, 0xE0u);
    EXPECT_FALSE(inked(8 + 17, 8 + 8));
    draw([&](Media::RenderTarget& t) { t.drawBitmap(*target->image(3), 0, 0, 16, 16, 0.5f); });
    EXPECT_NEAR(static_cast<int>(pixel(8 + 2, 8 + 13) & 0xFF), 0x80, 8);
}

TEST_F(InterfaceDrawingTest, TextWidthsAndTrimming)
{
    EXPECT_EQ(font.getTextWidth(L""), 0);
    const int32_t one = font.getTextWidth(L"あ");
    EXPECT_GE(one, 15);
    EXPECT_LE(one, 17);
    const int32_t label = font.getTextWidth(L"レイヤー 12");
    const auto layout = Resource::TextLayout::create(L"レイヤー 12", 0, font.get());
    const auto size = Resource::TextLayout::getSize(*layout);
    EXPECT_EQ(label, static_cast<int32_t>(std::ceil(size.width)));
    EXPECT_NEAR(size.height, font.getLineHeight(), 0.01);

    const std::wstring longText(40, L'あ');
    const float sign = static_cast<float>(font.getTextWidth(L"\u2026"));
    struct Case {
        float maxWidth;
        float atMost, atLeast;
    } cases[] = {
        {100, 100, 100 - 16},  // cut between characters, the sign at the end
        {-5, sign, 0},         // a negative width trims to nothing but the sign
        {1000, 641, 639},      // wide enough: untouched
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxWidth);
        const auto l = Resource::TextLayout::create(longText.c_str(), 0, font.get());
        Resource::TextLayout::setTrimming(*l, c.maxWidth, font.getTrimmingSign().get());
        const float w = Resource::TextLayout::getSize(*l).width;
        EXPECT_LE(w, c.atMost);
        EXPECT_GE(w, c.atLeast);
    }
    const auto untrimmed = Resource::TextLayout::create(longText.c_str(), 0, font.get());
    Resource::TextLayout::setTrimming(*untrimmed, 100, nullptr);
    EXPECT_GT(Resource::TextLayout::getSize(*untrimmed).width, 600);
}

// A label as panels draw it, against a picture of the same label. Tolerance
// (Golden::compare): every channel within 3/255 on 99.5% of the pixels and
// within 24/255 on all, so anti-aliasing may round apart but no glyph moves.
TEST_F(InterfaceDrawingTest, JapaneseLabelMatchesItsGoldenPicture)
{
    {
        Media::RenderTarget::DrawSection window(*target, 0, 0, 64, 48);
        target->fillBackground(*target->brush(0));
        Media::RenderTarget::DrawSection label(*target, 2, 12, 62, 34);
        const auto layout = Resource::TextLayout::create(L"音声ファイル", 0, font.get());
        Resource::TextLayout::setTrimming(*layout, 60, font.getTrimmingSign().get());
        target->drawTextLayout(*layout, 0, 0, *target->brush(14));
    }
    Golden::Picture picture{64, 48, {}};
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint32_t p = pixel(x, y);
            picture.rgba.insert(picture.rgba.end(),
                                {(p >> 16) / 255.0f, ((p >> 8) & 0xFF) / 255.0f, (p & 0xFF) / 255.0f, 1.0f});
        }
    EXPECT_EQ(Golden::compare("label-noto-sans-cjk-jp", picture, "tests/window/golden"), "");
}
