#include "platform/imaging/Imaging.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/os/Error.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestSupport.h"

namespace Imaging = Platform::Imaging;
using Fixtures::Picture;
using Fixtures::PngForm;

namespace {

const uint8_t* bytesOf(const std::string& s)
{
    return reinterpret_cast<const uint8_t*>(s.data());
}

// Decodes through the memory path into rows with padding after each row.
Picture decode(const std::string& bytes, Imaging::HRESULT* result = nullptr)
{
    Imaging::Decoder decoder;
    Imaging::HRESULT hr = decoder.openMemory(bytesOf(bytes), bytes.size());
    Picture p;
    if (!Imaging::failed(hr)) {
        const auto& info = decoder.info();
        const size_t pitch = info.width * 4 + 12;
        std::vector<uint8_t> rows(pitch * info.height, 0xCD);
        hr = decoder.decode(rows.data(), pitch);
        p.width = info.width;
        p.height = info.height;
        for (uint32_t y = 0; y < p.height; ++y)
            p.rgba.insert(p.rgba.end(), rows.begin() + y * pitch, rows.begin() + y * pitch + p.width * 4);
    }
    if (result) *result = hr;
    return p;
}

::testing::AssertionResult samePixels(const Picture& actual, const Picture& expected, int tolerance = 0)
{
    if (actual.width != expected.width || actual.height != expected.height)
        return ::testing::AssertionFailure() << "size " << actual.width << "x" << actual.height << " instead of "
                                             << expected.width << "x" << expected.height;
    for (size_t i = 0; i < expected.rgba.size(); ++i)
        if (std::abs(int(actual.rgba[i]) - int(expected.rgba[i])) > tolerance) {
            const size_t pixel = i / 4;
            return ::testing::AssertionFailure()
                   << "pixel " << pixel % expected.width << "," << pixel / expected.width << " channel " << i % 4
                   << ": " << int(actual.rgba[i]) << " instead of " << int(expected.rgba[i]);
        }
    return ::testing::AssertionSuccess();
}

Picture solid(uint32_t w, uint32_t h, std::array<uint8_t, 4> c)
{
    Picture p{w, h, {}};
    for (uint32_t i = 0; i < w * h; ++i) p.rgba.insert(p.rgba.end(), c.begin(), c.end());
    return p;
}

Picture opaque(Picture p)
{
    for (size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
    return p;
}

TEST(Imaging, EveryFormatAndLayoutDecodesToStraightRgbaByContent)
{
    const Picture p = Fixtures::gradient(5, 4);
    const std::vector<std::array<uint8_t, 4>> palette = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {10, 20, 30, 255}};
    const std::vector<uint8_t> indices = {0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 2, 2, 3, 0, 0, 3, 3, 3, 1, 2};
    Picture indexed{5, 4, {}};
    for (uint8_t i : indices) indexed.rgba.insert(indexed.rgba.end(), palette[i].begin(), palette[i].end());
    std::vector<uint8_t> twoColour(indices);
    for (auto& i : twoColour) i &= 1;
    Picture mono{5, 4, {}};
    for (uint8_t i : twoColour) mono.rgba.insert(mono.rgba.end(), palette[i].begin(), palette[i].end());

    // GIF: the first frame holds a transparent pixel and covers part of the screen.
    Picture frame0 = opaque(Fixtures::gradient(3, 2));
    frame0.rgba[3] = 0;
    Fixtures::GifFrame first{frame0, 1, 1};
    Fixtures::GifFrame second{solid(5, 4, {9, 9, 9, 255}), 0, 0};
    Picture gifExpected = solid(5, 4, {0, 0, 0, 0});
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 3; ++x)
            if (frame0.pixel(x, y)[3])
                std::memcpy(gifExpected.rgba.data() + ((y + 1) * 5 + x + 1) * 4, frame0.pixel(x, y), 4);
    const Picture tall = opaque(Fixtures::gradient(2, 9));

    const std::array<uint32_t, 4> masks565 = {0xF800, 0x07E0, 0x001F, 0};
    const std::array<uint32_t, 4> masksArgb = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    const std::array<uint32_t, 4> masks555 = {0x7C00, 0x03E0, 0x001F, 0};

    TestSupport::TempDir dir;
    Fixtures::writeTiff(dir.file("pages.tif"), {p, solid(5, 4, {1, 2, 3, 4})});
    Fixtures::writeTiff(dir.file("grey16.tif"), {opaque(p)}, true);
    Picture grey = opaque(p);
    for (size_t i = 0; i < grey.rgba.size(); i += 4) grey.rgba[i + 1] = grey.rgba[i + 2] = grey.rgba[i];

