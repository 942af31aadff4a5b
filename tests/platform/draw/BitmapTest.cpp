// Bitmaps on window targets: made from memory or empty in the target's
// format, copied from a rectangle of the target, drawn back scaled, with an
// opacity, nearest or linear. Pixels compared byte for byte unless sampled.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "DrawCanvas.h"
#include "platform/draw/BitmapStorage.h"

using namespace DrawTest;

namespace {

using Rgb = std::array<int, 3>;

class WindowBitmaps : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(context().createWindowBitmap({16, 8}, window), S_OK);
        context().setTarget(window);
    }
    void TearDown() override { context().setTarget(nullptr); }

    Rgb at(int x, int y) const
    {
        const uint8_t* p = window->data() + y * window->pitch() + x * 4;
        return {p[2], p[1], p[0]};
    }
    void paint(const Color& color)
    {
        context().beginDraw();
        context().clear(&color);
        ASSERT_EQ(context().endDraw(), S_OK);
    }
    std::shared_ptr<Bitmap> bitmap(uint32_t w, uint32_t h, const std::vector<uint8_t>& rgba, AlphaMode alpha)
    {
        BitmapProperties properties;
        properties.pixelFormat = {Format::R8G8B8A8_UNORM, alpha};
        std::shared_ptr<Bitmap> made;
        EXPECT_EQ(context().createBitmap({w, h}, rgba.data(), w * 4, properties, made), S_OK);
        return made;
    }
    void draw(const Bitmap& b, Rect destination, float opacity, InterpolationMode mode)
    {
        context().beginDraw();
        context().drawBitmap(b, &destination, opacity, mode);
        ASSERT_EQ(context().endDraw(), S_OK);
    }
    std::shared_ptr<Bitmap> window;
};

}  // namespace

TEST_F(WindowBitmaps, PremultipliedBytesAreKeptAndIgnoredAlphaDrawsOpaque)
{
    const std::vector<uint8_t> pixel = {200, 100, 50, 128};
    const auto premultiplied = bitmap(1, 1, pixel, AlphaMode::premultiplied);
    const auto opaque = bitmap(1, 1, pixel, AlphaMode::ignore);
    EXPECT_EQ(premultiplied->pixelFormat().alphaMode, AlphaMode::premultiplied);
    paint({0, 0, 0, 1});
    draw(*premultiplied, {0, 0, 1, 1}, 1, InterpolationMode::nearestNeighbor);
    EXPECT_EQ(at(0, 0), (Rgb{200, 100, 50}));  // over black: the bytes as given
    paint({1, 1, 1, 1});
    draw(*premultiplied, {0, 0, 1, 1}, 1, InterpolationMode::nearestNeighbor);
    draw(*opaque, {1, 0, 2, 1}, 1, InterpolationMode::nearestNeighbor);
    EXPECT_EQ(at(0, 0), (Rgb{255, 227, 177}));  // over white: 255 x (1 - 128/255) added
    EXPECT_EQ(at(1, 0), (Rgb{200, 100, 50}));
    // Rows of BGRA are taken as they are.
    BitmapProperties bgra;
    bgra.pixelFormat = {Format::B8G8R8A8_UNORM, AlphaMode::ignore};
    std::shared_ptr<Bitmap> swapped;
    ASSERT_EQ(context().createBitmap({1, 1}, pixel.data(), 4, bgra, swapped), S_OK);
    draw(*swapped, {2, 0, 3, 1}, 1, InterpolationMode::nearestNeighbor);
    EXPECT_EQ(at(2, 0), (Rgb{50, 100, 200}));
}

TEST_F(WindowBitmaps, NewPixelsFromMemoryReplaceTheWholePictureAtThePitch)
{
    // Two pixels a row in rows of three: the padding is never read.
    const std::vector<uint8_t> first = {10, 20, 30, 255, 40, 50, 60, 255, 10, 20, 30, 255, 40, 50, 60, 255};
    const auto b = bitmap(2, 2, first, AlphaMode::ignore);
    const std::vector<uint8_t> next = {200, 100, 50, 255, 1,   2,  3,  255, 9, 9, 9, 9,
                                       7,   8,   9,  255, 250, 10, 20, 255, 9, 9, 9, 9};
    ASSERT_EQ(b->copyFromMemory(next.data(), 12), S_OK);
    paint({0, 0, 0, 1});
    draw(*b, {0, 0, 2, 2}, 1, InterpolationMode::nearestNeighbor);
    EXPECT_EQ(at(0, 0), (Rgb{200, 100, 50}));
    EXPECT_EQ(at(1, 0), (Rgb{1, 2, 3}));
    EXPECT_EQ(at(0, 1), (Rgb{7, 8, 9}));
    EXPECT_EQ(at(1, 1), (Rgb{250, 10, 20}));
    EXPECT_EQ(b->copyFromMemory(next.data(), 7), E_INVALIDARG);              // a row shorter than its pixels
    EXPECT_EQ(window->copyFromMemory(next.data(), 12), D2DERR_WRONG_STATE);  // not a memory bitmap
}

