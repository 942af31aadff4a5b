// The saved strip of a window's drawing, driven through a window's drawing
// state over an off-screen window image, and CPU images as bitmaps.
#include <gtest/gtest.h>

#include <cstring>

#include "DrawingFixture.h"
#include "media/ImageBuffer.h"
#include "media/PixelFormat.h"
#include "media/resource/Brushes.h"
#include "media/resource/WindowTemporaryImage.h"

using namespace DrawingTest;
using namespace Platform::Draw;

namespace {

class Strips : public Drawing {
protected:
    void SetUp() override
    {
        Drawing::SetUp();
        ASSERT_EQ(direct3D->d2dDevice->createDeviceContext(context), S_OK);
        ASSERT_EQ(context->createWindowBitmap({64, 40}, window), S_OK);
        context->setTarget(window);
        panel = std::make_unique<Media::RenderTarget>(context, &counter);
        panel->origin = {8, 4};
    }
    // The panel's picture: a different colour per column.
    void paintPanel(float shade)
    {
        panel->beginDraw();
        for (int x = 0; x < 64; ++x) {
            const float c[4] = {x / 64.0f, shade, 1 - x / 64.0f, 1};
            context->fillRectangle({float(x), 0, float(x + 1), 40}, *Resource::ColorBrush::create(*context, c));
        }
        panel->endDraw();
    }
    std::vector<uint8_t> rows(int left, int top, int right, int bottom) const
    {
        std::vector<uint8_t> bytes;
        for (int y = top; y < bottom; ++y) {
            const uint8_t* p = window->data() + y * window->pitch() + left * 4;
            for (int i = 0; i < (right - left) * 4; i += 4) bytes.insert(bytes.end(), p + i, p + i + 3);
        }
        return bytes;
    }
    std::shared_ptr<DeviceContext> context;
    std::shared_ptr<Bitmap> window;
    int32_t counter = 0;
    std::unique_ptr<Media::RenderTarget> panel;
};

}  // namespace

TEST_F(Strips, APopPutsBackExactlyTheLastPushedPixels)
{
    paintPanel(0.25f);
    Media::WindowTemporaryImage strip;
    strip.pushImage(*panel, 10, 3, 30);  // window pixels (18, 4)-(21, 34)
    const auto saved = rows(18, 4, 21, 34);
    paintPanel(0.75f);  // the panel draws over the strip
    ASSERT_NE(rows(18, 4, 21, 34), saved);
    const auto around = rows(22, 4, 30, 34);
    strip.popImage();
    EXPECT_EQ(rows(18, 4, 21, 34), saved);
    EXPECT_EQ(rows(22, 4, 30, 34), around);
    EXPECT_EQ(counter, 0);
    EXPECT_FALSE(context->drawing());  // a pop at level 0 opened and closed one
    EXPECT_EQ(strip.origin, &panel->origin);
    EXPECT_EQ(strip.renderTarget, panel.get());
}

TEST_F(Strips, TheSameSizeReusesTheBitmapAndAnotherMakesANewOne)
{
    Media::WindowTemporaryImage strip;
    strip.pushImage(*panel, 0, 3, 20);
    const Bitmap* first = strip.bitmap.get().get();
    EXPECT_EQ(first->pixelFormat().format, 87);
    EXPECT_EQ(first->pixelFormat().alphaMode, AlphaMode::ignore);
    EXPECT_EQ(first->dpiX(), 96.0f);
    strip.pushImage(*panel, 30, 3, 20);
    EXPECT_EQ(strip.bitmap.get().get(), first);
    EXPECT_EQ(strip.x, 30);
    strip.pushImage(*panel, 30, 4, 20);
    EXPECT_NE(strip.bitmap.get().get(), first);
    const Bitmap* second = strip.bitmap.get().get();
    strip.pushImage(*panel, 30, 4, 21);
    EXPECT_NE(strip.bitmap.get().get(), second);
    EXPECT_EQ(strip.bitmap.get()->pixelSize().height, 21u);

    const std::string wide = failureText([&] { strip.pushImage(*panel, 0, 40000, 2); });
    EXPECT_NE(wide.find("render->target->CreateBitmap() failed."), std::string::npos) << wide;
    EXPECT_NE(wide.find("Media::WindowTemporaryImage::pushImage"), std::string::npos) << wide;
}