    const std::string jpegColour = Fixtures::jpeg(opaque(p), 90, false);
    const std::string jpegGrey = Fixtures::jpeg(grey, 90, true);
    const struct {
        const char* name;
        std::string bytes;
        Imaging::Container container;
        Picture expected;
    } cases[] = {
        {"png rgba", Fixtures::png(p, PngForm::Rgba8), Imaging::Container::Png, p},
        {"png rgb", Fixtures::png(p, PngForm::Rgb8), Imaging::Container::Png, Fixtures::expectedPng(p, PngForm::Rgb8)},
        {"png palette", Fixtures::png(p, PngForm::Palette), Imaging::Container::Png, p},
        {"png grey", Fixtures::png(p, PngForm::Grey8), Imaging::Container::Png,
         Fixtures::expectedPng(p, PngForm::Grey8)},
        {"png grey alpha", Fixtures::png(p, PngForm::GreyAlpha8), Imaging::Container::Png,
         Fixtures::expectedPng(p, PngForm::GreyAlpha8)},
        {"png 16 bits", Fixtures::png(p, PngForm::Rgba16), Imaging::Container::Png, p},
        {"png interlaced", Fixtures::png(p, PngForm::Interlaced), Imaging::Container::Png, p},
        {"jpeg colour", jpegColour, Imaging::Container::Jpeg, Fixtures::decodeJpegReference(jpegColour)},
        {"jpeg grey", jpegGrey, Imaging::Container::Jpeg, Fixtures::decodeJpegReference(jpegGrey)},
        {"gif animated", Fixtures::gif(5, 4, {first, second}), Imaging::Container::Gif, gifExpected},
        {"gif interlaced", Fixtures::gif(2, 9, {{tall, 0, 0}}, true), Imaging::Container::Gif, tall},
        {"tiff pages", TestSupport::readFile(dir.file("pages.tif")), Imaging::Container::Tiff, p},
        {"tiff grey 16", TestSupport::readFile(dir.file("grey16.tif")), Imaging::Container::Tiff, grey},
        {"webp", Fixtures::webpLossless(p), Imaging::Container::WebP, p},
        {"webp animated", Fixtures::webpAnimated({p, solid(5, 4, {1, 2, 3, 255})}), Imaging::Container::WebP, p},
        {"bmp 24", Fixtures::bmp(p, 24), Imaging::Container::Bmp, opaque(p)},
        {"bmp 24 top-down", Fixtures::bmp(p, 24, true), Imaging::Container::Bmp, opaque(p)},
        {"bmp 32 no alpha", Fixtures::bmp(p, 32), Imaging::Container::Bmp, opaque(p)},
        {"bmp 8", Fixtures::bmpIndexed(5, 4, 8, indices, palette), Imaging::Container::Bmp, indexed},
        {"bmp 4", Fixtures::bmpIndexed(5, 4, 4, indices, palette), Imaging::Container::Bmp, indexed},
        {"bmp 1", Fixtures::bmpIndexed(5, 4, 1, twoColour, palette), Imaging::Container::Bmp, mono},
        {"bmp rle 8", Fixtures::bmpIndexed(5, 4, 8, indices, palette, 1), Imaging::Container::Bmp, indexed},
        {"bmp rle 4", Fixtures::bmpIndexed(5, 4, 4, indices, palette, 2), Imaging::Container::Bmp, indexed},
        {"bmp 16 565", Fixtures::bmpMasks(p, 16, masks565, 40), Imaging::Container::Bmp,
         Fixtures::throughMasks(p, masks565)},
        {"bmp 16 555", Fixtures::bmpMasks(p, 16, masks555, 40, 0), Imaging::Container::Bmp,
         Fixtures::throughMasks(p, masks555)},
        {"bmp v5 alpha", Fixtures::bmpMasks(p, 32, masksArgb, 124), Imaging::Container::Bmp, p},
        {"bmp v4 alpha", Fixtures::bmpMasks(p, 32, masksArgb, 108), Imaging::Container::Bmp, p},
        {"bmp alpha bit fields", Fixtures::bmpMasks(p, 32, masksArgb, 40, 6), Imaging::Container::Bmp, p},
        // A header too short for the alpha mask it announces: no alpha.
        {"bmp 52 alpha bit fields", Fixtures::bmpMasks(p, 32, masksArgb, 52, 6), Imaging::Container::Bmp, opaque(p)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Imaging::FrameInfo info;
        ASSERT_EQ(Imaging::probeMemory(bytesOf(c.bytes), c.bytes.size(), info), Platform::Os::SOk);
        EXPECT_EQ(info.container, c.container);
        EXPECT_TRUE(info.convertible);
        Imaging::HRESULT hr;
        const Picture decoded = decode(c.bytes, &hr);
        ASSERT_EQ(hr, Platform::Os::SOk);
        EXPECT_TRUE(samePixels(decoded, c.expected));
        // The file path gives the same header.
        TestSupport::writeFile(dir.file("case"), c.bytes);
        Imaging::FrameInfo fromFile;
        ASSERT_EQ(Imaging::probeFile(dir.file("case"), fromFile), Platform::Os::SOk);
        EXPECT_EQ(fromFile.width, c.expected.width);
        EXPECT_EQ(fromFile.height, c.expected.height);
    }
}

TEST(Imaging, PremultipliedBgraForTheInterfaceBitmaps)
{
    const Picture p = Fixtures::gradient(3, 2);
    const std::string bytes = Fixtures::png(p, PngForm::Rgba8);
    Imaging::Decoder decoder;
    ASSERT_EQ(decoder.openMemory(bytesOf(bytes), bytes.size()), Platform::Os::SOk);
    std::vector<uint8_t> rows(3 * 2 * 4);
    ASSERT_EQ(decoder.decode(rows.data(), 12, Imaging::Layout::PremultipliedBgra), Platform::Os::SOk);
    for (size_t i = 0; i < rows.size(); i += 4) {
        const uint8_t* c = p.rgba.data() + i;
        EXPECT_EQ(rows[i + 0], (c[2] * c[3] + 127) / 255);
        EXPECT_EQ(rows[i + 1], (c[1] * c[3] + 127) / 255);
        EXPECT_EQ(rows[i + 2], (c[0] * c[3] + 127) / 255);
        EXPECT_EQ(rows[i + 3], c[3]);
    }
}

TEST(Imaging, TheFileProbeReadsHeadersBehindLargeMetadataAndNoPixels)
{
    TestSupport::TempDir dir;
    const Picture p = opaque(Fixtures::gradient(6, 3));
    // Two 65 000-byte segments ahead of the frame header.
    std::string jpeg = Fixtures::jpeg(p, 80, false);
    std::string app(65000, 'x');
    app[0] = '\xFF';
    app[1] = '\xE9';
    app[2] = static_cast<char>(64998 >> 8);
    app[3] = static_cast<char>(64998 & 0xFF);
    jpeg.insert(2, app + app);
    TestSupport::writeFile(dir.file("meta.jpg"), jpeg);
    Imaging::FrameInfo info;
    ASSERT_EQ(Imaging::probeFile(dir.file("meta.jpg"), info), Platform::Os::SOk);
    EXPECT_EQ(info.width, 6u);
    EXPECT_EQ(info.height, 3u);
    EXPECT_TRUE(samePixels(decode(jpeg), Fixtures::decodeJpegReference(jpeg)));

    // A PNG whose pixel data is ruined still probes; decoding fails.
    std::string png = Fixtures::png(p, PngForm::Rgb8);
    const size_t idat = png.find("IDAT");
    for (size_t i = idat + 4; i < idat + 12; ++i) png[i] = '\x55';
    TestSupport::writeFile(dir.file("broken.png"), png);
    ASSERT_EQ(Imaging::probeFile(dir.file("broken.png"), info), Platform::Os::SOk);
    Imaging::HRESULT hr;
    decode(png, &hr);
    EXPECT_EQ(hr, Platform::Os::WincodecErrBadStreamData);
}

TEST(Imaging, BadFilesFailWithTheImagingCodes)
{
    const Picture p = opaque(Fixtures::gradient(8, 8));
    const std::string png = Fixtures::png(p, PngForm::Rgb8);
    const std::string jpeg = Fixtures::jpeg(p, 80, false);
    std::string hugePng = png;
    hugePng[16] = hugePng[20] = 0;
    hugePng[17] = hugePng[21] = 1;  // 65 536 + ... wide and high
    hugePng[18] = hugePng[22] = 0x11;
    std::string lossless = jpeg;
    lossless[lossless.find("\xFF\xC0") + 1] = '\xC3';
    std::string embeddedJpegBmp = Fixtures::bmp(p, 24);
    embeddedJpegBmp[30] = 4;
    std::string twoBitBmp = Fixtures::bmp(p, 24);
    twoBitBmp[28] = 2;
    const std::string gif = Fixtures::gif(8, 8, {{p, 0, 0}});
    auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    auto le = [](uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += char(v >> (8 * i));
        return s;
    };
    // 13 bytes: a 21074 x 21074 screen and no image.
    const std::string gifScreenOnly = "GIF87a" + le(21074, 2) + le(21074, 2) + std::string(3, '\0');
    const std::string ihdr = be32(13) + "IHDR" + be32(20000) + be32(20000) + std::string("\x08\x06\0\0\0", 5) + be32(0);
    // 45 bytes: signature, header and end.
    const std::string pngHeaderOnly = std::string("\x89PNG\r\n\x1a\n", 8) + ihdr + be32(0) + "IEND" + be32(0);
    const std::string pngTooLittle = std::string("\x89PNG\r\n\x1a\n", 8) + ihdr + be32(10) + "IDAT" +
                                     std::string(10, 'x') + be32(0) + be32(0) + "IEND" + be32(0);
    // 54 bytes: file and info headers of a 20000 x 20000 24-bit picture.
    const std::string bmpHeaderOnly = "BM" + le(54, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(20000, 4) +
                                      le(20000, 4) + le(1, 2) + le(24, 2) + std::string(24, '\0');
    const struct {
        const char* name;
        std::string bytes;
        Imaging::HRESULT probe;
        bool convertible;
        Imaging::HRESULT decode;
    } cases[] = {
        {"empty", "", Platform::Os::WincodecErrComponentNotFound, true, 0},
        {"text", "plain words, no picture", Platform::Os::WincodecErrComponentNotFound, true, 0},
        {"png signature only", png.substr(0, 8), Platform::Os::WincodecErrBadHeader, true, 0},
        {"png truncated", png.substr(0, png.size() - 30), 0, true, Platform::Os::WincodecErrBadStreamData},
        {"png too large", hugePng, Platform::Os::WincodecErrImageSizeOutOfRange, true, 0},
        {"jpeg truncated", jpeg.substr(0, jpeg.size() - 40), 0, true, Platform::Os::WincodecErrBadStreamData},
        {"jpeg no frame", jpeg.substr(0, 20), Platform::Os::WincodecErrBadHeader, true, 0},
        {"jpeg lossless", lossless, 0, false, Platform::Os::WincodecErrUnsupportedPixelFormat},
        {"gif truncated", gif.substr(0, gif.size() - 12), 0, true, Platform::Os::WincodecErrBadStreamData},
        {"bmp truncated", Fixtures::bmp(p, 24).substr(0, 100), Platform::Os::WincodecErrBadStreamData, true, 0},
        // Headers of huge pictures with no pixels at all: refused before any frame is allocated.
        {"gif screen only", gifScreenOnly, Platform::Os::WincodecErrFrameMissing, true, 0},
        {"png header only", pngHeaderOnly, Platform::Os::WincodecErrFrameMissing, true, 0},
        {"png too little data", pngTooLittle, Platform::Os::WincodecErrBadStreamData, true, 0},
        {"bmp header only", bmpHeaderOnly, Platform::Os::WincodecErrBadStreamData, true, 0},
        {"bmp embedded jpeg", embeddedJpegBmp, 0, false, Platform::Os::WincodecErrUnsupportedPixelFormat},
        {"bmp two bits", twoBitBmp, 0, false, Platform::Os::WincodecErrUnsupportedPixelFormat},
        {"bmp header cut", Fixtures::bmp(p, 24).substr(0, 30), Platform::Os::WincodecErrBadHeader, true, 0},
        {"webp cut", Fixtures::webpLossless(p).substr(0, 20), Platform::Os::WincodecErrBadHeader, true, 0},
        {"tiff header only", std::string("II*\0\x08\0\0\0", 8), Platform::Os::WincodecErrBadHeader, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Imaging::FrameInfo info;
        EXPECT_EQ(Imaging::probeMemory(bytesOf(c.bytes), c.bytes.size(), info), c.probe);
        if (c.probe != 0) continue;
        EXPECT_EQ(info.convertible, c.convertible);
        Imaging::HRESULT hr;
        decode(c.bytes, &hr);
        EXPECT_EQ(hr, c.decode);
    }
    TestSupport::TempDir dir;
    Imaging::FrameInfo info;
    EXPECT_EQ(Imaging::probeFile(dir.file("missing.png"), info), static_cast<int32_t>(0x80070002));
    EXPECT_EQ(Imaging::probeFile(dir.file("missing/a.png"), info), static_cast<int32_t>(0x80070003));
    Imaging::Decoder decoder;
    EXPECT_EQ(decoder.openFile(dir.file("missing.png")), static_cast<int32_t>(0x80070002));
    EXPECT_EQ(decoder.decode(nullptr, 0), Platform::Os::WincodecErrWrongState);
    EXPECT_EQ(Platform::Os::systemMessage(Platform::Os::WincodecErrComponentNotFound),
              "The component cannot be found.");
}

TEST(Imaging, PngKeepsAlphaUnlessTheRowsHaveNoneAndStates72Dpi)
{
    const Picture p = Fixtures::gradient(7, 3);
    const size_t pitch = 7 * 4 + 4;
    auto rowsOf = [&](Imaging::Layout layout) {
        std::vector<uint8_t> rows(pitch * 3, 0xEE);
        for (uint32_t y = 0; y < 3; ++y)
            for (uint32_t x = 0; x < 7; ++x) {
                const uint8_t* c = p.pixel(x, y);
                uint8_t* d = rows.data() + y * pitch + x * 4;
                const bool bgr = layout != Imaging::Layout::Rgba;
                d[0] = c[bgr ? 2 : 0];
                d[1] = c[1];
                d[2] = c[bgr ? 0 : 2];
                d[3] = layout == Imaging::Layout::Bgrx ? 0x5A : c[3];
                if (layout == Imaging::Layout::PremultipliedBgra)
                    for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>((d[k] * c[3] + 127) / 255);
            }
        return rows;
    };
    Picture unpremultiplied = p;
    for (size_t i = 0; i < p.rgba.size(); i += 4)
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = p.rgba[i + 3];
            const uint32_t stored = (p.rgba[i + k] * a + 127) / 255;
            unpremultiplied.rgba[i + k] = static_cast<uint8_t>(std::min<uint32_t>(255, (stored * 255 + a / 2) / a));
        }
    const struct {
        Imaging::Layout layout;
        bool alpha;
        Picture expected;
    } cases[] = {
        {Imaging::Layout::Rgba, true, p},
        {Imaging::Layout::Bgra, true, p},
        {Imaging::Layout::PremultipliedBgra, true, unpremultiplied},
        {Imaging::Layout::Bgrx, false, opaque(p)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.layout));
        std::vector<uint8_t> out;
        const auto rows = rowsOf(c.layout);
        ASSERT_EQ(Imaging::encodePng(rows.data(), pitch, 7, 3, c.layout, out), Platform::Os::SOk);
        const auto read = Fixtures::readPng(std::string(out.begin(), out.end()));
        EXPECT_EQ(read.hasAlpha, c.alpha);
        EXPECT_NEAR(read.dpiX, 72.0, 0.01);
        EXPECT_NEAR(read.dpiY, 72.0, 0.01);
        EXPECT_TRUE(samePixels(read.picture, c.expected));
    }
}

TEST(Imaging, JpegDropsAlphaFollowsTheQualityAndStates72Dpi)
{
    // Smooth enough for a lossy round trip to stay close.
    Picture p{32, 16, {}};
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 32; ++x)
            p.rgba.insert(p.rgba.end(), {uint8_t(x * 8), uint8_t(y * 16), uint8_t(128), uint8_t(x * 4)});
    std::vector<uint8_t> bgrx(p.rgba.size());
    for (size_t i = 0; i < p.rgba.size(); i += 4) {
        bgrx[i] = p.rgba[i + 2];
        bgrx[i + 1] = p.rgba[i + 1];
        bgrx[i + 2] = p.rgba[i];
        bgrx[i + 3] = 0x33;
    }
    std::vector<uint8_t> high, low;
    ASSERT_EQ(Imaging::encodeJpeg(bgrx.data(), 128, 32, 16, Imaging::Layout::Bgrx, 95, high), Platform::Os::SOk);
    ASSERT_EQ(Imaging::encodeJpeg(bgrx.data(), 128, 32, 16, Imaging::Layout::Bgrx, 10, low), Platform::Os::SOk);
    EXPECT_LT(low.size(), high.size());
    const auto read = Fixtures::readJpeg(std::string(high.begin(), high.end()));
    EXPECT_EQ(read.dpiX, 72);
    EXPECT_EQ(read.dpiY, 72);
    EXPECT_TRUE(samePixels(read.picture, opaque(p), 12));
    std::vector<uint8_t> out;
    EXPECT_EQ(Imaging::encodeJpeg(bgrx.data(), 128, 0, 16, Imaging::Layout::Bgrx, 95, out),
              Platform::Os::WincodecErrImageSizeOutOfRange);
}

}  // namespace
