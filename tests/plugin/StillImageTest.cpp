// Still images through the input service: the reader the priorities pick,
// and the pixels it gives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/IniFile.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "media/ImageService.h"
#include "plugin/InputService.h"
#include "plugin/ScratchBuffers.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestSupport.h"

using Fixtures::Picture;
using Fixtures::PngForm;

namespace {

const wchar_t* const uncompressed = L"Uncompressed Image File Reader";
const wchar_t* const imaging = L"WIC image file reader";

class StillImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        System::acquireInstance<Plugin::ScratchBuffers>();
        System::acquireInstance<Media::ImageService>();
        // TIFF and WebP only when the user lists them.
        settings.loadMemory("[Input.WIC image file reader]\next=png,jpg,bmp,gif,tif,webp\n");
        service = std::make_unique<Plugin::InputService>(settings);
    }
    void TearDown() override
    {
        service.reset();
        System::releaseInstance<Media::ImageService>();
        System::releaseInstance<Plugin::ScratchBuffers>();
    }

    std::wstring put(const std::string& name, const std::string& bytes)
    {
        TestSupport::writeFile(dir.file(name), bytes);
        return dir.wfile(System::String::utf8ToWide(name));
    }

    static Picture opaque(Picture p)
    {
        for (size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
        return p;
    }

    System::IniFile settings;
    std::unique_ptr<Plugin::InputService> service;
    TestSupport::TempDir dir;
};

TEST_F(StillImageTest, EachFormOpensThroughTheReaderThePrioritiesPickPixelExact)
{
    const Picture p = Fixtures::gradient(5, 3);
    const std::vector<std::array<uint8_t, 4>> palette = {{200, 10, 10, 255}, {10, 200, 10, 255}, {1, 2, 250, 255}};
    const std::vector<uint8_t> indices = {0, 1, 2, 1, 0, 2, 2, 1, 0, 0, 1, 1, 2, 2, 0};
    Picture indexed{5, 3, {}};
    for (uint8_t i : indices) indexed.rgba.insert(indexed.rgba.end(), palette[i].begin(), palette[i].end());
    Picture second = opaque(Fixtures::gradient(5, 3));
    std::reverse(second.rgba.begin(), second.rgba.end());
    Fixtures::writeTiff(dir.file("pages.tif"), {p, second});
    Picture grey = opaque(p);
    for (size_t i = 0; i < grey.rgba.size(); i += 4) grey.rgba[i + 1] = grey.rgba[i + 2] = grey.rgba[i];
    const std::string greyJpeg = Fixtures::jpeg(grey, 90, true);
    const std::array<uint32_t, 4> argb = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    Picture unusedAlpha = p;
    for (size_t i = 3; i < unusedAlpha.rgba.size(); i += 4) unusedAlpha.rgba[i] = 0;

    const struct {
        const char* name;
        std::string bytes;
        const wchar_t* reader;
        int32_t format;
        Picture expected;  // RGBA; for formats 87 and 88 turned into their byte order
    } cases[] = {
        {"alpha.png", Fixtures::png(p, PngForm::Rgba8), imaging, 28, p},
        {"palette.png", Fixtures::png(p, PngForm::Palette), imaging, 28, p},
        {"deep.png", Fixtures::png(p, PngForm::Rgba16), imaging, 28, p},
        {"grey.jpg", greyJpeg, imaging, 28, Fixtures::decodeJpegReference(greyJpeg)},
        {"moving.gif", Fixtures::gif(5, 3, {{opaque(p), 0, 0}, {second, 0, 0}}), imaging, 28, opaque(p)},
        {"pages.tif", TestSupport::readFile(dir.file("pages.tif")), imaging, 28, p},
        {"lossless.webp", Fixtures::webpLossless(p), imaging, 28, p},
        {"b24.bmp", Fixtures::bmp(p, 24), uncompressed, 88, p},
        {"b32.bmp", Fixtures::bmp(p, 32), uncompressed, 87, p},
        {"topdown.bmp", Fixtures::bmp(p, 32, true), uncompressed, 87, p},
        // Every fourth byte 0, as many programs write 32-bit rows: opaque.
        {"zero-alpha.bmp", Fixtures::bmp(unusedAlpha, 32), uncompressed, 87, opaque(p)},
        {"b8.bmp", Fixtures::bmpIndexed(5, 3, 8, indices, palette), imaging, 28, indexed},
        {"rle.bmp", Fixtures::bmpIndexed(5, 3, 8, indices, palette, 1), imaging, 28, indexed},
        {"v5.bmp", Fixtures::bmpMasks(p, 32, argb, 124), imaging, 28, p},
        {"t24.tga", Fixtures::tga(p, 24, false), uncompressed, 88, p},
        {"t32top.tga", Fixtures::tga(p, 32, true), uncompressed, 87, p},
        {"id-map.tga", Fixtures::tga(p, 32, false, "identity", 7), uncompressed, 87, p},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = service->getInputFile(put(c.name, c.bytes), 1);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->owner->name, c.reader);
        EXPECT_EQ(file->pixelFormat, c.format);
        EXPECT_EQ(file->frameCount, 1);
        EXPECT_EQ(file->width, 5);
        const auto image = file->readVideo(3);
        ASSERT_EQ(image->format, c.format);
        for (uint32_t y = 0; y < 3; ++y)
            for (uint32_t x = 0; x < 5; ++x) {
                const uint8_t* e = c.expected.pixel(x, y);
                const uint8_t* q = image->row(y) + x * 4;
                const std::array<uint8_t, 4> want =
                    c.format == 28 ? std::array<uint8_t, 4>{e[0], e[1], e[2], e[3]}
                                   : std::array<uint8_t, 4>{e[2], e[1], e[0], uint8_t(c.format == 87 ? e[3] : 0)};
                ASSERT_EQ((std::array<uint8_t, 4>{q[0], q[1], q[2], q[3]}), want) << x << "," << y;
            }
    }
    // Still images are never kept open.
    EXPECT_EQ(service->fileHandleCache().totalWeight(), 0);
}

