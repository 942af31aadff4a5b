#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "media/ImageBuffer.h"
#include "tests/support/TestSupport.h"

using Media::ImageBuffer;
namespace PF = Media::PixelFormat;

namespace {

std::vector<uint8_t> randomBytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
}

BITMAPINFOHEADER headerFor(int32_t format, uint32_t width, uint32_t height)
{
    BITMAPINFOHEADER h{};
    ImageBuffer::getBitmapInfoHeader(h, format, width, height);
    return h;
}

uint32_t fcc(const char* s)
{
    return TORIVA_FOURCC(s[0], s[1], s[2], s[3]);
}

}  // namespace

TEST(ImageBuffer, DefaultPitchIsRowBytesRoundedTo32)
{
    const struct {
        int32_t format;
        uint32_t width, pitch;
    } cases[] = {
        {PF::R8G8B8A8_UNORM, 100, 416},
        {PF::YUY2, 100, 224},
        {PF::R16G16B16A16_FLOAT, 3, 32},
        {PF::R16G16B16A16_UNORM, 5, 64},
        {PF::R16G16B16A16_SNORM, 4, 32},
        {PF::B8G8R8A8_UNORM, 8, 32},
        {PF::B8G8R8X8_UNORM, 9, 64},
        {PF::YUY2, 1, 32},
        {PF::YUY2, 16, 32},
        {PF::B8G8R8A8_UNORM, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ImageBuffer::getDefaultPitchSize(c.format, c.width), c.pitch) << c.format << " " << c.width;
        const auto image = ImageBuffer::create(c.format, c.width, 3);
        EXPECT_EQ(image->pitch, c.pitch);
        EXPECT_EQ(image->data.size(), 3 * c.pitch);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(image->data.data()) % 32, 0u);
    }
    const auto one = ImageBuffer::create(PF::R8G8B8A8_UNORM, 100, 1);
    EXPECT_EQ(one->data.size(), 416u);
    const auto empty = ImageBuffer::create(PF::R8G8B8A8_UNORM, 100, 0);
    EXPECT_EQ(empty->pitch, 416u);
    EXPECT_EQ(empty->data.size(), 0u);
}

TEST(ImageBuffer, ReallocatingReusesStorageAndTakesAGivenPitch)
{
    auto image = ImageBuffer::create(PF::B8G8R8A8_UNORM, 64, 64);
    void* storage = image->data.data();
    image->allocate(32, 16, 0);
    EXPECT_EQ(image->data.data(), storage);
    EXPECT_EQ(image->data.size(), 16u * 128);
    image->allocate(10, 4, 4096);  // a staging texture's row pitch
    EXPECT_EQ(image->pitch, 4096u);
    EXPECT_EQ(image->data.size(), 4u * 4096);
    EXPECT_EQ(image->data.data(), storage);
    image->allocate(1000, 1000, 0);
    EXPECT_GE(image->data.capacity(), 1000u * 4000);
}

TEST(ImageBuffer, UnsupportedFormatsAndBadPitchesAreRefusedWithoutChangingTheImage)
{
    TestSupport::LogCapture log;
    for (int32_t format : {PF::R32G32_FLOAT, PF::R32_FLOAT, PF::A8_UNORM, PF::G8R8_G8B8_UNORM, 0, -1}) {
        try {
            ImageBuffer::create(format, 4, 4);
            FAIL();
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()),
                      "image format not supported.\n\n[Note]\ndxgi format = " + std::to_string(format) +
                          "\n\n[Place]\nMedia::ImageBuffer::getDefaultPitchSize()");
        }
    }
    auto image = ImageBuffer::create(PF::B8G8R8A8_UNORM, 8, 2);
    try {
        image->allocate(100, 2, 64);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(),
                     "image pitch is too small.\n\n[Note]\npitch = 64, width = 100\n\n[Place]\n"
                     "Media::ImageBuffer::allocate()");
    }
    EXPECT_EQ(image->width, 8u);
    EXPECT_EQ(image->pitch, 32u);
    // Sizes beyond 32-bit byte counts fail as memory does, instead of wrapping around.
    EXPECT_THROW(image->allocate(16384, 70000, 0), std::exception);
    EXPECT_EQ(image->width, 8u);
    EXPECT_EQ(image->data.size(), 64u);
}

