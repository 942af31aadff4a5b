#include "plugin/ImageFileReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "core/FileName.h"
#include "core/Singleton.h"
#include "plugin/ScratchBuffers.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestSupport.h"

using Fixtures::Picture;
using Plugin::ImageFileReader;

namespace {

class ImageFileReaderTest : public ::testing::Test {
protected:
    void SetUp() override { System::acquireInstance<Plugin::ScratchBuffers>(); }
    void TearDown() override { System::releaseInstance<Plugin::ScratchBuffers>(); }

    std::wstring put(const std::string& name, const std::string& bytes)
    {
        TestSupport::writeFile(dir.file(name), bytes);
        return dir.wfile(System::String::utf8ToWide(name));
    }

    // The image must be the picture in BGRA (or BGR and 0), top row first.
    static void expectPicture(const Media::ImageBuffer& image, const Picture& p, bool alpha)
    {
        ASSERT_EQ(image.width, p.width);
        ASSERT_EQ(image.height, p.height);
        ASSERT_EQ(image.format, alpha ? 87 : 88);
        for (uint32_t y = 0; y < p.height; ++y)
            for (uint32_t x = 0; x < p.width; ++x) {
                const uint8_t* c = p.pixel(x, y);
                const uint8_t* q = image.row(y) + x * 4;
                const uint8_t expected[4] = {c[2], c[1], c[0], static_cast<uint8_t>(alpha ? c[3] : 0)};
                ASSERT_EQ(std::vector<uint8_t>(q, q + 4), std::vector<uint8_t>(expected, expected + 4))
                    << "pixel " << x << "," << y;
            }
    }

    ImageFileReader reader;
    TestSupport::TempDir dir;
};

TEST_F(ImageFileReaderTest, UncompressedBmpAndTgaFormsReadPixelExact)
{
    const Picture p = Fixtures::gradient(3, 2);  // 3 wide: BMP rows padded, TGA rows not
    const struct {
        const char* name;
        std::string bytes;
        bool alpha;
    } cases[] = {
        {"b24.bmp", Fixtures::bmp(p, 24), false},
        {"b32.bmp", Fixtures::bmp(p, 32), true},
        {"topdown24.bmp", Fixtures::bmp(p, 24, true), false},
        {"topdown32.bmp", Fixtures::bmp(p, 32, true), true},
        {"t24.tga", Fixtures::tga(p, 24, false), false},
        {"t24top.tga", Fixtures::tga(p, 24, true), false},
        {"t32.tga", Fixtures::tga(p, 32, false), true},
        {"t32top.tga", Fixtures::tga(p, 32, true), true},
        {"id.tga", Fixtures::tga(p, 32, false, "made by a test"), true},
        {"colourmap.tga", Fixtures::tga(p, 24, true, "id", 5), false},
        {"UPPER.BMP", Fixtures::bmp(p, 24), false},
    };
    // 24-bit rows beyond a cache-sized piece are widened from the mapped
    // file: an odd width (BMP rows padded, the widening's rest), both orders.
    const Picture large = Fixtures::gradient(301, 300);
    const struct {
        const char* name;
        std::string bytes;
    } largeCases[] = {
        {"large.bmp", Fixtures::bmp(large, 24)},
        {"largetop.bmp", Fixtures::bmp(large, 24, true)},
        {"large.tga", Fixtures::tga(large, 24, false, "id")},
        {"largetop.tga", Fixtures::tga(large, 24, true)},
    };
    for (const auto& c : largeCases) {
        SCOPED_TRACE(c.name);
        const auto file = reader.open(put(c.name, c.bytes), 0);
        ASSERT_TRUE(file);
        expectPicture(*file->readVideo(0), large, false);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = reader.open(put(c.name, c.bytes), 0);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->flags, Plugin::InputFile::HasVideo);
        EXPECT_EQ(file->frameCount, 1);
        EXPECT_EQ(file->rate, 1u);
        EXPECT_EQ(file->scale, 1u);
        EXPECT_EQ(file->pixelFormat, c.alpha ? 87 : 88);
        EXPECT_EQ(file->timeToFrame(12.5), 0);
        // Any frame index gives the one picture.
        const auto image = file->readVideo(57);
        ASSERT_TRUE(image);
        expectPicture(*image, p, c.alpha);
    }
}

TEST_F(ImageFileReaderTest, TgaLayoutFollowsTheHeader)
{
    const Picture p = Fixtures::gradient(3, 2);
    auto file = reader.open(put("a.tga", Fixtures::tga(p, 24, false, "abc", 4)), 0);
    ASSERT_TRUE(file);
    auto& tga = dynamic_cast<ImageFileReader::InputTgaImageFile&>(*file);
    EXPECT_EQ(tga.stride, 9u);
    EXPECT_EQ(tga.dataSize, 18u);
    EXPECT_EQ(tga.dataOffset, 18u + 3u + 12u);
    EXPECT_EQ(tga.direction, -1);
    file = reader.open(put("b.tga", Fixtures::tga(p, 32, true)), 0);
    EXPECT_EQ(dynamic_cast<ImageFileReader::InputTgaImageFile&>(*file).direction, 1);
}