TEST_F(StillImageTest, BrokenFilesFailClearly)
{
    const Picture p = Fixtures::gradient(8, 8);
    const std::string png = Fixtures::png(p, PngForm::Rgb8);
    const std::wstring text = put("words.png", "this is a text file");
    const std::wstring empty = put("empty.png", "");
    const std::wstring emptyBmp = put("empty.bmp", "");
    const std::wstring cut = put("cut.png", png.substr(0, png.size() - 30));
    const std::wstring rleTga = put("rle.tga", Fixtures::tga(p, 24, false, {}, 0, 10));
    auto openError = [&](const std::wstring& path) {
        try {
            service->openFile(path, 1);
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("opened");
    };
    // The imaging layer's error passes through the service unchanged.
    const std::string noDecoder =
        "factory->CreateDecoderFromFilename() failed.\n\n[Note]\nHRESULT: 0x88982F50\nThe component cannot be "
        "found.\n\n[Place]\nMedia::ImageService::canLoadFile()";
    EXPECT_EQ(openError(text), noDecoder);
    EXPECT_EQ(openError(empty), noDecoder);
    EXPECT_EQ(openError(emptyBmp), noDecoder);
    EXPECT_EQ(openError(rleTga), "can not open file.\n\n[Note]\n" + System::String::toAnsi(rleTga) +
                                     "\n\n[Place]\nPlugin::InputService::openFile()");
    EXPECT_FALSE(service->getInputFile(text, 1));
    // Headers of huge pictures without pixels are refused at open.
    auto le = [](uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += char(v >> (8 * i));
        return s;
    };
    const std::string screenOnly = "GIF87a" + le(21074, 2) + le(21074, 2) + std::string(3, '\0');
    const std::string bmpHeader = "BM" + le(54, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(20000, 4) + le(20000, 4) +
                                  le(1, 2) + le(24, 2) + std::string(24, '\0');
    for (const std::wstring& bomb : {put("screen.gif", screenOnly), put("header.bmp", bmpHeader)})
        EXPECT_EQ(openError(bomb).rfind("factory->CreateDecoderFromFilename() failed.", 0), 0u) << openError(bomb);
    // The header is fine, the pixels are not: opening works, reading fails.
    const auto file = service->getInputFile(cut, 1);
    ASSERT_TRUE(file);
    try {
        file->readVideo(0);
        ADD_FAILURE() << "read a truncated file";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("converter->CopyPixels() failed.", 0), 0u) << e.what();
    }
}

// Pictures ImageMagick writes, and a 32-bit BMP whose fourth bytes are all 0,
// against ImageMagick's own decoding of the same files, as straight RGBA.
// Tolerance: exact, but 2 levels for JPEG (the two upsample chroma
// differently).
TEST_F(StillImageTest, FilesOfImageMagickReadAsItDecodesThem)
{
    auto run = [](const std::string& command) {
        ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
    };
    Picture unusedAlpha = Fixtures::gradient(7, 5);
    for (size_t i = 3; i < unusedAlpha.rgba.size(); i += 4) unusedAlpha.rgba[i] = 0;
    put("zero-alpha.bmp", Fixtures::bmp(unusedAlpha, 32));
    const std::string source = dir.file("source.png");
    run("convert -size 7x5 gradient:#FF2010-#1030E0 -alpha set -channel A -evaluate set 70% +channel -depth 8 " +
        source);
    const struct {
        const char* name;
        std::string make;  // "" for a file written above
        int tolerance;
    } kinds[] = {
        {"alpha.png", "convert " + source + " ", 0},
        {"palette.gif", "convert " + source + " -alpha off -colors 16 ", 0},
        {"palette.bmp", "convert " + source + " -alpha off -colors 16 -type Palette BMP3:", 0},
        {"rgb.bmp", "convert " + source + " -alpha off -type TrueColor BMP3:", 0},
        {"photo.jpg", "convert " + source + " -alpha off -quality 95 ", 2},
        {"zero-alpha.bmp", "", 0},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::string path = dir.file(kind.name);
        if (!kind.make.empty()) run(kind.make + path);
        run("convert " + path + " -depth 8 rgba:" + dir.file("ref.rgba"));
        const std::string ref = TestSupport::readFile(dir.file("ref.rgba"));
        const auto file = service->getInputFile(System::String::utf8ToWide(path), 1);
        ASSERT_TRUE(file);
        const auto image = file->readVideo(0);
        ASSERT_TRUE(image);
        ASSERT_EQ(ref.size(), size_t{image->width} * image->height * 4);
        const bool bgr = image->format != 28;
        int worst = 0;
        for (uint32_t y = 0; y < image->height; ++y)
            for (uint32_t x = 0; x < image->width; ++x)
                for (int c = 0; c < 4; ++c) {
                    const int got = image->row(y)[x * 4 + (bgr && c < 3 ? 2 - c : c)];
                    // Format 88 has no alpha: opaque.
                    const int mine = image->format == 88 && c == 3 ? 255 : got;
                    worst = std::max(worst, std::abs(mine - int(uint8_t(ref[(y * image->width + x) * 4 + c]))));
                }
        EXPECT_LE(worst, kind.tolerance);
    }
}

TEST_F(StillImageTest, TheFiltersListTheImageReadersInPriorityOrder)
{
    using namespace std::string_literals;
    EXPECT_EQ(service->imageFilter(),
              L"ImageFile (*.bmp;*.tga;*.png;*.jpg;*.gif;*.tif;*.webp)\0"
              L"*.bmp;*.tga;*.png;*.jpg;*.gif;*.tif;*.webp\0"s);
    EXPECT_EQ(service->readersOf(L"bmp", 1).size(), 2u);
    EXPECT_EQ(service->readersOf(L"bmp", 1)[0]->name, uncompressed);
    EXPECT_TRUE(service->readersOf(L"bmp", 2).empty());
}

}  // namespace