TEST_F(WindowBitmaps, NearestAndLinearSamplingAtTwiceTheSizeAndHalfOpacity)
{
    const auto ramp = bitmap(2, 1, {0, 0, 0, 255, 255, 255, 255, 255}, AlphaMode::ignore);
    paint({1, 0, 0, 1});
    draw(*ramp, {0, 0, 4, 1}, 1, InterpolationMode::nearestNeighbor);
    draw(*ramp, {0, 1, 4, 2}, 1, InterpolationMode::linear);
    const int nearest[] = {0, 0, 255, 255};
    // Pixel centres 0.5, 1.5, 2.5, 3.5 sample the source at 0.25, 0.75,
    // 1.25, 1.75; texel centres at 0.5 and 1.5, the edges clamped.
    const float linear[] = {0, 0.25f * 255, 0.75f * 255, 255};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(at(x, 0)[1], nearest[x]) << x;
        EXPECT_NEAR(at(x, 1)[1], linear[x], 1.5f) << x;
    }
    // Half of an opaque red over white.
    paint({1, 1, 1, 1});
    const auto red = bitmap(1, 1, {255, 0, 0, 255}, AlphaMode::ignore);
    draw(*red, {4, 4, 8, 8}, 0.5f, InterpolationMode::nearestNeighbor);
    EXPECT_EQ(at(5, 5)[0], 255);
    EXPECT_NEAR(at(5, 5)[1], 127.5f, 1.0f);
    EXPECT_EQ(at(3, 5), (Rgb{255, 255, 255}));
}

TEST_F(WindowBitmaps, CopiesTakeThePartOfTheRectangleInsideTheTarget)
{
    EXPECT_EQ(context().getPixelFormat().format, Format::B8G8R8A8_UNORM);
    EXPECT_EQ(context().getPixelFormat().alphaMode, AlphaMode::ignore);
    float dpiX = 0, dpiY = 0;
    context().getDpi(dpiX, dpiY);
    EXPECT_EQ(dpiX, 96.0f);
    EXPECT_EQ(dpiY, 96.0f);

    // Every pixel of the window a colour of its own.
    std::vector<uint8_t> pattern;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) pattern.insert(pattern.end(), {uint8_t(x * 16), uint8_t(y * 32), 7, 255});
    const auto picture = bitmap(16, 8, pattern, AlphaMode::ignore);
    draw(*picture, {0, 0, 16, 8}, 1, InterpolationMode::nearestNeighbor);
    ASSERT_EQ(at(5, 3), (Rgb{80, 96, 7}));

    // An empty bitmap in the target's format, marked, then (14, 6)-(18, 10)
    // copied to its top-left corner: only the 2 x 2 inside the window arrive.
    BitmapProperties own;
    own.pixelFormat = context().getPixelFormat();
    std::vector<uint8_t> marks(4 * 4 * 4, 0x55);
    std::shared_ptr<Bitmap> strip;
    ASSERT_EQ(context().createBitmap({4, 4}, marks.data(), 16, own, strip), S_OK);
    const RectU rect{14, 6, 18, 10};
    ASSERT_EQ(strip->copyFromRenderTarget(nullptr, context(), &rect), S_OK);
    paint({0, 0, 0, 1});
    draw(*strip, {0, 0, 4, 4}, 1, InterpolationMode::nearestNeighbor);
    EXPECT_EQ(at(0, 0), (Rgb{224, 192, 7}));
    EXPECT_EQ(at(1, 1), (Rgb{240, 224, 7}));
    EXPECT_EQ(at(2, 0), (Rgb{0x55, 0x55, 0x55}));
    EXPECT_EQ(at(0, 2), (Rgb{0x55, 0x55, 0x55}));

    // A bitmap wider than Cairo's surfaces is refused.
    std::shared_ptr<Bitmap> wide;
    EXPECT_EQ(context().createBitmap({maxBitmapSide + 1, 1}, nullptr, 0, own, wide), D2DERR_MAX_TEXTURE_SIZE_EXCEEDED);
    EXPECT_FALSE(wide);
}

TEST(BitmapStorage, ReleasedBitmapsLeaveTheirMemoryWarmForTheNextOfTheirSize)
{
    BitmapProperties properties;
    properties.pixelFormat = {Format::B8G8R8A8_UNORM, AlphaMode::premultiplied};
    std::shared_ptr<Bitmap> first;
    ASSERT_EQ(context().createBitmap({123, 45}, nullptr, 0, properties, first), S_OK);
    first.reset();
    const uint64_t fresh = BitmapStorage::shared().freshBlocks();
    for (int i = 0; i < 3; ++i) {
        std::shared_ptr<Bitmap> again;
        ASSERT_EQ(context().createBitmap({123, 45}, nullptr, 0, properties, again), S_OK);
    }
    EXPECT_EQ(BitmapStorage::shared().freshBlocks(), fresh);
    std::shared_ptr<Bitmap> other;
    ASSERT_EQ(context().createBitmap({124, 45}, nullptr, 0, properties, other), S_OK);
    EXPECT_EQ(BitmapStorage::shared().freshBlocks(), fresh + 1);
}