TEST_F(ImageFileReaderTest, FormsItDoesNotReadAreLeftToTheNextReader)
{
    const Picture p = Fixtures::gradient(4, 2);
    std::string eightBit = Fixtures::bmp(p, 24);
    eightBit[28] = 8;
    std::string rle = Fixtures::bmp(p, 24);
    rle[30] = 1;
    std::string noMagic = Fixtures::bmp(p, 24);
    noMagic[0] = 'X';
    std::string truncatedBmp = Fixtures::bmp(p, 32);
    truncatedBmp.resize(truncatedBmp.size() - 1);
    std::string truncatedTga = Fixtures::tga(p, 32, false);
    truncatedTga.resize(truncatedTga.size() - 1);
    std::string zeroWidth = Fixtures::bmp(p, 24);
    zeroWidth[18] = zeroWidth[19] = 0;
    std::string huge = Fixtures::bmp(p, 32);
    Fixtures::put32(huge, 0);  // unused tail: keeps the file long enough to parse
    huge[18] = huge[19] = huge[20] = huge[21] = '\x7F';
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"eight.bmp", eightBit},
        {"rle.bmp", rle},
        {"bitfields.bmp", Fixtures::bmp(p, 32, false, 40, 3)},
        {"v4.bmp", Fixtures::bmp(p, 32, false, 108)},
        {"v5.bmp", Fixtures::bmp(p, 32, false, 124)},
        {"nomagic.bmp", noMagic},
        {"truncated.bmp", truncatedBmp},
        {"zerowidth.bmp", zeroWidth},
        {"huge.bmp", huge},
        {"empty.bmp", ""},
        {"text.bmp", "this is not a picture at all, but it is long enough for a header"},
        {"rle.tga", Fixtures::tga(p, 24, false, {}, 0, 10)},
        {"grey.tga", Fixtures::tga(p, 24, false, {}, 0, 3)},
        {"sixteen.tga", Fixtures::tga(p, 24, false).replace(16, 1, "\x10")},
        {"righttoleft.tga", Fixtures::tga(p, 24, false, {}, 0, 2, 0x10)},
        {"truncated.tga", truncatedTga},
        {"empty.tga", ""},
        {"picture.png", Fixtures::bmp(p, 24)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(reader.open(put(c.name, c.bytes), 0));
    }
    EXPECT_FALSE(reader.open(dir.wfile(L"missing.bmp"), 0));
}

TEST_F(ImageFileReaderTest, PathVariablesAreExpandedAtOpenAndAtEveryRead)
{
    const Picture p = Fixtures::gradient(2, 2);
    const std::wstring folder = System::FileName::expanded(L"%Figure%");
    TestSupport::writeFile(System::FileName::toNative(folder + L"/v.bmp"), Fixtures::bmp(p, 32));
    const auto file = reader.open(L"%Figure%\\v.bmp", 0);
    ASSERT_TRUE(file);
    EXPECT_EQ(dynamic_cast<ImageFileReader::InputBmpImageFile&>(*file).path, L"%Figure%\\v.bmp");
    expectPicture(*file->readVideo(0), p, true);
    std::filesystem::remove(System::FileName::toNative(folder + L"/v.bmp"));
}

TEST_F(ImageFileReaderTest, AFileGoneAfterOpeningFailsTheReadAndReleasesTheScratchBuffer)
{
    const Picture p = Fixtures::gradient(2, 2);
    const std::wstring gone = put("gone.bmp", Fixtures::bmp(p, 24));
    const std::wstring shrunk = put("shrunk.tga", Fixtures::tga(p, 24, false));
    // Too large to be read in one piece: the mapping is refused, the pieces fail.
    const Picture large = Fixtures::gradient(400, 300);
    const std::wstring shrunkLarge = put("shrunk.bmp", Fixtures::bmp(large, 24));
    const auto goneFile = reader.open(gone, 0);
    const auto shrunkFile = reader.open(shrunk, 0);
    const auto shrunkLargeFile = reader.open(shrunkLarge, 0);
    ASSERT_TRUE(goneFile && shrunkFile && shrunkLargeFile);
    std::filesystem::remove(dir.file("gone.bmp"));
    TestSupport::writeFile(dir.file("shrunk.tga"), Fixtures::tga(p, 24, false).substr(0, 20));
    TestSupport::writeFile(dir.file("shrunk.bmp"), Fixtures::bmp(large, 24).substr(0, 200000));
    try {
        goneFile->readVideo(0);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("failed to open file.", 0), 0u) << e.what();
    }
    for (const auto* file : {&shrunkFile, &shrunkLargeFile}) {
        try {
            (*file)->readVideo(0);
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("System::File::readBlock"), std::string::npos) << e.what();
        }
    }
    auto& mutex = Plugin::ScratchBuffers::get().videoReadMutex;
    ASSERT_TRUE(mutex.try_lock());
    mutex.unlock();
}

}  // namespace
