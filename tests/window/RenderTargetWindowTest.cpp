#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "core/IniFile.h"
#include "core/Singleton.h"
#include "media/Direct2DService.h"
#include "media/resource/RenderTargetWindow.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"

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