TEST(ImageBuffer, BitmapInfoHeaderPerFormat)
{
    const struct {
        int32_t format;
        uint16_t bits;
        uint32_t compression;
        uint32_t sizeImage;  // width 5, height 2
    } cases[] = {
        {PF::R16G16B16A16_FLOAT, 64, fcc("HF64"), 80},
        {PF::R16G16B16A16_UNORM, 64, fcc("PA64"), 80},
        {PF::R16G16B16A16_SNORM, 48, fcc("YC48"), 64},
        {PF::B8G8R8A8_UNORM, 32, 0, 40},
        {PF::B8G8R8X8_UNORM, 24, 0, 32},
        {PF::YUY2, 16, fcc("YUY2"), 24},
    };
    for (const auto& c : cases) {
        BITMAPINFOHEADER h{};
        h.biXPelsPerMeter = 77;  // left as the caller set it
        ImageBuffer::getBitmapInfoHeader(h, c.format, 5, 2);
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, 5);
        EXPECT_EQ(h.biHeight, 2);
        EXPECT_EQ(h.biPlanes, 1);
        EXPECT_EQ(h.biBitCount, c.bits);
        EXPECT_EQ(h.biCompression, c.compression);
        EXPECT_EQ(h.biSizeImage, c.sizeImage) << c.format;
        EXPECT_EQ(h.biXPelsPerMeter, 77);
    }
    TestSupport::LogCapture log;
    BITMAPINFOHEADER h{};
    try {
        ImageBuffer::getBitmapInfoHeader(h, PF::R8G8B8A8_UNORM, 5, 2);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(),
                     "image format not supported.\n\n[Note]\ndxgi format = 28\n\n[Place]\n"
                     "Media::ImageBuffer::getBitmapInfoHeader()");
    }
    EXPECT_EQ(h.biSize, 0u);
}

TEST(ImageBuffer, TwentyFourBitRowsAreStoredBottomUp)
{
    // Width 9 covers both the 8-pixel step and the single-pixel rest.
    const uint32_t w = 9, h = 3, stride = 28;
    const auto header = headerFor(PF::B8G8R8X8_UNORM, w, h);
    ASSERT_EQ(header.biSizeImage, stride * h);
    std::vector<uint8_t> dib = randomBytes(stride * h, 1);
    for (uint32_t x = 0; x < w; ++x) {
        dib[x * 3 + 0] = 0;
        dib[x * 3 + 1] = 0;
        dib[x * 3 + 2] = 255;
    }
    auto image = ImageBuffer::create(PF::B8G8R8X8_UNORM, w, h);
    std::memset(image->data.data(), 0xAB, image->data.size());
    image->convertFrom(header, dib.data());
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(image->row(y)[x * 4 + c], c == 3 ? 0 : dib[(h - 1 - y) * stride + x * 3 + c]);
    const uint8_t red[4] = {0, 0, 255, 0};
    EXPECT_EQ(std::memcmp(image->row(h - 1) + 8 * 4, red, 4), 0);

    // Back to a DIB: the same pixels, zero padding.
    std::vector<uint8_t> out(header.biSizeImage, 0xCD);
    image->convertTo(header, out.data());
    for (uint32_t y = 0; y < h; ++y) {
        EXPECT_EQ(std::memcmp(&out[y * stride], &dib[y * stride], w * 3), 0);
        EXPECT_EQ(out[y * stride + 27], 0);
    }
}

TEST(ImageBuffer, DibRoundTripsGiveTheSameBytes)
{
    const struct {
        int32_t format;
        uint32_t width;
    } cases[] = {
        {PF::B8G8R8A8_UNORM, 13},
        {PF::R16G16B16A16_SNORM, 5},
        {PF::R16G16B16A16_SNORM, 8},
        {PF::R16G16B16A16_FLOAT, 3},
        {PF::R16G16B16A16_UNORM, 4},
        {PF::YUY2, 6},
        {PF::YUY2, 7},
        {PF::B8G8R8X8_UNORM, 16},
    };
    for (const auto& c : cases) {
        const uint32_t h = 4;
        const auto header = headerFor(c.format, c.width, h);
        const uint32_t stride = header.biSizeImage / h;
        const uint32_t pixelBytes = c.width * header.biBitCount / 8;
        std::vector<uint8_t> dib = randomBytes(header.biSizeImage, c.width);
        for (uint32_t y = 0; y < h; ++y)  // padding carries nothing and comes back as zero
            std::memset(&dib[y * stride + pixelBytes], 0, stride - pixelBytes);
        auto image = ImageBuffer::create(c.format, c.width, h);
        image->convertFrom(header, dib.data());
        std::vector<uint8_t> out(header.biSizeImage, 0xEE);
        image->convertTo(header, out.data());
        EXPECT_EQ(out, dib) << c.format << " " << c.width;
        if (c.format == PF::R16G16B16A16_SNORM) {
            for (uint32_t x = 0; x < c.width; ++x) EXPECT_EQ(image->row(1)[x * 8 + 6] | image->row(1)[x * 8 + 7], 0);
        }
    }
}