TEST_F(Strips, APopInsideAnOpenLevelNeitherBeginsNorEnds)
{
    paintPanel(0.25f);
    Media::WindowTemporaryImage strip;
    strip.pushImage(*panel, 20, 2, 10);
    const auto saved = rows(28, 4, 30, 14);
    panel->beginDraw();
    const float black[4] = {0, 0, 0, 1};
    context->fillRectangle({28, 4, 30, 14}, *Resource::ColorBrush::create(*context, black));
    strip.popImage();
    EXPECT_EQ(counter, 1);
    EXPECT_TRUE(context->drawing());  // no EndDraw in between
    panel->endDraw();                 // and no second BeginDraw: the end succeeds
    EXPECT_EQ(rows(28, 4, 30, 14), saved);
}

TEST_F(Strips, FailuresNameTheirPlaceAndCloseTheLevel)
{
    Media::WindowTemporaryImage strip;
    const std::string early = failureText([&] { strip.popImage(); });
    EXPECT_NE(early.find("resource generator not set."), std::string::npos) << early;
    EXPECT_EQ(counter, 0);

    strip.pushImage(*panel, 0, 2, 8);
    context->setTarget(nullptr);  // the drawing fails
    const std::string failed = failureText([&] { strip.popImage(); });
    EXPECT_NE(failed.find("target->EndDraw() failed."), std::string::npos) << failed;
    EXPECT_NE(failed.find("Media::RenderTarget::endDraw"), std::string::npos) << failed;
    EXPECT_EQ(counter, 0);
    EXPECT_FALSE(context->drawing());
}

TEST_F(Strips, CpuImagesBecomeBitmapsWithTheCallersAlphaMode)
{
    Media::ImageBuffer image(Media::PixelFormat::R8G8B8A8_UNORM);
    image.allocate(2, 1, 0);
    const uint8_t px[8] = {200, 100, 50, 128, 10, 20, 30, 0};
    std::memcpy(image.row(0), px, 8);
    auto ignored = image.createRenderTargetBitmap(*context, AlphaMode::ignore);
    auto premultiplied = image.createRenderTargetBitmap(*context, AlphaMode::premultiplied);
    EXPECT_EQ(ignored.get()->pixelFormat().format, 28);
    EXPECT_EQ(ignored.get()->pixelFormat().alphaMode, AlphaMode::ignore);
    EXPECT_EQ(premultiplied.get()->pixelFormat().alphaMode, AlphaMode::premultiplied);
    EXPECT_EQ(ignored.get()->dpiX(), 96.0f);
    panel->beginDraw();
    const float black[4] = {0, 0, 0, 1};
    panel->area = {0, 0, 64, 40};
    panel->fillBackground(*Resource::ColorBrush::create(*context, black));
    const Rect top{0, 0, 2, 1}, below{0, 1, 2, 2};
    context->drawBitmap(*ignored.createResource(), &top, 1, InterpolationMode::nearestNeighbor);
    context->drawBitmap(*premultiplied.createResource(), &below, 1, InterpolationMode::nearestNeighbor);
    panel->endDraw();
    EXPECT_EQ(rows(0, 0, 2, 1), (std::vector<uint8_t>{50, 100, 200, 30, 20, 10}));
    EXPECT_EQ(rows(0, 1, 2, 2), (std::vector<uint8_t>{50, 100, 200, 30, 20, 10}));

    Media::ImageBuffer other(Media::PixelFormat::B8G8R8A8_UNORM);
    other.allocate(2, 1, 0);
    std::string text = failureText([&] { other.createRenderTargetBitmap(*context, AlphaMode::ignore); });
    EXPECT_NE(text.find("target->CreateBitmap() failed."), std::string::npos) << text;
    Media::ImageBuffer wide(Media::PixelFormat::R8G8B8A8_UNORM);
    wide.allocate(32768, 1, 0);
    text = failureText([&] { wide.createRenderTargetBitmap(*context, AlphaMode::premultiplied); });
    EXPECT_NE(text.find("target->CreateBitmap() failed."), std::string::npos) << text;
    EXPECT_NE(text.find("Media::ImageBuffer::createRenderTargetBitmap"), std::string::npos) << text;
}