TEST(ImageBuffer, MismatchedDibZeroesTheImageAndLeavesTheDestination)
{
    TestSupport::LogCapture log;
    auto image = ImageBuffer::create(PF::B8G8R8X8_UNORM, 4, 2);
    std::memset(image->data.data(), 0x55, image->data.size());
    const auto header32 = headerFor(PF::B8G8R8A8_UNORM, 4, 2);
    std::vector<uint8_t> dib(header32.biSizeImage, 0x77);
    image->convertFrom(header32, dib.data());
    EXPECT_TRUE(
        log.contains("WARN", "Media::ImageBuffer::convertFrom", "can not convert DIB image data. bit=32 fcc=0000"));
    for (uint32_t i = 0; i < image->data.size(); ++i) ASSERT_EQ(image->data.as<uint8_t>()[i], 0);

    auto yuy2 = ImageBuffer::create(PF::YUY2, 4, 2);
    BITMAPINFOHEADER odd{};
    odd.biWidth = 4;
    odd.biHeight = 2;
    odd.biBitCount = 8;
    odd.biCompression = fcc("YUY2");
    yuy2->convertFrom(odd, dib.data());
    EXPECT_TRUE(
        log.contains("WARN", "Media::ImageBuffer::convertFrom", "can not convert DIB image data. bit=8 fcc=32595559"));

    // A header of another size is refused the same way rather than overrunning the image.
    auto small = ImageBuffer::create(PF::B8G8R8A8_UNORM, 2, 2);
    std::memset(small->data.data(), 0x55, small->data.size());
    small->convertFrom(header32, dib.data());
    EXPECT_EQ(small->row(0)[0], 0);

    image->convertTo(header32, dib.data());
    small->convertTo(header32, dib.data());
    for (uint8_t b : dib) ASSERT_EQ(b, 0x77);
}

TEST(ImageBuffer, Yuv444RowsBecomeYuy2Pairs)
{
    const uint8_t rows[] = {10, 20, 30, 0, 40, 50, 60, 0, 70, 80, 90, 0, 0, 0, 0, 0,  //
                            1,  2,  3,  9, 4,  5,  6,  9, 7,  8,  9,  9, 0, 0, 0, 0};
    auto image = ImageBuffer::create(PF::YUY2, 3, 2);
    image->convertFromYUV444(rows, 3, 2, 16);
    const uint8_t row0[] = {10, 20, 40, 30, 70, 80, 70, 90};
    const uint8_t row1[] = {1, 2, 4, 3, 7, 8, 7, 9};
    EXPECT_EQ(std::memcmp(image->row(0), row0, 8), 0);
    EXPECT_EQ(std::memcmp(image->row(1), row1, 8), 0);

    TestSupport::LogCapture log;
    auto rgba = ImageBuffer::create(PF::B8G8R8A8_UNORM, 3, 2);
    EXPECT_THROW(rgba->convertFromYUV444(rows, 3, 2, 16), std::exception);
    EXPECT_THROW(image->convertFromYUV444(rows, 4, 2, 16), std::exception);
    // Rows narrower than their pixels would be read past the end of the block.
    try {
        image->convertFromYUV444(rows, 3, 2, 8);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(),
                     "source row pitch is too small.\n\n[Note]\npitch = 8, width = 3\n\n[Place]\n"
                     "Media::ImageBuffer::convertFromYUV444()");
    }
    EXPECT_THROW(image->convertFromYUV444(nullptr, 3, 2, 16), std::exception);
    EXPECT_EQ(std::memcmp(image->row(0), row0, 8), 0);  // a refused source writes nothing
}
